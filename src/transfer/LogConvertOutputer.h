#pragma once

#include "transfer/ConvertOutputer.h"

// Writes a command-line run's failures, stop reason and summary to the log file.
class TLogConvertOutputer : public TConvertOutputer {
public:
  void ConvertError(TConvertStatus &status) override;
  void ConvertMessage(TConvertStatus &status) override;
  void ConvertStart(TConvertStatus &) override {}
  void ConvertEnd(TConvertStatus &status) override;
  void ConvertProgress(TConvertStatus &) override {}
};
