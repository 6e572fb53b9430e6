#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TByteSource;

// One line of a hexadecimal dump: where it starts and its bytes (fewer than a
// full line only at the end of the data).
struct THexLine {
  qint64 Offset = 0;
  QByteArray Bytes;
};

// Reads a hexadecimal dump a page at a time and formats it: 16 bytes a line, an
// offset column whose width follows the size, the bytes as hexadecimal pairs and as
// characters. Only the lines asked for are read, so the size behind the source
// does not matter.
class THexPageReader {
public:
  static constexpr int BytesPerLine = 16;
  // Copies stop after this many bytes, whatever the selection.
  static constexpr qint64 MaxCopyBytes = qint64(16) << 20;

  explicit THexPageReader(TByteSource *source = nullptr) : FSource(source) {}
  // The source is not owned; nullptr reads as no bytes.
  void SetSource(TByteSource *source) { FSource = source; }
  TByteSource *Source() const { return FSource; }

  qint64 Size() const;
  // Lines of the dump, the last one possibly partial; 0 for no bytes.
  qint64 LineCount() const;
  // The lines from firstLine on, at most count of them; lines outside the dump are
  // left out.
  QList<THexLine> ReadLines(qint64 firstLine, int count) const;

  // Hexadecimal digits of the offset column: 8, more when the size needs them.
  int OffsetDigits() const;
  QString OffsetText(qint64 offset) const;
  // The whole line as the dump shows it: offset, the hexadecimal pairs (a wider gap
  // after the eighth) and the characters, the character column aligned on a short
  // last line.
  QString FormatLine(const THexLine &line) const;

  // The bytes from..from+count-1 (clipped to the data and to MaxCopyBytes) as
  // hexadecimal pairs separated by blanks, and as the characters of the dump with
  // tabs and line breaks kept.
  QString CopyAsHex(qint64 from, qint64 count) const;
  QString CopyAsText(qint64 from, qint64 count) const;

  // The character column's character of a byte: printable ASCII as itself, "." for
  // every other byte.
  static QChar DisplayChar(uchar byte);
  static bool Printable(uchar byte) { return byte >= 0x20 && byte < 0x7f; }
  // Two upper-case hexadecimal digits.
  static QString HexPair(uchar byte);

private:
  template <class Append> void ReadRange(qint64 from, qint64 count, Append append) const;

  TByteSource *FSource = nullptr;
};

// An offset typed by the user: decimal ("4096"), or hexadecimal with "0x", "$" or a
// trailing "h" ("0x1000", "$1000", "1000h"); blanks around it are ignored. False for
// anything else, a negative number included.
bool ParseOffsetText(const QString &text, qint64 &offset);
