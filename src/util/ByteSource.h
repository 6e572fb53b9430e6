#pragma once

#include <QtGlobal>

// Random access to the bytes a viewer shows. Readers ask for one piece at a time
// and hold no more than that piece, whatever the size behind it.
class TByteSource {
public:
  virtual ~TByteSource() = default;
  virtual qint64 Size() const = 0;
  // Copies up to count bytes starting at offset into data; answers how many were
  // copied (0 at or past the end, fewer near it).
  virtual qint64 Read(qint64 offset, char *data, qint64 count) = 0;
};
