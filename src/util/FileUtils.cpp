#include "util/FileUtils.h"

#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void ForceFolders(const QString &path) {
  if (path.isEmpty())
    return;
  // Walk the components so each missing prefix is created in turn, as the
  // callers expect; a failing level does not stop the attempt at deeper ones.
  QString normalized = QDir::fromNativeSeparators(path);
  QStringList parts = normalized.split(QLatin1Char('/'));
  QString prefix;
  for (int i = 0; i < parts.size(); ++i) {
    prefix += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
    if (prefix.isEmpty() || parts[i].isEmpty())
      continue;
    if (!QFileInfo::exists(prefix))
      QDir().mkdir(prefix);
  }
}

QString CheckFileCreatable(const QString &fileName) {
  const QByteArray path = QFile::encodeName(fileName);
  // A file that exists is only opened for writing, never changed.
  int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return QString();
  }
  if (errno != ENOENT)
    return qt_error_string(errno);
  // A new one is made (never through a link), written to and removed again, so
  // the name stays free and a first save finds no file to keep a backup of.
  fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return qt_error_string(errno);
  const bool written = ::write(fd, sLineBreak, qstrlen(sLineBreak)) == qint64(qstrlen(sLineBreak));
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  const int closeError = errno;
  ::unlink(path.constData());
  if (!written)
    return qt_error_string(writeError);
  if (!closed)
    return qt_error_string(closeError);
  return QString();
}

void WriteTextFile(const QString &text, const QString &fileName) {
  if (fileName.isEmpty())
    return;
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, f.errorString()));
  QByteArray data = EncodeText(text);
  data.append(sLineBreak);
  if (f.write(data) != data.size() || !f.flush())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, f.errorString()));
}

QString TextFileProblem(const QString &fileName, qint64 maxSize) {
  const QByteArray encoded = QFile::encodeName(fileName);
  struct stat st {};
  if (::stat(encoded.constData(), &st) != 0)
    return qt_error_string(errno);
  if (S_ISDIR(st.st_mode))
    return qt_error_string(EISDIR);
  if (!S_ISREG(st.st_mode))
    return QStringLiteral("It is not a regular file (a pipe, device or socket)");
  if (maxSize > 0 && st.st_size > maxSize)
    return QStringLiteral("It is larger than %1 bytes").arg(maxSize);
  // Opening without waiting: the name may have become a pipe since it was looked at.
  const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return qt_error_string(errno);
  char byte = 0;
  const bool readable = ::read(fd, &byte, 1) >= 0;
  const int error = errno;
  ::close(fd);
  return readable ? QString() : qt_error_string(error);
}

QStringList ReadTextLines(const QString &fileName) {
  const QString problem = TextFileProblem(fileName);
  if (!problem.isEmpty())
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, problem));
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString()));
  QString text = DecodeText(f.readAll());
  if (f.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, f.errorString()));
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(breaks);
  if (!lines.isEmpty() && lines.back().isEmpty())
    lines.removeLast();
  return lines;
}

QString ReadTextFile(const QString &fileName) {
  QString result;
  for (const QString &line : ReadTextLines(fileName))
    result += line + QLatin1String(sLineBreak);
  return result;
}

void SyncFileSystemOf(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    throw EInOutError(QStringLiteral("Cannot make the files in \"") + path + QStringLiteral("\" durable. ") +
                      qt_error_string(errno));
  const int result = ::syncfs(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0)
    throw EInOutError(QStringLiteral("Cannot make the files in \"") + path + QStringLiteral("\" durable. ") +
                      qt_error_string(error));
}

void WriteWholeFile(const QString &fileName, const QByteArray &bytes) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw CannotCreateFileError(fileName, file.errorString());
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw EInOutError(QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
}

QString ResolveAgainstFile(const QString &path, const QString &baseFile) {
  // A path written on Windows (D:\scans, \\server\share) keeps its form: it is
  // not a path below the task's folder.
  static const QRegularExpression foreignAbsolute(QStringLiteral(R"(^([A-Za-z]:[\\/]|\\\\))"));
  if (path.trimmed().isEmpty() || QDir::isAbsolutePath(path.trimmed()) || baseFile.isEmpty() ||
      foreignAbsolute.match(path.trimmed()).hasMatch())
    return path;
  return QDir::cleanPath(QFileInfo(baseFile).absoluteDir().filePath(path));
}
