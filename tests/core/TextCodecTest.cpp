// Reading text made on any platform: byte-order marks, UTF-8, the Windows-1252 code
// page, and decoding piece by piece without losing or adding characters.
#include "util/TextCodec.h"
#include "settings/IniFile.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "util/FileUtils.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringEncoder>

namespace {
struct TDecodeCase {
  QByteArray bytes;
  QString expected;
};

// Shared by the two decoding tests and built once, on the first call. Each entry pairs raw bytes
// with the text expected from them.
const std::vector<TDecodeCase> &DecodeCases() {
  // Bytes that are not valid UTF-8 are read as Windows-1252 as a whole. Bytes 0x81 and 0x8D come
  // back as U+0081 and U+008D, so unassigned bytes pass through unchanged. A full byte-order mark
  // selects UTF-8, UTF-16LE or UTF-16BE and is dropped, and a mark on its own gives empty text. A
  // mark cut short after one or two bytes reads as ordinary Windows-1252 characters.
  static const std::vector<TDecodeCase> cases = {
      {QByteArray("caf\xE9 au lait"), QStringLiteral("café au lait")},
      {QByteArray("caf\xE9"), QStringLiteral("café")},
      {QByteArray("\x80 \x93quoted\x94 \x96 \x97 \x85"), QStringLiteral("€ “quoted” – — …")},
      {QByteArray("\x81\x8D"), QString(QChar(0x81)) + QChar(0x8D)},
      {QStringLiteral("Grüße 😀 €").toUtf8(), QStringLiteral("Grüße 😀 €")},
      {QByteArray("\xEF\xBB\xBF") + QStringLiteral("€uro").toUtf8(), QStringLiteral("€uro")},
      {QByteArray("\xFF\xFE\xAC\x20u\0\x3D\xD8\x00\xDE", 10), QStringLiteral("€u😀")},
      {QByteArray("\xFE\xFF\x20\xAC\0u", 6), QStringLiteral("€u")},
      {QByteArray("\xEF"), QStringLiteral("ï")},
      {QByteArray("\xEF\xBB"), QStringLiteral("ï»")},
      {QByteArray("\xEF\xBB\xBF"), QString()},
      {QByteArray("\xED\xA0\x80"), QStringLiteral("í\u00A0€")}, // an encoded surrogate is no UTF-8
      {QByteArray(), QString()},
  };
  return cases;
}
} // namespace

TEST(TextCodec, DecodesByByteOrderMarkThenUtf8ThenWindows1252) {
  for (const TDecodeCase &c : DecodeCases())
    EXPECT_EQ(DecodeText(c.bytes), c.expected) << c.bytes.toHex().toStdString();
}

TEST(TextCodec, PiecesOfAnySizeDecodeAsTheWhole) {
  for (const TDecodeCase &c : DecodeCases()) {
    // The encoding is picked from the whole input. The UTF-16 cases are not valid UTF-8, so they
    // start a Windows-1252 decoder; their expectations then require the decoder to switch on the
    // byte-order mark.
    const TTextEncoding encoding = IsValidUtf8(c.bytes) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
    // Piece sizes 1 to 4 put a split inside every mark, multi-byte sequence and surrogate pair of
    // the cases.
    for (qsizetype piece = 1; piece <= 4; ++piece) {
      TTextDecoder decoder(encoding);
      QString text;
      // The last piece is shortened to what is left, so sliced never reaches past the end.
      for (qsizetype at = 0; at < c.bytes.size(); at += piece)
        text += decoder.Decode(QByteArrayView(c.bytes).sliced(at, std::min(piece, c.bytes.size() - at)));
      // Finish releases bytes held back for an unfinished sequence; without it, a mark or sequence
      // split at the end would be lost.
      text += decoder.Finish();
      EXPECT_EQ(text, c.expected) << c.bytes.toHex().toStdString() << " in pieces of " << piece;
    }
  }
}

TEST(TextCodec, AnIncompleteSequenceAtTheEndBecomesOneReplacementCharacter) {
  // A three-byte sequence and a four-byte sequence, each missing its last byte.
  for (const QByteArray &bytes : {QByteArray("ab\xE2\x82"), QByteArray("ab\xF0\x9F\x98")}) {
    TTextDecoder decoder(TTextEncoding::Utf8);
    QString text = decoder.Decode(bytes);
    text += decoder.Finish();
    // The held-back bytes yield exactly one U+FFFD, not one per byte.
    EXPECT_EQ(text, QStringLiteral("ab\uFFFD"));
  }
}

TEST(TextCodec, DeviceEncodingIsFoundFromItsPositionAndLeavesItThere) {
  // The UTF-8 é sits after 100000 plain bytes, so the result shows that the check looks that far
  // past the position.
  QByteArray bytes = "skip" + QByteArray(100000, 'a') + QStringLiteral("é").toUtf8();
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  // Starting at 4 skips "skip"; the check must begin at this position and seek back to it
  // afterwards.
  buffer.seek(4);
  EXPECT_EQ(TextEncodingWithoutBom(buffer), TTextEncoding::Utf8);
  EXPECT_EQ(buffer.pos(), 4);
  // The buffer reads bytes itself, so appending a lone 0xE9 after the é makes the device content
  // invalid UTF-8, and the answer turns to Windows-1252.
  bytes.append('\xE9');
  EXPECT_EQ(TextEncodingWithoutBom(buffer), TTextEncoding::Windows1252);
  EXPECT_EQ(buffer.pos(), 4);
}

// Files saved with CRLF breaks and Windows-1252 bytes come back with the breaks removed and every
// byte mapped to its character, both as text lines and as an ini value.
TEST(TextCodec, TextAndIniFilesMadeOnWindowsKeepTheirText) {
  TTempHome home;
  const QString text =
      WriteBytes(home.File(QStringLiteral("notes.sql")), "-- \x93price\x94 \x80 5\r\nselect 1\r\n");
  EXPECT_EQ(ReadTextLines(text), (QStringList{QStringLiteral("-- “price” € 5"), QStringLiteral("select 1")}));
  const QString ini =
      WriteBytes(home.File(QStringLiteral("task.ilt")), "[Task]\r\nTable=Pr\xE4mie\x96\x80\r\n");
  EXPECT_EQ(TMyIniFile(ini).ReadString(QStringLiteral("Task"), QStringLiteral("Table"), QString()),
            QStringLiteral("Prämie–€"));
}

namespace {
// Utf8Only is passed to ReadTextValue. Form is the expected encoding, mark and line break, Fault
// is the single fault expected, and Text is the result with every break turned into \n.
struct TValueCase {
  const char *Name;
  QByteArray Bytes;
  bool Utf8Only;
  TTextForm Form;
  TTextFault Fault;
  QString Text;
};

// Lays out each UTF-16 code unit low byte first. A character outside the basic plane is held as
// two QChars, so it gives four bytes.
QByteArray Le(const QString &text) {
  QByteArray bytes;
  for (const QChar c : text) {
    bytes += char(c.unicode() & 0xFF);
    bytes += char(c.unicode() >> 8);
  }
  return bytes;
}
} // namespace

TEST(TextCodec, AValueIsReadWithItsFormAndTheFaultsThatKeepItFromBeingWrittenBack) {
  using E = TTextEncoding;
  using L = TLineBreak;
  using F = TTextFault;
  // The kind of line break comes from the breaks found: "a\rb\r" gives Cr, and CRLF mixed with LF
  // gives Mixed. In the Utf8Only cases the control byte 0x01 brings no Binary fault, and FF FE is
  // no UTF-16 mark; each of its bytes becomes U+FFFD and the reading is Invalid.
  const std::vector<TValueCase> cases = {
      {"utf-8",
       "Gr\xC3\xBC\xC3\x9F"
       "e\n",
       false,
       {E::Utf8, false, L::Lf},
       F::None,
       QStringLiteral("Grüße\n")},
      {"utf-8 mark crlf",
       "\xEF\xBB\xBF"
       "a\r\nb",
       false,
       {E::Utf8, true, L::CrLf},
       F::None,
       QStringLiteral("a\nb")},
      {"cr", "a\rb\r", false, {E::Utf8, false, L::Cr}, F::None, QStringLiteral("a\nb\n")},
      {"utf-16 le",
       "\xFF\xFE" + Le(QStringLiteral("é\r\n😀")),
       false,
       {E::Utf16LE, true, L::CrLf},
       F::None,
       QStringLiteral("é\n😀")},
      {"utf-16 be",
       QByteArray("\xFE\xFF\0a\0\r\0b", 8),
       false,
       {E::Utf16BE, true, L::Cr},
       F::None,
       QStringLiteral("a\nb")},
      {"windows-1252",
       "caf\xE9 \x80",
       false,
       {E::Windows1252, false, L::None},
       F::None,
       QStringLiteral("café €")},
      {"nul", QByteArray("a\0b", 3), false, {E::Utf8, false, L::None}, F::Nul, QString::fromUtf8("a\0b", 3)},
      {"broken utf-8",
       "\xC3\xA9 \xE9",
       false,
       {E::Utf8, false, L::None},
       F::Invalid,
       QStringLiteral("é \uFFFD")},
      {"control bytes",
       "\x01\x02\xFF",
       false,
       {E::Windows1252, false, L::None},
       F::Binary,
       QStringLiteral("\x01\x02ÿ")},
      {"undefined in 1252",
       "a\x81\xE9",
       false,
       {E::Windows1252, false, L::None},
       F::Binary,
       QString(QStringLiteral("a")) + QChar(0x81) + QChar(0xE9)},
      {"lone surrogate",
       QByteArray("\xFF\xFE\x00\xD8", 4),
       false,
       {E::Utf16LE, true, L::None},
       F::Invalid,
       QString(QChar(0xD800))},
      {"mixed breaks",
       "a\r\nb\nc",
       false,
       {E::Utf8, false, L::Mixed},
       F::MixedBreaks,
       QStringLiteral("a\nb\nc")},
      {"character column",
       "\xEF\xBB\xBF\x01x\r\n",
       true,
       {E::Utf8, true, L::CrLf},
       F::None,
       QStringLiteral("\x01x\n")},
      {"character column, 1252 mark",
       "\xFF\xFEx",
       true,
       {E::Utf8, false, L::None},
       F::Invalid,
       QStringLiteral("\uFFFD\uFFFDx")},
  };
  for (const TValueCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const TTextReading reading = ReadTextValue(c.Bytes, c.Utf8Only);
    EXPECT_EQ(reading.Text, c.Text);
    EXPECT_EQ(int(reading.Fault), int(c.Fault));
    // The form of a mixed-break reading is left unchecked.
    if (c.Fault == F::MixedBreaks)
      continue;
    EXPECT_TRUE(reading.Form == c.Form)
        << int(reading.Form.Encoding) << reading.Form.Bom << int(reading.Form.LineBreak);
    // Only a reading without a fault is expected to turn back into its original bytes.
    if (c.Fault != F::None)
      continue;
    // What was read is written back as the same bytes.
    QByteArray again;
    // Encoding with the recorded form restores the mark and the original breaks, so the bytes must
    // match exactly. toHex(' ') shows any mismatch byte by byte.
    ASSERT_TRUE(EncodeTextValue(reading.Text, reading.Form, again));
    EXPECT_EQ(again.toHex(' '), c.Bytes.toHex(' '));
  }
}

TEST(TextCodec, Windows1252HasNoBytesForMostCharacters) {
  const TTextForm form{TTextEncoding::Windows1252, false, TLineBreak::CrLf};
  // out starts with sentinel text, so the test can prove that a failed encode leaves it untouched.
  QByteArray out("untouched");
  EXPECT_FALSE(EncodeTextValue(QStringLiteral("日本"), form, out));
  EXPECT_EQ(out, QByteArray("untouched"));
  EXPECT_FALSE(CanEncode(QChar(0x65E5), TTextEncoding::Windows1252));
  EXPECT_TRUE(CanEncode(QChar(0x20AC), TTextEncoding::Windows1252));
  EXPECT_TRUE(CanEncode(QChar(0x65E5), TTextEncoding::Utf16BE));
  // With CrLf each \n becomes \r\n, and € and é take their single Windows-1252 bytes.
  ASSERT_TRUE(EncodeTextValue(QStringLiteral("€ é\nx"), form, out));
  EXPECT_EQ(out, QByteArray("\x80 \xE9\r\nx"));
}

namespace {
// A markup file in the encoding it declares, longer than the part a declaration is
// looked for in, and what it reads as once its declaration names UTF-8.
struct TDeclaredCase {
  // The name QStringEncoder encodes with. It may be spelled differently from Declared, as euc-jp
  // is.
  const char *Encoding;
  QString Source;       // with %1 for the declared name
  const char *Declared; // the name as declared
};
} // namespace

TEST(TextCodec, MarkupIsReadInItsDeclaredEncodingInPiecesOfAnySizeAndThenDeclaresUtf8) {
  // The tail pushes the closing markup past kDeclarationScanBytes, so text beyond the part that is
  // searched must decode as well.
  const QString tail = QString(kDeclarationScanBytes, QLatin1Char('x')) + QStringLiteral("<p>end</p>");
  const std::vector<TDeclaredCase> cases = {
      {"Shift_JIS", QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<doc>日本語 ｶﾅ</doc>"),
       "Shift_JIS"},
      {"EUC-JP", QStringLiteral("<?xml version='1.0' encoding='%1'?><doc>漢字</doc>"), "euc-jp"},
      {"ISO-8859-1", QStringLiteral("<html><head><meta charset=%1><body>café</body>"), "ISO-8859-1"},
      {"windows-1251",
       QStringLiteral(
           "<!doctype html><meta content=\"text/html; charset=%1\" http-equiv=\"Content-Type\">Привет"),
       "windows-1251"},
  };
  for (const TDeclaredCase &c : cases) {
    SCOPED_TRACE(c.Encoding);
    QStringEncoder encoder(c.Encoding);
    // The source is encoded with the declared name filled in; the hasError check makes sure every
    // character exists in that encoding.
    const QByteArray bytes = encoder.encode(c.Source.arg(c.Declared) + tail);
    ASSERT_FALSE(encoder.hasError());
    // The expected text carries UTF-8 in place of the declared name.
    const QString expected = c.Source.arg(QStringLiteral("UTF-8")) + tail;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Pieces of 1, 2, 3 and 7 bytes split multi-byte characters and the declaration itself. 4096
    // and the full size feed it in few pieces or one.
    for (const qsizetype piece :
         {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(4096), bytes.size()}) {
      buffer.seek(0);
      TDeclaredEncoding declared;
      // TextFileDecoder reads the start of the device to find the declaration and must leave the
      // position at 0. The bytes are then given to the decoder separately.
      TTextDecoder decoder = TextFileDecoder(buffer, &declared);
      EXPECT_EQ(declared.Name, QString::fromLatin1(c.Declared));
      EXPECT_EQ(buffer.pos(), 0);
      QString text;
      for (qsizetype at = 0; at < bytes.size(); at += piece)
        text += decoder.Decode(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
      text += decoder.Finish();
      EXPECT_EQ(text, expected) << piece;
    }
  }
}

// Each case's bytes are both the device searched for a declaration and the single piece given to
// Decode.
TEST(TextCodec, OnlyMarkupDeclarationsNamingAnotherEncodingThanUtf8ChangeTheText) {
  const struct {
    QByteArray Bytes;
    QString Expected;
    const char *Declared;
  } cases[] = {
      // Declared UTF-8 but not valid UTF-8: the fallback still reads it.
      {QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>caf\xE9</r>"),
       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>café</r>"), "UTF-8"},
      // Words in a text that is no markup declare nothing.
      {QByteArray("see encoding=\"Shift_JIS\" and <meta charset=latin1> caf\xE9"),
       QStringLiteral("see encoding=\"Shift_JIS\" and <meta charset=latin1> café"), ""},
      // A byte-order mark decides; the declaration still comes to say UTF-8.
      {QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>") +
           QStringLiteral("é").toUtf8() + "</r>",
       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>é</r>"), "ISO-8859-1"},
      // A name this system does not know: the fallback reads, the declaration is changed.
      {QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such\"?><r>caf\xE9</r>"),
       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>café</r>"), "x-no-such"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Declared);
    QBuffer buffer;
    buffer.setData(c.Bytes);
    buffer.open(QIODevice::ReadOnly);
    TDeclaredEncoding declared;
    TTextDecoder decoder = TextFileDecoder(buffer, &declared);
    EXPECT_EQ(declared.Name, QString::fromLatin1(c.Declared));
    QString text = decoder.Decode(c.Bytes);
    text += decoder.Finish();
    EXPECT_EQ(text, c.Expected);
  }
}
