#include "viewers/ViewText.h"

#include "util/TextCodec.h"
#include "viewers/FieldLink.h"

TViewText ReadViewText(const TFieldLink &link, qint64 limit) {
  TViewText result;
  if (link.IsNull())
    return result;
  QByteArray bytes = link.Prefix(limit + 1);
  if (bytes.size() > limit) {
    result.Truncated = true;
    bytes.truncate(qsizetype(limit));
  }
  result.Text = DecodeText(bytes);
  return result;
}

QString TruncatedNotice(qint64 limit) {
  return QStringLiteral("The value is larger than %1 MiB: only its beginning is shown, read-only. "
                        "Save writes the whole value to a file; the Hex view shows all of it.")
      .arg(limit / (1024 * 1024));
}
