#pragma once

#include "tasks/BatchOptions.h"

class TDBLogonOption;

// Batch options that also store the connection settings in the task file
// (sections "SourceDB" and "TargetDB"), so the unattended run can log on by itself.
class TLogonBatchOptions : public TBatchOptions {
public:
  bool Validate() override;
  void WriteBatch() override;

  // A command line with its password value shown as "******".
  static QString HidePassword(const QString &cmdLine);

  TDBLogonOption *SourceLogonOption = nullptr; // not owned
  TDBLogonOption *TargetLogonOption = nullptr; // not owned
};
