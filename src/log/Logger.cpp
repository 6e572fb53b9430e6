/*
 * Keeps named loggers in a process-wide registry keyed by lower-cased name; each logger sends
 * tagged messages to the appenders whose level the message reaches. One recursive lock guards the
 * registry and every logger's appender list, and delivery runs under it. Detaching an appender
 * therefore waits for any delivery in progress. Appenders detach themselves through
 * DetachEverywhere, from their destructor or from their owning deleter.
 */
#include "log/Logger.h"

#include <QHash>

#include <memory>
#include <mutex>

QString LogLevelTag(int level) {
  switch (level) {
  case llInfo:
    return QStringLiteral("[info]\t");
  case llWarn:
    return QStringLiteral("[warn]\t");
  case llError:
    return QStringLiteral("[error]\t");
  case llFatal:
    return QStringLiteral("[fatal]\t");
  default:
    return QStringLiteral("[debug]\t");
  }
}

namespace {
struct Registry {
  // Recursive because an appender called under the lock may, on the same thread, detach itself or
  // log again.
  std::recursive_mutex lock;
  QHash<QString, std::shared_ptr<TLogger>> loggers; // key: lower-case name
};

// Never destroyed: appenders held in other statics may detach themselves from
// it at process end, whatever the order of static destruction.
Registry &TheRegistry() {
  static Registry *registry = new Registry;
  return *registry;
}
} // namespace

TLogAppender::~TLogAppender() { TLog::DetachEverywhere(this); }

void TLogAppenderDeleter::operator()(TLogAppender *appender) const {
  if (!appender)
    return;
  TLog::DetachEverywhere(appender);
  delete appender;
}

void TLogger::AddAppender(TLogAppender *appender) {
  std::lock_guard<std::recursive_mutex> guard(TheRegistry().lock);
  Appenders.append(appender);
}

void TLogger::RemoveAppender(TLogAppender *appender) {
  std::lock_guard<std::recursive_mutex> guard(TheRegistry().lock);
  Appenders.removeAll(appender);
}

void TLogger::Log(int level, const QString &text) {
  std::lock_guard<std::recursive_mutex> guard(TheRegistry().lock);
  const QString tagged = LogLevelTag(level) + text;
  // A copy, so an appender may detach itself while a message is delivered.
  const QList<TLogAppender *> appenders = Appenders;
  for (TLogAppender *appender : appenders)
    if (level >= appender->Level)
      appender->Append(tagged);
}

TLogger *TLog::GetLogger(const QString &name) {
  Registry &r = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  // "Global", "global" and "GLOBAL" share one logger.
  const QString key = name.toLower();
  auto it = r.loggers.find(key);
  if (it == r.loggers.end())
    it = r.loggers.insert(key, std::make_shared<TLogger>());
  // The pointer stays valid while the registry holds the logger, that is, until Finalize.
  return it.value().get();
}

void TLog::DetachEverywhere(TLogAppender *appender) {
  Registry &r = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  for (auto &logger : r.loggers)
    logger->Appenders.removeAll(appender);
}

void TLog::Finalize() {
  Registry &r = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  // Appenders are not freed here, because loggers never owned them. A later GetLogger creates a
  // fresh logger with no appenders.
  r.loggers.clear();
}
