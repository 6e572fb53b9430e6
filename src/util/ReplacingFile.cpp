#include "util/ReplacingFile.h"

#include "util/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TReplacingFile::TReplacingFile(const QString &folder) : FFolder(folder) {}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::Open() {
  Discard();
  QByteArray name = QFile::encodeName(FFolder) + "/.gravelin-XXXXXX";
  // mkostemp creates with O_EXCL: a name that exists, a link included, is never used.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0)
    throw EInOutError(QStringLiteral("Cannot create a file in \"") + FFolder + QStringLiteral("\". ") +
                      qt_error_string(errno));
  FTempName = name;
  // mkostemp makes the file private; a file of the transfer gets what the umask
  // allows. The program never changes its umask, so it is read once.
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode_t(0666 & ~mask);
  }();
  ::fchmod(fd, mode);
  if (!FFile.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    Discard();
    throw EInOutError(QStringLiteral("Cannot open a file in \"") + FFolder + QStringLiteral("\"."));
  }
}

void TReplacingFile::Commit(const QString &fileName) {
  if (FTempName.isEmpty())
    throw CannotCreateFileError(fileName, QStringLiteral("It was not opened."));
  const bool flushed = FFile.flush();
  const QString flushError = FFile.errorString();
  FFile.close();
  if (!flushed) {
    Discard();
    throw EInOutError(QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\". ") + flushError);
  }
  if (std::rename(FTempName.constData(), QFile::encodeName(fileName).constData()) != 0) {
    const int error = errno;
    Discard();
    throw CannotCreateFileError(fileName, qt_error_string(error));
  }
  FTempName.clear();
}

void TReplacingFile::Discard() {
  if (FFile.isOpen())
    FFile.close();
  if (!FTempName.isEmpty()) {
    ::unlink(FTempName.constData());
    FTempName.clear();
  }
}
