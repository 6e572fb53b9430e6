#pragma once

#include <QByteArray>
#include <QString>

class TFieldLink;

// Views that hold a value in a widget show at most this many bytes of it; a longer
// value shows its beginning read-only with a notice (Save and the Hex view still
// reach the whole value).
constexpr qint64 kViewTextLimit = 8 * 1024 * 1024;

struct TViewBytes {
  QByteArray Bytes;
  // The value is longer than the limit: Bytes is its beginning only.
  bool Truncated = false;
};

// The value's bytes for a view: at most limit of them. A null value has none.
TViewBytes ReadViewBytes(const TFieldLink &link, qint64 limit = kViewTextLimit);

struct TViewText {
  QString Text;
  // The value is longer than kViewTextLimit: Text is its beginning only.
  bool Truncated = false;
};

// The value as text for a view: at most kViewTextLimit bytes are read; bytes are
// decoded as UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order
// mark, else Windows-1252. A null value is empty.
TViewText ReadViewText(const TFieldLink &link, qint64 limit = kViewTextLimit);
// The notice a view shows over a truncated value.
QString TruncatedNotice(qint64 limit = kViewTextLimit);
