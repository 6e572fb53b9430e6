/*
 * Tests the viewer helpers: telling RTF and PDF data apart by their first bytes, moving bytes into
 * and out of a QIODevice, and writing and reading a font as text of the form charset, "name",
 * size, [styles], [colour]. Most tests loop over a table of inputs with expected results and print
 * the input with each failure.
 */
#include "support/QtPrinters.h"
#include "viewers/BlobTypeUtil.h"
#include "viewers/FontUtil.h"
#include "viewers/StreamUtil.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// Per the cases, RTF needs lowercase "rtf" starting before the eleventh character. It is found at
// index 6 but not at index 10. Characters are counted, not bytes: seven two-byte "ä" put "rtf" at
// character 7 but byte 14, and that still counts. PDF needs an exact uppercase "%PDF" at the very
// start; a leading space, lowercase or a cut-off "%PD" all fail.
TEST(ContentKind, RichTextAndPdfAreToldFromTheFirstCharacters) {
  struct TCase {
    QByteArray Prefix;
    bool Rtf;
    bool Pdf;
  };
  const QList<TCase> cases = {
      {"{\\rtf1\\ansi hello", true, false},
      {"{\\RTF1\\ansi", false, false},
      {"123456rtf ...", true, false},
      {"0123456789rtf", false, false}, // only after the tenth character
      {"12345678rt", false, false},
      {"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4rtf", true,
       false}, // ten characters, not bytes
      {"%PDF-1.7\n%\xe2\xe3", false, true},
      {" %PDF-1.7", false, false},
      {"%pdf-1.7", false, false},
      {"%PD", false, false},
      {"", false, false},
  };
  for (const TCase &c : cases) {
    EXPECT_EQ(IsRtfText(c.Prefix), c.Rtf) << c.Prefix.toStdString();
    EXPECT_EQ(IsPdfText(c.Prefix), c.Pdf) << c.Prefix.toStdString();
  }
}

// An empty value is stored as an empty stream, and an empty stream reads back as a null array
// rather than just an empty one.
TEST(StreamConversion, EmptyValuesBecomeNullAndBack) {
  QBuffer stream;
  BytesToStream(QByteArray("\x00\x01\x02", 3), &stream);
  EXPECT_EQ(stream.size(), 3);
  // The position is left at 0, so StreamToBytes reads back all three bytes.
  EXPECT_EQ(stream.pos(), 0);
  EXPECT_EQ(StreamToBytes(&stream), QByteArray("\x00\x01\x02", 3));
  // Writing an empty array replaces the previous three bytes, so the size drops to 0.
  BytesToStream(QByteArray(), &stream);
  EXPECT_EQ(stream.size(), 0);
  const QByteArray none = StreamToBytes(&stream);
  // The check is isNull, not isEmpty: an empty stream comes back as a null value.
  EXPECT_TRUE(none.isNull());
}

// The charset defaults to 1. Styles are joined with '|' inside brackets. A colour with a name is
// written by that name, and any other colour as '$' plus eight hex digits. With false as the
// second argument the colour part is left out.
TEST(FontText, IsWrittenInTheStoredFormat) {
  TFontDescription font;
  font.Name = QStringLiteral("Courier New");
  font.Size = 10;
  font.Bold = font.Italic = true;
  EXPECT_EQ(FontToText(font, true), QStringLiteral("1, \"Courier New\", 10, [Bold|Italic], [clWindowText]"));
  EXPECT_EQ(FontToText(font, false), QStringLiteral("1, \"Courier New\", 10, [Bold|Italic]"));
  font.Bold = font.Italic = false;
  font.Underline = font.StrikeOut = true;
  font.Color = 0x00123456;
  font.Charset = 204;
  EXPECT_EQ(FontToText(font, true),
            QStringLiteral("204, \"Courier New\", 10, [Underline|Strikeout], [$00123456]"));
  font.Underline = font.StrikeOut = false;
  // 0x0000FF is written as clRed; the clBlue case in the parse test maps to 0xFF0000, so red is
  // the low byte.
  font.Color = 0x0000FF;
  EXPECT_EQ(FontToText(font, true), QStringLiteral("204, \"Courier New\", 10, [], [clRed]"));
  // The '%' sequences in the name come out unchanged, so the name is not treated as a format
  // string.
  font.Name = QStringLiteral("100%3 Sans %1");
  EXPECT_EQ(FontToText(font, true), QStringLiteral("204, \"100%3 Sans %1\", 10, [], [clRed]"));
}

// The loop covers all 16 combinations of the four style bits with four colours: 64 round trips in
// all.
TEST(FontText, RoundTripsEveryStyleAndColour) {
  for (int styles = 0; styles < 16; ++styles)
    for (const TColorValue color :
         {kWindowTextColor, TColorValue(0), TColorValue(0x00ABCDEF), TColorValue(0xFFFFFF)}) {
      TFontDescription font;
      font.Name = QStringLiteral("DejaVu Sans Mono");
      font.Size = 11;
      font.Bold = styles & 1;
      font.Italic = styles & 2;
      font.Underline = styles & 4;
      font.StrikeOut = styles & 8;
      font.Color = color;
      TFontDescription back;
      TextToFont(FontToText(font, true), back, true);
      EXPECT_EQ(back, font) << FontToText(font, true).toStdString();
    }
}

// Parts are applied in order until one fails; the failing part and the ones after it keep their
// earlier values. For example, in the [clNoSuchColour] case the name and size 12 are applied and
// Bold stays false, so the colour is read before the style.
TEST(FontText, ReadingStopsSilentlyWhereThePartsDoNotParse) {
  struct TCase {
    QString Text;
    QString Name;
    int Size;
    bool Bold;
    TColorValue Color;
  };
  TFontDescription start;
  start.Name = QStringLiteral("Start");
  start.Size = 9;
  start.Color = 0x111111;
  const QList<TCase> cases = {
      // A comma in the face name: a cut-off name is applied, then the size fails.
      {QStringLiteral("1, \"Foo, Bar\", 12, [Bold], [clRed]"), QStringLiteral("Fo"), 9, false, 0x111111},
      {QStringLiteral("x, \"Arial\", 12, [Bold], [clRed]"), QStringLiteral("Start"), 9, false, 0x111111},
      {QStringLiteral("1, \"Arial\", big, [Bold], [clRed]"), QStringLiteral("Arial"), 9, false, 0x111111},
      // An unknown colour ends the parse before the style.
      {QStringLiteral("1, \"Arial\", 12, [Bold], [clNoSuchColour]"), QStringLiteral("Arial"), 12, false,
       0x111111},
      {QStringLiteral("1, \"Arial\", 12, [Bold], [$000000FF]"), QStringLiteral("Arial"), 12, true, 0xFF},
      {QStringLiteral("1, \"Arial\", 12, [], [clBlue]"), QStringLiteral("Arial"), 12, false, 0xFF0000},
      {QString(), QStringLiteral("Start"), 9, false, 0x111111},
  };
  for (const TCase &c : cases) {
    // Each case starts from the same font, so a field the parse never reaches keeps Start, 9 or
    // 0x111111.
    TFontDescription font = start;
    TextToFont(c.Text, font, true);
    EXPECT_EQ(font.Name, c.Name) << c.Text.toStdString();
    EXPECT_EQ(font.Size, c.Size) << c.Text.toStdString();
    EXPECT_EQ(font.Bold, c.Bold) << c.Text.toStdString();
    EXPECT_EQ(font.Color, c.Color) << c.Text.toStdString();
  }
}

} // namespace
