#pragma once

#include "transfer/ConvertOutputer.h"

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
  void ConvertProgress(TConvertStatus &) override {}
};
