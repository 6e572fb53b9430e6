/*
 * Runs the program without windows. Execute turns GNU-style options into name=value arguments and
 * attaches the log file. Without a log it also attaches an in-memory collector of error lines. It
 * then watches for interrupt signals while DoExecute works. The derived processor warns about
 * unknown arguments and checks the task file. It then either verifies an export folder, or logs on
 * and runs a preview, a task or an SQL script. Each step records its outcome in Status rather than
 * in DoExecute's return value, and a failed run's collected errors are said as one line on
 * standard error.
 */
#include "app/CmdLineProcessor.h"

#include "settings/TaskKeys.h"

#include "app/App.h"
#include "app/InterruptWatch.h"
#include "db/DB2DBLogonOption.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SQLiteDBLogonOption.h"
#include "db/SSHLog.h"
#include "db/SqlExecutor.h"
#include "log/LogLine.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "settings/IniFile.h"
#include "tasks/SessionExecutor.h"
#include "tasks/SessionObjectFactory.h"
#include "transfer/ConvertStatus.h"
#include "transfer/ExportVerifier.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LogConvertOutputer.h"
#include "transfer/Outputer.h"
#include "transfer/TaskSession.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/StrUtils.h"

#include <QLocale>

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Read only when neither a password argument nor db2_password_file is given.
const char kPasswordVariable[] = "DB2GRAVELIN_PASSWORD";

// The first line of a file only its owner can read, as ssh takes a private key and
// libpq a password file: a file others may read is refused, since the secret in it
// is no longer one. Empty with the reason in error when it cannot be used.
QString ReadPrivateSecret(const QString &fileName, QString &error) {
  // encodeName gives the file system's 8-bit form of the name, which the POSIX calls below need.
  const QByteArray name = QFile::encodeName(fileName);
  // O_NONBLOCK keeps the open from hanging on a FIFO or device, and O_NOCTTY keeps a terminal from
  // becoming the controlling one. O_CLOEXEC keeps the descriptor out of child processes. Every
  // later check uses fstat on this descriptor, so the checks apply to the very file that is read,
  // not to a path that could change in between.
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = qt_error_string(errno);
    return QString();
  }
  struct stat st {};
  QByteArray bytes;
  if (::fstat(fd, &st) != 0) {
    error = qt_error_string(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = QStringLiteral("It is not a regular file");
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // Shown as four octal digits: st_mode 0100644 masked with 07777 prints "0644".
    error = QStringLiteral("It is readable by group or others (mode %1); make it private with \"chmod 600\"")
                .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
  } else {
    char buffer[4096];
    ssize_t got = 0;
    // Reading ends at end of file or once at least 65536 bytes are held. Only the first line is
    // used, so a longer file is simply cut.
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0 && bytes.size() < 65536) {
      if (got < 0) {
        // A read broken off by a signal is retried, not reported.
        if (errno == EINTR)
          continue;
        error = qt_error_string(errno);
        break;
      }
      bytes.append(buffer, got);
    }
  }
  ::close(fd);
  // On any error the bytes read are dropped and an empty string is answered.
  if (!error.isEmpty())
    return QString();
  // Only the text before the first newline counts. "pw\r\nrest" gives "pw\r", and the carriage
  // return is chopped next, so files with CRLF line ends work.
  QString secret = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0);
  if (secret.endsWith(QLatin1Char('\r')))
    secret.chop(1);
  // The empty secret is still returned; callers decide by error, not by the string.
  if (secret.isEmpty())
    error = QStringLiteral("Its first line is empty");
  return secret;
}
} // namespace

// Each argument that is not an option, is a bare "--", or names an unknown option passes through
// unchanged. The warning about unknown arguments therefore shows it as typed.
QStringList GnuOptionsAsArguments(const QStringList &arguments, const QStringList &known) {
  QStringList out;
  // The index also advances inside the loop when an option's value is the next argument.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString &argument = arguments.at(i);
    if (!argument.startsWith(QLatin1String("--")) || argument.size() < 3) {
      out.append(argument);
      continue;
    }
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    // The name stops at the first '=': "--task=a=b" gives the name "task" and keeps "=a=b", so the
    // value is "a=b".
    QString name = (eq < 0 ? argument.mid(2) : argument.mid(2, eq - 2));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (!known.contains(name, Qt::CaseInsensitive)) {
      out.append(argument); // named as typed by the warning about unknown arguments
      continue;
    }
    // The converted name keeps the case as typed, which is fine because ParamValue compares
    // without case. A known option that comes last with no value is kept as typed; having no '=',
    // it gives ParamValue no value.
    if (eq >= 0)
      out.append(name + argument.mid(eq));
    else if (i + 1 < arguments.size())
      out.append(name + QLatin1Char('=') + arguments.at(++i));
    else
      out.append(argument);
  }
  return out;
}

TCmdLineProcessor::TCmdLineProcessor() = default;

// The loggers come from TLog::GetLogger and are not owned here. Both appenders are detached before
// the members destroy them, so no logger keeps a pointer to a freed appender.
TCmdLineProcessor::~TCmdLineProcessor() {
  if (CmdLog && LogAppender) {
    CmdLog->RemoveAppender(LogAppender.get());
    TLog::GetLogger(QLatin1String(kSSHLoggerName))->RemoveAppender(LogAppender.get());
  }
  if (CmdLog && FErrorLines) {
    CmdLog->RemoveAppender(FErrorLines.get());
    TLog::GetLogger(QLatin1String(kSSHLoggerName))->RemoveAppender(FErrorLines.get());
  }
}

void TCmdLineProcessor::SayOnStandardError(const QString &text) {
  // The program-name prefix marks the line. Flushing at once lets it appear even if the process
  // ends right after.
  std::fprintf(stderr, "db2gravelin: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

void TCmdLineProcessor::SayFailure() {
  // Only a run without a log has the collector; with a log the errors are already in it.
  if (!FErrorLines)
    return;
  QStringList lines = FErrorLines->Lines();
  // A kept line is "<time>\t[<level>]\t<text>": the text is said.
  for (QString &line : lines)
    line = line.section(QLatin1Char('\t'), 2).trimmed();
  lines.removeAll(QString());
  // All error texts are joined by spaces into one line: errors "A." and "B." give "The run failed:
  // A. B.".
  SayOnStandardError(lines.isEmpty() ? QStringLiteral("The run failed.")
                                     : QStringLiteral("The run failed: ") + lines.join(QLatin1Char(' ')));
}

// False before Execute creates the watch and after it resets it.
bool TCmdLineProcessor::IsInterrupted() const { return FInterrupts && FInterrupts->Interrupted(); }

// The name is what precedes the first '=', so a value may itself hold '='. Arguments without '='
// are skipped.
QString TCmdLineProcessor::ParamValue(const QString &name) const {
  for (const QString &param : Params) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    if (eq < 0)
      continue;
    if (param.left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return param.mid(eq + 1);
  }
  return QString();
}

// Matching is by substring of the lowercased name, so sqlite_database and db2_server both count,
// as would any other name containing these words.
bool TCmdLineProcessor::HasConnectionParams() const {
  for (const QString &param : Params) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    if (eq < 0)
      continue;
    const QString name = param.left(eq).toLower();
    if (name.contains(QLatin1String("database")) || name.contains(QLatin1String("server")))
      return true;
  }
  return false;
}

// The arguments are converted first so that "logfile" is found in either form. The file appender
// is then created and attached whatever LogFileName holds.
bool TCmdLineProcessor::ParseParams() {
  const QStringList &arguments = TApp::Arguments();
  // Without arguments there is no command-line run, and Execute reports failure.
  if (arguments.isEmpty())
    return false;
  // ArgumentNames is virtual, so a derived processor's names decide which options are converted.
  Params = GnuOptionsAsArguments(arguments, ArgumentNames());
  LogFileName = TrimControl(ParamValue(QStringLiteral("logfile")));
  LogAppender = std::make_unique<TFileLogAppender>(LogFileName);
  LogAppender->Level = llInfo;
  CmdLog = TLog::GetLogger(QStringLiteral("cmdline"));
  CmdLog->AddAppender(LogAppender.get());
  // Where the tunnel forwards, and why it broke, belong in the run's log.
  TLog::GetLogger(QLatin1String(kSSHLoggerName))->AddAppender(LogAppender.get());
  // Without a log, an error-level collector keeps the lines that SayFailure says at the end.
  if (!HasLog()) {
    FErrorLines = std::make_unique<TMemoryLogAppender>();
    FErrorLines->Level = llError;
    CmdLog->AddAppender(FErrorLines.get());
    TLog::GetLogger(QLatin1String(kSSHLoggerName))->AddAppender(FErrorLines.get());
  }
  return true;
}

void TCmdLineProcessor::LogError(const QString &text) { CmdLog->Error(text); }

void TCmdLineProcessor::LogException(const std::exception &e) {
  // The error message goes at error level and its chain of causes at debug level.
  LogError(ExceptionMessage(e));
  for (const QString &cause : ExceptionCauses(e))
    CmdLog->Debug(QStringLiteral("Caused by: ") + cause);
}

void TCmdLineProcessor::LogInfo(const QString &text) { CmdLog->Info(text); }

bool TCmdLineProcessor::Execute() {
  if (!ParseParams()) {
    Status = rsFailed;
    return false;
  }
  // The watch exists only around DoExecute, so a signal during the work calls Interrupt, which can
  // stop a running executor.
  FInterrupts = std::make_unique<TInterruptWatch>([this] { Interrupt(); });
  bool result = false;
  try {
    // An exception escaping DoExecute is logged and leaves result false, so it counts as failure.
    result = DoExecute();
  } catch (const std::exception &e) {
    LogException(e);
  }
  // An interrupt overrides even a successful result.
  if (IsInterrupted()) {
    LogError(QStringLiteral("The run was interrupted by ") + FInterrupts->SignalName() + QLatin1Char('.'));
    result = false;
  }
  FInterrupts.reset();
  // Both checks are needed. DoExecute's result reflects only the logon, so a failed task can
  // return true while Status is already rsFailed.
  if (!result)
    Status = rsFailed;
  if (Status == rsFailed)
    SayFailure();
  return result;
}

QStringList TLobCmdLineProcessor::KnownArgumentNames() {
  // The processor's own arguments plus the logon options of both database kinds.
  return QStringList{QStringLiteral("task"),    QStringLiteral("sql"),
                     QStringLiteral("logfile"), QStringLiteral("db2_password_file"),
                     QStringLiteral("verify"),  QStringLiteral("dryrun")} +
         TDB2DBLogonOption::CmdLineNames() + TSQLiteDBLogonOption::CmdLineNames();
}

void TLobCmdLineProcessor::WarnUnknownArguments() {
  // The name is the part before '=' or the whole argument, and case is ignored. Unknown arguments
  // only warn and never fail the run.
  const QStringList known = KnownArgumentNames();
  for (const QString &param : Params) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? param : param.left(eq);
    if (known.contains(name, Qt::CaseInsensitive))
      continue;
    const QString text =
        QStringLiteral("Warning: the argument \"") + name + QStringLiteral("\" is unknown and was ignored.");
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    CmdLog->Warn(text);
  }
}

bool TLobCmdLineProcessor::TaskFileReadable() {
  // A missing file is reported by RunTask, after the logon, as it always was.
  if (!QFileInfo::exists(TaskFile))
    return true;
  // The file's content is opened and inspected only after TextFileProblem finds nothing.
  QString problem = TextFileProblem(TaskFile, MaxTaskFileSize);
  if (problem.isEmpty()) {
    QFile file(TaskFile);
    if (!file.open(QIODevice::ReadOnly)) {
      problem = file.errorString();
    } else {
      // At most one byte past the limit is read, bounding the memory the checks use.
      const QByteArray bytes = file.read(MaxTaskFileSize + 1);
      // A whitespace-only file counts as empty. A NUL byte means binary unless the file starts
      // with a UTF-16 byte order mark, since such text naturally holds zero bytes.
      if (bytes.trimmed().isEmpty())
        problem = QStringLiteral("It is empty");
      else if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        problem = QStringLiteral("It holds binary data, not text");
    }
  }
  if (problem.isEmpty())
    return true;
  LogError(QStringLiteral("Cannot read the task file \"") + TaskFile + QStringLiteral("\": ") + problem +
           QStringLiteral(". It is not a task file."));
  return false;
}

// The returned value is the logon's result only; what the work itself did is reported through
// Status.
bool TLobCmdLineProcessor::DoExecute() {
  WarnUnknownArguments();
  TaskFile = ParamValue(QStringLiteral("task")).trimmed();
  SqlFile = ParamValue(QStringLiteral("sql")).trimmed();
  // A task file that cannot be read is reported before anything connects.
  if (!TaskFile.isEmpty() && !TaskFileReadable()) {
    Status = rsFailed;
    return false;
  }
  const QString verifyFolder = TrimControl(ParamValue(QStringLiteral("verify"))).trimmed();
  // The files alone need no database.
  if (!verifyFolder.isEmpty() && TaskFile.isEmpty()) {
    RunVerify(verifyFolder);
    return true;
  }
  const bool result = LogonSourceDB();
  if (result && !IsInterrupted()) {
    // Priority after the logon: verify, then dryrun preview, then task, then SQL. task=a.elt
    // verify=out logs on and verifies but never runs the export.
    if (!TaskFile.isEmpty() && !verifyFolder.isEmpty()) {
      RunVerify(verifyFolder);
    } else if (!TaskFile.isEmpty() && StrToBoolDef(ParamValue(QStringLiteral("dryrun")).trimmed(), false)) {
      RunPreview();
    } else if (!TaskFile.isEmpty()) {
      RunTask();
    } else if (!SqlFile.isEmpty()) {
      RunSqlFile();
    } else {
      // A scheduler must not see success for a run that did nothing.
      const QString text = QStringLiteral(
          "Nothing to run: the command line names no task file (task=) and no SQL file (sql=).");
      // Without a log the failure's summary says it.
      if (HasLog())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
      LogError(text);
      Status = rsFailed;
    }
  }
  return result;
}

bool TLobCmdLineProcessor::TaskHasSection(const QString &section) const {
  if (TaskFile.isEmpty())
    return false;
  // The task file is opened and its section names are read on each call; names compare without
  // case.
  return TMyIniFile(TaskFile).ReadSections().contains(section, Qt::CaseInsensitive);
}

QString TLobCmdLineProcessor::LogonKind(bool fromCommandLine) const {
  // From the command line, any argument beginning "sqlite_" (any case) selects SQLite, even beside
  // db2_ arguments.
  if (fromCommandLine) {
    for (const QString &param : Params)
      if (param.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return QStringLiteral("SQLite");
    return QStringLiteral("DB2");
  }
  const QString kind =
      TMyIniFile(TaskFile).ReadString(TaskKeys::kSourceDBSection, TaskKeys::kDBType, QString()).trimmed();
  return kind.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 ? QStringLiteral("SQLite")
                                                                         : QStringLiteral("DB2");
}

bool TLobCmdLineProcessor::LogonSourceDB() {
  try {
    const bool fromCommandLine = HasConnectionParams();
    // Connection arguments take precedence over the task's section. The factory is swapped only
    // when a selector is set and the current type names another kind.
    if (fromCommandLine || TaskHasSection(TaskKeys::kSourceDBSection)) {
      const QString kind = LogonKind(fromCommandLine);
      if (SelectDBKind && DBObjectFactory->GetDBType().compare(kind, Qt::CaseInsensitive) != 0)
        DBObjectFactory = SelectDBKind(kind);
    }
    if (fromCommandLine) {
      // The password is added to a copy, so Params, and with it ParamValue and the warnings, never
      // holds a password read from a file or the environment.
      QStringList params = Params;
      if (!AddStoredPassword(params))
        return false;
      return DBObjectFactory->GetDBLogon()->LogonFromCmd(params);
    }
    if (TaskHasSection(TaskKeys::kSourceDBSection)) {
      // A task saved without its password takes it from a file or the environment.
      QString password;
      // The file or environment password is passed on even when empty.
      if (!PasswordFromFileOrEnvironment(password))
        return false;
      return DBObjectFactory->GetDBLogon()->LogonFromIni(TaskFile, TaskKeys::kSourceDBSection, password);
    }
    LogError(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
    return false;
  } catch (const std::exception &e) {
    LogError(QStringLiteral("Exception on logon."));
    LogException(e);
    return false;
  }
}

bool TLobCmdLineProcessor::AddStoredPassword(QStringList &params) {
  // A nonempty db2_password or password argument leaves params as they are.
  for (const QString &name : {QStringLiteral("db2_password"), QStringLiteral("password")})
    if (!ParamValue(name).isEmpty())
      return true;
  QString password;
  if (!PasswordFromFileOrEnvironment(password))
    return false;
  // An empty or absent stored password adds nothing.
  if (!password.isEmpty())
    params.prepend(QStringLiteral("db2_password=") + password);
  return true;
}

// The file wins over the environment, and a set but empty variable gives an empty password. With
// neither present, password is left unchanged and the answer is true.
bool TLobCmdLineProcessor::PasswordFromFileOrEnvironment(QString &password) {
  const QString file = ParamValue(QStringLiteral("db2_password_file")).trimmed();
  if (!file.isEmpty()) {
    QString error;
    password = ReadPrivateSecret(file, error);
    if (!error.isEmpty()) {
      const QString text = QStringLiteral("Cannot read the password file \"") + file +
                           QStringLiteral("\": ") + error + QLatin1Char('.');
      // A log file does not reach the terminal or cron's mail; standard error does.
      if (HasLog() && !IsStandardErrorLog(LogFileName))
        SayOnStandardError(text);
      LogError(text);
      Status = rsFailed;
      return false;
    }
  } else if (qEnvironmentVariableIsSet(kPasswordVariable)) {
    password = qEnvironmentVariable(kPasswordVariable);
  }
  return true;
}

QString TLobCmdLineProcessor::RunSummary(const TConvertStatus &status) const {
  // The C locale keeps a dot as decimal separator. Ticks are milliseconds: done 12, failed 1,
  // ticks 1000 to 3500 give "a.ilt: 12 records done, 1 failed, 2.5 s.". A negative span is clamped
  // to 0.
  QLocale locale(QLocale::C);
  const QString skipped =
      status.SkippedCount > 0 ? QStringLiteral(", %1 skipped").arg(status.SkippedCount) : QString();
  return QStringLiteral("%1: %2 records done, %3 failed%4, %5 s.")
      .arg(QFileInfo(TaskFile).fileName())
      .arg(status.SuccessCount)
      .arg(status.ErrorCount)
      .arg(skipped)
      .arg(locale.toString(std::max(0.0, status.EndTick - status.StartTick) / 1000.0, 'f', 1));
}

// The checks match LoadTask's but also set Status to rsFailed.
void TLobCmdLineProcessor::RunTask() {
  if (!QFileInfo::exists(TaskFile)) {
    LogError(QStringLiteral("task file: ") + TaskFile + QStringLiteral(" not exists."));
    Status = rsFailed;
    return;
  }
  LogInfo(TaskFile);
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(TaskFile)) {
    LogError(QStringLiteral("invalid task file."));
    Status = rsFailed;
    return;
  }
  std::unique_ptr<TTaskSession> task;
  std::unique_ptr<TOutputer> outputer;
  std::unique_ptr<TSessionExecutor> executor;
  try {
    task = SessionObjectFactory->CreateSession(TaskFile);
    outputer = SessionObjectFactory->CreateOutputer(TaskFile, LogFileName);
    // A person at a terminal sees the run go on; a pipe, cron and a log on standard
    // error get no progress line.
    if (auto *log = dynamic_cast<TLogConvertOutputer *>(outputer.get()))
      if (::isatty(STDERR_FILENO) && !(HasLog() && IsStandardErrorLog(LogFileName)))
        log->ProgressFd = STDERR_FILENO;
    executor = SessionObjectFactory->CreateExecutor(TaskFile);
    executor->SetSession(task.get());
    executor->SetOutputer(outputer.get());
    // Set only around Execute so Interrupt can call Stop; it is cleared on both ways out.
    FRunningExecutor = executor.get();
    // An interrupt before execution starts skips Execute and counts as failure.
    const bool executed = !IsInterrupted() && executor->Execute();
    FRunningExecutor = nullptr;
    if (!executed)
      Status = rsFailed;
    else if (executor->ConvertStatus().ErrorCount > 0)
      Status = WorseStatus(Status, rsRecordsFailed);
    // The summary replaces the log for runs without one, and only when the task ran.
    if (executed && !HasLog())
      SayOnStandardError(RunSummary(executor->ConvertStatus()));
  } catch (const std::exception &e) {
    FRunningExecutor = nullptr;
    Status = rsFailed;
    LogError(QStringLiteral("Exception on Execute Task."));
    LogException(e);
  }
  // Released in the reverse of creation, the executor first, since it holds pointers to the
  // outputer and the task.
  executor.reset();
  outputer.reset();
  task.reset();
}

// Logs why a task cannot be loaded but leaves Status to the caller.
std::unique_ptr<TTaskSession> TLobCmdLineProcessor::LoadTask() {
  if (!QFileInfo::exists(TaskFile)) {
    LogError(QStringLiteral("task file: ") + TaskFile + QStringLiteral(" not exists."));
    return nullptr;
  }
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(TaskFile)) {
    LogError(QStringLiteral("invalid task file."));
    return nullptr;
  }
  return SessionObjectFactory->CreateSession(TaskFile);
}

namespace {
void SayOnStandardOutput(const QString &line) {
  // Findings go to standard output so they can be piped apart from the diagnostics on standard
  // error, and each is flushed at once.
  std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}
} // namespace

void TLobCmdLineProcessor::RunVerify(const QString &folder) {
  try {
    std::unique_ptr<TTaskSession> task;
    TLobExportSession *exportTask = nullptr;
    // Without a task only the folder is checked, with no task and no factory. With one it must be
    // an export session.
    if (!TaskFile.isEmpty()) {
      task = LoadTask();
      exportTask = dynamic_cast<TLobExportSession *>(task.get());
      if (!exportTask) {
        // A null task was already explained by LoadTask; only a task of the wrong kind is logged
        // here.
        if (task)
          LogError(QStringLiteral("verify= checks an export: ") + TaskFile +
                   QStringLiteral(" is not an export task (.elt)."));
        Status = rsFailed;
        return;
      }
    }
    LogInfo(QStringLiteral("verify ") + folder);
    const TExportCheck check = CheckExport(folder, exportTask, exportTask ? DBObjectFactory : nullptr);
    const QStringList lines = check.Lines();
    // Every line reaches standard output whatever the log. In the log, the last line goes at info
    // level and the others as errors.
    for (qsizetype i = 0; i < lines.size(); ++i) {
      SayOnStandardOutput(lines[i]);
      if (i + 1 < lines.size())
        LogError(lines[i]);
      else
        LogInfo(lines[i]);
    }
    // Any mismatch fails the run.
    if (!check.AllMatch())
      Status = rsFailed;
  } catch (const std::exception &e) {
    Status = rsFailed;
    LogError(QStringLiteral("Exception on verify."));
    LogException(e);
  }
}

void TLobCmdLineProcessor::RunPreview() {
  try {
    std::unique_ptr<TTaskSession> task = LoadTask();
    auto *importTask = dynamic_cast<TLobImportSession *>(task.get());
    if (!importTask) {
      // A null task was already explained by LoadTask.
      if (task)
        LogError(QStringLiteral("dryrun=1 previews an import: ") + TaskFile +
                 QStringLiteral(" is not an import task (.ilt)."));
      Status = rsFailed;
      return;
    }
    LogInfo(TaskFile);
    TLobImporter importer(DBObjectFactory);
    importer.ImportSession = importTask;
    const QList<TImportPreviewEntry> entries = importer.Preview();
    for (const QString &warning : importer.PreviewWarnings)
      CmdLog->Warn(warning);
    // entry.Action indexes counts directly, so its values must lie in 0..2, the range paInsert,
    // paUpdate and paFail index here.
    int counts[3] = {0, 0, 0};
    for (const TImportPreviewEntry &entry : entries) {
      ++counts[entry.Action];
      SayOnStandardOutput(entry.Line());
      LogInfo(entry.Line());
    }
    const QString summary =
        QStringLiteral(
            "Preview of %1: %2 files, %3 to insert, %4 to update, %5 would fail; nothing was written.")
            .arg(QFileInfo(TaskFile).fileName())
            .arg(entries.size())
            .arg(counts[TImportPreviewEntry::paInsert])
            .arg(counts[TImportPreviewEntry::paUpdate])
            .arg(counts[TImportPreviewEntry::paFail]);
    SayOnStandardOutput(summary);
    LogInfo(summary);
    // Files that would fail give the same status as failed records.
    if (counts[TImportPreviewEntry::paFail] > 0)
      Status = WorseStatus(Status, rsRecordsFailed);
  } catch (const std::exception &e) {
    Status = rsFailed;
    LogError(QStringLiteral("Exception on preview."));
    LogException(e);
  }
}

void TLobCmdLineProcessor::Interrupt() {
  // Only a running task can be stopped. Other work runs to its end, and Execute then reports the
  // interrupt.
  if (FRunningExecutor)
    FRunningExecutor->Stop();
}

void TLobCmdLineProcessor::RunSqlFile() {
  LogInfo(QStringLiteral("start execute sql."));
  try {
    if (!DBObjectFactory)
      throw EGravelin(QStringLiteral("There is no database connection."));
    TUniSqlExecutor executor;
    executor.SetConnection(DBObjectFactory->GetConnection());
    // The whole script is read, logged and executed as one text.
    const QString text = ReadTextFile(SqlFile);
    LogInfo(text);
    executor.Execute(text);
  } catch (const std::exception &e) {
    Status = rsFailed;
    // Only the message is logged, not its causes. The "end" line follows either way.
    LogError(QStringLiteral("Exception on execute sql: ") + ExceptionMessage(e));
  }
  LogInfo(QStringLiteral("end execute sql."));
}
