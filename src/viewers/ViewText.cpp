/*
 * Reads at most a given number of a field value's bytes for a view, tells whether the value is
 * longer, and can decode the bytes as text. It also builds the notice shown over a cut value.
 */
#include "viewers/ViewText.h"

#include "util/TextCodec.h"
#include "viewers/FieldLink.h"

TViewBytes ReadViewBytes(const TFieldLink &link, qint64 limit) {
  TViewBytes result;
  if (link.IsNull())
    return result;
  // One byte past the limit tells a longer value from one exactly at it: with the 8 MiB limit, a 9
  // MiB value yields 8 MiB + 1 bytes, so it is marked truncated and cut back to 8 MiB.
  result.Bytes = link.Prefix(limit + 1);
  if (result.Bytes.size() > limit) {
    result.Truncated = true;
    result.Bytes.truncate(qsizetype(limit));
  }
  return result;
}

TViewText ReadViewText(const TFieldLink &link, qint64 limit) {
  const TViewBytes bytes = ReadViewBytes(link, limit);
  TViewText result;
  result.Truncated = bytes.Truncated;
  result.Text = DecodeText(bytes.Bytes);
  return result;
}

// The limit is given in whole MiB, so kViewTextLimit reads "8 MiB".
QString TruncatedNotice(qint64 limit) {
  return QStringLiteral("The value is larger than %1 MiB: only its beginning is shown, read-only. "
                        "Save writes the whole value to a file; the Hex view shows all of it.")
      .arg(limit / (1024 * 1024));
}
