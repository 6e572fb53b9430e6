#pragma once

#include "log/LogAppender.h"

#include <QList>
#include <QString>

// A named logger: fans each message out, with its level tag, to its appenders.
class TLogger {
public:
  void AddAppender(TLogAppender *appender);
  void RemoveAppender(TLogAppender *appender);
  void Log(int level, const QString &text);
  void Debug(const QString &text) { Log(llDebug, text); }
  void Info(const QString &text) { Log(llInfo, text); }
  void Warn(const QString &text) { Log(llWarn, text); }
  void Error(const QString &text) { Log(llError, text); }
  void Fatal(const QString &text) { Log(llFatal, text); }

  QList<TLogAppender *> Appenders; // not owned

  friend class TLog;
};

// Process-wide registry of loggers by name (names compare without regard to case).
class TLog {
public:
  static TLogger *GetLogger(const QString &name);
  static TLogger *Global() { return GetLogger(QStringLiteral("Global")); }
  // Detaches appender from every logger; called by the appender's destructor.
  static void DetachEverywhere(TLogAppender *appender);
  // Frees every logger; called at process end.
  static void Finalize();
};
