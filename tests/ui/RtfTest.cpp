/*
 * Tests the RTF reader, writer and code-page decoder, first on small hand-written RTF, then on
 * round trips, tables, pictures, paragraph formats and sample files from word processors. Reader
 * tests feed bytes to TRtfReader::Read and compare the result through Markup, a text form of every
 * run's formatting, together with the findings the reader reports: NotKept, Unbalanced,
 * UnknownCodePages and Unwritten. Writer tests build a QTextDocument, write it with TRtfWriter and
 * read the output back, expecting the same Markup and an empty NotKept. Several tests reuse one
 * reader and one document across Read calls, since each Read replaces both the document's contents
 * and the findings.
 */
#include "viewers/CodePageDecoder.h"
#include "viewers/RtfReader.h"
#include "viewers/RtfWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// The document as text with its formatting marked: a paragraph per line, "|c|",
// "|r|" or "|j|" in front of centred, right-aligned and justified ones; each run
// in the tags of what it has besides plain 12-point text in the default font:
// <Family> or <Family 10pt> or <10pt>, <b>, <i>, <u>, <s>, <sup>, <sub>,
// <#rrggbb> for the text colour and <bg #rrggbb> for the background.
std::string Markup(const QTextDocument &document) {
  QString out;
  // Paragraphs are joined by newlines with none after the last, so an empty document gives an
  // empty string.
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block != document.begin())
      out += QLatin1Char('\n');
    // Only the horizontal bits of the alignment are looked at, and a left-aligned paragraph gets
    // no marker.
    const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    out += align & Qt::AlignHCenter   ? QStringLiteral("|c|")
           : align & Qt::AlignJustify ? QStringLiteral("|j|")
           : align & Qt::AlignRight   ? QStringLiteral("|r|")
                                      : QString();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      QStringList tags;
      // Only the first font family is shown. The point size is added only when it is set and
      // differs from 12, so \fs40 (40 half-points) appears as <20pt>.
      const QStringList families = format.fontFamilies().toStringList();
      QString font = families.isEmpty() ? QString() : families.first();
      if (format.fontPointSize() > 0 && format.fontPointSize() != 12)
        font += (font.isEmpty() ? QString() : QStringLiteral(" ")) + QString::number(format.fontPointSize()) +
                QStringLiteral("pt");
      if (!font.isEmpty())
        tags << font;
      // Weights above QFont::Medium count as bold.
      if (format.fontWeight() > QFont::Medium)
        tags << QStringLiteral("b");
      if (format.fontItalic())
        tags << QStringLiteral("i");
      if (format.fontUnderline())
        tags << QStringLiteral("u");
      if (format.fontStrikeOut())
        tags << QStringLiteral("s");
      if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        tags << QStringLiteral("sup");
      if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        tags << QStringLiteral("sub");
      // A colour is shown only when its brush is set, so automatic colours leave no tag.
      if (format.foreground().style() != Qt::NoBrush)
        tags << format.foreground().color().name();
      if (format.background().style() != Qt::NoBrush)
        tags << QStringLiteral("bg ") + format.background().color().name();
      for (const QString &tag : std::as_const(tags))
        out += QLatin1Char('<') + tag + QLatin1Char('>');
      out += it.fragment().text();
      // Tags close in reverse order and use only their first word, so <DejaVu Serif> closes as
      // </DejaVu> and <bg #ff0000> closes as </bg>.
      for (qsizetype i = tags.size() - 1; i >= 0; --i)
        out += QStringLiteral("</") + tags[i].section(QLatin1Char(' '), 0, 0) + QLatin1Char('>');
    }
  }
  return out.toStdString();
}

// Describes one reader case: the RTF bytes, and what Markup and the reader's findings should be
// afterwards. NotKept is compared joined with " | ", so its order matters.
struct TReadCase {
  const char *Name;
  QByteArray Rtf;
  std::string Expected;
  QStringList NotKept = {};
  // Whether the reader should report unbalanced braces, as it does for a stray closing brace or
  // truncated input.
  bool Unbalanced = false;
  // Code pages the reader should report as unknown, compared as a whole list.
  QList<int> UnknownCodePages = {};
};

class RtfReaderTest : public testing::TestWithParam<TReadCase> {};

// Runs one case with a fresh reader and document, then compares Markup and all three findings.
TEST_P(RtfReaderTest, ReadsTextFormattingAndWhatItDidNotKeep) {
  const TReadCase &c = GetParam();
  QTextDocument document;
  TRtfReader reader;
  reader.Read(c.Rtf, document);
  EXPECT_EQ(Markup(document), c.Expected);
  EXPECT_EQ(reader.NotKept().join(QStringLiteral(" | ")).toStdString(),
            c.NotKept.join(QStringLiteral(" | ")).toStdString());
  EXPECT_EQ(reader.Unbalanced(), c.Unbalanced);
  EXPECT_EQ(reader.UnknownCodePages(), c.UnknownCodePages);
}

// A font table and a colour table shared by several cases. Colour entry 0 is empty, so \cf1 is red
// (#ff0000) and \cf2 is #000080.
const QByteArray kTables = "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman{\\*\\panose 0202}Times New Roman;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfReaderTest,
    testing::Values(
        TReadCase{"PlainWords", "{\\rtf1\\ansi Hello world}", "Hello world"},
        TReadCase{"CharacterToggles",
                  "{\\rtf1 a {\\b b} \\b c\\b0 d\\i i\\i0 \\ul u\\ulnone \\uldb w\\ul0 \\strike s\\strike0 "
                  "\\super 2\\nosupersub \\sub 3\\sub0 x}",
                  "a <b>b</b> <b>c</b>d<i>i</i><u>uw</u><s>s</s><sup>2</sup><sub>3</sub>x",
                  // Shown as the one underline the writer knows.
                  {"formatting it cannot write back (\\uldb)"}},
        TReadCase{"PlainResetsCharacterFormatting", "{\\rtf1 \\b\\i\\fs40 big\\plain  small}",
                  "<20pt><b><i>big</i></b></20pt> small"},
        TReadCase{"FontsSizesAndDefaultFont", "{\\rtf1\\deff1" + kTables + "\\fs20 t\\f0\\fs31 a}",
                  "<Times New Roman 10pt>t</Times><Arial 15.5pt>a</Arial>"},
        TReadCase{"ColoursAndAutomaticColour",
                  "{\\rtf1" + kTables + "\\f0 \\cf1 r\\cf2\\highlight1 n\\cf0\\highlight0 a\\cb2 c}",
                  "<Arial><#ff0000>r</#ff0000></Arial><Arial><#000080><bg #ff0000>n</bg></#000080></Arial>"
                  "<Arial>a</Arial><Arial><bg #000080>c</bg></Arial>"},
        TReadCase{"ParagraphsAndAlignmentAtTheirEnd",
                  "{\\rtf1\\pard\\qc centred\\par\\pard\\qr right\\par\\qj justified\\par\\pard left\\par "
                  "\\par last}",
                  "|c|centred\n|r|right\n|j|justified\nleft\n\nlast"},
        TReadCase{"FinalParEndsTheLastParagraph", "{\\rtf1 one\\par two\\par}", "one\ntwo"},
        TReadCase{"LineTabAndSpecialCharacters",
                  "{\\rtf1 a\\line b\\tab c\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
                  "a\u2028b\tc\u2014\u2013\u2018\u2019\u201C\u201D\u2022"},
        TReadCase{"EscapedSymbols", "{\\rtf1 \\{\\}\\\\\\~x\\-y\\_z}", "{}\\\u00A0x\u00ADy\u2011z"},
        TReadCase{"UnicodeWithStandInsSkipped",
                  "{\\rtf1 Gr\\u252?\\u223?e {\\uc2\\u26085\\'93\\'fa}\\u26412\\'96!}",
                  "Gr\u00FC\u00DFe \u65E5\u672C!"},
        TReadCase{"UnicodeSurrogatePairAndNegativeNumbers", "{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600"},
        TReadCase{"HexInTheDocumentsCodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}",
                  "\u041F\u0440\u0438\u0432\u0435\u0442"},
        TReadCase{"FontCharSetOverridesTheDocumentsCodePage",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f0\\'e4\\f1\\'e4}",
                  "<Arial>\u00E4</Arial><Arial Cyr>\u0434</Arial>"},
        TReadCase{"DoubleByteCodePage", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'93\\'fa\\'96\\'7b}",
                  "\u3042\u65E5\u672C"},
        TReadCase{"MacCodePage", "{\\rtf1\\mac caf\\'8e}", "caf\u00E9"},
        TReadCase{"UnknownCodePageReadAsWindows1252",
                  "{\\rtf1\\ansi\\ansicpg4242 caf\\'e9}",
                  "caf\u00E9",
                  {"text in code page 4242"},
                  false,
                  {4242}},
        TReadCase{"UnknownCodePageWithoutEightBitText",
                  "{\\rtf1\\ansi\\ansicpg4242 cafe}",
                  "cafe",
                  {},
                  false,
                  {4242}},
        TReadCase{"KnownAndIgnorableDestinationsSkipped",
                  "{\\rtf1{\\*\\generator Writer;}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
                  "{\\*\\unknowndest hidden {\\b deeper}}\\unknownword{\\*\\bkmkstart m}text}",
                  "text",
                  {"formatting it cannot write back (\\info, \\stylesheet, \\unknowndest, \\unknownword, "
                   "\\bkmkstart)"}},
        TReadCase{
            "WhatChangesNothingShownIsNotListed",
            "{\\rtf1\\ansi\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0\\fprq2 Calibri;}}"
            "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\f0\\lang9\\ltrpar\\loch\\hich "
            "text\\par}",
            "<Calibri>text</Calibri>"},
        TReadCase{
            "ManyWordsTheWriterCannotWrite",
            "{\\rtf1\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt567\\margb567\\scaps a\\scaps0"
            "\\ls1\\ilvl0 b\\sect c}",
            "ab\nc",
            {"formatting it cannot write back (\\paperw, \\paperh, \\margl, \\margr, \\margt, \\margb "
             "and 4 more)"}},
        TReadCase{"AutomaticColourIsColourTableEntryZero",
                  // AbiWord writes entry 0 as black and no \\cb for the automatic background.
                  "{\\rtf1{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue0;}"
                  "auto \\cf0\\cb0 zero \\cf1 red \\cf2\\cb1 black}",
                  "auto zero <#ff0000>red </#ff0000><#000000><bg #ff0000>black</bg></#000000>"},
        TReadCase{"PictureAndItsBinaryDataLeftOut",
                  "{\\rtf1 a{\\pict\\pngblip\\bin6 }}{{\\x}b{\\*\\shppict{\\pict 89504e47}}}",
                  "ab",
                  {"pictures"}},
        TReadCase{
            "TablesShowTheirCellsInATable",
            "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\intbl A1\\cell B1\\cell\\row\\pard after}",
            "before\nA1\nB1\nafter",
            {"tables"}},
        TReadCase{"NestedTablesAreShownFlat",
                  "{\\rtf1\\trowd\\cellx1000\\intbl\\itap2 x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd"
                  "\\cellx500\\cellx900\\nestrow}\\itap1\\cell\\row\\pard z}",
                  // A document that starts with a table has an empty paragraph before it.
                  "\nx\ty\t\nz",
                  {"tables"}},
        TReadCase{"FieldShowsItsResult",
                  "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} here}",
                  "see link here",
                  {"fields"}},
        TReadCase{"ObjectsFootnotesHeadersDrawingsComments",
                  "{\\rtf1{\\object\\objemb{\\*\\objdata 0102}{\\result r}}{\\footnote n}{\\header h}"
                  "{\\shp{\\*\\shpinst s}}{\\*\\atnid x}{\\annotation c}t}",
                  "t",
                  {"objects", "footnotes", "headers and footers", "drawings", "comments"}},
        TReadCase{"DataAfterTheEnd", "{\\rtf1 a}{\\rtf1 b}", "a", {"data after the end of the document"}},
        TReadCase{"StrayClosingBrace", "{\\rtf1 a}}\r\n", "a", {}, true},
        TReadCase{"TruncatedValue",
                  "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\b bold",
                  "<Arial><b>bold</b></Arial>",
                  {},
                  true},
        TReadCase{"TruncatedInsideAnEscape", "{\\rtf1 x\\'4", "x", {}, true},
        TReadCase{"TruncatedAfterABackslash", "{\\rtf1 x\\", "x", {}, true},
        TReadCase{"ControlCharactersAreNotText", "{\\rtf1 a\\'00\\'0d\\'0a\\'07\\u65532?b\\u8233?c}", "abc"},
        TReadCase{"HugeNumbersAreBounded", "{\\rtf1\\fs99999999999999 \\u99999999999?x\\uc-5\\u65 b\\fs0 c}",
                  "<1638pt>\uFFFFxAbc</1638pt>"},
        TReadCase{"Empty", "", ""}, TReadCase{"EmptyDocument", "{\\rtf1}", ""}),
    [](const testing::TestParamInfo<TReadCase> &info) { return std::string(info.param.Name); });

TEST(RtfReaderLimits, DeepNestingIsReadWithoutRecursion) {
  // 200000 nested groups, matched by as many closing braces, must read as plain text and count as
  // balanced.
  const int depth = 200000;
  QTextDocument document;
  TRtfReader reader;
  reader.Read("{\\rtf1 " + QByteArray(depth, '{') + "\\b deep" + QByteArray(depth, '}') + " after}",
              document);
  EXPECT_EQ(document.toPlainText(), "deep after");
  EXPECT_FALSE(reader.Unbalanced());

  // The same depth left open still yields its text, and the missing closing braces mark the input
  // unbalanced.
  reader.Read(QByteArray(depth, '{') + "open", document);
  EXPECT_EQ(document.toPlainText(), "open");
  EXPECT_TRUE(reader.Unbalanced());
}

// The first read has a picture and a stray brace. The second read must replace the text, clear
// those findings, and leave undo enabled on the document.
TEST(RtfReaderLimits, RereadingReplacesTheDocumentAndTheFindings) {
  QTextDocument document;
  TRtfReader reader;
  reader.Read("{\\rtf1 old{\\pict 00}}}", document);
  reader.Read("{\\rtf1 new}", document);
  EXPECT_EQ(document.toPlainText(), "new");
  EXPECT_TRUE(reader.NotKept().isEmpty());
  EXPECT_FALSE(reader.Unbalanced());
  EXPECT_TRUE(document.isUndoRedoEnabled());
}

// RTF is recognised only at the very start, after an optional UTF-8 byte order mark and
// whitespace. "{\rtf" without a version number is enough.
TEST(RtfReaderLimits, LooksLikeRtf) {
  EXPECT_TRUE(LooksLikeRtf("{\\rtf1 x}"));
  EXPECT_TRUE(LooksLikeRtf("\xEF\xBB\xBF \r\n{\\rtf"));
  EXPECT_FALSE(LooksLikeRtf("rtf"));
  EXPECT_FALSE(LooksLikeRtf("x{\\rtf1}"));
  EXPECT_FALSE(LooksLikeRtf(""));
}

// Single-byte Windows pages, the double-byte page 950 and UTF-8 (65001) are all decoded. An
// unknown page such as 4242 is decoded as 1252, so byte 0x80 still gives the euro sign.
TEST(CodePageDecoderTest, DecodesWindowsCodePagesAndFallsBackToWindows1252) {
  TCodePageDecoder decoder;
  EXPECT_EQ(decoder.Decode("\x80\xe4", 1252), QStringLiteral("\u20AC\u00E4"));
  EXPECT_EQ(decoder.Decode("\xe4", 1251), QStringLiteral("\u0434"));
  EXPECT_EQ(decoder.Decode("\xe4", 1253), QStringLiteral("\u03B4"));
  EXPECT_EQ(decoder.Decode("\xa4\xa4", 950), QStringLiteral("\u4E2D"));
  EXPECT_EQ(decoder.Decode("\xc3\xa4", 65001), QStringLiteral("\u00E4"));
  EXPECT_FALSE(decoder.Knows(4242));
  EXPECT_EQ(decoder.Decode("\x80", 4242), QStringLiteral("\u20AC"));
  // CodePageOfCharset maps \fcharset values to code pages: 204 gives 1251 and 128 gives 932, while
  // charset 0 gives 0.
  EXPECT_EQ(CodePageOfCharset(204), 1251);
  EXPECT_EQ(CodePageOfCharset(128), 932);
  EXPECT_EQ(CodePageOfCharset(0), 0);
}

// ---------------------------------------------------------------- writing

// A document with every kind of formatting the writer keeps.
void FillSample(QTextDocument &document) {
  QTextCursor cursor(&document);
  QTextCharFormat plain;
  plain.setFontFamilies({QStringLiteral("DejaVu Serif")});
  plain.setFontPointSize(12);
  // Builds each run's format from plain, so only the one changed property differs and Markup shows
  // just that tag.
  const auto with = [&](const std::function<void(QTextCharFormat &)> &change) {
    QTextCharFormat format = plain;
    change(format);
    return format;
  };
  cursor.insertText(QStringLiteral("Plain "), plain);
  cursor.insertText(QStringLiteral("bold"), with([](auto &f) { f.setFontWeight(QFont::Bold); }));
  cursor.insertText(QStringLiteral(" "), plain);
  cursor.insertText(QStringLiteral("italic"), with([](auto &f) { f.setFontItalic(true); }));
  cursor.insertText(QStringLiteral("under"), with([](auto &f) { f.setFontUnderline(true); }));
  cursor.insertText(QStringLiteral("struck"), with([](auto &f) { f.setFontStrikeOut(true); }));
  cursor.insertText(QStringLiteral("red"), with([](auto &f) { f.setForeground(QColor(200, 0, 0)); }));
  cursor.insertText(QStringLiteral("marked"), with([](auto &f) { f.setBackground(QColor(255, 255, 0)); }));
  cursor.insertText(QStringLiteral("2"),
                    with([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
  cursor.insertText(QStringLiteral("3"),
                    with([](auto &f) { f.setVerticalAlignment(QTextCharFormat::AlignSubScript); }));
  // insertBlock ends the current paragraph and starts a new one with the given format, so the
  // centred format applies to the text inserted after it.
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.insertBlock(centred);
  // Latin-1 letters, CJK characters and one character outside the Basic Multilingual Plane, in
  // another family and at a fractional size.
  cursor.insertText(QStringLiteral("Gr\u00FC\u00DFe \u65E5\u672C\u8A9E \U0001F600"), with([](auto &f) {
                      f.setFontFamilies({QStringLiteral("DejaVu Sans")});
                      f.setFontPointSize(16.5);
                    }));
  QTextBlockFormat right;
  right.setAlignment(Qt::AlignRight);
  cursor.insertBlock(right);
  // Characters that RTF must escape or write as control words: braces, backslashes, a tab, the
  // line separator, a no-break space and the euro sign.
  cursor.insertText(QStringLiteral("{braces} \\back\\slash\ttab\u2028line \u00A0 \u20AC"), plain);
  QTextBlockFormat justified;
  justified.setAlignment(Qt::AlignJustify);
  // The justified paragraph stays empty. Then comes a default paragraph with "last" and a final
  // empty one, which together with the first three paragraphs makes the six blocks the round-trip
  // test expects.
  cursor.insertBlock(justified);
  cursor.insertBlock(QTextBlockFormat());
  cursor.insertText(QStringLiteral("last"), plain);
  cursor.insertBlock(QTextBlockFormat());
}

TEST(RtfWriterTest, RoundTripKeepsTextAndFormatting) {
  QTextDocument original;
  FillSample(original);
  const QByteArray rtf = TRtfWriter().Write(original);
  // Every byte written must be 7-bit ASCII, so anything beyond that range has to be written as
  // escapes.
  for (const char byte : rtf)
    ASSERT_LT(uchar(byte), 0x80) << rtf.constData();
  EXPECT_TRUE(rtf.contains("\\u26085?")) << rtf.constData();
  // Braces and backslashes are escaped, and the tab and line separator become \tab and \line, each
  // ended by a space.
  EXPECT_TRUE(rtf.contains("\\{braces\\} \\\\back\\\\slash\\tab tab\\line line")) << rtf.constData();

  QTextDocument back;
  TRtfReader reader;
  reader.Read(rtf, back);
  EXPECT_TRUE(reader.NotKept().isEmpty());
  EXPECT_FALSE(reader.Unbalanced());
  // Comparing the Markup of both documents checks every run's text and formatting at once.
  EXPECT_EQ(Markup(back), Markup(original));
  EXPECT_EQ(back.blockCount(), 6);
  // From then on reading and writing change nothing.
  const QByteArray again = TRtfWriter().Write(back);
  // The second write must equal the first write of the read-back document byte for byte.
  QTextDocument third;
  TRtfReader().Read(again, third);
  EXPECT_EQ(TRtfWriter().Write(third), again);
}

// The empty string, one word, and text with an empty middle paragraph and a trailing newline must
// keep both their text and their paragraph count. For example, "one\n\ntwo\n" has four blocks.
TEST(RtfWriterTest, EmptyAndPlainDocuments) {
  for (const QString &text : {QString(), QStringLiteral("one"), QStringLiteral("one\n\ntwo\n")}) {
    SCOPED_TRACE(text.toStdString());
    QTextDocument original;
    original.setPlainText(text);
    QTextDocument back;
    TRtfReader().Read(TRtfWriter().Write(original), back);
    EXPECT_EQ(back.toPlainText(), text);
    EXPECT_EQ(back.blockCount(), original.blockCount());
  }
}

// The writer drops an inline image, so the letters on either side end up joined.
TEST(RtfWriterTest, PicturesInTheDocumentAreLeftOut) {
  QTextDocument original;
  QTextCursor cursor(&original);
  cursor.insertText(QStringLiteral("a"));
  cursor.insertImage(QStringLiteral("picture.png"));
  cursor.insertText(QStringLiteral("b"));
  QTextDocument back;
  TRtfReader().Read(TRtfWriter().Write(original), back);
  EXPECT_EQ(back.toPlainText(), "ab");
}

// ---------------------------------------------------------------- tables, pictures, paragraphs

QList<QTextTable *> TablesOf(const QTextDocument &document) {
  // Collects only tables that sit directly under the root frame.
  QList<QTextTable *> tables;
  for (QTextFrame *frame : document.rootFrame()->childFrames())
    if (auto *table = qobject_cast<QTextTable *>(frame))
      tables << table;
  return tables;
}

// Selects from the cell's first position to its last, then turns the paragraph separators that
// selectedText returns into newlines, so multi-paragraph cells compare as plain strings.
QString CellText(QTextTable *table, int row, int column) {
  const QTextTableCell cell = table->cellAt(row, column);
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
  return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Moves one character into the cell, because a cursor's charFormat is the format of the character
// before it, and at the cell's first position that is not the cell's text.
QTextCharFormat FormatAt(const QTextTableCell &cell) {
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.movePosition(QTextCursor::NextCharacter);
  return cursor.charFormat();
}

// A table as Word and AbiWord write it: the row's definition (cell borders and
// shading) before its cells, a dark header row with white and automatic text.
TEST(RtfTableTest, RowsAndCellsBecomeATableWithShadingAndWidths) {
  // Colour entry 0 is black, 1 white, 2 dark blue and 3 pale yellow. So \clcbpat2 shades both
  // header cells, \clcbpat3 shades the second row's right cell, and the third row's first cell
  // holds no text.
  const QByteArray rtf =
      "{\\rtf1{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue96;"
      "\\red255\\green255\\blue204;}"
      "Before\\par"
      "\\trowd\\trgaph108\\clbrdrt\\brdrs\\clcbpat2\\cellx1500\\clcbpat2\\cellx4500"
      "\\pard\\intbl{\\b\\cf1 Name}\\cell{\\b Value}\\cell\\row"
      "\\trowd\\trgaph108\\cellx1500\\clcbpat3\\cellx4500"
      "\\pard\\intbl a\\cell first\\par second\\cell\\row"
      "\\trowd\\cellx1500\\cellx4500\\pard\\intbl\\cell b\\cell\\row"
      "\\pard After\\par}";
  QTextDocument document;
  TRtfReader reader;
  reader.Read(rtf, document);
  // Tables are listed in NotKept even though they are shown.
  EXPECT_EQ(reader.NotKept(), QStringList{"tables"});
  const QList<QTextTable *> tables = TablesOf(document);
  ASSERT_EQ(tables.size(), 1);
  QTextTable *table = tables.first();
  ASSERT_EQ(table->rows(), 3);
  ASSERT_EQ(table->columns(), 2);
  const char *texts[3][2] = {{"Name", "Value"}, {"a", "first\nsecond"}, {"", "b"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column)
      EXPECT_EQ(CellText(table, row, column), texts[row][column]) << row << "," << column;
  // The header row: shaded dark, both texts white (one given, one automatic).
  for (int column = 0; column < 2; ++column) {
    // Automatic text on the dark header shading is read as white, while on the pale cell at row 1,
    // column 1 the text colour stays unset.
    const QTextTableCell cell = table->cellAt(0, column);
    EXPECT_EQ(cell.format().background().color(), QColor(0, 0, 96)) << column;
    EXPECT_EQ(FormatAt(cell).foreground().color(), QColor(Qt::white)) << column;
  }
  EXPECT_EQ(table->cellAt(1, 1).format().background().color(), QColor(255, 255, 204));
  EXPECT_EQ(table->cellAt(1, 0).format().background().style(), Qt::NoBrush);
  EXPECT_EQ(FormatAt(table->cellAt(1, 1)).foreground().style(), Qt::NoBrush);
  // Widths come from the \cellx right edges in twips. 1500 and 4500 give columns 1500 and 3000
  // twips wide, which are 100 and 200 at 15 twips per pixel.
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 100);
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 200);
  // The paragraphs around the table stay outside it.
  EXPECT_EQ(document.begin().text(), "Before");
  EXPECT_EQ(document.lastBlock().text(), "After");
  EXPECT_EQ(QTextCursor(document.lastBlock()).currentTable(), nullptr);
}

// Encodes an 8x6 image of one colour in the named format, so tests can check both its size and a
// pixel after decoding.
QByteArray PictureBytes(const char *format) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor(200, 30, 30));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

// Each case holds one picture to show, with the same picture in Word's form for
// readers without shapes (\\nonshppict), which is not shown again.
TEST(RtfPictureTest, PngAndJpegPicturesAreShownAtTheirSize) {
  const QByteArray png = PictureBytes("PNG");
  const QByteArray jpeg = PictureBytes("JPG");
  // Expected sizes in pixels: \picwgoal240 and \pichgoal180 are twips, so 16 by 12. \picscalex200
  // and \picscaley50 are percentages of the 8x6 picture, so 16 by 3. Binary data with no size
  // given shows at its own 8 by 6. toHex(' ') puts spaces between the hex pairs, and the reader
  // must skip them.
  const struct {
    const char *Name;
    QByteArray Rtf;
    double Width, Height;
  } cases[] = {
      {"png in hex, size in twips",
       "{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}}}\\pngblip\\picw8\\pich6"
       "\\picwgoal240\\pichgoal180 " +
           png.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 " + png.toHex() + "}}b}",
       16, 12},
      {"jpeg in hex, scaled",
       "{\\rtf1 a{\\pict\\jpegblip\\picscalex200\\picscaley50 " + jpeg.toHex(' ') + "}b}", 16, 3},
      {"png as binary", "{\\rtf1 a{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}b}",
       8, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QTextDocument document;
    TRtfReader reader;
    reader.Read(c.Rtf, document);
    // A picture that is shown is still listed in NotKept.
    EXPECT_EQ(reader.NotKept(), QStringList{"pictures"});
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a\uFFFCb"));
    QTextCursor cursor(&document);
    // Position 2 is just after the object replacement character, so charFormat gives the image's
    // format.
    cursor.setPosition(2);
    const QTextImageFormat format = cursor.charFormat().toImageFormat();
    ASSERT_TRUE(format.isValid());
    EXPECT_DOUBLE_EQ(format.width(), c.Width);
    EXPECT_DOUBLE_EQ(format.height(), c.Height);
    // The image is looked up in the document's resources under the format's name. Its pixel colour
    // must match too, within a tolerance that allows for JPEG loss.
    const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(8, 6));
    const QColor pixel = image.pixelColor(4, 3);
    EXPECT_NEAR(pixel.red(), 200, 8);
    EXPECT_NEAR(pixel.green(), 30, 8);
  }
}

// Pictures the reader cannot decode, a metafile and a four-byte PNG, leave no character in the
// text but are still reported.
TEST(RtfPictureTest, PicturesThatCannotBeShownAreLeftOut) {
  QTextDocument document;
  TRtfReader reader;
  reader.Read("{\\rtf1 a{\\pict\\wmetafile8 0102030405}{\\pict\\pngblip 89504e47}b}", document);
  EXPECT_EQ(document.toPlainText(), "ab");
  EXPECT_EQ(reader.NotKept(), QStringList{"pictures"});
}

// Worked values at 15 twips per pixel: \li720 gives a left margin of 48, \ri360 gives 24, \fi-360
// an indent of -24, \sb120 gives 8 and \sa240 gives 16. With \slmult1, \sl360 is 360 over a
// 240-twip single line, 150 percent. With \slmult0, the negative \sl-300 is an exact height of 300
// twips, 20.
TEST(RtfParagraphTest, IndentsAndSpacingAreReadAndWrittenBack) {
  QTextDocument document;
  TRtfReader reader;
  reader.Read("{\\rtf1\\pard\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1 one\\par"
              "\\pard\\sl-300\\slmult0 two\\par\\pard three\\par}",
              document);
  EXPECT_TRUE(reader.NotKept().isEmpty()) << reader.NotKept().join(", ").toStdString();
  // The same checks run on the read document and on the one read back from the writer's output, so
  // both directions are covered.
  const auto check = [](const QTextDocument &doc) {
    ASSERT_EQ(doc.blockCount(), 3);
    const QTextBlockFormat one = doc.begin().blockFormat();
    EXPECT_DOUBLE_EQ(one.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(one.rightMargin(), 24);
    EXPECT_DOUBLE_EQ(one.textIndent(), -24);
    EXPECT_DOUBLE_EQ(one.topMargin(), 8);
    EXPECT_DOUBLE_EQ(one.bottomMargin(), 16);
    EXPECT_EQ(one.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(one.lineHeight(), 150);
    const QTextBlockFormat two = doc.begin().next().blockFormat();
    EXPECT_EQ(two.lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(two.lineHeight(), 20);
    EXPECT_DOUBLE_EQ(two.leftMargin(), 0);
    // \pard resets every paragraph property, so the third paragraph has no margins, no indent and
    // no line height property at all.
    const QTextBlockFormat three = doc.lastBlock().blockFormat();
    EXPECT_DOUBLE_EQ(three.leftMargin(), 0);
    EXPECT_DOUBLE_EQ(three.textIndent(), 0);
    EXPECT_DOUBLE_EQ(three.bottomMargin(), 0);
    EXPECT_FALSE(three.hasProperty(QTextFormat::LineHeight));
  };
  check(document);
  const QByteArray written = TRtfWriter().Write(document);
  EXPECT_TRUE(written.contains("\\li720\\ri360\\fi-360\\sb120\\sa240\\sl360\\slmult1"))
      << written.constData();
  QTextDocument back;
  TRtfReader again;
  again.Read(written, back);
  EXPECT_TRUE(again.NotKept().isEmpty());
  check(back);
}

// ---------------------------------------------------------------- word processor files

QByteArray Sample(const char *name) {
  // Sample files are read from the source tree through the build's GRAVELIN_SOURCE_DIR. If a file
  // cannot be opened, the calling test fails and gets empty data.
  QFile file(QStringLiteral(GRAVELIN_SOURCE_DIR "/tests/data/rtf/") + QLatin1String(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

TEST(RtfWordProcessorTest, FormattingFromLibreOffice) {
  QTextDocument document;
  TRtfReader reader;
  reader.Read(Sample("formatting.rtf"), document);
  // The styles, document information and page setup would be lost in a written copy.
  EXPECT_EQ(reader.NotKept().size(), 1) << reader.NotKept().join(", ").toStdString();
  // NotKept holds a single grouped entry, while Unwritten lists the control words one by one.
  for (const char *word : {"\\stylesheet", "\\info", "\\pgdsctbl", "\\paperw", "\\userprops"})
    EXPECT_TRUE(reader.Unwritten().contains(QLatin1String(word))) << word;
  EXPECT_FALSE(reader.Unbalanced());
  // The 16pt size comes from half-points, and the line break inside the justified paragraph
  // appears as U+2028.
  EXPECT_EQ(
      Markup(document),
      "<DejaVu Serif>Plain </DejaVu><DejaVu Serif><b>bold</b></DejaVu><DejaVu Serif> </DejaVu>"
      "<DejaVu Serif><i>italic</i></DejaVu><DejaVu Serif> </DejaVu><DejaVu Serif><u>underlined</u></DejaVu>"
      "<DejaVu Serif> </DejaVu><DejaVu Serif><s>struck</s></DejaVu><DejaVu Serif> and </DejaVu>"
      "<DejaVu Serif><#c00000>red</#c00000></DejaVu><DejaVu Serif> text.</DejaVu>\n"
      "|c|<DejaVu Sans 16pt>Centred Gr\u00FC\u00DFe</DejaVu>\n"
      "|r|<DejaVu Serif>Right \u65E5\u672C\u8A9E</DejaVu>\n"
      "|j|<DejaVu Serif>Justified paragraph with a line\u2028break inside and a \u20ACuro sign.</DejaVu>");

  // The writer's copy must read back to the same Markup, since everything it would lose was
  // already reported.
  QTextDocument back;
  TRtfReader().Read(TRtfWriter().Write(document), back);
  EXPECT_EQ(Markup(back), Markup(document));
}

TEST(RtfWordProcessorTest, TablesPicturesAndPlainText) {
  QTextDocument document;
  TRtfReader reader;
  reader.Read(Sample("table.rtf"), document);
  // Tables must be the first thing reported.
  EXPECT_EQ(reader.NotKept().first(), "tables");
  ASSERT_EQ(TablesOf(document).size(), 1);
  QTextTable *table = TablesOf(document).first();
  ASSERT_EQ(table->rows(), 2);
  ASSERT_EQ(table->columns(), 2);
  EXPECT_EQ(CellText(table, 0, 0), "A1");
  EXPECT_EQ(CellText(table, 0, 1), "B1");
  EXPECT_EQ(CellText(table, 1, 0), "A2");
  EXPECT_EQ(CellText(table, 1, 1), "B2");
  EXPECT_EQ(document.begin().text(), "Before the table");
  EXPECT_EQ(document.lastBlock().text(), "After the table");

  // Reading into the same document replaces the table and the earlier findings.
  reader.Read(Sample("picture.rtf"), document);
  EXPECT_EQ(reader.NotKept().first(), "pictures");
  EXPECT_EQ(document.toPlainText(), "Text before the picture\n\uFFFC\nText after the picture");
  QTextCursor cursor(document.begin().next());
  cursor.movePosition(QTextCursor::NextCharacter);
  const QString name = cursor.charFormat().toImageFormat().name();
  // The picture is found by its image format name in the document's resources, at its own 8x8
  // pixels.
  EXPECT_EQ(document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), QSize(8, 8));

  // Even the plain file leaves exactly one NotKept entry.
  reader.Read(Sample("plain.rtf"), document);
  EXPECT_EQ(reader.NotKept().size(), 1);
  EXPECT_EQ(document.toPlainText(),
            "First line of plain text\nSecond line: Gr\u00FC\u00DFe, \u65E5\u672C\u8A9E");
}

} // namespace
