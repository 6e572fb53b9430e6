#include "log/LogLine.h"

#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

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
  // "-" is standard error. A new log file is readable by its owner only: it may hold
  // an SQL file's text, passwords included.
  const bool standardError = IsStandardErrorLog(fileName);
  const int fd = standardError ? STDERR_FILENO
                               : ::open(QFile::encodeName(fileName).constData(),
                                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw EInOutError(
        QStringLiteral("Cannot open log file \"%1\": %2").arg(fileName, qt_error_string(errno)));
  const auto closeFile = qScopeGuard([fd, standardError] {
    if (!standardError)
      ::close(fd);
  });
  // Written as a stream: a pipe or a terminal (/dev/stderr, a cron job's mail) takes
  // the line as well as a file does, and O_APPEND puts it at a file's end.
  const char *data = line.constData();
  qsizetype left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, size_t(left));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      throw EInOutError(
          QStringLiteral("Cannot write log file \"%1\": %2").arg(fileName, qt_error_string(errno)));
    data += written;
    left -= written;
  }
}

bool IsStandardErrorLog(const QString &fileName) { return fileName == QLatin1String("-"); }
