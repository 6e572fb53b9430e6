#pragma once

#include "util/ByteSource.h"

#include <QByteArray>
#include <QFile>

#include <memory>

class TValueSpool;

// The bytes of a value whose file is still being written: what the file holds so
// far, and before that the value's beginning as read on its own. The size grows
// with the file until the spool is done; a spool that stopped leaves the beginning
// only, and its file is let go.
class TSpoolByteSource : public TByteSource {
public:
  TSpoolByteSource(std::shared_ptr<TValueSpool> spool, QByteArray head);
  ~TSpoolByteSource() override;

  qint64 Size() const override;
  qint64 Read(qint64 offset, char *data, qint64 count) override;
  const std::shared_ptr<TValueSpool> &Spool() const { return FSpool; }

private:
  std::shared_ptr<TValueSpool> FSpool;
  QByteArray FHead;
  // A handle of its own on the spool's file, opened on first read.
  QFile FReader;
};
