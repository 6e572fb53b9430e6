#pragma once

#include "util/ByteSource.h"

#include <QString>

#include <memory>

class QFile;

// The bytes of a file, read in place. A private file that nobody else writes is
// mapped into memory, so that only the pages looked at become resident; a file the
// user may still change is read a piece at a time through a handle of its own (a
// map of a file that shrinks faults when the lost pages are touched).
class TFileByteSource : public TByteSource {
public:
  ~TFileByteSource() override;
  TFileByteSource(const TFileByteSource &) = delete;
  TFileByteSource &operator=(const TFileByteSource &) = delete;

  // Maps the open file, which is kept open while the source lives; reads it through
  // a handle of its own when the system refuses the map.
  static std::unique_ptr<TFileByteSource> Map(std::shared_ptr<QFile> file);
  // Reads the named file; raises EInOutError when it cannot be opened.
  static std::unique_ptr<TFileByteSource> Open(const QString &fileName);

  bool Mapped() const { return FMap != nullptr; }
  qint64 Size() const override { return FSize; }
  qint64 Read(qint64 offset, char *data, qint64 count) override;

private:
  TFileByteSource() = default;
  void OpenOwnHandle(const QString &fileName);

  std::shared_ptr<QFile> FFile;
  uchar *FMap = nullptr;
  qint64 FSize = 0;
};
