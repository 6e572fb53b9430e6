#include "viewers/BlobTypeUtil.h"

#include "viewers/FieldLink.h"

#include <QString>

namespace {
// The first count characters of the value read as text; a character cut at the
// end of the prefix does not matter as only the first few are looked at.
QString Leading(const QByteArray &prefix, int count) { return QString::fromUtf8(prefix).left(count); }
} // namespace

bool IsRtfText(const QByteArray &prefix) { return Leading(prefix, 10).contains(QStringLiteral("rtf")); }

bool IsPdfText(const QByteArray &prefix) { return Leading(prefix, 4).contains(QStringLiteral("%PDF")); }

bool IsRtf(const TFieldLink &field) {
  return !field.IsNull() && IsRtfText(field.Prefix(kContentPrefixBytes));
}

bool IsPdf(const TFieldLink &field) {
  return !field.IsNull() && IsPdfText(field.Prefix(kContentPrefixBytes));
}
