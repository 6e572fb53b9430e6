/*
 * Wraps a file descriptor it owns as an unbuffered QIODevice whose reads and writes call the
 * system directly, retrying on EINTR; close() and the destructor both end in CloseDescriptor.
 */
#include "util/FdDevice.h"

#include <cerrno>
#include <unistd.h>

TFdDevice::~TFdDevice() { CloseDescriptor(); }

bool TFdDevice::OpenDescriptor(int fd, OpenMode mode) {
  // Opening again first releases any descriptor held, even when fd turns out invalid.
  CloseDescriptor();
  if (fd < 0)
    return false;
  FFd = fd;
  return QIODevice::open(mode | QIODevice::Unbuffered);
}

bool TFdDevice::CloseDescriptor() {
  if (isOpen())
    QIODevice::close();
  if (FFd < 0)
    return true;
  const int fd = FFd;
  FFd = -1;
  // The descriptor is released even when close reports an error; it is not retried.
  if (::close(fd) != 0 && errno != EINTR) {
    setErrorString(qt_error_string(errno));
    return false;
  }
  return true;
}

void TFdDevice::close() { CloseDescriptor(); }

qint64 TFdDevice::readData(char *data, qint64 maxSize) {
  for (;;) {
    const ssize_t n = ::read(FFd, data, size_t(maxSize));
    if (n >= 0)
      return qint64(n);
    if (errno != EINTR) {
      setErrorString(qt_error_string(errno));
      return -1;
    }
  }
}

qint64 TFdDevice::writeData(const char *data, qint64 size) {
  qint64 done = 0;
  // Loops until every byte is written, so after a short write it continues from where it stopped.
  while (done < size) {
    const ssize_t n = ::write(FFd, data + done, size_t(size - done));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      setErrorString(qt_error_string(errno));
      return -1;
    }
    done += n;
  }
  return done;
}
