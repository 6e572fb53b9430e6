/*
 * Reads the buffer's byte array directly, leaving its position alone, and clips a request at the
 * end: 10 bytes at offset 95 of 100 copy 5.
 */
#include "util/BufferByteSource.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

qint64 TBufferByteSource::Size() const { return FBuffer.data().size(); }

qint64 TBufferByteSource::Read(qint64 offset, char *data, qint64 count) {
  const QByteArray &bytes = FBuffer.data();
  if (offset < 0 || count <= 0 || offset >= bytes.size())
    return 0;
  const qint64 n = std::min<qint64>(count, bytes.size() - offset);
  std::memcpy(data, bytes.constData() + offset, size_t(n));
  return n;
}
