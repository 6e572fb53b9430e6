/*
 * Turns a byte source into hexadecimal dump lines a page at a time, and copies selections as
 * hexadecimal or as text. ReadLines reads the block for the lines asked for in one call and cuts
 * it into 16-byte lines, which FormatLine renders through OffsetText, HexPair and DisplayChar.
 * CopyAsHex and CopyAsText share ReadRange, which reads in 64 KiB chunks and hands each byte to a
 * callback. A null source has size 0, so every read answers nothing.
 */
#include "util/HexPageReader.h"

#include "util/ByteSource.h"

#include <algorithm>

namespace {
const char kHexDigits[] = "0123456789ABCDEF";
// Reads for copies go a chunk at a time.
constexpr qint64 kCopyChunk = 64 * 1024;
} // namespace

qint64 THexPageReader::Size() const { return FSource ? std::max<qint64>(0, FSource->Size()) : 0; }

// Rounds up: 33 bytes give (33 + 15) / 16 = 3 lines.
qint64 THexPageReader::LineCount() const { return (Size() + BytesPerLine - 1) / BytesPerLine; }

QList<THexLine> THexPageReader::ReadLines(qint64 firstLine, int count) const {
  QList<THexLine> lines;
  const qint64 total = LineCount();
  if (firstLine < 0) {
    count = int(std::max<qint64>(0, count + firstLine));
    firstLine = 0;
  }
  if (count <= 0 || firstLine >= total)
    return lines;
  const qint64 lineCount = std::min<qint64>(count, total - firstLine);
  const qint64 start = firstLine * BytesPerLine;
  QByteArray page(qsizetype(lineCount * BytesPerLine), Qt::Uninitialized);
  // A short or failed read truncates the page, so only lines that got bytes are returned and the
  // last may be partial.
  const qint64 read = FSource->Read(start, page.data(), page.size());
  page.truncate(qsizetype(std::max<qint64>(0, read)));
  lines.reserve(qsizetype(lineCount));
  for (qsizetype at = 0; at < page.size(); at += BytesPerLine)
    lines.append(THexLine{start + at, page.mid(at, BytesPerLine)});
  return lines;
}

int THexPageReader::OffsetDigits() const {
  int digits = 8;
  // Eight digits cover offsets below 4 GiB; each further hexadecimal digit of the last offset
  // above bit 32 adds one, e.g. size 0x100000001 gives last 0x100000000, shifted to 1, so 9
  // digits.
  for (qint64 last = std::max<qint64>(0, Size() - 1) >> 32; last > 0; last >>= 4)
    ++digits;
  return digits;
}

QString THexPageReader::OffsetText(qint64 offset) const {
  return QStringLiteral("%1").arg(quint64(offset), OffsetDigits(), 16, QLatin1Char('0')).toUpper();
}

QChar THexPageReader::DisplayChar(uchar byte) { return Printable(byte) ? QChar(byte) : QLatin1Char('.'); }

QString THexPageReader::HexPair(uchar byte) {
  const QChar pair[2] = {QLatin1Char(kHexDigits[byte >> 4]), QLatin1Char(kHexDigits[byte & 15])};
  return QString(pair, 2);
}

QString THexPageReader::FormatLine(const THexLine &line) const {
  QString text = OffsetText(line.Offset);
  text.reserve(text.size() + 2 + BytesPerLine * 3 + 3 + BytesPerLine);
  text += QLatin1String("  ");
  for (int i = 0; i < BytesPerLine; ++i) {
    // The extra blank before the ninth pair splits the line into two halves.
    if (i == BytesPerLine / 2)
      text += QLatin1Char(' ');
    // Missing bytes of a short last line are padded with blanks so the character column stays
    // aligned.
    text += i < line.Bytes.size() ? HexPair(uchar(line.Bytes[i])) : QStringLiteral("  ");
    text += QLatin1Char(' ');
  }
  text += QLatin1Char(' ');
  for (char byte : line.Bytes)
    text += DisplayChar(uchar(byte));
  return text;
}

template <class Append> void THexPageReader::ReadRange(qint64 from, qint64 count, Append append) const {
  const qint64 size = Size();
  from = std::clamp<qint64>(from, 0, size);
  // A start past the data clamps to the size, giving an empty range; count is cut to the bytes
  // left and to MaxCopyBytes.
  const qint64 end = from + std::clamp<qint64>(count, 0, std::min(size - from, MaxCopyBytes));
  QByteArray chunk(qsizetype(std::min(kCopyChunk, end - from)), Qt::Uninitialized);
  for (qint64 at = from; at < end;) {
    const qint64 read = FSource->Read(at, chunk.data(), std::min<qint64>(chunk.size(), end - at));
    // A read of nothing or an error ends the copy with the bytes gathered so far.
    if (read <= 0)
      break;
    for (qint64 i = 0; i < read; ++i)
      append(uchar(chunk[qsizetype(i)]), at + i == from);
    at += read;
  }
}

QString THexPageReader::CopyAsHex(qint64 from, qint64 count) const {
  QString text;
  text.reserve(qsizetype(std::clamp<qint64>(count, 0, MaxCopyBytes) * 3));
  ReadRange(from, count, [&text](uchar byte, bool first) {
    if (!first)
      text += QLatin1Char(' ');
    text += QLatin1Char(kHexDigits[byte >> 4]);
    text += QLatin1Char(kHexDigits[byte & 15]);
  });
  return text;
}

QString THexPageReader::CopyAsText(qint64 from, qint64 count) const {
  QString text;
  text.reserve(qsizetype(std::clamp<qint64>(count, 0, MaxCopyBytes)));
  ReadRange(from, count, [&text](uchar byte, bool) {
    text += byte == '\t' || byte == '\n' || byte == '\r' ? QChar(byte) : DisplayChar(byte);
  });
  return text;
}

bool ParseOffsetText(const QString &text, qint64 &offset) {
  QString digits = text.trimmed();
  int base = 10;
  if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    digits = digits.mid(2);
    base = 16;
  } else if (digits.startsWith(QLatin1Char('$'))) {
    digits = digits.mid(1);
    base = 16;
  } else if (digits.endsWith(QLatin1Char('h'), Qt::CaseInsensitive)) {
    digits.chop(1);
    base = 16;
  }
  // A sign or blanks inside are not an offset.
  if (digits.isEmpty() || !digits[0].isLetterOrNumber())
    return false;
  bool ok = false;
  const qint64 value = digits.toLongLong(&ok, base);
  if (!ok || value < 0)
    return false;
  offset = value;
  return true;
}
