/*
 * Pushes a run's counts into optional widgets held by QPointer, so a deleted control is simply no
 * longer updated. Init binds the controls and resets them. SetTotal picks known or unknown mode,
 * Progress updates the bar, percentage and counter line on every Step-th count, Finish settles the
 * bar and Reset clears it all.
 */
#include "ui/GUIProgressMonitor.h"

#include "util/TickCount.h"

#include <QLabel>
#include <QProgressBar>

void TGUIProgressMonitor::Init(QProgressBar *progressBar, QLabel *messageLabel, QLabel *notifyLabel,
                               QLabel *percentLabel) {
  ProgressBar = progressBar;
  MessageLabel = messageLabel;
  NotifyLabel = notifyLabel;
  PercentLabel = percentLabel;
  if (NotifyLabel) {
    QPalette palette = NotifyLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    NotifyLabel->setPalette(palette);
  }
  UnitWord = QStringLiteral("records");
  Reset();
}

void TGUIProgressMonitor::SetTotal(int total) {
  UnknownTotal = total == -1;
  // A maximum of 0 makes the bar show its busy indicator while the total is unknown.
  if (ProgressBar)
    ProgressBar->setMaximum(UnknownTotal ? 0 : total);
  Total = total;
}

void TGUIProgressMonitor::SetPosition(int position) {
  if (!ProgressBar)
    return;
  if (UnknownTotal)
    ProgressBar->setMaximum(position + 1);
  ProgressBar->setValue(qBound(0, position, ProgressBar->maximum()));
  ProgressBar->repaint();
}

void TGUIProgressMonitor::ShowPercent(int count) {
  // No percentage for an unknown (-1) or zero total.
  if (Total <= 0 || !PercentLabel)
    return;
  PercentLabel->setText(FormatPercent(count, Total));
  PercentLabel->repaint();
}

void TGUIProgressMonitor::Progress(int count) {
  // A Step of 0 would divide by zero; with Step 100 the counts 300 and 400 update the display, 350
  // does not.
  if (Step == 0)
    Step = 1;
  if (count % Step != 0)
    return;
  SetPosition(count);
  ShowPercent(count);
  SetMessage(FormatProgressLine(count, Total, UnitWord, GetTickCountMs() - StartTick));
}

void TGUIProgressMonitor::Finish(int count) {
  SetPosition(count);
  // The maximum becomes the final count, so a bar with an unknown total ends full.
  if (UnknownTotal && ProgressBar)
    ProgressBar->setMaximum(count);
  ShowPercent(count);
}

void TGUIProgressMonitor::Reset() {
  if (ProgressBar) {
    ProgressBar->setValue(0);
    ProgressBar->repaint();
  }
  for (QLabel *label : {MessageLabel.data(), PercentLabel.data(), NotifyLabel.data()}) {
    if (label) {
      label->clear();
      label->setToolTip(QString());
      label->repaint();
    }
  }
}

void TGUIProgressMonitor::SetNotify(const QString &text) {
  if (!NotifyLabel)
    return;
  NotifyLabel->setText(text);
  NotifyLabel->setToolTip(text);
  NotifyLabel->repaint();
}

void TGUIProgressMonitor::SetMessage(const QString &text) {
  if (!MessageLabel)
    return;
  MessageLabel->setText(text);
  MessageLabel->setToolTip(text);
  MessageLabel->repaint();
}
