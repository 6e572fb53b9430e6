/*
 * Serves reads of a value whose spool file is still being written. A range already in the file is
 * read through a handle of its own; anything else comes from the head bytes given at construction.
 * Size follows the spool: the written length once it is done, the larger of written length and
 * head while it is running, and the head alone when there is no spool or it stopped.
 */
#include "viewers/SpoolByteSource.h"

#include "viewers/FieldLink.h"

#include <algorithm>
#include <cstring>

TSpoolByteSource::TSpoolByteSource(std::shared_ptr<TValueSpool> spool, QByteArray head)
    : FSpool(std::move(spool)), FHead(std::move(head)) {}

TSpoolByteSource::~TSpoolByteSource() = default;

qint64 TSpoolByteSource::Size() const {
  if (!FSpool || FSpool->Stopped())
    return FHead.size();
  // While writing, with a 4096-byte head and 1000 bytes written, Size is 4096; once done it is the
  // file's length, even when that is shorter than the head.
  return FSpool->Done() ? FSpool->Written() : std::max<qint64>(FSpool->Written(), FHead.size());
}

qint64 TSpoolByteSource::Read(qint64 offset, char *data, qint64 count) {
  const qint64 size = Size();
  if (offset < 0 || count <= 0 || offset >= size)
    return 0;
  count = std::min(count, size - offset);
  // Only bytes the spool has already written are read from the file. A stopped spool's file counts
  // as empty.
  const qint64 inFile = FSpool && !FSpool->Stopped() && FSpool->File() ? FSpool->Written() : 0;
  // The whole range must lie in the file; a range reaching past the written part is served from
  // the head instead.
  if (offset + count <= inFile) {
    if (!FReader.isOpen()) {
      FReader.setFileName(FSpool->File()->fileName());
      if (!FReader.open(QIODevice::ReadOnly))
        return 0;
    }
    if (!FReader.seek(offset))
      return 0;
    // A failed read (-1) is reported as 0 bytes.
    return std::max<qint64>(0, FReader.read(data, count));
  }
  // Once the spool stopped, the handle on its file is closed so the file is let go.
  if (FReader.isOpen() && (!FSpool || FSpool->Stopped()))
    FReader.close();
  // Not in the file yet: the beginning read on its own.
  if (offset >= FHead.size())
    return 0;
  // With a 4096-byte head, a read at offset 4000 for 500 bytes copies only the 96 bytes the head
  // still has.
  count = std::min<qint64>(count, FHead.size() - offset);
  std::memcpy(data, FHead.constData() + offset, size_t(count));
  return count;
}
