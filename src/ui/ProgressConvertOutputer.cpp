/*
 * Feeds a transfer run's status events into a progress monitor and an optional text box.
 * ConvertStart stamps the start tick and sets the total and step. ConvertProgress advances the bar
 * by the rows done, and ConvertEnd finishes it and writes a summary line. Every line goes through
 * Output, so it reaches the text box and then the base outputer.
 */
#include "ui/ProgressConvertOutputer.h"

#include "transfer/ConvertStatus.h"
#include "util/TickCount.h"

#include <QPlainTextEdit>

TProgressConvertOutputer::TProgressConvertOutputer() : Monitor(std::make_unique<TGUIProgressMonitor>()) {}

void TProgressConvertOutputer::Bind(QProgressBar *progressBar, QLabel *messageLabel, QLabel *notifyLabel,
                                    QLabel *percentLabel, QPlainTextEdit *outputMemo) {
  Monitor->Init(progressBar, messageLabel, notifyLabel, percentLabel);
  OutputMemo = outputMemo;
}

void TProgressConvertOutputer::Clear() {
  if (OutputMemo)
    OutputMemo->clear();
  Monitor->Reset();
}

void TProgressConvertOutputer::Output(const QString &text) {
  if (OutputMemo)
    OutputMemo->appendPlainText(text);
  TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::ChooseStep(int total) { Monitor->SetStep(ChooseProgressStep(total)); }

void TProgressConvertOutputer::ConvertError(TConvertStatus &status) { Output(status.ErrorText); }

void TProgressConvertOutputer::ConvertStart(TConvertStatus &status) {
  Monitor->StartTick = GetTickCountMs();
  Monitor->SetTotal(status.Total);
  ChooseStep(status.Total);
  Monitor->Progress(0);
}

void TProgressConvertOutputer::ConvertProgress(TConvertStatus &status) {
  // Done means converted plus skipped; failed rows are left out, so 8 converted, 2 skipped and 1
  // failed report 10.
  Monitor->Progress(status.SuccessCount + status.SkippedCount);
}

void TProgressConvertOutputer::ConvertEnd(TConvertStatus &status) {
  // The framework may have corrected the total.
  Monitor->SetTotal(status.Total);
  Monitor->Finish(status.SuccessCount + status.SkippedCount);
  // For example, 120 converted rows give "120 ", the monitor's unit word, the elapsed time, and
  // then any error count and summary notes.
  QString line = QString::number(status.SuccessCount) + QLatin1Char(' ') + Monitor->UnitWord +
                 QStringLiteral(",    Elapsed: ") + FormatElapsedMs(status.ElapsedMs()) +
                 QStringLiteral(".    ");
  if (status.ErrorCount > 0)
    line += QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
  line += SummaryNotes(status);
  Monitor->SetMessage(line);
  Output(line);
  // The error hint appears only when ErrorText is set, followed by the run's message; with
  // neither, the notify label keeps what it had.
  QString notice = status.ErrorText.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
  notice += status.Message;
  if (!notice.isEmpty())
    Monitor->SetNotify(notice);
}
