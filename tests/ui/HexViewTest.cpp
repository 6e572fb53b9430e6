/*
 * Tests the hex dump from the page reader up to the field editor's hex views. THexPageReader
 * formats 16-byte lines and copies ranges from a TByteSource; TPatternSource computes each byte
 * from its offset, so values of many gigabytes need no storage, and it counts bytes read so tests
 * can check that only the lines asked for or on screen are read. THexViewer tests drive the widget
 * by keyboard, wheel, mouse and scripted dialogs. Editor tests store null, empty, short and
 * multi-page values in a table and open the blob and binary editors on each row; a last test reads
 * a long character value through the hex view.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "uikit/UIUtil.h"
#include "util/BufferByteSource.h"
#include "util/ByteSource.h"
#include "util/FileByteSource.h"
#include "util/HexPageReader.h"
#include "viewers/AlterBinaryHexDBViewForm.h"
#include "viewers/AlterBlobHexDBViewForm.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/HexViewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

constexpr qint64 GiB = qint64(1) << 30;

// A value of any size without storage: the byte at n is a function of n. Counts
// what it was asked to read.
class TPatternSource : public TByteSource {
public:
  explicit TPatternSource(qint64 size) : FSize(size) {}
  // The byte depends only on n: n % 251 mixed by xor with n >> 20 and cut to a byte, so the
  // pattern shifts from one MiB to the next. For example At(0) is 0 and At(1 << 20) is 148, since
  // 1048576 % 251 is 149 and 149 xor 1 is 148.
  static uchar At(qint64 n) { return uchar((n % 251) ^ (n >> 20)); }
  qint64 Size() const override { return FSize; }
  qint64 Read(qint64 offset, char *data, qint64 count) override {
    // Bytes left after the offset, capped at count and never negative: for a size of 1000, offset
    // 990 with count 40 gives 10, and any offset at or past the end gives 0.
    const qint64 n = std::clamp<qint64>(FSize - offset, 0, count);
    for (qint64 i = 0; i < n; ++i)
      data[i] = char(At(offset + i));
    // Only bytes actually produced are counted; tests reset the total to zero before the step they
    // measure.
    BytesRead += n;
    return n;
  }
  qint64 BytesRead = 0;

private:
  qint64 FSize;
};

// The expected bytes of a range, built from the same function as TPatternSource so they match what
// it reads.
QByteArray Pattern(qint64 from, qint64 count) {
  QByteArray bytes;
  for (qint64 n = from; n < from + count; ++n)
    bytes += char(TPatternSource::At(n));
  return bytes;
}

// ---------------------------------------------------------------- the page reader

struct TLineCase {
  const char *Name;
  QByteArray Bytes;
  qint64 FirstLine;
  int Count;
  QStringList Lines;
};

TEST(HexPageReaderTest, FormatsTheLinesAskedFor) {
  // sizeof raw - 1 drops only the literal's terminating zero; the zero byte inside it is kept
  // because QByteArray is given the length.
  static const char raw[] = "Hello, World!\n\x00\x01\x1f\x20\x7e\x7f\x80\xff tail";
  const QByteArray hello(raw, sizeof raw - 1);
  // The expected lines show the format: offset in eight hex digits, two spaces, sixteen pairs with
  // one extra space after the eighth, two spaces, then one character per byte with bytes outside
  // 0x20..0x7E as dots. A short line pads the missing pairs: 11 bytes leave 5 pairs of three
  // columns plus the two-space gap, 17 spaces; one byte leaves 15 pairs plus the middle space, 46,
  // before the gap.
  const QList<TLineCase> cases = {
      {"first full line",
       hello,
       0,
       1,
       {"00000000  48 65 6C 6C 6F 2C 20 57  6F 72 6C 64 21 0A 00 01  Hello, World!..."}},
      {"control, space, tilde, DEL and high bytes",
       hello,
       1,
       1,
       {"00000010  1F 20 7E 7F 80 FF 20 74  61 69 6C" + QString(5 * 3 + 2, ' ') + ". ~... tail"}},
      {"both lines, asking for more than there is",
       hello,
       0,
       10,
       {"00000000  48 65 6C 6C 6F 2C 20 57  6F 72 6C 64 21 0A 00 01  Hello, World!...",
        "00000010  1F 20 7E 7F 80 FF 20 74  61 69 6C" + QString(5 * 3 + 2, ' ') + ". ~... tail"}},
      {"a line past the end", hello, 2, 5, {}},
      {"a negative first line starts at 0",
       hello,
       -1,
       2,
       {"00000000  48 65 6C 6C 6F 2C 20 57  6F 72 6C 64 21 0A 00 01  Hello, World!..."}},
      {"one byte", QByteArray("A"), 0, 3, {"00000000  41" + QString(15 * 3 + 1, ' ') + "  A"}},
      {"no bytes", QByteArray(), 0, 3, {}},
  };
  for (const TLineCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QBuffer buffer;
    buffer.setData(c.Bytes);
    TBufferByteSource source(buffer);
    THexPageReader reader(&source);
    QStringList lines;
    // Lines come back only as far as the data goes: a count past the end is cut, a first line past
    // the end or no bytes give none, and a negative first line starts at 0.
    for (const THexLine &line : reader.ReadLines(c.FirstLine, c.Count))
      lines << reader.FormatLine(line);
    EXPECT_EQ(lines, c.Lines);
  }
}

TEST(HexPageReaderTest, CharacterColumnStaysAlignedOnAShortLastLine) {
  // Sizes 17 to 32 leave 1 to 16 bytes for the second line.
  for (int size = 17; size <= 32; ++size) {
    TPatternSource source(size);
    THexPageReader reader(&source);
    const QList<THexLine> lines = reader.ReadLines(0, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].Bytes.size(), size - 16);
    const QString full = reader.FormatLine(lines[0]);
    const QString last = reader.FormatLine(lines[1]);
    EXPECT_EQ(last.size(), full.size() - (32 - size)) << size;
    // The characters start in the same place on both lines.
    EXPECT_EQ(last.mid(full.size() - 16, 1), QString(THexPageReader::DisplayChar(TPatternSource::At(16))))
        << size;
  }
}

// The digit count follows the value's size, not the offset shown: up to 4 GiB eight digits
// suffice, while a value of 4 GiB + 1 bytes needs nine for its last offset 0x100000000, so even
// offset 16 is written "000000010". A size of 2^44 needs eleven.
TEST(HexPageReaderTest, OffsetColumnWidensForValuesBeyondFourGiB) {
  const struct {
    qint64 Size;
    int Digits;
    qint64 Offset;
    const char *Text;
  } cases[] = {
      {0, 8, 0, "00000000"},
      {1, 8, 0, "00000000"},
      {GiB, 8, GiB - 16, "3FFFFFF0"},
      {4 * GiB, 8, 4 * GiB - 16, "FFFFFFF0"},
      {4 * GiB + 1, 9, 4 * GiB, "100000000"},
      {64 * GiB, 9, 64 * GiB - 16, "FFFFFFFF0"},
      {4 * GiB + 1, 9, 16, "000000010"},
      {qint64(1) << 44, 11, (qint64(1) << 44) - 16, "FFFFFFFFFF0"},
  };
  for (const auto &c : cases) {
    TPatternSource source(c.Size);
    THexPageReader reader(&source);
    EXPECT_EQ(reader.OffsetDigits(), c.Digits) << c.Size;
    EXPECT_EQ(reader.OffsetText(c.Offset), QString::fromLatin1(c.Text)) << c.Size;
  }
}

TEST(HexPageReaderTest, ReadsOnlyThePageAskedForOfAHugeValue) {
  TPatternSource source(64 * GiB);
  THexPageReader reader(&source);
  // 64 GiB in 16-byte lines is 4 GiB lines, more than an int can count.
  EXPECT_EQ(reader.LineCount(), 4 * GiB);
  const QList<THexLine> lines = reader.ReadLines(reader.LineCount() - 2, 40);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1].Offset, 64 * GiB - 16);
  EXPECT_EQ(lines[1].Bytes, Pattern(64 * GiB - 16, 16));
  // Asking for 40 lines starting two before the end yields two lines, and only their 32 bytes are
  // read from the source.
  EXPECT_EQ(source.BytesRead, 32);
}

TEST(HexPageReaderTest, CopiesARangeAsHexAndAsText) {
  QBuffer buffer;
  // Nine bytes: tab, CR, LF, a zero byte and 0xFE among letters.
  buffer.setData(QByteArray("AB\tC\r\nD\x00\xfe", 9));
  TBufferByteSource source(buffer);
  THexPageReader reader(&source);
  // The text copy keeps tab, CR and LF but turns the zero byte and 0xFE into dots, unlike the dump
  // lines, where 0x0A shows as a dot. A negative start moves to 0 with its count kept, so -5 with
  // 2 gives the first two bytes; a range at the end or of zero length gives empty text.
  const struct {
    qint64 From, Count;
    const char *Hex, *Text;
  } cases[] = {
      {0, 9, "41 42 09 43 0D 0A 44 00 FE", "AB\tC\r\nD.."},
      {1, 1, "42", "B"},
      {7, 100, "00 FE", ".."}, // clipped at the end
      {9, 5, "", ""},
      {3, 0, "", ""},
      {-5, 2, "41 42", "AB"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(reader.CopyAsHex(c.From, c.Count), QString::fromLatin1(c.Hex)) << c.From << "+" << c.Count;
    EXPECT_EQ(reader.CopyAsText(c.From, c.Count), QString::fromLatin1(c.Text)) << c.From << "+" << c.Count;
  }
}

TEST(HexPageReaderTest, CopyStopsAtTheLimit) {
  TPatternSource source(GiB);
  THexPageReader reader(&source);
  const QString text = reader.CopyAsText(5, GiB);
  // Copying 1 GiB from offset 5 stops at MaxCopyBytes characters, and only that many bytes are
  // read.
  EXPECT_EQ(text.size(), THexPageReader::MaxCopyBytes);
  EXPECT_EQ(source.BytesRead, THexPageReader::MaxCopyBytes);
}

TEST(HexPageReaderTest, ParsesOffsetsTypedByTheUser) {
  // Accepted: decimal, or hexadecimal with a 0x or 0X prefix, a $ prefix or an h suffix, with
  // surrounding spaces trimmed; "1000h" and " 0x1000 " both give 4096. Empty text, a bare prefix,
  // any sign, inner spaces and non-digits are refused.
  const struct {
    const char *Text;
    bool Ok;
    qint64 Offset;
  } cases[] = {
      {"4096", true, 4096},
      {" 0x1000 ", true, 4096},
      {"0X1f", true, 31},
      {"$FF", true, 255},
      {"1000h", true, 4096},
      {"0", true, 0},
      {"0x10000000000", true, qint64(1) << 40},
      {"", false, 0},
      {"0x", false, 0},
      {"-5", false, 0},
      {"+5", false, 0},
      {"12 34", false, 0},
      {"0xZZ", false, 0},
      {"ten", false, 0},
  };
  for (const auto &c : cases) {
    // Starting at -1 shows whether a refused text wrote to the offset.
    qint64 offset = -1;
    EXPECT_EQ(ParseOffsetText(QString::fromLatin1(c.Text), offset), c.Ok) << c.Text;
    // A refused text leaves the offset alone.
    EXPECT_EQ(offset, c.Ok ? c.Offset : -1) << c.Text;
  }
}

TEST(HexPageReaderTest, FileSourceReadsMappedAndThroughItsOwnHandle) {
  QTemporaryDir dir;
  const QByteArray bytes = Pattern(0, 100000);
  // 100000 bytes of pattern written to a temporary file.
  const QString path = WriteBytes(dir.filePath("value.bin"), bytes);
  auto shared = std::make_shared<QFile>(path);
  ASSERT_TRUE(shared->open(QIODevice::ReadOnly));
  // Map works on the QFile opened above and shared with the test; Open opens the file by path on
  // its own.
  std::unique_ptr<TFileByteSource> mapped = TFileByteSource::Map(shared);
  std::unique_ptr<TFileByteSource> paged = TFileByteSource::Open(path);
  EXPECT_TRUE(mapped->Mapped());
  EXPECT_FALSE(paged->Mapped());
  for (TFileByteSource *source : {mapped.get(), paged.get()}) {
    EXPECT_EQ(source->Size(), bytes.size());
    char piece[40];
    // Reading 40 bytes 10 before the end returns the 10 that are there, and reading at the end
    // returns 0.
    EXPECT_EQ(source->Read(99990, piece, 40), 10);
    EXPECT_EQ(QByteArray(piece, 10), bytes.right(10));
    EXPECT_EQ(source->Read(100000, piece, 40), 0);
  }
  // The shared file's position is left alone for the other views.
  EXPECT_EQ(shared->pos(), 0);
  // A file that shrank under the paged source answers what is left.
  QFile::resize(path, 99995);
  char piece[40];
  // Only 5 bytes remain past offset 99990 after the resize.
  EXPECT_EQ(paged->Read(99990, piece, 40), 5);

  const QString empty = WriteBytes(dir.filePath("empty.bin"), QByteArray());
  auto emptyFile = std::make_shared<QFile>(empty);
  ASSERT_TRUE(emptyFile->open(QIODevice::ReadOnly));
  // An empty file maps to a source of size 0.
  EXPECT_EQ(TFileByteSource::Map(emptyFile)->Size(), 0);
  // A missing file makes Open throw EInOutError.
  EXPECT_THROW(TFileByteSource::Open(dir.filePath("missing.bin")), EInOutError);
}

// ---------------------------------------------------------------- the viewer widget

class HexViewerTest : public testing::Test {
protected:
  // The window is shown and exposed before each test so VisibleLines and the scroll bar reflect
  // the 720 by 330 size.
  void SetUp() override {
    Viewer.resize(720, 330);
    Viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer));
  }
  // The viewer takes ownership of the source; the raw pointer is returned only so tests can read
  // and reset BytesRead.
  TPatternSource *Show(qint64 size) {
    auto source = std::make_unique<TPatternSource>(size);
    TPatternSource *raw = source.get();
    Viewer.SetSource(std::move(source));
    return raw;
  }
  void Wheel(int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(100, 100);
    // The angle goes in the vertical angle delta; 120 is one wheel notch, and negative values
    // scroll towards the end.
    QWheelEvent event(at, Viewer.viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewer.viewport(), &event);
  }
  // The line of the dump painted at the top of the viewer.
  qint64 LastLineOnScreen() const { return Viewer.TopLine() + Viewer.VisibleLines() - 1; }

  THexViewer Viewer;
};

TEST_F(HexViewerTest, ScrollsToTheEndByKeyboardWhateverTheSize) {
  // 1000 bytes, 1 MiB, a size just over 1 GiB that ends in a partial line, and 64 GiB.
  for (const qint64 size : {qint64(1000), qint64(1) << 20, GiB + 7, 64 * GiB}) {
    SCOPED_TRACE(size);
    Show(size);
    // Lines rounded up: GiB + 7 bytes give 2^26 + 1 lines.
    const qint64 lines = (size + 15) / 16;
    // Ctrl+End puts the cursor on the last byte and the last line at the bottom of the screen.
    QTest::keyClick(&Viewer, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Viewer.CursorOffset(), size - 1);
    EXPECT_EQ(Viewer.TopLine(), lines - Viewer.VisibleLines());
    EXPECT_EQ(LastLineOnScreen(), lines - 1);
    EXPECT_EQ(Viewer.verticalScrollBar()->value(), Viewer.verticalScrollBar()->maximum());
    // Page Up moves the top line back one screen and the cursor back by 16 × VisibleLines bytes.
    QTest::keyClick(&Viewer, Qt::Key_PageUp);
    EXPECT_EQ(Viewer.TopLine(), lines - 2 * Viewer.VisibleLines());
    EXPECT_EQ(Viewer.CursorOffset(), size - 1 - 16 * Viewer.VisibleLines());
    QTest::keyClick(&Viewer, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Viewer.CursorOffset(), 0);
    EXPECT_EQ(Viewer.TopLine(), 0);
    EXPECT_EQ(Viewer.verticalScrollBar()->value(), 0);
  }
}

TEST_F(HexViewerTest, ScrollBarOfAHugeValueStaysInRangeAndReachesBothEnds) {
  Show(64 * GiB);
  QScrollBar *bar = Viewer.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_LE(bar->maximum(), std::numeric_limits<int>::max());
  bar->setValue(bar->maximum());
  EXPECT_EQ(Viewer.TopLine(), Viewer.MaxTopLine());
  bar->setValue(bar->maximum() / 2);
  // The middle of the bar may land up to 8 lines from half of MaxTopLine.
  EXPECT_NEAR(double(Viewer.TopLine()), double(Viewer.MaxTopLine()) / 2, 8.0);
  bar->setValue(0);
  EXPECT_EQ(Viewer.TopLine(), 0);
  // Lines move one at a time by keyboard even where a scroll bar step is several.
  Viewer.SetTopLine(Viewer.MaxTopLine() / 2);
  const qint64 middle = Viewer.TopLine();
  // Ctrl+Down scrolls by exactly one line.
  QTest::keyClick(&Viewer, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Viewer.TopLine(), middle + 1);
}

TEST_F(HexViewerTest, WheelScrollsByLinesAndStopsAtTheEnds) {
  Show(1 << 20);
  // Lines per notch come from the application setting, not a fixed number.
  const qint64 step = QApplication::wheelScrollLines();
  Wheel(-120);
  EXPECT_EQ(Viewer.TopLine(), step);
  // Half notches add up.
  Wheel(-60);
  // The first half notch moves nothing; the second completes a notch and moves step lines.
  EXPECT_EQ(Viewer.TopLine(), step);
  Wheel(-60);
  EXPECT_EQ(Viewer.TopLine(), 2 * step);
  Wheel(120);
  EXPECT_EQ(Viewer.TopLine(), step);
  // Shift with the wheel scrolls one screen instead of step lines.
  Wheel(-120, Qt::ShiftModifier);
  EXPECT_EQ(Viewer.TopLine(), step + Viewer.VisibleLines());
  Wheel(120 * 100000);
  EXPECT_EQ(Viewer.TopLine(), 0);
  Wheel(-120 * 100000);
  EXPECT_EQ(Viewer.TopLine(), Viewer.MaxTopLine());
  EXPECT_EQ(Viewer.verticalScrollBar()->value(), Viewer.verticalScrollBar()->maximum());
}

TEST_F(HexViewerTest, PaintingReadsOnlyTheLinesOnScreen) {
  TPatternSource *source = Show(64 * GiB);
  // The limit allows the visible lines plus one partly shown line, 16 bytes each.
  const qint64 page = 16 * qint64(Viewer.VisibleLines() + 1);
  for (const auto key : {Qt::Key_Home, Qt::Key_End}) {
    QTest::keyClick(&Viewer, key, Qt::ControlModifier);
    source->BytesRead = 0;
    // repaint() paints at once, so BytesRead covers exactly this painting.
    Viewer.viewport()->repaint();
    EXPECT_GT(source->BytesRead, 0);
    EXPECT_LE(source->BytesRead, page);
  }
}

TEST_F(HexViewerTest, SelectsByKeyboardAndMouseAndCopiesAsHexOrText) {
  QBuffer buffer;
  // 23 bytes: offsets 0 to 15 hold "0" to "f", 16 to 19 "GHIJ", 20 the line feed and 21, 22 "KL".
  buffer.setData(QByteArray("0123456789abcdefGHIJ\nKL", 23));
  Viewer.SetSource(std::make_unique<TBufferByteSource>(buffer));
  Viewer.setFocus();
  // Cursor to offset 14, then three to the right with Shift held: 14..17.
  Viewer.GoToOffset(14);
  for (int i = 0; i < 3; ++i)
    QTest::keyClick(&Viewer, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Viewer.SelectionStart(), 14);
  EXPECT_EQ(Viewer.SelectionLength(), 4);
  QApplication::clipboard()->clear();
  // With the hex column active, Copy gives pairs: offsets 14 to 17 are "e", "f", "G" and "H".
  QTest::keySequence(&Viewer, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("65 66 47 48"));
  // copyAsText copies the same selection as characters.
  Viewer.copyAsText();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("efGH"));

  // A click in the character column moves the cursor there and makes Copy copy text;
  // Shift+click extends across the line break.
  const QPoint onG = Viewer.ByteRect(16, THexViewer::TextColumn).center();
  QTest::mouseClick(Viewer.viewport(), Qt::LeftButton, Qt::NoModifier, onG);
  EXPECT_EQ(Viewer.CursorOffset(), 16);
  EXPECT_EQ(Viewer.ActiveColumn(), THexViewer::TextColumn);
  EXPECT_EQ(Viewer.SelectionLength(), 0);
  const QPoint onK = Viewer.ByteRect(21, THexViewer::TextColumn).center();
  // Shift+click extends from the cursor at 16 to 21, so the text copy includes the line feed at
  // 20.
  QTest::mouseClick(Viewer.viewport(), Qt::LeftButton, Qt::ShiftModifier, onK);
  Viewer.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("GHIJ\nK"));
  // The hexadecimal column hit-tests each pair.
  const QPoint on3 = Viewer.ByteRect(3, THexViewer::HexColumn).center();
  QTest::mouseClick(Viewer.viewport(), Qt::LeftButton, Qt::NoModifier, on3);
  EXPECT_EQ(Viewer.CursorOffset(), 3);
  EXPECT_EQ(Viewer.ActiveColumn(), THexViewer::HexColumn);
  // The byte "3" copies as its pair 33 because the hex column is active again.
  Viewer.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("33"));

  QTest::keySequence(&Viewer, QKeySequence::SelectAll);
  EXPECT_EQ(Viewer.SelectionStart(), 0);
  EXPECT_EQ(Viewer.SelectionLength(), 23);
  // The editor window's Copy entry runs the focused control's copy slot.
  EXPECT_TRUE(QMetaObject::invokeMethod(&Viewer, "copy"));
  // 23 pairs with single spaces between them: 23 × 3 - 1 = 68 characters.
  EXPECT_EQ(QApplication::clipboard()->text().size(), 23 * 3 - 1);
}

TEST_F(HexViewerTest, GoToOffsetClampsToTheData) {
  Show(1000);
  // Requests are clamped to 0..size-1: 1000, 2^50 and -3 land on 999, 999 and 0.
  const struct {
    qint64 Request, Cursor;
  } cases[] = {{0, 0}, {500, 500}, {999, 999}, {1000, 999}, {qint64(1) << 50, 999}, {-3, 0}};
  for (const auto &c : cases) {
    // GoToOffset returns the offset it settled on.
    EXPECT_EQ(Viewer.GoToOffset(c.Request), c.Cursor) << c.Request;
    EXPECT_EQ(Viewer.CursorOffset(), c.Cursor);
    // The line of the cursor is on screen.
    EXPECT_GE(c.Cursor / 16, Viewer.TopLine());
    EXPECT_LE(c.Cursor / 16, LastLineOnScreen());
  }
}

TEST_F(HexViewerTest, GoToOffsetAsksForTheOffset) {
  // Answers are taken from queues in order; once the text queue is empty the prompt counts as
  // cancelled, as the fourth call shows.
  TScriptedDialogs dialogs;
  Show(1 << 20);
  dialogs.TextAnswers.enqueue(QStringLiteral("0x8000"));
  Viewer.AskGoToOffset();
  // 0x8000 is 32768; its line, 32768 / 16 = 2048 or 0x800, comes to the top.
  EXPECT_EQ(Viewer.CursorOffset(), 0x8000);
  EXPECT_EQ(Viewer.TopLine(), 0x800);
  // Read as decimal, 99999999 is past the 1 MiB value and clamps to its last byte.
  dialogs.TextAnswers.enqueue(QStringLiteral("99999999"));
  Viewer.AskGoToOffset();
  EXPECT_EQ(Viewer.CursorOffset(), (1 << 20) - 1);
  // A refused text leaves the cursor where it was and shows one message.
  dialogs.TextAnswers.enqueue(QStringLiteral("later"));
  Viewer.AskGoToOffset();
  EXPECT_EQ(Viewer.CursorOffset(), (1 << 20) - 1);
  EXPECT_EQ(dialogs.Messages, QStringList{"\"later\" is not a valid offset."});
  // Cancelled: nothing moves.
  Viewer.AskGoToOffset();
  EXPECT_EQ(Viewer.CursorOffset(), (1 << 20) - 1);
  // Four prompts were shown, one per call, the cancelled one included.
  EXPECT_EQ(dialogs.TextPrompts.size(), 4);
}

TEST_F(HexViewerTest, EmptyAndClosedViewersShowAnEmptyDump) {
  QBuffer empty;
  // The same checks with an empty source and with none at all.
  for (const bool withSource : {true, false}) {
    SCOPED_TRACE(withSource);
    if (withSource)
      Viewer.SetSource(std::make_unique<TBufferByteSource>(empty));
    else
      Viewer.CloseSource();
    EXPECT_EQ(Viewer.HasSource(), withSource);
    EXPECT_EQ(Viewer.DataSize(), 0);
    EXPECT_EQ(Viewer.Reader().LineCount(), 0);
    // No lines, so the bar has no range.
    EXPECT_EQ(Viewer.verticalScrollBar()->maximum(), 0);
    QTest::keyClick(&Viewer, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&Viewer, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Viewer.CursorOffset(), 0);
    EXPECT_EQ(Viewer.SelectionLength(), 0);
    // OffsetAt answers -1 where no byte is.
    EXPECT_EQ(Viewer.OffsetAt(Viewer.ByteRect(0, THexViewer::HexColumn).center()), -1);
    // With nothing to copy, copy leaves the clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    Viewer.selectAll();
    Viewer.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    // Painting still works with nothing to show.
    EXPECT_FALSE(Viewer.grab().isNull());
  }
}

// ---------------------------------------------------------------- the views in the field editor

enum TEditorKind { ekBlob, ekBinary };

// The stored values: id 1 null, 2 no bytes, 3 a short binary value, 4 a value of
// several pages.
QByteArray StoredValue(int id) {
  // Ids 1 and 2 both fall to the empty default: row 1 is stored as null, and its viewer is
  // expected to show no bytes, like row 2.
  switch (id) {
  case 3: {
    // The length given keeps the leading zero byte at which a C string would end.
    static const char raw[] = "\x00\x01\x02 binary \xff\xfe\x7f value\r\n";
    return QByteArray(raw, sizeof raw - 1);
  }
  case 4:
    // 70001 bytes: 4376 lines, the last holding one byte.
    return Pattern(0, 70001);
  default:
    return QByteArray();
  }
}

class HexViewEditorTest : public testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam(), Conn, Dir, Dict));
    Table = UniqueName(QStringLiteral("hx"));
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, data blob)"));
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :data)"));
    for (int id = 1; id <= 4; ++id) {
      insert.ParamByName("id").SetAsInteger(id);
      // Row 1 is stored null rather than as empty bytes, so the tests see both.
      if (id == 1)
        insert.ParamByName("data").Clear();
      else
        insert.ParamByName("data").SetAsBytes(StoredValue(id));
      insert.Execute();
    }
    const QString sql = QStringLiteral("select id, data from ") + Table + QStringLiteral(" order by id");
    // Ordered by id so that row position id - 1 is that row.
    OpenRowSet(Rows, Conn, *Dict, sql);
    // The tests rely on data being field 1 of the row set.
    ASSERT_EQ(Rows.FieldIndex(QStringLiteral("data")), 1);
  }
  void TearDown() override {
    Rows.Close();
    if (Conn.Connected())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }
  std::unique_ptr<TFieldEditor> MakeEditor(TEditorKind kind) {
    std::unique_ptr<TFieldEditor> editor;
    if (kind == ekBlob)
      editor = std::make_unique<TBlobFieldEditor>();
    else
      editor = std::make_unique<TBinaryEditor>();
    // Both editor kinds work on the same row set and column.
    editor->SetDataSource(&Rows);
    editor->SetDataField(QStringLiteral("data"));
    return editor;
  }
  // Opens the editor on the row with that id and runs action inside its window.
  void EditRow(TFieldEditor &editor, int id, const std::function<void(TFieldEditForm *)> &action) {
    Rows.MoveTo(id - 1);
    bool ran = false;
    WhenModalShows([&](QWidget *modal) {
      // The form pointer is null if the window is not a TFieldEditForm; callers assert on it.
      action(qobject_cast<TFieldEditForm *>(modal));
      ran = true;
      modal->close();
    });
    // An ASSERT in this void helper ends only the helper; the caller's loop goes on to its next
    // case.
    ASSERT_TRUE(editor.Edit());
    ASSERT_TRUE(ran);
  }
  QByteArray StoredBytes(int id) {
    TUniQuery query(&Conn);
    query.SetSQL(QStringLiteral("select data from ") + Table + QStringLiteral(" where id = ") +
                 QString::number(id));
    query.Open();
    // The marker keeps a null apart from an empty value when stored bytes are compared.
    return query.IsNull(0) ? QByteArray("<null>") : query.AsBytes(0);
  }
  static THexViewer *HexEditor(QWidget *form) { return FindComponentOrFail<THexViewer>(form, "HexEditor"); }
  // Lines as the viewer's own reader formats them.
  static QStringList Dump(const THexViewer &viewer, qint64 firstLine, int count) {
    QStringList lines;
    for (const THexLine &line : viewer.Reader().ReadLines(firstLine, count))
      lines << viewer.Reader().FormatLine(line);
    return lines;
  }

  TTempHome Home;
  TScriptedDialogs Dialogs;
  QTemporaryDir Dir;
  TUniConnection Conn;
  std::unique_ptr<TDBDictionary> Dict;
  TRowSet Rows;
  QString Table;
};

TEST_P(HexViewEditorTest, BothViewsShowTheStoredBytes) {
  // Each editor kind is reused for the four rows.
  for (const TEditorKind kind : {ekBlob, ekBinary}) {
    std::unique_ptr<TFieldEditor> editor = MakeEditor(kind);
    for (int id = 1; id <= 4; ++id) {
      SCOPED_TRACE(
          QStringLiteral("%1 editor, row %2").arg(kind == ekBlob ? "blob" : "binary").arg(id).toStdString());
      const QByteArray expected = StoredValue(id);
      EditRow(*editor, id, [&](TFieldEditForm *form) {
        ASSERT_TRUE(form);
        TDBViewFormSelector *selector = form->Selector();
        // Null, empty and binary values all open on the "Hex" tab.
        EXPECT_EQ(selector->CaptionAt(selector->CurrentIndex()), QStringLiteral("Hex"));
        TDBViewForm *view = selector->CurrentView();
        if (kind == ekBlob)
          EXPECT_TRUE(qobject_cast<TAlterBlobHexDBViewForm *>(view));
        else
          EXPECT_TRUE(qobject_cast<TAlterBinaryHexDBViewForm *>(view));
        THexViewer *viewer = HexEditor(view);
        EXPECT_EQ(viewer->DataSize(), expected.size());
        // Lines rounded up: row 4's 70001 bytes make 4376 lines.
        EXPECT_EQ(viewer->Reader().LineCount(), (expected.size() + 15) / 16);
        EXPECT_FALSE(viewer->grab().isNull());
        // The line under the dump: nothing for a null value in the large-object view
        // (which has no bytes to show), the size otherwise.
        auto *status = FindComponentOrFail<QLabel>(view, "lblHexStatus");
        const QString size = QLocale().toString(expected.size());
        // The blob editor shows nothing for row 1's null; the binary editor shows "Size: 0 bytes"
        // for it, as both do for row 2's empty value; any other value adds the offset of the
        // cursor at 0.
        if (kind == ekBlob && id == 1)
          EXPECT_EQ(status->text(), QString());
        else if (expected.isEmpty())
          EXPECT_EQ(status->text(), QStringLiteral("Size: 0 bytes"));
        else
          EXPECT_EQ(status->text(), "Offset: 0x00000000 (0)    Size: " + size + " bytes");
        // Empty values have no lines to compare.
        if (expected.isEmpty())
          return;
        // The dump's first and last lines, reached by keyboard.
        QBuffer buffer;
        // A reader over the expected bytes gives the lines the viewer should show.
        buffer.setData(expected);
        TBufferByteSource source(buffer);
        THexPageReader reference(&source);
        EXPECT_EQ(Dump(*viewer, 0, 1), QStringList{reference.FormatLine(reference.ReadLines(0, 1).value(0))});
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_End, Qt::ControlModifier);
        const qint64 last = reference.LineCount() - 1;
        EXPECT_EQ(viewer->TopLine() + viewer->VisibleLines() - 1,
                  std::max<qint64>(last, viewer->VisibleLines() - 1));
        EXPECT_EQ(Dump(*viewer, last, 1),
                  QStringList{reference.FormatLine(reference.ReadLines(last, 1).value(0))});
      });
      // Closing the window lets the value go.
      EXPECT_EQ(HexEditor(editor->Selector()->CurrentView())->HasSource(), false);
    }
  }
  // Only viewing happened, so no "Save Changes?" question was asked.
  EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

TEST_P(HexViewEditorTest, LoadingAFileShowsItAndTheAnswerDecidesWhatIsStored) {
  // 5000 pattern bytes starting at offset 1000, unlike any stored value.
  const QByteArray loaded = Pattern(1000, 5000);
  const QString path = WriteBytes(Home.File("loaded.bin"), loaded);
  // The cases cover null, empty, short and multi-page rows, both editor kinds and both answers.
  const struct {
    TEditorKind Kind;
    int Id;
    bool Save;
  } cases[] = {
      {ekBlob, 1, true},
      {ekBlob, 3, false},
      {ekBinary, 2, true},
      {ekBinary, 4, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 editor, row %2, %3")
                     .arg(c.Kind == ekBlob ? "blob" : "binary")
                     .arg(c.Id)
                     .arg(c.Save ? "Yes" : "No")
                     .toStdString());
    std::unique_ptr<TFieldEditor> editor = MakeEditor(c.Kind);
    const QByteArray before = c.Id == 1 ? QByteArray("<null>") : StoredValue(c.Id);
    ASSERT_EQ(StoredBytes(c.Id), before);
    // Cleared so only the question from this window is compared.
    Dialogs.Questions.clear();
    EditRow(*editor, c.Id, [&](TFieldEditForm *form) {
      THexViewer *viewer = HexEditor(form->Selector()->CurrentView());
      // The file dialog's answer must be queued before actLoad opens the dialog.
      Dialogs.FileAnswers.enqueue(path);
      FindComponentOrFail<QAction>(form, "actLoad")->trigger();
      // Loading puts the row into editing.
      EXPECT_TRUE(editor->Link()->Editing());
      // The viewer shows the chosen file.
      EXPECT_EQ(viewer->DataSize(), loaded.size());
      // The cursor is at offset 0, so the selection is the first loaded byte's pair.
      EXPECT_EQ(viewer->SelectedHex(), THexPageReader::HexPair(uchar(loaded[0])));
      QBuffer buffer;
      buffer.setData(loaded);
      TBufferByteSource source(buffer);
      EXPECT_EQ(viewer->Reader().CopyAsHex(0, loaded.size()),
                THexPageReader(&source).CopyAsHex(0, loaded.size()));
      // Queued now for the "Save Changes?" question asked when the window closes.
      Dialogs.AskAnswers.enqueue(c.Save);
    });
    EXPECT_EQ(Dialogs.Questions, QStringList{"Save Changes?"});
    // Yes stores the file's bytes; No keeps what was there, the null marker for row 1.
    EXPECT_EQ(StoredBytes(c.Id), c.Save ? loaded : before);
    // Either answer leaves the row set browsing.
    EXPECT_EQ(Rows.State(), rsBrowse);
  }
}

// Saving writes row 3's bytes out without changing the value, so no question follows and the only
// message is the confirmation.
TEST_P(HexViewEditorTest, BinaryViewSavesTheValueToAFile) {
  std::unique_ptr<TFieldEditor> editor = MakeEditor(ekBinary);
  const QString path = Home.File("saved.bin");
  EditRow(*editor, 3, [&](TFieldEditForm *form) {
    Dialogs.FileAnswers.enqueue(path);
    FindComponentOrFail<QAction>(form, "actSave")->trigger();
    // Saving leaves the dump as it was.
    EXPECT_EQ(HexEditor(form->Selector()->CurrentView())->DataSize(), StoredValue(3).size());
  });
  EXPECT_EQ(ReadBytes(path), StoredValue(3));
  EXPECT_EQ(Dialogs.Messages, QStringList{"File " + path + " saved."});
  EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

// A character value in the large-object hex view: its UTF-8 bytes, read from the
// driver in pieces. sqliteodbc converts a whole text value to wide text for every
// piece asked for that way (a 100 MB value took minutes); asked for bytes, each piece
// is only copied.
TEST(ClobHexView, ACharacterValueIsReadInPiecesOfBytesAndShowsItsUtf8) {
  TTempHome home;
  TScriptedDialogs dialogs;
  QTemporaryDir dir;
  TUniConnection conn;
  std::unique_ptr<TDBDictionary> dict;
  ASSERT_NO_FATAL_FAILURE(ConnectBackend(bSQLite, conn, dir, dict));
  const QString table = UniqueName(QStringLiteral("hxc"));
  conn.ExecSQL(QStringLiteral("create table ") + table +
               QStringLiteral(" (id integer not null primary key, txt clob)"));
  // The value starts with a byte order mark and grows past two million UTF-16 units of lines
  // mixing one- to four-byte UTF-8 sequences and CRLF ends, each numbered by the text's size so
  // far.
  QString text = QStringLiteral("\uFEFF");
  while (text.size() < 2000000)
    text += QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c \U0001F600 %1\r\n").arg(text.size());
  const QByteArray utf8 = text.toUtf8();
  TUniQuery insert(&conn);
  insert.SetSQL(QStringLiteral("insert into ") + table + QStringLiteral(" values (1, :txt)"));
  // The parameter is bound as memo for the clob column.
  insert.ParamByName("txt").DataType = ftMemo;
  insert.ParamByName("txt").SetAsString(text);
  insert.Execute();
  TRowSet rows;
  OpenRowSet(rows, conn, *dict, QStringLiteral("select id, txt from ") + table);
  TBlobFieldEditor editor;
  editor.SetDataSource(&rows);
  editor.SetDataField(QStringLiteral("txt"));
  QByteArray shown;
  TUniConnection::TPieceCounts counts;
  WhenModalShows([&](QWidget *modal) {
    auto *form = qobject_cast<TFieldEditForm *>(modal);
    // Counts are taken inside the window before the hex view is made current, so the difference
    // covers only the hex view's reading.
    const TUniConnection::TPieceCounts before = conn.PieceCounts();
    // The hex view is made current through the tab index the selector reports for it.
    form->Tabs()->setCurrentIndex(form->Selector()->IndexOfView<TAlterBlobHexDBViewForm>());
    THexViewer *viewer = FindComponentOrFail<THexViewer>(form->Selector()->CurrentView(), "HexEditor");
    // The beginning shows first; the rest follows while the window paints.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->DataSize() >= utf8.size(); }, 60000));
    counts.Wide = conn.PieceCounts().Wide - before.Wide;
    counts.Bytes = conn.PieceCounts().Bytes - before.Bytes;
    // The bytes are read back through the viewer's own source for a full comparison.
    shown.resize(qsizetype(viewer->DataSize()));
    viewer->Reader().Source()->Read(0, shown.data(), shown.size());
    modal->close();
  });
  ASSERT_TRUE(editor.Edit());
  EXPECT_TRUE(shown == utf8) << shown.size() << " bytes shown, " << utf8.size() << " stored";
  // A fresh query's ChunkSize is the piece size; the value must arrive in size / chunk pieces
  // rounded up, so 2.5 chunks of data would take 3 pieces, and none as wide text.
  const qint64 chunk = TUniQuery().ChunkSize;
  EXPECT_EQ(counts.Wide, 0);
  EXPECT_EQ(counts.Bytes, (utf8.size() + chunk - 1) / chunk);
  rows.Close();
  conn.ExecSQL(QStringLiteral("drop table ") + table);
}

// The editor tests run against PostgreSQL and SQLite; ClobHexView runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Backends, HexViewEditorTest, testing::Values(bPostgres, bSQLite), BackendName);

} // namespace
