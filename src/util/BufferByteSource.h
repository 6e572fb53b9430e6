#pragma once

#include "util/ByteSource.h"

class QBuffer;

// The bytes of an in-memory stream (not owned), read where they lie.
class TBufferByteSource : public TByteSource {
public:
  explicit TBufferByteSource(const QBuffer &buffer) : FBuffer(buffer) {}
  qint64 Size() const override;
  qint64 Read(qint64 offset, char *data, qint64 count) override;

private:
  const QBuffer &FBuffer;
};
