/*
 * Ties a task session to its executor for the import and export dialogs. The constructor hands the
 * executor the session and this dialog's outputer, so runs report here. Each run, save and close
 * question first copies the controls into the task with FillTask, so what runs or is saved is what
 * the dialog shows.
 */
#include "ui/TaskTransferForm.h"
#include "uikit/UIUtil.h"

#include "tasks/SessionExecutor.h"
#include "transfer/TaskSession.h"
#include "ui/SessionSaver.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>

TTaskTransferForm::TTaskTransferForm(QWidget *parent, std::unique_ptr<TTaskSession> task,
                                     std::unique_ptr<TSessionExecutor> executor)
    : TTransferForm(parent), FTaskSession(std::move(task)), FExecutor(std::move(executor)) {
  FExecutor->SetSession(FTaskSession.get());
  FExecutor->SetOutputer(&FOutputer);
}

TTaskTransferForm::~TTaskTransferForm() = default;

void TTaskTransferForm::LoadTask(const QString &fileName) {
  FTaskSession->LoadFromFile(fileName);
  ShowTask();
}

void TTaskTransferForm::RunTask() {
  // A second start while a run is going does nothing, and validation comes before the output or
  // task changes.
  if (Running() || !ValidateInput())
    return;
  RunGuarded([this] {
    // The output is cleared so only this run's lines show.
    FOutputer.Clear();
    FillTask();
    FLastResult = FExecutor->Execute();
  });
}

void TTaskTransferForm::RunReport(const std::function<QStringList()> &report) {
  if (Running() || !ValidateInput())
    return;
  RunGuarded([&] {
    FOutputer.Clear();
    FillTask();
    Guarded([&] {
      const QStringList lines = report();
      for (const QString &line : lines)
        FOutputer.Output(line);
      // The last line also becomes the message line; when there are no lines the message is left
      // as it was.
      if (!lines.isEmpty())
        FMessage->setText(lines.last());
    });
    FOutput->setCurrentWidget(FMemo);
  });
}

void TTaskTransferForm::btnStopClick() { FExecutor->Stop(); }

void TTaskTransferForm::btnSaveClick() {
  FillTask();
  TSessionSaver::SaveSession(*FTaskSession, this);
}

bool TTaskTransferForm::FormCloseQuery() {
  FillTask();
  return TSessionSaver::CloseQuery(*FTaskSession, this);
}

void TTaskTransferForm::showEvent(QShowEvent *event) {
  TTransferForm::showEvent(event);
  OrderTabsByPosition(this);
}
