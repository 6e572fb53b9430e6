#include "log/LogLine.h"

#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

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
  // A new log file is readable by its owner only: it may hold an SQL file's text,
  // passwords included.
  const int fd =
      ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw EInOutError(
        QStringLiteral("Cannot open log file \"%1\": %2").arg(fileName, qt_error_string(errno)));
  QFile f;
  if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EInOutError(QStringLiteral("Cannot open log file \"%1\": %2").arg(fileName, f.errorString()));
  }
  if (f.write(line) != line.size() || !f.flush())
    throw EInOutError(QStringLiteral("Cannot write log file \"%1\": %2").arg(fileName, f.errorString()));
  f.close();
}
