#pragma once

#include "transfer/ConvertOutputer.h"

#include <QElapsedTimer>

// Writes a command-line run's failures, stop reason and summary to the log file.
// A failed record is one line, so that grep and log collectors see its reason.
class TLogConvertOutputer : public TConvertOutputer {
public:
  // "[error]\t<record>: <reason>", the reason's own lines joined by blanks.
  static QString ErrorLine(const QString &errorText);
  void ConvertError(TConvertStatus &status) override;
  void ConvertMessage(TConvertStatus &status) override;
  void ConvertStart(TConvertStatus &) override {}
  void ConvertEnd(TConvertStatus &status) override;
  void ConvertProgress(TConvertStatus &status) override;

  // A terminal (the descriptor of one, -1 for none) shows the run's progress on one
  // line that rewrites itself: records done / total, rate and time left.
  int ProgressFd = -1;
  // The progress line of status as shown; elapsedMs: time since the run began.
  static QString ProgressLine(const TConvertStatus &status, double elapsedMs);

private:
  void ClearProgress();
  QElapsedTimer FProgressShown;
  bool FProgressOnView = false;
};
