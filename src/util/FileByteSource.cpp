/*
 * Serves the bytes of a file either from a memory map of a given QFile or, when mapping fails,
 * through a QFile of its own, reading with seek and read.
 */
#include "util/FileByteSource.h"

#include "util/Exception.h"

#include <QFile>

#include <algorithm>
#include <cstring>

TFileByteSource::~TFileByteSource() {
  // The map belongs to FFile, which the shared pointer keeps alive until here.
  if (FMap)
    FFile->unmap(FMap);
}

std::unique_ptr<TFileByteSource> TFileByteSource::Map(std::shared_ptr<QFile> file) {
  std::unique_ptr<TFileByteSource> source(new TFileByteSource);
  source->FSize = file->size();
  if (source->FSize > 0)
    source->FMap = file->map(0, source->FSize);
  // An empty file is kept as given, since there is nothing to map; when mapping failed, the file
  // is opened again by name with its own handle.
  if (source->FMap || source->FSize == 0)
    source->FFile = std::move(file);
  else
    source->OpenOwnHandle(file->fileName());
  return source;
}

std::unique_ptr<TFileByteSource> TFileByteSource::Open(const QString &fileName) {
  std::unique_ptr<TFileByteSource> source(new TFileByteSource);
  source->OpenOwnHandle(fileName);
  return source;
}

void TFileByteSource::OpenOwnHandle(const QString &fileName) {
  auto file = std::make_shared<QFile>(fileName);
  if (!file->open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                      file->errorString());
  FSize = file->size();
  FFile = std::move(file);
}

qint64 TFileByteSource::Read(qint64 offset, char *data, qint64 count) {
  if (offset < 0 || count <= 0 || offset >= FSize)
    return 0;
  const qint64 n = std::min(count, FSize - offset);
  if (FMap) {
    std::memcpy(data, FMap + offset, size_t(n));
    return n;
  }
  if (!FFile->seek(offset))
    return 0;
  // A file that shrank since it was opened answers fewer bytes.
  return std::max<qint64>(0, FFile->read(data, n));
}
