#pragma once

#include "transfer/ProgressMonitor.h"

#include <QPointer>

class QLabel;
class QProgressBar;

// Shows a run's progress in a dialog's bar and labels: the bar's position, the
// percentage, the counter line with elapsed and remaining time, and a notice in
// blue. Every change repaints at once, because the run returns to the event loop
// only once per record.
class TGUIProgressMonitor : public TProgressMonitor {
public:
  TGUIProgressMonitor() { UnitWord = QStringLiteral("records"); }
  // Controls of the dialog, not owned; any of them may be absent.
  void Init(QProgressBar *progressBar, QLabel *messageLabel, QLabel *notifyLabel, QLabel *percentLabel);

  // -1 is an unknown total: the bar then follows the count.
  void SetTotal(int total) override;
  void Progress(int count) override;
  void Finish(int count) override;
  void Reset() override;
  void SetNotify(const QString &text) override;
  void SetMessage(const QString &text) override;

  QPointer<QProgressBar> ProgressBar;
  QPointer<QLabel> MessageLabel;
  QPointer<QLabel> NotifyLabel;
  QPointer<QLabel> PercentLabel;
  int Total = 0;
  bool UnknownTotal = false;

private:
  void SetPosition(int position);
  void ShowPercent(int count);
};
