#pragma once

#include "transfer/ConvertOutputer.h"
#include "ui/GUIProgressMonitor.h"

#include <QPointer>

#include <memory>

class QPlainTextEdit;

// Drives a transfer dialog's progress bar, labels and output text box from the
// events of a run; every line output also goes to the log file when one is set.
class TProgressConvertOutputer : public TConvertOutputer {
public:
  TProgressConvertOutputer();

  // The dialog's controls, not owned; the text box may be absent.
  void Bind(QProgressBar *progressBar, QLabel *messageLabel, QLabel *notifyLabel, QLabel *percentLabel,
            QPlainTextEdit *outputMemo);
  // Empties the text box and resets the display.
  void Clear() override;
  // Adds text as a line of the text box, then writes it to the log file.
  void Output(const QString &text) override;

  void ConvertError(TConvertStatus &status) override;
  void ConvertMessage(TConvertStatus &) override {} // shown at the end
  void ConvertStart(TConvertStatus &status) override;
  void ConvertEnd(TConvertStatus &status) override;
  void ConvertProgress(TConvertStatus &status) override;

  // Sets the monitor's step for a run of total records.
  void ChooseStep(int total);

  std::unique_ptr<TGUIProgressMonitor> Monitor;
  QPointer<QPlainTextEdit> OutputMemo;
};
