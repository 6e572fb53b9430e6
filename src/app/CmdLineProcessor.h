#pragma once

#include "app/RunStatus.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

#include <memory>

class TFileLogAppender;
class TMemoryLogAppender;
class TLogger;
class TSessionObjectFactory;
class TDBObjectFactory;
class TInterruptWatch;
class TSessionExecutor;
class TConvertStatus;
class TTaskSession;

// The arguments with GNU-style options of known names turned into name=value ones:
// "--db2-username=x" and "--db2-username x" become "db2_username=x". Other
// arguments are kept as they are.
QStringList GnuOptionsAsArguments(const QStringList &arguments, const QStringList &known);

// Runs the program without windows: reads name=value arguments, opens the log
// file named by "logfile" and lets DoExecute do the work.
class TCmdLineProcessor {
public:
  TCmdLineProcessor();
  virtual ~TCmdLineProcessor();

  void UseSessionObjectFactory(TSessionObjectFactory *factory) { SessionObjectFactory = factory; }
  // The whole run; false when there were no arguments or the run failed.
  bool Execute();

  // The value of argument name (compared without regard to case, not trimmed);
  // the first occurrence counts; empty when absent.
  QString ParamValue(const QString &name) const;
  // Connection arguments are present when an argument name contains "database" or "server".
  bool HasConnectionParams() const;

  QStringList Params;
  QString LogFileName;
  TSessionObjectFactory *SessionObjectFactory = nullptr; // not owned
  TLogger *CmdLog = nullptr;                             // owned by the logger registry
  std::unique_ptr<TFileLogAppender> LogAppender;
  // Outcome for the exit status.
  TRunStatus Status = rsDone;

protected:
  virtual bool DoExecute() { return false; }
  // The argument names the processor reads (for the GNU-style options).
  virtual QStringList ArgumentNames() const { return {QStringLiteral("logfile")}; }
  // SIGTERM or SIGINT came: end the work at the next step that can stop cleanly.
  virtual void Interrupt() {}
  bool IsInterrupted() const;
  bool ParseParams();
  // Logs an error line; a log file that cannot be written does not hide the
  // outcome, which the exit status still reports.
  void LogError(const QString &text);
  // The message as an error line, each error it wraps as a debug line.
  void LogException(const std::exception &e);
  void LogInfo(const QString &text);
  // Whether the run's lines reach a log (a file, or standard error for "-").
  bool HasLog() const { return !LogFileName.isEmpty(); }
  // Says a line on standard error: what a run without a log tells its caller (a
  // terminal, cron's mail).
  static void SayOnStandardError(const QString &text);

private:
  // Without a log, the run's error lines are kept to be said on standard error
  // as one line when the run fails.
  void SayFailure();
  std::unique_ptr<TInterruptWatch> FInterrupts;
  std::unique_ptr<TMemoryLogAppender> FErrorLines;
};

// The program's processor: logs on, then runs a task file or an SQL file.
class TLobCmdLineProcessor : public TCmdLineProcessor {
public:
  void UseDBObjectFactory(TDBObjectFactory *factory) { DBObjectFactory = factory; }
  // Gives the factory of another database kind when a logon names one.
  using TDBKindSelector = std::function<TDBObjectFactory *(const QString &kind)>;
  void SetDBKindSelector(TDBKindSelector selector) { SelectDBKind = std::move(selector); }
  // The kind a logon asks for: "SQLite" for sqlite_ arguments or a "SourceDB"
  // section with DBType=SQLite, otherwise "DB2".
  QString LogonKind(bool fromCommandLine) const;

  // The argument names the processor and the logon options read.
  static QStringList KnownArgumentNames();
  // A task file is text of at most this many bytes.
  static constexpr qint64 MaxTaskFileSize = 1 << 20;

  QString TaskFile;
  QString SqlFile;
  TDBObjectFactory *DBObjectFactory = nullptr; // not owned
  TDBKindSelector SelectDBKind;

protected:
  bool DoExecute() override;
  QStringList ArgumentNames() const override { return KnownArgumentNames(); }
  // Without a password argument, the password comes from db2_password_file (a file
  // only its owner can read) or the environment variable DB2GRAVELIN_PASSWORD and is
  // put in front of params. False, logged, when the file cannot be used.
  bool AddStoredPassword(QStringList &params);
  // The password of db2_password_file= or the environment; false (reported) when the
  // file cannot be read.
  bool PasswordFromFileOrEnvironment(QString &password);
  // Names every argument that no part of the program reads, on standard error and in
  // the log: a misspelled name would otherwise make a run quietly do nothing.
  void WarnUnknownArguments();
  // Logs why an existing task file cannot be run (unreadable, no regular file, too
  // big, empty or binary) and answers false; true when it can be read or is missing.
  bool TaskFileReadable();
  // Stops the running task before its next record, as Stop does in the dialogs.
  void Interrupt() override;
  // Logs on from the connection arguments or the task file's "SourceDB" section.
  virtual bool LogonSourceDB();
  bool TaskHasSection(const QString &section) const;
  virtual void RunTask();
  virtual void RunSqlFile();
  // verify=<folder>: the folder's files against its manifest and, with an export
  // task, the task's values against the files. Every finding is a line on standard
  // output and in the log; the run fails unless everything matches.
  void RunVerify(const QString &folder);
  // dryrun=1 with an import task: what the import would do with each file, one
  // line per file; nothing is written. Files that would fail count as failed records.
  void RunPreview();
  // The task file's task; logs why and answers null when it cannot be loaded.
  std::unique_ptr<TTaskSession> LoadTask();
  // "<task file>: <n> records done, <m> failed, <seconds> s."
  QString RunSummary(const TConvertStatus &status) const;

private:
  TSessionExecutor *FRunningExecutor = nullptr; // not owned
};
