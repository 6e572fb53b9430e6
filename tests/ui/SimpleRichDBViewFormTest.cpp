/*
 * Tests the rich text view of a BLOB field editor on each backend, with a fresh table that has a
 * blob column and a clob column. SetUp connects and creates the table; Open then builds an
 * editable row set whose update table comes from the dictionary and binds a TBlobFieldEditor to
 * it. Each test either drives the editor's modal window through WhenModalShows and Edit, or loads
 * the view straight onto the editor's link with LoadView and ends with UnloadView. Stored reads
 * the column back on its own query, so assertions see what reached the table rather than what the
 * row set holds. TearDown frees the row set before it drops the table.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/RowSetSource.h"
#include "support/DatabaseSupport.h"
#include "support/TestEnvironment.h"
#include "uikit/UIUtil.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/RichTextEdit.h"
#include "viewers/RtfReader.h"
#include "viewers/SimpleRichDBViewForm.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <iostream>

namespace {

// RTF with a font table and one bold group: the view shows "Hello world" with "world" bold, and it
// holds nothing the writer cannot write back.
const QByteArray kRich = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Hello {\\b world}\\par}";
// RTF for the clob column of row 1; its italic group reads back as the plain text "Memo text".
const QByteArray kMemo = "{\\rtf1 Memo {\\i text}}";
// RTF with a picture group: only "BeforeAfter" is shown, and the value counts as one the view
// cannot keep.
const QByteArray kPicture = "{\\rtf1 Before{\\pict\\pngblip 89504e470d0a1a0a}After}";
// What word processors write besides text: styles, a list, document information,
// page setup, double underline and small caps. The view shows the text; written
// back it would be a third of the size.
const QByteArray kWordProcessor =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\n"
    "{\\stylesheet{\\s0\\fs24 Normal;}{\\s1\\sbasedon0\\b\\fs32 Heading 1;}}\n"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 "
    "?;}{\\levelnumbers;}"
    "\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n"
    "{\\info{\\title Sample}{\\author Someone}{\\creatim\\yr2024\\mo5\\dy1}}\n"
    "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"
    "\\pard\\s1\\b\\fs32 Heading\\par\n"
    "\\pard\\plain\\s0\\fs24 Double {\\uldb underlined} and {\\scaps small caps} text.\\par\n"
    "{\\listtext\\'95\\tab}\\pard\\s0\\ls1\\fi-360\\li720 An item\\par\n"
    "}\n";
// Text format of the value before plain text: bold, red, another font.
const QByteArray kLoud =
    "{\\rtf1{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\b\\cf1\\fs40 Loud}";

// Rows: 1 RTF in both columns, 2 RTF with a picture, 3 plain text, 4 null, 5 no
// bytes, 6 more RTF than the view shows.
class SimpleRichDBViewFormTest : public testing::TestWithParam<TBackend> {
protected:
  // A failed connection ends the test here, before any table exists. The name from UniqueName
  // keeps parallel or repeated runs from meeting on the same table.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(FApp, GetParam(), FDir, Conn));
    Dictionary = FApp.DBObjectFactory->GetDBDictionary();
    Table = UniqueName(QStringLiteral("rich"));
    Conn->ExecSQL(QStringLiteral("create table ") + Table +
                  QStringLiteral(" (id integer not null primary key, data blob, txt clob)"));
  }
  // The row set goes first, so no open cursor still reads the table when it is dropped; the drop
  // is skipped once the connection is gone.
  void TearDown() override {
    Rows.reset();
    if (Conn && Conn->Connected())
      Conn->ExecSQL(QStringLiteral("drop table ") + Table);
  }
  // A null data pointer stores SQL NULL, while an empty array stores zero bytes; rows 4 and 5 rely
  // on the difference. txt is bound as a memo so it goes in as a character LOB, and the default
  // empty txt stores empty text rather than NULL.
  void Insert(int id, const QByteArray *data, const QByteArray &txt = QByteArray()) {
    TUniQuery insert(Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :data, :txt)"));
    insert.ParamByName("id").SetAsInteger(id);
    if (data)
      insert.ParamByName("data").SetAsBytes(*data);
    else
      insert.ParamByName("data").Clear();
    insert.ParamByName("txt").DataType = ftMemo;
    insert.ParamByName("txt").SetAsString(QString::fromLatin1(txt));
    insert.Execute();
  }
  // Ids must stay in this order: Open sorts by id, and the tests reach id n with MoveTo(n - 1).
  void InsertSmallRows() {
    Insert(1, &kRich, kMemo);
    Insert(2, &kPicture);
    const QByteArray plain = "just plain text";
    Insert(3, &plain);
    Insert(4, nullptr);
    const QByteArray empty;
    Insert(5, &empty);
  }
  // Sorting by id puts id n at position n - 1, so MoveTo(1) is id 2. The resolver captures a copy
  // of the dictionary pointer and of the SQL, not the fixture. The ASSERT only returns from Open,
  // which is why every caller wraps it in ASSERT_NO_FATAL_FAILURE.
  void Open() {
    Rows = std::make_unique<TRowSet>();
    const QString sql = QStringLiteral("select * from ") + Table + QStringLiteral(" order by id");
    Rows->SetConnection(Conn);
    Rows->SetSQL(sql);
    TDBDictionary *dictionary = Dictionary;
    Rows->UpdateTableResolver = [dictionary, sql](const QStringList &names) {
      return ResolveRowSetTable(*dictionary, sql, names);
    };
    Rows->Open();
    ASSERT_TRUE(Rows->CanModify());
    // The editor is bound only after the row set is open and known to be writable.
    Editor = std::make_unique<TBlobFieldEditor>();
    Editor->SetDataSource(Rows.get());
  }
  // SQL NULL comes back as "<null>", so it cannot be mistaken for an empty value.
  QByteArray Stored(const QString &column, int id) {
    TUniQuery query(Conn);
    query.SetSQL(QStringLiteral("select ") + column + QStringLiteral(" from ") + Table +
                 QStringLiteral(" where id = ") + QString::number(id));
    query.Open();
    return query.IsNull(0) ? QByteArray("<null>") : query.AsBytes(0);
  }
  // Parses RTF into a throwaway document and returns only its text; row 3 of one test yields "just
  // plain textx".
  static QString TextOf(const QByteArray &rtf) {
    QTextDocument document;
    TRtfReader().Read(rtf, document);
    return document.toPlainText();
  }
  // Checks the first fragment that holds the whole text. A weight above Medium counts as bold. If
  // no single fragment contains the text, for instance because it spans two formats, the result is
  // false.
  static bool IsBold(const QTextDocument &document, const QString &text) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().text().contains(text))
          return it.fragment().charFormat().fontWeight() > QFont::Medium;
    return false;
  }
  // The rich view the editor's selector holds; tests that do not open the modal use it directly.
  TSimpleRichDBViewForm *RichView() { return Editor->Selector()->ViewOf<TSimpleRichDBViewForm>(); }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  TWindowTestApp FApp;
  QTemporaryDir FDir;
  TUniConnection *Conn = nullptr;
  TDBDictionary *Dictionary = nullptr;
  QString Table;
  std::unique_ptr<TRowSet> Rows;
  std::unique_ptr<TBlobFieldEditor> Editor;
};

} // namespace

// For each column the value is edited twice. First the save question is answered no, and the
// stored bytes must be exactly the original. Then it is answered yes, and the stored value must be
// RTF whose text is the shown text plus " again", with nothing the reader drops and with a bold
// word still bold.
TEST_P(SimpleRichDBViewFormTest, RtfOpensOnRichAndAnEditIsStoredAsRtfOnlyWhenSaved) {
  InsertSmallRows();
  ASSERT_NO_FATAL_FAILURE(Open());
  struct TCase {
    QString Field;
    QByteArray Original;
    QString Shown;
    QString Bold; // a word shown bold that stays bold
  };
  for (const TCase &c :
       {TCase{"data", kRich, "Hello world", "world"}, TCase{"txt", kMemo, "Memo text", ""}}) {
    SCOPED_TRACE(c.Field.toStdString());
    Editor->SetDataField(c.Field);
    // The answer is queued before Edit because the question only comes when the modal closes.
    // Questions keeps growing across both passes, so it holds 1 entry after the first and 2 after
    // the second.
    for (const bool save : {false, true}) {
      FDialogs.AskAnswers.enqueue(save);
      QString shown;
      bool readOnly = true;
      bool noticeShown = true;
      QString caption;
      // Runs while the modal is open: it records the view's state first, then types at the end so
      // that closing has an edit to ask about.
      WhenModalShows([&](QWidget *modal) {
        caption = Editor->Selector()->CaptionAt(Editor->Selector()->CurrentIndex());
        TSimpleRichDBViewForm *rich = RichView();
        auto *box = FindComponentOrFail<TRichTextEdit>(rich, "DBRichEdit");
        shown = box->toPlainText();
        readOnly = box->isReadOnly();
        noticeShown = rich->Notice()->isVisibleTo(rich);
        box->moveCursor(QTextCursor::End);
        QTest::keyClicks(box, " again");
        modal->close();
      });
      ASSERT_TRUE(Editor->Edit());
      EXPECT_EQ(caption, "Rich");
      EXPECT_EQ(shown, c.Shown);
      EXPECT_FALSE(readOnly);
      EXPECT_FALSE(noticeShown);
      ASSERT_EQ(FDialogs.Questions.size(), save ? 2 : 1);
      EXPECT_EQ(FDialogs.Questions.last(), "Save Changes?");
      EXPECT_EQ(FDialogs.AskTitles.last(), "Save");
      const QByteArray stored = Stored(c.Field, 1);
      if (!save) {
        EXPECT_EQ(stored, c.Original);
        // An answered no writes nothing, so the RTF checks do not apply.
        continue;
      }
      EXPECT_TRUE(LooksLikeRtf(stored)) << stored.constData();
      QTextDocument document;
      TRtfReader reader;
      reader.Read(stored, document);
      EXPECT_EQ(document.toPlainText(), c.Shown + " again");
      EXPECT_TRUE(reader.NotKept().isEmpty());
      if (!c.Bold.isEmpty())
        EXPECT_TRUE(IsBold(document, c.Bold));
    }
    // Cleared so that the count starts again at 1 for the second column.
    FDialogs.Questions.clear();
  }
}

// Row 2 (MoveTo(1)) holds the picture. The box opens read-only with a notice, and neither typing
// nor ToggleBold makes an edit. So no save question comes, and the stored bytes are unchanged.
TEST_P(SimpleRichDBViewFormTest, ContentTheViewCannotKeepOpensReadOnlyWithANotice) {
  InsertSmallRows();
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  Rows->MoveTo(1);
  QString shown, notice, caption;
  bool readOnly = false;
  WhenModalShows([&](QWidget *modal) {
    caption = Editor->Selector()->CaptionAt(Editor->Selector()->CurrentIndex());
    TSimpleRichDBViewForm *rich = RichView();
    shown = rich->Editor()->toPlainText();
    readOnly = rich->Editor()->isReadOnly();
    notice = rich->Notice()->isVisibleTo(rich) ? rich->Notice()->text() : QString();
    rich->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(rich->Editor(), "typed");
    rich->Editor()->ToggleBold();
    modal->close();
  });
  ASSERT_TRUE(Editor->Edit());
  EXPECT_EQ(caption, "Rich");
  EXPECT_EQ(shown, "BeforeAfter");
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(notice.contains("pictures")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("read-only")) << notice.toStdString();
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  EXPECT_EQ(Stored(QStringLiteral("data"), 2), kPicture);
}

// A value full of word processor groups is shown, including the bullet and tab from the list text.
// It stays read-only, and the notice names each group the writer would lose. No question is asked,
// and the bytes stay exactly as inserted.
TEST_P(SimpleRichDBViewFormTest, RtfTheWriterCannotKeepIsNotShrunkByAnEdit) {
  Insert(1, &kWordProcessor);
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  QString shown, notice;
  bool readOnly = false;
  // A yes is queued so that any question would save; the empty Questions list at the end shows
  // that none was asked.
  FDialogs.AskAnswers.enqueue(true);
  WhenModalShows([&](QWidget *modal) {
    TSimpleRichDBViewForm *rich = RichView();
    shown = rich->Editor()->toPlainText();
    readOnly = rich->Editor()->isReadOnly();
    notice = rich->Notice()->isVisibleTo(rich) ? rich->Notice()->text() : QString();
    rich->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(rich->Editor(), "typed");
    modal->close();
  });
  ASSERT_TRUE(Editor->Edit());
  EXPECT_EQ(shown, "Heading\nDouble underlined and small caps text.\n\u2022\tAn item");
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(notice.contains("formatting it cannot write back")) << notice.toStdString();
  for (const char *word : {"\\stylesheet", "\\listtable", "\\info"})
    EXPECT_TRUE(notice.contains(QLatin1String(word))) << word;
  EXPECT_TRUE(FDialogs.Questions.isEmpty());
  EXPECT_EQ(Stored(QStringLiteral("data"), 1), kWordProcessor);
}

// After bold, red, large Courier RTF, bytes set through the link replace the text at once and
// carry none of the earlier character format, neither for the shown text nor for the typing
// position.
TEST_P(SimpleRichDBViewFormTest, PlainTextAfterRtfStartsFromThePlainFormat) {
  Insert(1, &kLoud);
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  TSimpleRichDBViewForm *rich = RichView();
  rich->LoadView(Editor->Link());
  ASSERT_EQ(rich->Editor()->toPlainText(), "Loud");
  ASSERT_TRUE(IsBold(*rich->Editor()->document(), QStringLiteral("Loud")));
  // The next value, as a row move or a loaded file brings it.
  Editor->Link()->SetAsBytes("quiet");
  ASSERT_EQ(rich->Editor()->toPlainText(), "quiet");
  // A cursor after the first character reports that character's format, the format of "q".
  QTextCursor cursor(rich->Editor()->document());
  cursor.movePosition(QTextCursor::NextCharacter);
  const QTextCharFormat format = cursor.charFormat();
  EXPECT_FALSE(IsBold(*rich->Editor()->document(), QStringLiteral("quiet")));
  // NoBrush means no color is set, rather than the red of kLoud.
  EXPECT_EQ(format.foreground().style(), Qt::NoBrush);
  EXPECT_FALSE(format.hasProperty(QTextFormat::FontFamilies));
  EXPECT_FALSE(format.hasProperty(QTextFormat::FontPointSize));
  // Typed text starts plain as well.
  rich->Editor()->moveCursor(QTextCursor::End);
  EXPECT_EQ(rich->Editor()->currentCharFormat().foreground().style(), Qt::NoBrush);
  EXPECT_LE(rich->Editor()->currentCharFormat().fontWeight(), QFont::Normal);
  // Cancel discards the change SetAsBytes made to the row, so nothing reaches the table.
  rich->UnloadView();
  Rows->Cancel();
}

// Plain text, NULL and empty bytes all open editable and whole. Loading alone starts no edit; one
// typed "x" does. After UpdateRecord and Post, the stored value is RTF whose text is the shown
// text plus "x".
TEST_P(SimpleRichDBViewFormTest, PlainNullAndEmptyValuesAreEditedIntoRtf) {
  InsertSmallRows();
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  TSimpleRichDBViewForm *rich = RichView();
  ASSERT_NE(rich, nullptr);
  // Pairs of description and pattern, all joined by "|".
  EXPECT_EQ(rich->GetFileFilter(), "Rich text file (*.rtf)|*.rtf|Txet file (*.txt)|*.txt|All (*.*)|*.*");
  const struct {
    int Id;
    QString Shown;
  } cases[] = {{3, "just plain text"}, {4, ""}, {5, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Id);
    Rows->MoveTo(c.Id - 1);
    rich->LoadView(Editor->Link());
    EXPECT_EQ(rich->Editor()->toPlainText(), c.Shown);
    EXPECT_FALSE(rich->Editor()->isReadOnly());
    EXPECT_FALSE(rich->Partial());
    // The view must not put the link into edit just by showing a value.
    EXPECT_FALSE(Editor->Link()->Editing());
    rich->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(rich->Editor(), "x");
    EXPECT_TRUE(Editor->Link()->Editing());
    // Posting asks the bound view for its pending edit.
    Editor->Link()->UpdateRecord();
    Rows->Post();
    // The view is unloaded only after the post has taken its pending text.
    rich->UnloadView();
    const QByteArray stored = Stored(QStringLiteral("data"), c.Id);
    EXPECT_TRUE(LooksLikeRtf(stored)) << stored.constData();
    EXPECT_EQ(TextOf(stored), c.Shown + "x");
  }
}

// A read-only link alone gives a read-only box with no notice. Once the link is writable, values
// set through it are shown at once: the picture marks the view partial, and the memo that follows
// makes the box editable again.
TEST_P(SimpleRichDBViewFormTest, ReadOnlyLinkAndANewValueFromTheLink) {
  InsertSmallRows();
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  TSimpleRichDBViewForm *rich = RichView();
  Editor->SetReadOnly(true);
  rich->LoadView(Editor->Link());
  EXPECT_TRUE(rich->Editor()->isReadOnly());
  EXPECT_FALSE(rich->Notice()->isVisibleTo(rich));
  rich->UnloadView();

  Editor->SetReadOnly(false);
  rich->LoadView(Editor->Link());
  // A value loaded into the field (a file, another view) is shown at once.
  Editor->Link()->SetAsBytes(kPicture);
  EXPECT_EQ(rich->Editor()->toPlainText(), "BeforeAfter");
  EXPECT_TRUE(rich->Partial());
  Editor->Link()->SetAsBytes(kMemo);
  EXPECT_EQ(rich->Editor()->toPlainText(), "Memo text");
  EXPECT_FALSE(rich->Editor()->isReadOnly());
  rich->UnloadView();
  Rows->Cancel();
}

// Builds RTF just over kRichTextLimit + 1024 bytes out of formatted paragraphs. The view shows
// only the start, read-only, with the standard truncation notice. The elapsed time is printed, not
// asserted.
TEST_P(SimpleRichDBViewFormTest, BigValueShowsItsBeginningReadOnly) {
  QByteArray big = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
  // The size is checked before each append, so the last paragraph carries the value past the
  // bound; the closing brace comes after that.
  for (int i = 0; big.size() <= TSimpleRichDBViewForm::kRichTextLimit + 1024; ++i)
    big += "\\pard\\qj Paragraph " + QByteArray::number(i) +
           " with {\\b bold}, {\\i italic} and {\\cf1 red} words, and Gr\\u252?\\u223?e.\\par\n";
  big += "}";
  Insert(1, &big);
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  TSimpleRichDBViewForm *rich = RichView();
  // The view is shown at a fixed size so layout happens, and processEvents lets pending layout and
  // painting run inside the timed span.
  rich->resize(700, 500);
  rich->show();
  QElapsedTimer timer;
  timer.start();
  rich->LoadView(Editor->Link());
  QApplication::processEvents();
  std::cout << "rich view: " << big.size() / 1024 << " KiB value shown in " << timer.elapsed() << " ms\n";
  EXPECT_TRUE(rich->Partial());
  EXPECT_TRUE(rich->Editor()->isReadOnly());
  EXPECT_EQ(rich->Notice()->text(), TruncatedNotice(TSimpleRichDBViewForm::kRichTextLimit));
  EXPECT_TRUE(
      rich->Editor()->toPlainText().startsWith("Paragraph 0 with bold, italic and red words, and Grüße."));
  rich->UnloadView();
}

// Two rows hold about 256 KiB and 1536 KiB of one unbroken word, with limits of 5 s and 20 s.
TEST_P(SimpleRichDBViewFormTest, OneLongLineIsLaidOutInTimeByItsLength) {
  // Characters without a place to break a line (encoded data, say): Qt's layout,
  // looking for the run's end on every line, took the square of its length. A
  // shorter line first, so that a slow layout fails before the long one.
  const QByteArray run = "QWxhZGRpbjpvcGVuc2VzYW1lMDEyMzQ1Njc4OQ";
  const struct {
    qsizetype Size;
    qint64 LimitMs;
  } cases[] = {{256 * 1024, 5000}, {3 * 512 * 1024, 20000}};
  for (int i = 0; i < 2; ++i) {
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0\\fs20 Data: ";
    // Whole copies of the run are added until the case's size is reached, so the value may end
    // slightly above it.
    while (rtf.size() < cases[i].Size)
      rtf += run;
    rtf += " end.}";
    Insert(i + 1, &rtf);
  }
  ASSERT_NO_FATAL_FAILURE(Open());
  Editor->SetDataField(QStringLiteral("data"));
  // The whole edit window is shown, so the box has a real width to wrap into.
  TFieldEditForm *window = Editor->EditForm();
  window->resize(700, 500);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  TSimpleRichDBViewForm *rich = RichView();
  for (int i = 0; i < 2; ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(c.Size);
    QElapsedTimer timer;
    timer.start();
    // DataChange tells the link the row moved, and ShowRow makes the window pick its view. All of
    // it counts toward the time.
    Rows->MoveTo(i);
    Editor->Link()->DataChange();
    window->ShowRow();
    ASSERT_EQ(Editor->Selector()->CurrentView(), rich);
    // The whole line laid out in the box as it is shown.
    QTextDocument *document = rich->Editor()->document();
    // Asking for the block's rectangle forces its layout while the timer runs.
    const QRectF line = document->documentLayout()->blockBoundingRect(document->firstBlock());
    QApplication::processEvents();
    const qint64 elapsed = timer.elapsed();
    std::cout << "rich view: " << c.Size / 1024 << " KiB on one line laid out in " << elapsed << " ms\n";
    ASSERT_LT(elapsed, c.LimitMs);
    EXPECT_FALSE(rich->Partial());
    EXPECT_EQ(document->blockCount(), 1);
    // Wrapped into the box's width, on many lines.
    EXPECT_LE(line.width(), rich->Editor()->viewport()->width() + 1);
    // More than 100 lines shows that the single word was broken inside itself to fit.
    EXPECT_GT(document->firstBlock().layout()->lineCount(), 100);
    EXPECT_TRUE(rich->Editor()->toPlainText().endsWith(" end."));
  }
  window->hide();
}

// Every test runs once on each backend, named by BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, SimpleRichDBViewFormTest, testing::Values(bPostgres, bSQLite),
                         BackendName);
