#include "tasks/BatchOptions.h"

#include "settings/IniFile.h"
#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
QString RunningExecutable() {
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}
} // namespace

bool TBatchOptions::Validate() {
  if (SessionFile.isEmpty())
    ErrorMessage = QStringLiteral("Please enter sessoin file name.");
  else if (LogFile.isEmpty())
    ErrorMessage = QStringLiteral("Please enter log file name.");
  else if (BatchFile.isEmpty())
    ErrorMessage = QStringLiteral("Please enter batch file name.");
  else
    return true;
  return false;
}

QString TBatchOptions::ShellQuote(const QString &text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString TBatchOptions::BatchText() const {
  const QString program = ProgramPath.isEmpty() ? RunningExecutable() : ProgramPath;
  return QStringLiteral("#!/bin/sh\n") + ShellQuote(program) + QStringLiteral("  ") + SessionParamKey +
         QLatin1Char('=') + ShellQuote(SessionFile) + QStringLiteral(" logfile=") + ShellQuote(LogFile) +
         QLatin1String(sLineBreak);
}

void TBatchOptions::WriteBatch() {
  QString error;
  if (!WriteFileAtomically(BatchFile, EncodeText(BatchText()), 0755, &error))
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(BatchFile, error));
}
