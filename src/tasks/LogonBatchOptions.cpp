/*
 * Adds logon settings to batch writing. Each logon option that is set is validated before the base
 * checks, and saved into the session file's source or target section before the script is written.
 */
#include "tasks/LogonBatchOptions.h"

#include "settings/TaskKeys.h"

#include "db/DBLogonOption.h"

bool TLogonBatchOptions::Validate() {
  for (TDBLogonOption *option : {SourceLogonOption, TargetLogonOption}) {
    if (option && !option->Validate()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::WriteBatch() {
  if (SourceLogonOption)
    SourceLogonOption->SaveToIni(SessionFile, TaskKeys::kSourceDBSection);
  if (TargetLogonOption)
    TargetLogonOption->SaveToIni(SessionFile, TaskKeys::kTargetDBSection);
  TBatchOptions::WriteBatch();
}

QString TLogonBatchOptions::HidePassword(const QString &cmdLine) {
  const QString marker = QStringLiteral("password=\"");
  const qsizetype start = cmdLine.indexOf(marker);
  if (start < 0)
    return cmdLine;
  // Only the first password="..." is masked: x password="abc" y becomes x password="******" y;
  // with no closing quote the rest of the line is dropped.
  const qsizetype close = cmdLine.indexOf(QLatin1Char('"'), start + marker.size());
  const QString rest = close < 0 ? QString() : cmdLine.mid(close + 1);
  return cmdLine.left(start) + marker + QStringLiteral("******\"") + rest;
}
