#pragma once

#include <QString>

class TDBLogonOption;

// Writes shell scripts that run a saved task from the command line, storing the
// given logon options in the task file. The dialog that asks for the files comes
// with the windows; this holds what it is created with.
class TLogonBatchFileCreator {
public:
  QString SessionParamKey;
  TDBLogonOption *SourceLogonOption = nullptr; // not owned
  TDBLogonOption *TargetLogonOption = nullptr; // not owned
};
