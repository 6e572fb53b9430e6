/*
 * Builds the program's input/output errors and reads the text out of exceptions. Device errors
 * name the file through DeviceFileName, and ExceptionCauses walks nested exceptions by rethrowing
 * each inner one and recursing on it.
 */
#include "util/Exception.h"

#include "util/FdDevice.h"

#include <QFileDevice>

EInOutError CannotCreateFileError(const QString &fileName, const QString &reason) {
  return EInOutError(QStringLiteral("Cannot create file \"") + fileName + QStringLiteral("\". ") + reason);
}

QString DeviceFileName(const QIODevice &device) {
  // A file device with no name falls through to the TFdDevice check, then to empty.
  if (auto *file = qobject_cast<const QFileDevice *>(&device); file && !file->fileName().isEmpty())
    return QLatin1Char('"') + file->fileName() + QLatin1Char('"');
  if (auto *fd = dynamic_cast<const TFdDevice *>(&device))
    return fd->Description();
  return QString();
}

namespace {
EInOutError DeviceError(const char *verb, const QIODevice &device) {
  const QString name = DeviceFileName(device);
  // Example: verb "Cannot write" and file "a.txt" give 'Cannot write "a.txt": <reason>'; without a
  // name, the space goes too.
  return EInOutError(QLatin1String(verb) + (name.isEmpty() ? QString() : QLatin1Char(' ') + name) +
                     QStringLiteral(": ") + device.errorString());
}
} // namespace

EInOutError WriteError(const QIODevice &device) { return DeviceError("Cannot write", device); }

EInOutError ReadError(const QIODevice &device) { return DeviceError("Cannot read", device); }

QString ExceptionMessage(const std::exception &e) {
  // Our exceptions give their QString message; others' what() is read as local 8-bit text.
  if (auto *own = dynamic_cast<const EGravelin *>(&e))
    return own->Message();
  return QString::fromLocal8Bit(e.what());
}

namespace {
void CollectCauses(const std::exception &e, QStringList &causes) {
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception &cause) {
    causes << ExceptionMessage(cause);
    CollectCauses(cause, causes);
  } catch (...) {
    causes << QStringLiteral("unknown error");
  }
}
} // namespace

QStringList ExceptionCauses(const std::exception &e) {
  QStringList causes;
  CollectCauses(e, causes);
  return causes;
}
