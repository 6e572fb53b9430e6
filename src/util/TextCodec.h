#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QIODevice;
class QStringDecoder;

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

// The encoding an XML or HTML text declares: the XML declaration's encoding, else
// a <meta charset=...> or <meta http-equiv="Content-Type" content="...charset=...">
// within the first kDeclarationScanBytes bytes of a text that begins (after a
// UTF-8 byte-order mark and blanks) with "<". Looked for in the bytes, as every
// encoding such a declaration can name in a file without a UTF-16 mark writes
// ASCII as ASCII.
constexpr qsizetype kDeclarationScanBytes = 4096;
struct TDeclaredEncoding {
  QString Name;          // as written; empty when none
  qsizetype Offset = -1; // where the name stands, in bytes (or characters of a text)
  bool Found() const { return Offset >= 0; }
  // The name stands for UTF-8 (which text read back from a character column is).
  bool IsUtf8() const;
};
TDeclaredEncoding FindDeclaredEncoding(QByteArrayView head);
TDeclaredEncoding FindDeclaredEncoding(QStringView text);

// Decodes a text piece by piece. A leading byte-order mark overrides the encoding
// given and is dropped. A character split between two pieces comes out whole with
// the later piece; nothing is added or lost at piece ends, and only a sequence left
// incomplete by the end of the text becomes one replacement character in Finish.
class TTextDecoder {
public:
  explicit TTextDecoder(TTextEncoding withoutBom = TTextEncoding::Utf8);
  // Without a byte-order mark, the text is in the named encoding when this system
  // can decode it (ISO-8859-1 and US-ASCII as Windows-1252, as their files mostly
  // are), else in otherwise. A character cut by the end of the text is dropped.
  TTextDecoder(const QString &encodingName, TTextEncoding otherwise);
  ~TTextDecoder();
  TTextDecoder(TTextDecoder &&) noexcept;
  QString Decode(QByteArrayView bytes);
  QString Finish();
  TTextEncoding Encoding() const { return FEncoding; }
  // The name given is one this system decodes.
  bool KnowsName() const { return FKnowsName; }
  // The XML or HTML encoding declaration of the text that comes out is changed to
  // name UTF-8: the decoded text is no longer in the encoding declared.
  void SetDeclareUtf8(bool on) { FDeclareUtf8 = on; }

private:
  QString DecodeWhole(QByteArrayView bytes) const;
  // How many bytes at the end of bytes start a character that is not complete yet.
  qsizetype OpenTail(QByteArrayView bytes) const;
  // Holds the beginning until the declaration can be changed in it.
  QString Rewrite(QString text, bool last);

  TTextEncoding FEncoding;
  bool FStarted = false; // the byte-order mark has been looked for
  bool FMarked = false;  // a byte-order mark chose the encoding
  QByteArray FHeld;
  std::unique_ptr<QStringDecoder> FNamed;
  bool FKnowsName = false;
  bool FDeclareUtf8 = false;
  bool FRewritten = false;
  QString FHeldText;
};

// How the lines of a text end; Mixed: in more than one of the ways.
enum class TLineBreak { None, Lf, CrLf, Cr, Mixed };

// The way a value's bytes are text, kept so that the text read from them is written
// back the same way: the encoding, a byte-order mark and the line breaks.
struct TTextForm {
  TTextEncoding Encoding = TTextEncoding::Utf8;
  bool Bom = false;
  TLineBreak LineBreak = TLineBreak::None;
  bool operator==(const TTextForm &) const = default;
};

// Why text read from bytes would not be written back as the same bytes.
enum class TTextFault {
  None,
  Binary,      // no text in UTF-8, UTF-16 (with its byte-order mark) or Windows-1252
  Invalid,     // a byte sequence the encoding has no character for (FaultOffset)
  Nul,         // the text holds NUL characters
  MixedBreaks, // its lines end in more than one way
};

struct TTextReading {
  // Lines end in "\n"; the byte-order mark is not part of it. Where the encoding had
  // no character for some bytes, they show as replacement characters.
  QString Text;
  TTextForm Form;
  TTextFault Fault = TTextFault::None;
  // Invalid: the offset of the first byte that is not valid in the encoding.
  qint64 FaultOffset = -1;
};

// Reads a value's bytes as text and tells how they were written. A byte-order mark
// selects UTF-8 or UTF-16; without one, valid UTF-8 is UTF-8. Other bytes are binary
// when they hold control bytes (any but tab, line and page breaks and escape) or
// bytes Windows-1252 leaves undefined, broken UTF-8 (Invalid) when they hold UTF-8
// sequences, and Windows-1252 otherwise. UTF-8 without a mark that holds such control
// bytes is binary too; NUL characters in text are a fault of their own.
// utf8Only: the bytes are the UTF-8 of a character column's value; no other
// encoding is tried, and control characters other than NUL are text.
TTextReading ReadTextValue(QByteArrayView bytes, bool utf8Only = false);
// The text with each "\n" turned into the line break (None: "\n"; Mixed is never
// asked for).
QString WithLineBreaks(const QString &text, TLineBreak lineBreak);
// Whether the encoding has a byte sequence for the character.
bool CanEncode(QChar c, TTextEncoding encoding);
// Text whose lines end in "\n" as the bytes of the form: its line breaks, then its
// byte-order mark and encoding. False (and out untouched) when a character has no
// place in the encoding.
bool EncodeTextValue(const QString &text, const TTextForm &form, QByteArray &out);

// Reads a text file's beginning, then returns to where it started: the decoder for
// the rule of text files with markup's declared encoding before the fallback: a
// byte-order mark, else the encoding an XML or HTML text declares (when this
// system knows it), else TextEncodingWithoutBom. A declaration that names anything
// but UTF-8 is changed to UTF-8 in the decoded text; declared tells what it said.
TTextDecoder TextFileDecoder(QIODevice &device, TDeclaredEncoding *declared = nullptr);

// The encoding of the text a device holds from its current position, by the rule of
// DecodeText: UTF-8 when every byte up to the end is valid UTF-8, Windows-1252
// otherwise (a byte-order mark still overrides either when decoding). Reads to the
// end and returns to the position it started from; a sequential device cannot be
// read twice and is taken as UTF-8.
TTextEncoding TextEncodingWithoutBom(QIODevice &device);
