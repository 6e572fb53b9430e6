#include "util/PrivateTempFolder.h"

#include "util/Exception.h"

#include <QDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString SystemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

EInOutError FolderError(const QString &folder, const QString &reason) {
  return EInOutError(QStringLiteral("Cannot use the temporary folder \"") + folder + QStringLiteral("\". ") +
                     reason);
}
} // namespace

QString PrivateTempFolder() {
  // On disk, not in $XDG_RUNTIME_DIR: that is memory, and values of several GiB are
  // spooled here.
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
    cache = QDir::homePath() + QStringLiteral("/.cache");
  QDir().mkpath(cache);
  const QString folder = QDir(cache).filePath(QStringLiteral("db2gravelin-temp"));
  const QByteArray path = QFile::encodeName(folder);
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    throw FolderError(folder, SystemReason());
  struct stat info {};
  if (lstat(path.constData(), &info) != 0)
    throw FolderError(folder, SystemReason());
  if (!S_ISDIR(info.st_mode))
    throw FolderError(folder, QStringLiteral("It is not a folder."));
  if (info.st_uid != getuid())
    throw FolderError(folder, QStringLiteral("It belongs to another user."));
  if ((info.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0)
    throw FolderError(folder, SystemReason());
  return folder;
}

std::unique_ptr<QTemporaryFile> CreatePrivateTempFile(const QString &suffix) {
  auto file = std::make_unique<QTemporaryFile>(
      QDir(PrivateTempFolder()).filePath(QStringLiteral("value-XXXXXX") + suffix));
  if (!file->open())
    throw CannotCreateFileError(file->fileTemplate(), file->errorString());
  return file;
}
