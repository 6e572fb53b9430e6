#include "util/ReplacingFile.h"

#include "util/Exception.h"

#include <QFile>
#include <QRandomGenerator>

#include <atomic>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

TReplacingFile::TReplacingFile(const QString &folder) : FFolder(folder) {}

TReplacingFile::~TReplacingFile() { Discard(); }

namespace {
// Six letters or digits, as mkstemp would choose them.
QByteArray UniqueSuffix() {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  quint64 bits = QRandomGenerator::global()->generate64();
  QByteArray suffix(6, Qt::Uninitialized);
  for (char &c : suffix) {
    c = letters[bits % 62];
    bits /= 62;
  }
  return suffix;
}

// Calls create with new hidden names in folder until one is free; answers the name
// taken, or an empty name with the last reason in error. create answers 0 or an
// errno value.
template <typename TCreate>
QByteArray CreateUnderUniqueName(const QString &folder, int &error, TCreate create) {
  const QByteArray stem = QFile::encodeName(folder) + "/.gravelin-";
  error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    const QByteArray name = stem + UniqueSuffix();
    error = create(name);
    if (error == 0)
      return name;
  }
  return QByteArray();
}

// The path through which an open descriptor's file can be linked to a name on
// kernels that link a descriptor itself only for privileged processes.
QByteArray DescriptorPath(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

bool UnnamedFilesLinkable() {
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

int LinkDescriptor(int fd, const QByteArray &name) {
  // Once refused (ENOENT) while the path below works, the descriptor itself is not
  // tried again.
  static std::atomic<bool> linksDescriptors{true};
  if (linksDescriptors.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
      return 0;
    if (errno != ENOENT)
      return errno;
  }
  if (::linkat(AT_FDCWD, DescriptorPath(fd).constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0)
    return errno;
  linksDescriptors.store(false, std::memory_order_relaxed);
  return 0;
}
} // namespace

void TReplacingFile::Open(const QString &fileName) {
  Discard();
  // The mode passes through the umask like that of any file the program creates,
  // with no further call.
  int fd = -1;
  if (UnnamedFilesLinkable()) {
    // Unnamed files need the file system's support; without it the hidden name
    // below serves, and so does it for any other failure, which it reports.
    fd = ::open(QFile::encodeName(FFolder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    FUnnamed = fd >= 0;
  }
  if (fd < 0) {
    // O_EXCL never uses a name that exists, a link included.
    int error = 0;
    FTempName = CreateUnderUniqueName(FFolder, error, [&fd](const QByteArray &name) {
      fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return fd < 0 ? errno : 0;
    });
    if (fd < 0)
      throw EInOutError(QStringLiteral("Cannot create a file in \"") + FFolder + QStringLiteral("\". ") +
                        qt_error_string(error));
  }
  FFile.SetDescription(fileName.isEmpty() ? QStringLiteral("a new file in \"") + FFolder + QLatin1Char('"')
                                          : QLatin1Char('"') + fileName + QLatin1Char('"'));
  if (!FFile.OpenDescriptor(fd, QIODevice::WriteOnly)) {
    Discard();
    throw EInOutError(QStringLiteral("Cannot open a file in \"") + FFolder + QStringLiteral("\"."));
  }
}

void TReplacingFile::NameUnnamed(const QString &fileName) {
  int error = 0;
  FTempName = CreateUnderUniqueName(
      FFolder, error, [this](const QByteArray &name) { return LinkDescriptor(FFile.Descriptor(), name); });
  if (FTempName.isEmpty()) {
    Discard();
    throw CannotCreateFileError(fileName, qt_error_string(error));
  }
  FUnnamed = false;
}

void TReplacingFile::Commit(const QString &fileName) {
  if (FTempName.isEmpty() && !FUnnamed)
    throw CannotCreateFileError(fileName, QStringLiteral("It was not opened."));
  const QByteArray target = QFile::encodeName(fileName);
  if (FUnnamed) {
    // A free name is given at once; a name in use is replaced through a hidden one.
    const int error = LinkDescriptor(FFile.Descriptor(), target);
    if (error == 0) {
      FUnnamed = false;
      if (!FFile.CloseDescriptor()) {
        const QString closeError = FFile.errorString();
        ::unlink(target.constData());
        throw EInOutError(QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\". ") + closeError);
      }
      return;
    }
    if (error != EEXIST) {
      Discard();
      throw CannotCreateFileError(fileName, qt_error_string(error));
    }
    NameUnnamed(fileName);
  }
  // Nothing is buffered: closing the descriptor is the last word on the writes.
  const bool closed = FFile.CloseDescriptor();
  if (!closed) {
    const QString closeError = FFile.errorString();
    Discard();
    throw EInOutError(QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\". ") + closeError);
  }
  if (std::rename(FTempName.constData(), target.constData()) != 0) {
    const int error = errno;
    Discard();
    throw CannotCreateFileError(fileName, qt_error_string(error));
  }
  FTempName.clear();
}

void TReplacingFile::Discard() {
  FFile.CloseDescriptor();
  FUnnamed = false;
  if (!FTempName.isEmpty()) {
    ::unlink(FTempName.constData());
    FTempName.clear();
  }
}
