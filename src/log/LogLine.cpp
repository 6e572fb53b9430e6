#include "log/LogLine.h"

#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDateTime>
#include <QFile>

#include <mutex>

namespace {
std::mutex &LogFileLock() {
  static std::mutex lock;
  return lock;
}
} // namespace

QString LogTimeStamp() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
}

void WriteLogLine(const QString &fileName, const QString &text) {
  if (fileName.isEmpty())
    return;
  QByteArray line = EncodeText(QLatin1Char('[') + LogTimeStamp() + QStringLiteral("] ") + text);
  line.append(sLineBreak);
  std::lock_guard<std::mutex> guard(LogFileLock());
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EInOutError(QStringLiteral("Cannot open log file \"%1\": %2").arg(fileName, f.errorString()));
  if (f.write(line) != line.size() || !f.flush())
    throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2").arg(fileName, f.errorString()));
  f.close();
}
