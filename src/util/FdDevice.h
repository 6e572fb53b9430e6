#pragma once

#include <QIODevice>

// An unbuffered device over a file descriptor it owns. Every read and write is one
// system call on the descriptor (repeated after an interruption or a short write),
// and opening one makes no call at all: unlike QFile, it neither asks the size nor
// the position of the file. It is sequential; the position is the descriptor's.
class TFdDevice : public QIODevice {
public:
  TFdDevice() = default;
  ~TFdDevice() override;
  TFdDevice(const TFdDevice &) = delete;
  TFdDevice &operator=(const TFdDevice &) = delete;

  // Takes fd over and opens the device on it in mode (unbuffered).
  bool OpenDescriptor(int fd, OpenMode mode);
  // Closes the descriptor. Answers false, with the reason in errorString(), when
  // the system reports a failure, which for a written file may be a write that
  // did not reach it.
  bool CloseDescriptor();
  // The descriptor while open, -1 otherwise.
  int Descriptor() const { return FFd; }
  // How messages name the file: its name in quotes, or words such as
  // 'a new file in "/folder"'. Empty unless set.
  const QString &Description() const { return FDescription; }
  void SetDescription(const QString &text) { FDescription = text; }
  void close() override;
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *data, qint64 size) override;

private:
  int FFd = -1;
  QString FDescription;
};
