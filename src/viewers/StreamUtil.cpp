/*
 * Moves a field value between a byte array and a QBuffer. An empty buffer gives a null array, and
 * writing into a buffer leaves it open read-write at position 0.
 */
#include "viewers/StreamUtil.h"

#include <QBuffer>

QByteArray StreamToBytes(QBuffer *stream) {
  Q_ASSERT(stream);
  if (stream->size() == 0)
    return QByteArray();
  return stream->data();
}

void BytesToStream(const QByteArray &bytes, QBuffer *stream) {
  Q_ASSERT(stream);
  // QBuffer ignores setData while it is open, so it is closed first.
  if (stream->isOpen())
    stream->close();
  stream->setData(bytes.isNull() ? QByteArray() : bytes);
  stream->open(QIODevice::ReadWrite);
  stream->seek(0);
}
