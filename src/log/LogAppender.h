#pragma once

#include "log/LogLevel.h"

#include <QString>

// Receives the messages of the loggers it is attached to whose level is at least
// its own. Loggers do not own appenders; an appender detaches itself from every
// logger when it is destroyed.
class TLogAppender {
public:
  TLogAppender() = default;
  virtual ~TLogAppender();
  TLogAppender(const TLogAppender &) = delete;
  TLogAppender &operator=(const TLogAppender &) = delete;

  virtual void Append(const QString &text) = 0;

  TLogLevel Level = llDebug;
};

// Writes each message as one line of a file (see WriteLogLine); with an empty
// file name it writes nothing.
class TFileLogAppender : public TLogAppender {
public:
  explicit TFileLogAppender(const QString &fileName) : FileName(fileName) {}
  void Append(const QString &text) override;

  QString FileName;
};
