#pragma once

#include "log/LogLevel.h"

#include <QString>

#include <memory>
#include <utility>

// Receives the messages of the loggers it is attached to whose level is at least
// its own. Loggers do not own appenders; an appender detaches itself from every
// logger when it is destroyed. That detaching comes last, once the derived parts
// are gone: an appender that another thread may log into is owned through
// TOwnedLogAppender, which detaches it before its destruction begins.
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

// Detaches the appender from every logger, then deletes it. A logger delivers under
// the registry's lock, so once detached no thread is inside the appender.
struct TLogAppenderDeleter {
  void operator()(TLogAppender *appender) const;
};

template <typename T> using TOwnedLogAppender = std::unique_ptr<T, TLogAppenderDeleter>;

template <typename T, typename... TArgs> TOwnedLogAppender<T> MakeOwnedLogAppender(TArgs &&...args) {
  return TOwnedLogAppender<T>(new T(std::forward<TArgs>(args)...));
}
