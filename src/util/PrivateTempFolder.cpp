#include "util/PrivateTempFolder.h"

#include "util/Exception.h"
#include "util/UniqueFd.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kSpoolPrefix[] = "run-";
const char kOwnerFile[] = ".owner";
// Held while a spool folder is made and while abandoned ones are looked for, so a
// folder is never seen between its making and its owner's lock.
const char kGuardFile[] = ".spool.lock";

QString SystemReason(int error = errno) { return QString::fromLocal8Bit(std::strerror(error)); }

EInOutError FolderError(const QString &folder, const QString &reason) {
  return EInOutError(QStringLiteral("Cannot use the temporary folder \"") + folder + QStringLiteral("\". ") +
                     reason);
}

QString PrivateTempFolderPath() {
  // On disk, not in $XDG_RUNTIME_DIR: that is memory, and values of several GiB are
  // spooled here.
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
    cache = QDir::homePath() + QStringLiteral("/.cache");
  return QDir(cache).filePath(QStringLiteral("db2gravelin-temp"));
}

// The guard of the private folder at rootFd, locked; raises on failure.
TUniqueFd LockGuard(int rootFd, const QString &folder) {
  TUniqueFd guard(::openat(rootFd, kGuardFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!guard.valid())
    throw FolderError(folder, SystemReason());
  while (::flock(guard.get(), LOCK_EX) != 0)
    if (errno != EINTR)
      throw FolderError(folder, SystemReason());
  return guard;
}

// Removes everything inside the folder dirFd, never through a link: links and
// files are unlinked, real sub folders emptied and removed.
void EmptyFolderAt(int dirFd) {
  const int listFd = ::dup(dirFd);
  if (listFd < 0)
    return;
  DIR *dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return;
  }
  QList<QByteArray> names;
  while (const dirent *entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..")
      names << name;
  }
  ::closedir(dir);
  for (const QByteArray &name : std::as_const(names)) {
    struct stat info {};
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    if (S_ISDIR(info.st_mode)) {
      TUniqueFd sub(::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.valid())
        EmptyFolderAt(sub.get());
      ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
    } else {
      ::unlinkat(dirFd, name.constData(), 0);
    }
  }
}

// Whether the spool folder dirFd was left by a process that is gone: its owner's
// lock is free, or it never got an owner (its maker died while holding the guard).
// The lock taken stays with ownerFd while the folder is removed.
bool Abandoned(int dirFd, TUniqueFd &ownerFd) {
  const int fd = ::openat(dirFd, kOwnerFile, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  ownerFd.reset(fd);
  if (fd < 0)
    return error == ENOENT;
  struct stat info {};
  if (::fstat(ownerFd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  while (::flock(ownerFd.get(), LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR)
      return false; // held: its process runs
  return true;
}

struct TSpoolState {
  QMutex Lock;
  pid_t Pid = 0;
  QString Folder;
  QList<int> OwnerFds; // the locks of the folders made by the process LocksPid
  pid_t LocksPid = 0;
};

TSpoolState &SpoolState() {
  static TSpoolState state;
  return state;
}
} // namespace

QString PrivateTempFolder() {
  const QString folder = PrivateTempFolderPath();
  QDir().mkpath(QFileInfo(folder).path());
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

QString ProcessSpoolFolder() {
  // The private folder is looked at on every use, as it may have been replaced, or
  // the cache folder moved, since the last.
  const QString root = PrivateTempFolder();
  TSpoolState &state = SpoolState();
  QMutexLocker locker(&state.Lock);
  const pid_t pid = ::getpid();
  struct stat info {};
  if (state.Pid == pid && QFileInfo(state.Folder).path() == root &&
      ::lstat(QFile::encodeName(state.Folder).constData(), &info) == 0 && S_ISDIR(info.st_mode))
    return state.Folder;
  // A forked child shares its parent's locks; it lets go of them and makes its own.
  // A process whose folder moved keeps the lock of the former one, whose files its
  // views may still use.
  if (state.LocksPid != pid) {
    for (const int fd : std::as_const(state.OwnerFds))
      ::close(fd);
    state.OwnerFds.clear();
    state.LocksPid = pid;
  }
  state.Pid = 0;
  state.Folder.clear();
  TUniqueFd rootFd(
      ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!rootFd.valid())
    throw FolderError(root, SystemReason());
  const TUniqueFd guard = LockGuard(rootFd.get(), root);
  QByteArray folder = QFile::encodeName(root) + '/' + kSpoolPrefix + QByteArray::number(pid) + "-XXXXXX";
  if (!::mkdtemp(folder.data()))
    throw FolderError(root, SystemReason());
  const QByteArray owner = folder + '/' + kOwnerFile;
  TUniqueFd ownerFd(::open(owner.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!ownerFd.valid() || ::flock(ownerFd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::unlink(owner.constData());
    ::rmdir(folder.constData());
    throw FolderError(QFile::decodeName(folder), SystemReason(error));
  }
  state.Pid = pid;
  state.Folder = QFile::decodeName(folder);
  state.OwnerFds << ownerFd.release();
  return state.Folder;
}

std::unique_ptr<QTemporaryFile> CreatePrivateTempFile(const QString &suffix) {
  auto file = std::make_unique<QTemporaryFile>(
      QDir(ProcessSpoolFolder()).filePath(QStringLiteral("value-XXXXXX") + suffix));
  if (!file->open())
    throw CannotCreateFileError(file->fileTemplate(), file->errorString());
  return file;
}

int RemoveAbandonedSpoolFolders() {
  const QString root = PrivateTempFolderPath();
  TUniqueFd rootFd(
      ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!rootFd.valid()) {
    if (errno == ENOENT)
      return 0;
    throw FolderError(root, SystemReason());
  }
  struct stat rootInfo {};
  if (::fstat(rootFd.get(), &rootInfo) != 0)
    throw FolderError(root, SystemReason());
  if (rootInfo.st_uid != ::getuid())
    throw FolderError(root, QStringLiteral("It belongs to another user."));
  const TUniqueFd guard = LockGuard(rootFd.get(), root);

  QList<QByteArray> candidates;
  {
    const int listFd = ::dup(rootFd.get());
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
      if (listFd >= 0)
        ::close(listFd);
      throw FolderError(root, SystemReason());
    }
    while (const dirent *entry = ::readdir(dir))
      if (std::strncmp(entry->d_name, kSpoolPrefix, sizeof kSpoolPrefix - 1) == 0)
        candidates << QByteArray(entry->d_name);
    ::closedir(dir);
  }
  int removed = 0;
  for (const QByteArray &name : std::as_const(candidates)) {
    struct stat info {};
    if (::fstatat(rootFd.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
      continue;
    TUniqueFd dirFd(
        ::openat(rootFd.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    TUniqueFd ownerFd;
    if (!dirFd.valid() || !Abandoned(dirFd.get(), ownerFd))
      continue;
    EmptyFolderAt(dirFd.get());
    if (::unlinkat(rootFd.get(), name.constData(), AT_REMOVEDIR) == 0)
      ++removed;
  }
  return removed;
}
