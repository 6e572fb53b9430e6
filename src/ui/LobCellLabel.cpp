/*
 * Builds the short text and the tooltip that a grid cell shows for a LOB, using only its length
 * and first bytes. ContentKindName matches binary signatures against the raw head and markup
 * against Body, which skips a byte order mark and blanks. LooksLikeText and FirstLine cope with a
 * head that ends inside a UTF-8 character. MakeLobCellLabel tries a known kind first, then text,
 * then binary data, and its tooltip joins the exact length with a type description from
 * QMimeDatabase.
 */
#include "ui/LobCellLabel.h"

#include <QLocale>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QStringList>

#include <cctype>

namespace {
// The beginning of the value after a byte order mark and blanks.
QByteArray Body(const QByteArray &head) {
  // Only the blanks that follow the mark are skipped; a head that is empty or holds only blanks
  // gives an empty result.
  qsizetype at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
    ++at;
  return head.mid(at);
}

bool StartsWithNoCase(const QByteArray &bytes, const char *prefix) {
  const QByteArray p(prefix);
  return bytes.size() >= p.size() && bytes.left(p.size()).toLower() == p;
}

// Text that is valid UTF-8 as far as it goes (the last character may be cut) and
// holds no control characters but line ends and tabs.
bool LooksLikeText(const QByteArray &head) {
  if (head.isEmpty())
    return false;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Before decoding, up to three trailing bytes with the top bit set are chopped, stopping after
  // the first lead byte. For a three-byte character cut after two bytes, the continuation byte
  // goes, then the lead byte, and the loop ends.
  QByteArray whole = head;
  // A character cut at the end is not an error.
  for (int cut = 0; cut < 3 && !whole.isEmpty() && (uchar(whole.back()) & 0x80); ++cut) {
    if ((uchar(whole.back()) & 0xC0) == 0xC0) {
      whole.chop(1);
      break;
    }
    whole.chop(1);
  }
  const QString text = decoder.decode(whole);
  if (decoder.hasError())
    return false;
  // Form feed is accepted along with tab, CR and LF; any other code below 0x20 makes the head
  // count as binary.
  for (const QChar c : text)
    if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n') &&
        c != QLatin1Char('\f'))
      return false;
  return true;
}

QString FirstLine(const QByteArray &head) {
  // Text after the first LF is dropped, and trimmed() removes the CR of a CR LF ending.
  // Replacement characters left by invalid or cut bytes are removed afterwards.
  const QString text = QString::fromUtf8(Body(head)).section(QLatin1Char('\n'), 0, 0).trimmed();
  QString line = text;
  line.remove(QChar::ReplacementCharacter);
  return line;
}
} // namespace

QString ShortSize(qint64 bytes) {
  if (bytes < 1024)
    return QStringLiteral("%1 bytes").arg(bytes);
  static const char *const units[] = {"KB", "MB", "GB", "TB"};
  double value = double(bytes) / 1024.0;
  int unit = 0;
  // Units stop at TB. For example, 5,347,737 bytes is 5222.4 KB and then 5.1 MB, shown with one
  // decimal because it is below 100; 319,488 bytes gives 312 KB with no decimal.
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  return QString::number(value, 'f', value < 100.0 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString ContentKindName(const QByteArray &head) {
  const QByteArray body = Body(head);
  struct TMagic {
    const char *Bytes;
    int Size;
    const char *Name;
  };
  static const TMagic magics[] = {
      {"%PDF-", 5, "PDF"},
      {"\x89PNG\r\n\x1a\n", 8, "PNG"},
      {"\xFF\xD8\xFF", 3, "JPEG"},
      {"GIF8", 4, "GIF"},
      {"II*\0", 4, "TIFF"},
      {"MM\0*", 4, "TIFF"},
      {"{\\rtf", 5, "RTF"},
      {"PK\x03\x04", 4, "ZIP"},
      {"\x1F\x8B", 2, "GZIP"},
      {"\0\0\1\0", 4, "ICO"},
      {"BM", 2, "BMP"},
  };
  // Signatures are matched on the raw head, so a byte order mark or leading blanks prevent a
  // match; the markup checks below use body.
  for (const TMagic &magic : magics)
    if (head.startsWith(QByteArray(magic.Bytes, magic.Size)))
      return QString::fromLatin1(magic.Name);
  if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
    return QStringLiteral("WebP");
  // HTML and SVG are tested before the general XML rule, which would also match them. JSON needs
  // the whole head to pass LooksLikeText as well as an opening brace or bracket.
  if (StartsWithNoCase(body, "<!doctype html") || StartsWithNoCase(body, "<html"))
    return QStringLiteral("HTML");
  if (StartsWithNoCase(body, "<svg"))
    return QStringLiteral("SVG");
  if (body.startsWith("<?xml") ||
      (body.startsWith('<') && body.size() > 1 && (std::isalpha(uchar(body[1])) || body[1] == '!')))
    return QStringLiteral("XML");
  if ((body.startsWith('{') || body.startsWith('[')) && LooksLikeText(head))
    return QStringLiteral("JSON");
  return QString();
}

TLobCellLabel MakeLobCellLabel(const QByteArray &head, qint64 length, bool text) {
  TLobCellLabel label;
  const QString size = length >= 0 ? ShortSize(length) : QString();
  const QString kind = ContentKindName(head);
  // A known kind takes precedence even for a character LOB, so XML stored as text is labelled XML
  // with its size.
  const bool plain = kind.isEmpty() && (text || LooksLikeText(head));
  const QString bytes = length < 0 ? QString()
                        : text     ? QStringLiteral("length ") + QLocale().toString(length)
                                   : QLocale().toString(length) + QStringLiteral(" bytes");
  QString type;
  if (plain) {
    label.Text = FirstLine(head);
    // An empty or blank first line shows Text, and the size appears only in the tooltip.
    if (label.Text.isEmpty())
      label.Text = QStringLiteral("Text");
    type = QStringLiteral("text");
  } else if (!kind.isEmpty()) {
    label.Text = size.isEmpty() ? kind : kind + QLatin1Char(' ') + size;
    type = QMimeDatabase().mimeTypeForData(head).comment();
  } else if (!head.isEmpty()) {
    const QMimeType mime = QMimeDatabase().mimeTypeForData(head);
    label.Text = size.isEmpty() ? QStringLiteral("Binary") : QStringLiteral("Binary ") + size;
    type = mime.isDefault() ? QStringLiteral("binary data") : mime.comment();
  } else {
    // When there are no bytes and the length is unknown, the label is empty.
    label.Text = size;
  }
  QStringList tip;
  if (!bytes.isEmpty())
    tip << bytes;
  if (!type.isEmpty())
    tip << type;
  label.ToolTip = tip.join(QStringLiteral(", "));
  return label;
}
