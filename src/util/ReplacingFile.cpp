#include "util/ReplacingFile.h"

#include "util/Exception.h"

#include <QFile>
#include <QRandomGenerator>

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
} // namespace

void TReplacingFile::Open() {
  Discard();
  const QByteArray stem = QFile::encodeName(FFolder) + "/.gravelin-";
  // O_EXCL never uses a name that exists, a link included; the mode passes through
  // the umask like that of any file the program creates, with no further call.
  int fd = -1;
  int error = EEXIST;
  QByteArray name;
  for (int attempt = 0; attempt < 100 && fd < 0 && error == EEXIST; ++attempt) {
    name = stem + UniqueSuffix();
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    error = fd < 0 ? errno : 0;
  }
  if (fd < 0)
    throw EInOutError(QStringLiteral("Cannot create a file in \"") + FFolder + QStringLiteral("\". ") +
                      qt_error_string(error));
  FTempName = name;
  if (!FFile.OpenDescriptor(fd, QIODevice::WriteOnly)) {
    Discard();
    throw EInOutError(QStringLiteral("Cannot open a file in \"") + FFolder + QStringLiteral("\"."));
  }
}

void TReplacingFile::Commit(const QString &fileName) {
  if (FTempName.isEmpty())
    throw CannotCreateFileError(fileName, QStringLiteral("It was not opened."));
  // Nothing is buffered: closing the descriptor is the last word on the writes.
  const bool closed = FFile.CloseDescriptor();
  if (!closed) {
    const QString closeError = FFile.errorString();
    Discard();
    throw EInOutError(QStringLiteral("Cannot write \"") + fileName + QStringLiteral("\". ") + closeError);
  }
  if (std::rename(FTempName.constData(), QFile::encodeName(fileName).constData()) != 0) {
    const int error = errno;
    Discard();
    throw CannotCreateFileError(fileName, qt_error_string(error));
  }
  FTempName.clear();
}

void TReplacingFile::Discard() {
  FFile.CloseDescriptor();
  if (!FTempName.isEmpty()) {
    ::unlink(FTempName.constData());
    FTempName.clear();
  }
}
