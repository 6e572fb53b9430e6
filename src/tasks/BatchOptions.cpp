/*
 * Checks and writes the shell script that runs the program on a task. Validate and WriteBatch both
 * reject paths holding control characters, BatchText builds the single command line from
 * ShellQuote'd paths, and WriteBatch stores it atomically as an executable file.
 */
#include "tasks/BatchOptions.h"

#include "settings/IniFile.h"
#include "util/Exception.h"
#include "util/StrUtils.h"
#include "util/TextCodec.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

namespace {
// Without a QCoreApplication this falls back to the target of the Linux /proc/self/exe link.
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
    ErrorMessage = ControlCharacterProblem();
  return ErrorMessage.isEmpty();
}

// Checks the paths in the order session, log, batch, and reports only the first offender; the
// session path is called "task file" when the key is "task".
QString TBatchOptions::ControlCharacterProblem() const {
  const std::pair<const QString *, const char *> files[] = {
      {&SessionFile, SessionParamKey == QLatin1String("task") ? "task file" : "session file"},
      {&LogFile, "log file"},
      {&BatchFile, "batch file"}};
  for (const auto &[path, what] : files)
    if (HasControlCharacter(*path))
      return ControlCharacterMessage(QLatin1String(what), *path);
  return QString();
}

QString TBatchOptions::ControlCharacterMessage(const QString &what, const QString &path) {
  // The path is shown with its control characters made visible.
  QString shown;
  for (const QChar c : path)
    shown += HasControlCharacter(QString(c))
                 ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
                 : QString(c);
  return QStringLiteral("The %1 name \"%2\" holds a line break or another control character. A scheduled "
                        "job's command line ends at a line break, so the rest would run as a command of its "
                        "own. Please choose a folder and a name without control characters.")
      .arg(what, shown);
}

QString TBatchOptions::ShellQuote(const QString &text) {
  QString quoted = text;
  // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString TBatchOptions::BatchText() const {
  const QString program = ProgramPath.isEmpty() ? RunningExecutable() : ProgramPath;
  // With SessionParamKey "session" the second line reads 'prog'  session='s.ini'
  // logfile='run.log'.
  return QStringLiteral("#!/bin/sh\n") + ShellQuote(program) + QStringLiteral("  ") + SessionParamKey +
         QLatin1Char('=') + ShellQuote(SessionFile) + QStringLiteral(" logfile=") + ShellQuote(LogFile) +
         QLatin1String(sLineBreak);
}

void TBatchOptions::WriteBatch() {
  // Checked here as well, because WriteBatch does not depend on Validate having run.
  if (const QString problem = ControlCharacterProblem(); !problem.isEmpty())
    throw EGravelin(problem);
  QString error;
  if (!WriteFileAtomically(BatchFile, EncodeText(BatchText()), 0755, &error))
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(BatchFile, error));
}
