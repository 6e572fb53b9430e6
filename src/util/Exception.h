#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <string>

// Base of every exception the program raises on purpose. Carries a message that
// the top levels log or show; wrapping layers build a new one with their own text
// in front.
class EGravelin : public std::exception {
public:
  explicit EGravelin(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
  const QString &Message() const { return FMessage; }
  const char *what() const noexcept override { return FUtf8.c_str(); }

private:
  QString FMessage;
  std::string FUtf8;
};

// Silent abort: stops an operation without any message being shown.
class EAbort : public EGravelin {
public:
  EAbort() : EGravelin(QStringLiteral("Operation aborted")) {}
};

// Input/output failure of a file operation.
class EInOutError : public EGravelin {
public:
  using EGravelin::EGravelin;
};

// The error of a file that cannot be created, with the system's reason.
EInOutError CannotCreateFileError(const QString &fileName, const QString &reason);

class QIODevice;
// How a message names what device reads or writes: a file device's name in quotes,
// or the description a TFdDevice was given; empty for a device without a file.
QString DeviceFileName(const QIODevice &device);
// "Cannot write <file>: <reason>" (and "Cannot read ..."), the file as
// DeviceFileName names it and the device's own reason.
EInOutError WriteError(const QIODevice &device);
EInOutError ReadError(const QIODevice &device);

// The message of any exception: ours, the standard library's or unknown.
QString ExceptionMessage(const std::exception &e);
// The messages of the errors e wraps (raised with std::throw_with_nested), the
// nearest first; empty when it wraps none.
QStringList ExceptionCauses(const std::exception &e);
