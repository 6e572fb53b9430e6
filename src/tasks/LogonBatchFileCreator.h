#pragma once

#include <QString>

// Writes shell scripts that run a saved task from the command line.
// Start-up placeholder: keeps the session parameter key until batch files exist.
class TLogonBatchFileCreator {
public:
  QString SessionParamKey;
};
