#pragma once

class QShowEvent;

#include "ui/TransferForm.h"

#include <memory>

class TSessionExecutor;
class TTaskSession;

// The import and export dialogs: a transfer dialog whose run is a task that it can
// save, load and run, with the close question when the task has unsaved changes.
class TTaskTransferForm : public TTransferForm {
public:
  ~TTaskTransferForm() override;

  // Loads the task from file, then shows it.
  void LoadTask(const QString &fileName);
  virtual void ShowTask() = 0;
  // Copies the controls into the task.
  virtual void FillTask() = 0;
  // The checks before a run; the first failure shows its message and answers false.
  virtual bool ValidateInput() = 0;

  void btnStopClick() override;
  void btnSaveClick();
  // Whether the last run succeeded.
  bool LastRunResult() const { return FLastResult; }

protected:
  // The dialog runs task with executor, which reports to the dialog's output area.
  TTaskTransferForm(QWidget *parent, std::unique_ptr<TTaskSession> task,
                    std::unique_ptr<TSessionExecutor> executor);
  TTaskSession &TaskSession() const { return *FTaskSession; }
  // The start button: the input is checked, then the task runs with the start
  // buttons disabled.
  void RunTask();
  bool FormCloseQuery() override;
  // A run that reports lines rather than progress (a preview, a check): the input
  // is checked, the task filled, and report runs with the start buttons disabled;
  // its lines replace the output and its page is shown. An error is shown.
  void RunReport(const std::function<QStringList()> &report);

private:
  std::unique_ptr<TTaskSession> FTaskSession;
  std::unique_ptr<TSessionExecutor> FExecutor;
  bool FLastResult = false;

protected:
  // The controls take Tab in reading order once they are laid out.
  void showEvent(QShowEvent *event) override;
};
