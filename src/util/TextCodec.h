#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Decoding of text files written by people or by other platforms: a byte-order
// mark selects UTF-8 or UTF-16; without one the bytes are UTF-8 when they are
// valid UTF-8 and the Windows-1252 code page otherwise, so files made on Windows
// keep their text.
QString DecodeText(const QByteArray &bytes);

// Text is always written as UTF-8 without a byte-order mark.
QByteArray EncodeText(const QString &text);

// The platform's line break for files meant for people.
inline constexpr char sLineBreak[] = "\n";

enum class TTextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// Checks UTF-8 piece by piece, so a file is checked without holding it whole. A
// sequence may be split between two pieces; one left open at the end is invalid.
class TUtf8Validator {
public:
  void Feed(QByteArrayView bytes);
  bool Valid() const { return !FBad && FNeed == 0; }
  bool Failed() const { return FBad; }

private:
  bool FBad = false;
  int FNeed = 0; // continuation bytes still expected
  unsigned char FLow = 0x80, FHigh = 0xBF;
};

bool IsValidUtf8(QByteArrayView bytes);

// Decodes a text piece by piece. A leading byte-order mark overrides the encoding
// given and is dropped. A character split between two pieces comes out whole with
// the later piece; nothing is added or lost at piece ends, and only a sequence left
// incomplete by the end of the text becomes one replacement character in Finish.
class TTextDecoder {
public:
  explicit TTextDecoder(TTextEncoding withoutBom = TTextEncoding::Utf8) : FEncoding(withoutBom) {}
  QString Decode(QByteArrayView bytes);
  QString Finish();
  TTextEncoding Encoding() const { return FEncoding; }

private:
  QString DecodeWhole(QByteArrayView bytes) const;
  // How many bytes at the end of bytes start a character that is not complete yet.
  qsizetype OpenTail(QByteArrayView bytes) const;

  TTextEncoding FEncoding;
  bool FStarted = false; // the byte-order mark has been looked for
  QByteArray FHeld;
};

// The encoding of the text a device holds from its current position, by the rule of
// DecodeText: UTF-8 when every byte up to the end is valid UTF-8, Windows-1252
// otherwise (a byte-order mark still overrides either when decoding). Reads to the
// end and returns to the position it started from; a sequential device cannot be
// read twice and is taken as UTF-8.
TTextEncoding TextEncodingWithoutBom(QIODevice &device);
