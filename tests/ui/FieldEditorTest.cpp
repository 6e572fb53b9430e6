/*
 * Tests the field editor, a modal window that shows one large-object column of the current row in
 * several views on tabs, chooses the first tab from the value, moves between rows and asks to save
 * changes on close or move. Each test inserts its own rows, opens them into Rows, binds the editor
 * to a column and row with Bind, then acts inside the open window through EditWith.
 * TScriptedDialogs answers file, font and save questions from queues filled beforehand and records
 * what was asked. Afterwards values are read straight from the table with Stored or a query to see
 * what was kept.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "settings/RegistryStore.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "uikit/UIUtil.h"
#include "util/PrivateTempFolder.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/HtmlDBViewForm.h"
#include "viewers/JsonDBViewForm.h"
#include "viewers/MemoDBViewForm.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include "uikit/ScintillaHeaders.h"

namespace {

// A small RTF document beginning with {\rtf1, which the first-tab choice below takes as rich text.
const QByteArray kRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 {\\b Hello} rich\\par}";

// Encodes a real PNG in memory, so the value is a valid picture for image detection.
QByteArray PngBytes() {
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// One row per kind of content the viewer choice tells apart.
struct TRowCase {
  int Id;
  // True stores SQL null in the data column instead of Data.
  bool DataNull;
  QByteArray Data; // BLOB
  QString Text;    // CLOB
};

// Runs once for each backend listed in the instantiation at the end.
class FieldEditorTest : public testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam(), Conn, Dir, Dict));
    Table = UniqueName(QStringLiteral("fe"));
    // One blob and one clob column, so each test can choose which large-object kind the editor
    // shows.
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, name varchar(20), data blob, txt clob)"));
  }
  void TearDown() override {
    Editor.reset();
    if (Rows.Active())
      Rows.Close();
    if (Conn.Connected() && !Table.isEmpty())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }
  // name is always "row <id>"; the txt parameter is marked ftMemo before its value is set, to
  // match the clob column.
  void Insert(const TRowCase &row) {
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table +
                  QStringLiteral(" values (:id, :name, :data, :txt)"));
    insert.ParamByName("id").SetAsInteger(row.Id);
    insert.ParamByName("name").SetAsString(QStringLiteral("row %1").arg(row.Id));
    if (row.DataNull)
      insert.ParamByName("data").Clear();
    else
      insert.ParamByName("data").SetAsBytes(row.Data);
    insert.ParamByName("txt").DataType = ftMemo;
    insert.ParamByName("txt").SetAsString(row.Text);
    insert.Execute();
  }
  // Row n gets "bytes n" in data and "text n" in txt, the values later checks compare with.
  void InsertPlainRows(int count) {
    for (int id = 1; id <= count; ++id)
      Insert({id, false, QByteArray("bytes ") + QByteArray::number(id), QStringLiteral("text %1").arg(id)});
  }
  void Open() {
    const QString sql =
        QStringLiteral("select id, name, data, txt from ") + Table + QStringLiteral(" order by id");
    OpenRowSet(Rows, Conn, *Dict, sql);
  }
  // A blob editor bound to the column on row id (1-based order).
  TFieldEditor &Bind(const QString &column, int id, bool readOnly = false) {
    // One editor is reused, so a second Bind rebinds the same editor to a new row or column.
    if (!Editor)
      Editor = std::make_unique<TBlobFieldEditor>();
    // MoveTo is zero-based, hence id - 1; this matches ids only because rows are numbered 1, 2, 3
    // and opened in id order.
    Rows.MoveTo(id - 1);
    Editor->SetDataField(column);
    Editor->SetDataSource(&Rows);
    // Set on every call, so a later Bind with the default clears an earlier read-only.
    Editor->SetReadOnly(readOnly);
    return *Editor;
  }
  // Runs Edit() and acts inside the open window, which the action closes.
  void EditWith(TFieldEditor &editor, const std::function<void(TFieldEditForm &)> &inside) {
    bool ran = false;
    // Runs while the window is modal; closing it at the end lets Edit() return and is when queued
    // save questions get asked.
    WhenModalShows([&](QWidget *modal) {
      auto *form = qobject_cast<TFieldEditForm *>(modal);
      if (form)
        inside(*form);
      ran = true;
      modal->close();
    });
    // The bound editor has a data source, so Edit() must open the window; without one it returns
    // false.
    EXPECT_TRUE(editor.Edit());
    EXPECT_TRUE(ran);
  }
  QString CurrentCaption(TFieldEditForm &form) {
    // Caption of the tab the selector has made current.
    return form.Selector()->CaptionAt(form.Selector()->CurrentIndex());
  }
  QString Stored(const QString &column, int id) {
    TUniQuery query(&Conn);
    query.SetSQL(QStringLiteral("select ") + column + QStringLiteral(" from ") + Table +
                 QStringLiteral(" where id = ") + QString::number(id));
    query.Open();
    // Null reads as "<null>"; other values are decoded as UTF-8 for comparison.
    return query.IsNull(0) ? QStringLiteral("<null>") : QString::fromUtf8(query.AsBytes(0));
  }
  QAction *Action(TFieldEditForm &form, const char *name) {
    return FindComponentOrFail<QAction>(&form, name);
  }
  TMemoDBViewForm *Memo() { return Editor->Selector()->ViewOf<TMemoDBViewForm>(); }

  QTemporaryDir Dir;
  TTempHome Home;
  TScriptedDialogs Dialogs;
  TUniConnection Conn;
  std::unique_ptr<TDBDictionary> Dict;
  QString Table;
  TRowSet Rows;
  std::unique_ptr<TFieldEditor> Editor;
};

TEST_P(FieldEditorTest, TheValuesKindAndContentChooseTheFirstTab) {
  const QByteArray png = PngBytes();
  struct TChoice {
    TRowCase Row;
    const char *Column;
    const char *Tab;
  };
  // Each row names the column opened and the tab that must come first: a null blob or bytes with
  // control characters give Hex, a PNG gives Image.
  const QList<TChoice> choices = {
      {{1, true, {}, QStringLiteral("plain")}, "data", "Hex"},
      {{2, false, kRtf, QStringLiteral("plain")}, "data", "Rich"},
      {{3, false, png, QStringLiteral("plain")}, "data", "Image"},
      {{4, false, QByteArray("\x01\x02 not a picture, no rich text", 30), QStringLiteral("x")},
       "data",
       "Hex"},
      // Not rich text ("rtf" comes after the tenth character): plain text.
      {{5, false, QByteArray("RTF in capitals {\\rtf1}"), QStringLiteral("x")}, "data", "Text"},
      {{6, false, QByteArray(), QString::fromLatin1(kRtf)}, "txt", "Rich"},
      {{7, false, QByteArray(), QStringLiteral("Grüße, plain text")}, "txt", "Text"},
      {{8, false, QByteArray(), QStringLiteral("0123456789 rtf after the tenth character")}, "txt", "Text"},
  };
  // All rows go in before Open, so one row set holds them and Bind only moves.
  for (const TChoice &choice : choices)
    Insert(choice.Row);
  Open();
  for (const TChoice &choice : choices) {
    SCOPED_TRACE(choice.Row.Id);
    TFieldEditor &editor = Bind(QString::fromLatin1(choice.Column), choice.Row.Id);
    QString caption;
    QStringList spooled;
    EditWith(editor, [&](TFieldEditForm &form) {
      caption = CurrentCaption(form);
      // Listed while the window is still open.
      spooled = QDir(ProcessSpoolFolder()).entryList(QDir::Files);
    });
    EXPECT_EQ(caption, QString::fromLatin1(choice.Tab));
    // Only the views that show bytes (Image, Hex) have the whole value written out.
    if (caption == QLatin1String("Rich") || caption == QLatin1String("Text"))
      EXPECT_TRUE(spooled.isEmpty()) << spooled.join(QLatin1Char(' ')).toStdString();
  }
}

// No SetDataSource, so Edit() must refuse instead of opening an empty window.
TEST_P(FieldEditorTest, AnEditorWithoutDataSourceShowsNothing) {
  TBlobFieldEditor editor;
  editor.SetDataField(QStringLiteral("data"));
  EXPECT_FALSE(editor.Edit());
}

TEST_P(FieldEditorTest, PriorAndNextFollowThePositionAndShowTheNewRow) {
  InsertPlainRows(3);
  Open();
  TFieldEditor &editor = Bind(QStringLiteral("txt"), 1);
  QStringList seen;
  EditWith(editor, [&](TFieldEditForm &form) {
    // Records row number, Prior and Next enabled states as 0 or 1, and the text box content at
    // each step.
    const auto state = [&] {
      seen << QStringLiteral("%1 prior=%2 next=%3 text=%4")
                  .arg(form.RowNumber())
                  .arg(Action(form, "actPrior")->isEnabled())
                  .arg(Action(form, "actNext")->isEnabled())
                  .arg(Memo()->Editor()->toPlainText());
    };
    state();
    form.Next();
    state();
    form.Next();
    state();
    form.Prior();
    state();
  });
  // Row 1 enables only Next, row 3 only Prior, and each move shows that row's text.
  EXPECT_EQ(seen, QStringList({QStringLiteral("1 prior=0 next=1 text=text 1"),
                               QStringLiteral("2 prior=1 next=1 text=text 2"),
                               QStringLiteral("3 prior=1 next=0 text=text 3"),
                               QStringLiteral("2 prior=1 next=1 text=text 2")}));
  // Moving with unchanged text asks no question.
  EXPECT_TRUE(Dialogs.Questions.isEmpty()) << Dialogs.Questions.join(QStringLiteral(", ")).toStdString();
}

TEST_P(FieldEditorTest, TypingThenClosingAsksToSaveAndFollowsTheAnswer) {
  InsertPlainRows(2);
  Open();
  // No first, then Yes; the No pass must leave "text 1" stored, so the Yes pass starts from the
  // same value.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    TFieldEditor &editor = Bind(QStringLiteral("txt"), 1);
    // Queued before Edit, because the question is asked when EditWith closes the window.
    Dialogs.AskAnswers.enqueue(yes);
    EditWith(editor, [&](TFieldEditForm &form) {
      EXPECT_EQ(CurrentCaption(form), QStringLiteral("Text"));
      QPlainTextEdit *box = Memo()->Editor();
      box->moveCursor(QTextCursor::End);
      QTest::keyClicks(box, QStringLiteral(" changed"));
    });
    EXPECT_EQ(Dialogs.Questions.takeLast(), QStringLiteral("Save Changes?"));
    EXPECT_EQ(Dialogs.AskTitles.takeLast(), QStringLiteral("Save"));
    EXPECT_EQ(Stored(QStringLiteral("txt"), 1),
              yes ? QStringLiteral("text 1 changed") : QStringLiteral("text 1"));
    // Whatever the answer, the row set ends back in browse state.
    EXPECT_EQ(Rows.State(), rsBrowse);
  }
}

TEST_P(FieldEditorTest, ALoadedFileIsKeptOrDroppedWhenMovingOn) {
  InsertPlainRows(3);
  Open();
  // Twelve bytes with a NUL in the middle, so the whole value must be stored, not a string cut at
  // the NUL.
  const QString file =
      WriteBytes(Home.File(QStringLiteral("in/loaded.bin")), QByteArray("loaded\0bytes", 12));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    TFieldEditor &editor = Bind(QStringLiteral("data"), 1);
    Dialogs.FileAnswers.enqueue(file);
    Dialogs.AskAnswers.enqueue(yes);
    int rowAfter = 0;
    EditWith(editor, [&](TFieldEditForm &form) {
      // Load puts the row in edit; Next then asks about saving before moving on to row 2.
      Action(form, "actLoad")->trigger();
      EXPECT_TRUE(editor.Link()->Editing());
      form.Next();
      rowAfter = form.RowNumber();
    });
    EXPECT_EQ(rowAfter, 2);
    EXPECT_EQ(Dialogs.Questions.takeLast(), QStringLiteral("Save Changes?"));
    EXPECT_EQ(Stored(QStringLiteral("data"), 1),
              yes ? QString::fromUtf8(QByteArray("loaded\0bytes", 12)) : QStringLiteral("bytes 1"));
  }
  // Each pass took its one question, so none beyond them were asked.
  EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

TEST_P(FieldEditorTest, AReadOnlyFieldSaysSoAndCannotBeLoadedOrTyped) {
  InsertPlainRows(1);
  Open();
  TFieldEditor &editor = Bind(QStringLiteral("txt"), 1, true);
  EditWith(editor, [&](TFieldEditForm &form) {
    // Note the two spaces before the read-only mark.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Column: txt  (ReadOnly)"));
    EXPECT_FALSE(Action(form, "actLoad")->isEnabled());
    EXPECT_TRUE(Memo()->Editor()->isReadOnly());
    // Typing into the read-only box must change nothing, so closing asks no question.
    QTest::keyClicks(Memo()->Editor(), QStringLiteral("typed"));
  });
  EXPECT_TRUE(Dialogs.Questions.isEmpty());
  EXPECT_EQ(Stored(QStringLiteral("txt"), 1), QStringLiteral("text 1"));
  // The same editor on a writable field drops the marks again.
  TFieldEditor &writable = Bind(QStringLiteral("txt"), 1, false);
  EditWith(writable, [&](TFieldEditForm &form) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Column: txt"));
    EXPECT_TRUE(Action(form, "actLoad")->isEnabled());
  });
}

TEST_P(FieldEditorTest, ANewRowKeepsWhatWasTypedInTheGridAndGetsItsValueFromTheEditor) {
  InsertPlainRows(1);
  Open();
  // A new row with id and name set as a grid would, but no txt value yet.
  Rows.Insert();
  Rows.SetAsString(0, QStringLiteral("7"));
  Rows.SetAsString(1, QStringLiteral("typed in the grid"));
  Editor = std::make_unique<TBlobFieldEditor>();
  Editor->SetDataField(QStringLiteral("txt"));
  Editor->SetDataSource(&Rows);
  // Yes on close posts the new row, keeping the grid's values and the editor's text together.
  Dialogs.AskAnswers.enqueue(true);
  EditWith(*Editor, [&](TFieldEditForm &form) {
    // A null value opens on Hex.
    form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TMemoDBViewForm>());
    QTest::keyClicks(Memo()->Editor(), QStringLiteral("from the editor"));
  });
  EXPECT_EQ(Stored(QStringLiteral("name"), 7), QStringLiteral("typed in the grid"));
  EXPECT_EQ(Stored(QStringLiteral("txt"), 7), QStringLiteral("from the editor"));
}

TEST_P(FieldEditorTest, SaveWritesTheWholeValueToTheChosenFile) {
  // 300000 bytes of i * 7 mod 251; 7 and 251 share no factor, so every value from 0 to 250 occurs.
  QByteArray bytes(300000, '\0');
  for (int i = 0; i < bytes.size(); ++i)
    bytes[i] = char(i * 7 % 251);
  Insert({1, false, bytes, QStringLiteral("line one\nline two")});
  Open();
  const QString binary = Home.File(QStringLiteral("out.bin"));
  const QString text = Home.File(QStringLiteral("out.txt"));
  Dialogs.FileAnswers.enqueue(binary);
  EditWith(Bind(QStringLiteral("data"), 1),
           [&](TFieldEditForm &form) { Action(form, "actSave")->trigger(); });
  Dialogs.FileAnswers.enqueue(text);
  EditWith(Bind(QStringLiteral("txt"), 1), [&](TFieldEditForm &form) { Action(form, "actSave")->trigger(); });
  EXPECT_EQ(ReadBytes(binary), bytes);
  // The text view's save ends the file with a newline the value lacks.
  EXPECT_EQ(ReadBytes(text), QByteArray("line one\nline two\n"));
  EXPECT_EQ(Dialogs.Messages, QStringList({QStringLiteral("File ") + binary + QStringLiteral(" saved."),
                                           QStringLiteral("File ") + text + QStringLiteral(" saved.")}));
  // value(1) is the second save dialog's filter, the one asked for the text column.
  EXPECT_EQ(Dialogs.FileFilters.value(1), QStringLiteral("Text file (*.txt);;All (*)"));
}

TEST_P(FieldEditorTest, TheTextViewLoadsATextFileInAnyCommonEncoding) {
  InsertPlainRows(1);
  Open();
  // é and è as single bytes, not valid UTF-8, so the load must read them as Windows-1252; the
  // trailing CR LF is neither shown nor stored.
  const QString file =
      WriteBytes(Home.File(QStringLiteral("cp1252.txt")), QByteArray("caf\xe9 cr\xe8me\r\n"));
  Dialogs.FileAnswers.enqueue(file);
  Dialogs.AskAnswers.enqueue(true);
  EditWith(Bind(QStringLiteral("txt"), 1), [&](TFieldEditForm &form) {
    Action(form, "actLoad")->trigger();
    EXPECT_EQ(Memo()->Editor()->toPlainText(), QStringLiteral("café crème"));
  });
  EXPECT_EQ(Stored(QStringLiteral("txt"), 1), QStringLiteral("café crème"));
}

TEST_P(FieldEditorTest, SwitchingTabsCarriesTheEditAlong) {
  InsertPlainRows(1);
  Open();
  Dialogs.AskAnswers.enqueue(true);
  EditWith(Bind(QStringLiteral("txt"), 1), [&](TFieldEditForm &form) {
    // Typed at the cursor's starting place, the beginning, giving ">> text 1".
    QTest::keyClicks(Memo()->Editor(), QStringLiteral(">> "));
    const int json = form.Selector()->IndexOfView<TJsonDBViewForm>();
    form.Tabs()->setCurrentIndex(json);
    EXPECT_EQ(form.Selector()->CurrentIndex(), json);
    auto *view = form.Selector()->ViewOf<TJsonDBViewForm>();
    EXPECT_EQ(view->Editor()->text(), QStringLiteral(">> text 1"));
    // Find belongs to the text view, so it is disabled while the JSON view is current.
    EXPECT_FALSE(FindComponentOrFail<QAction>(&form, "actFind")->isEnabled());
  });
  EXPECT_EQ(Stored(QStringLiteral("txt"), 1), QStringLiteral(">> text 1"));
}

TEST_P(FieldEditorTest, FindFindNextAndReplaceWorkOnTheTextBox) {
  Insert({1, false, {}, QStringLiteral("one two one two one")});
  Open();
  Dialogs.AskAnswers.enqueue(true);
  EditWith(Bind(QStringLiteral("txt"), 1), [&](TFieldEditForm &form) {
    EXPECT_TRUE(Action(form, "actFind")->isEnabled());
    TMemoDBViewForm *memo = Memo();
    // "two" starts at offsets 4 and 12 in "one two one two one".
    ASSERT_TRUE(memo->Find(QStringLiteral("two")));
    EXPECT_EQ(memo->Editor()->textCursor().selectionStart(), 4);
    ASSERT_TRUE(memo->FindNext());
    EXPECT_EQ(memo->Editor()->textCursor().selectionStart(), 12);
    ASSERT_TRUE(memo->FindNext()); // wraps around
    EXPECT_EQ(memo->Editor()->textCursor().selectionStart(), 4);
    EXPECT_FALSE(memo->Find(QStringLiteral("three")));
    // Without FindCaseSensitively "ONE" matches all three "one"s and the count is returned; with
    // it nothing matches and nothing changes.
    EXPECT_EQ(memo->Replace(QStringLiteral("ONE"), QStringLiteral("1"), true), 3);
    EXPECT_EQ(
        memo->Replace(QStringLiteral("ONE"), QStringLiteral("1"), true, QTextDocument::FindCaseSensitively),
        0);
  });
  EXPECT_EQ(Stored(QStringLiteral("txt"), 1), QStringLiteral("1 two 1 two 1"));
}

TEST_P(FieldEditorTest, TheChosenFontIsStoredAndUsedByTextViewsMadeLater) {
  InsertPlainRows(1);
  Open();
  QFont chosen(QStringLiteral("DejaVu Serif"), 15);
  chosen.setItalic(true);
  Dialogs.FontAnswers.enqueue(chosen);
  EditWith(Bind(QStringLiteral("txt"), 1), [&](TFieldEditForm &form) { Action(form, "actFont")->trigger(); });
  // The chosen font is written to the settings store as one string in this exact form.
  EXPECT_EQ(RegReadString(QStringLiteral("Software\\tallowmark\\DB2Gravelin"), QStringLiteral("font")),
            QStringLiteral("1, \"DejaVu Serif\", 15, [Italic], [clWindowText]"));
  // A text view made after the choice reads the stored font.
  TMemoDBViewForm later;
  EXPECT_EQ(later.Editor()->font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(later.Editor()->font().pointSize(), 15);
  EXPECT_TRUE(later.Editor()->font().italic());
}

TEST_P(FieldEditorTest, HtmlIsShownFromMemoryWithoutScriptsOrRemoteContent) {
  // Spaces around the value, a script, a remote image and a local file image.
  const QString html =
      QStringLiteral("  <p>Gr\u00fc\u00dfe <b>bold</b></p><script>document.write('scripted')</script>"
                     "<img src=\"http://example.invalid/remote.png\"><img src=\"file:///etc/hostname\">  ");
  Insert({1, false, html.toUtf8(), QString()});
  Open();
  EditWith(Bind(QStringLiteral("data"), 1), [&](TFieldEditForm &form) {
    form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<THtmlDBViewForm>());
    auto *view = form.Selector()->ViewOf<THtmlDBViewForm>();
    const QString shown = view->Browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Grüße bold"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("scripted"))) << shown.toStdString();
    QStringList refused;
    for (const QUrl &url : view->Browser()->RefusedResources())
      refused << url.toString();
    // The remote image must be among the resources the browser refused to fetch.
    EXPECT_TRUE(refused.contains(QStringLiteral("http://example.invalid/remote.png")))
        << refused.join(QStringLiteral(", ")).toStdString();
  });
}

TEST(HtmlDocumentText, TheHtmlTagIsPutInFrontUnlessTheValueBeginsWithIt) {
  // Only a value that begins, after trimming spaces, with lower-case <html> is kept without a
  // prefix; upper case and the empty value get <html> in front.
  const QList<std::pair<QString, QString>> cases = {
      {QStringLiteral("<p>x</p>"), QStringLiteral("<html><p>x</p>")},
      {QStringLiteral("  <html><p>x</p></html>\n"), QStringLiteral("<html><p>x</p></html>")},
      {QStringLiteral("<HTML><p>x</p></HTML>"), QStringLiteral("<html><HTML><p>x</p></HTML>")},
      {QString(), QStringLiteral("<html>")},
  };
  for (const auto &[value, expected] : cases)
    EXPECT_EQ(THtmlDBViewForm::DocumentText(value), expected) << value.toStdString();
}

TEST_P(FieldEditorTest, JsonIsShownReadOnlyWithItsCharactersIntact) {
  // An umlaut and CJK characters check that the UTF-8 bytes are decoded, not shown as bytes.
  const QString json = QStringLiteral("{\n  \"name\": \"Z\u00fcrich \u65e5\u672c\",\n  \"n\": 1\n}\n");
  Insert({1, false, json.toUtf8(), QString()});
  Open();
  EditWith(Bind(QStringLiteral("data"), 1), [&](TFieldEditForm &form) {
    form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TJsonDBViewForm>());
    auto *view = form.Selector()->ViewOf<TJsonDBViewForm>();
    EXPECT_EQ(view->Editor()->text(), json);
    EXPECT_TRUE(view->Editor()->isReadOnly());
  });
  EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

TEST_P(FieldEditorTest, AHugeTextShowsItsBeginningReadOnlyWithANotice) {
  QByteArray big;
  // One MiB past kViewTextLimit, built from whole lines.
  const qint64 size = kViewTextLimit + 1024 * 1024;
  big.reserve(qsizetype(size) + 128);
  const QByteArray line = "0123456789 abcdefghijklmnopqrstuvwxyz 0123456789 abcdefghijklmnopqrstuvwxyz\n";
  while (big.size() < size)
    big += line;
  Insert({1, false, big, QString()});
  // Freed once stored; only the first line is compared later.
  big.clear();
  Open();
  EditWith(Bind(QStringLiteral("data"), 1), [&](TFieldEditForm &form) {
    QElapsedTimer clock;
    clock.start();
    form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TMemoDBViewForm>());
    // The first screen shows first; the value's beginning (up to the limit) follows.
    QTRY_VERIFY_WITH_TIMEOUT(Memo()->ShowsWholeValue(), 30000);
    std::fprintf(stderr, "text view opened a %lld MiB value in %lld ms\n", size >> 20, clock.elapsed());
    QPlainTextEdit *box = Memo()->Editor();
    EXPECT_TRUE(box->isReadOnly());
    // characterCount counts one more than the text for the final paragraph separator, hence the
    // limit plus 1.
    EXPECT_LE(box->document()->characterCount(), kViewTextLimit + 1);
    EXPECT_TRUE(box->toPlainText().startsWith(QString::fromLatin1(line)));
    auto *notice = FindComponentOrFail<TViewNotice>(Memo(), "lblNotice");
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), TruncatedNotice());
  });
}

// A long text paints its first screen before the whole value is read and put in
// the box; the whole value follows while the window stays up.
TEST_P(FieldEditorTest, ALongTextPaintsItsFirstScreenBeforeTheWholeValue) {
  // About 6 MiB of text with non-ASCII characters in the clob; data is null.
  QString text;
  const qint64 size = qint64(6) << 20;
  for (int line = 1; text.size() < size; ++line)
    text +=
        QStringLiteral("line %1: Gr\u00fc\u00dfe, the quick brown fox jumps over the lazy dog\n").arg(line);
  Insert({1, true, QByteArray(), text});
  Open();
  TFieldEditor &editor = Bind(QStringLiteral("txt"), 1);
  // EditForm gives the window without the modal Edit(), so the test can show it itself and watch
  // it paint.
  TFieldEditForm *form = editor.EditForm();
  QPlainTextEdit *box = Memo()->Editor();
  qint64 charactersAtFirstPaint = -1;
  qint64 piecesAtFirstPaint = -1;
  // Pieces read through the connection so far; the difference later shows how many reads the
  // display took.
  const qint64 piecesBefore = Conn.PieceCounts().Bytes + Conn.PieceCounts().Wide;
  // Filters paint events of the text box's viewport; returning false lets painting go on.
  struct TWatch : QObject {
    std::function<void()> Painted;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint)
        Painted();
      return false;
    }
  } watch;
  watch.Painted = [&] {
    // Only the first paint that has any text is recorded.
    if (charactersAtFirstPaint < 0 && !box->document()->isEmpty()) {
      charactersAtFirstPaint = box->document()->characterCount();
      piecesAtFirstPaint = Conn.PieceCounts().Bytes + Conn.PieceCounts().Wide - piecesBefore;
    }
  };
  box->viewport()->installEventFilter(&watch);
  form->show();
  // Makes the shown window load and display the current row's value.
  editor.Link()->DataChange();
  form->ShowRow();
  ASSERT_EQ(CurrentCaption(*form), "Text");
  // Plus 1 for the final paragraph separator; waits up to a minute for the whole value.
  QTRY_VERIFY_WITH_TIMEOUT(box->document()->characterCount() == text.size() + 1, 60000);
  QTRY_VERIFY(charactersAtFirstPaint >= 0);
  // More than 1000 characters but under 128 Ki at first paint: a first screenful, not an empty box
  // nor the whole 6 MiB.
  EXPECT_GT(charactersAtFirstPaint, 1000);
  EXPECT_LT(charactersAtFirstPaint, 128 * 1024);
  EXPECT_TRUE(box->toPlainText() == text);
  // The first screen came from one piece; the whole value from several more.
  EXPECT_LE(piecesAtFirstPaint, 2);
  EXPECT_GT(Conn.PieceCounts().Bytes + Conn.PieceCounts().Wide - piecesBefore, piecesAtFirstPaint + 1);
  // The whole text came in, so the box stays editable, unlike the truncated huge value.
  EXPECT_EQ(box->isReadOnly(), false);
  // Closed here because the window was shown without Edit().
  form->close();
}

// Writes each UTF-16 code unit as two bytes, low first when little is true, with no byte order
// mark; é (U+00E9) gives E9 00 or 00 E9.
QByteArray Utf16(const QString &text, bool little) {
  QByteArray bytes;
  for (const QChar c : text) {
    const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
    bytes += little ? low : high;
    bytes += little ? high : low;
  }
  return bytes;
}

// A JPEG picture, used below as a binary value the text box cannot give back.
QByteArray JpegBytes() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::darkMagenta);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// Types text into the box as a keyboard does.
void Type(QPlainTextEdit *box, const QString &text) {
  // One key event per character with the character as event text, so the box inserts it as typed
  // input, not through insertPlainText.
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// One value in a large-object column and what it holds after "é" is typed at its end
// and the change is saved.
struct TKeptCase {
  const char *Name;
  const char *Column;
  QByteArray Blob; // data
  QString Clob;    // txt
  QByteArray Expected;
};

TEST_P(FieldEditorTest, AnEditIsStoredInTheValuesOwnEncodingByteOrderMarkAndLineBreaks) {
  // Each expected value is the original plus é in the same encoding, mark and line breaks: C3 A9
  // for UTF-8, E9 alone for Windows-1252; the clob with U+FEFF comes back as UTF-8 with EF BB BF.
  const QList<TKeptCase> cases = {
      {"UTF-8 with its mark, CR LF",
       "data",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\nzwei\r\n",
       {},
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\nzwei\r\n\xC3\xA9"},
      {"UTF-8, LF, no-break space",
       "data",
       "Gr\xC3\xBC\xC3\x9F"
       "e\xC2\xA0\xE2\x82\xAC\nzwei",
       {},
       "Gr\xC3\xBC\xC3\x9F"
       "e\xC2\xA0\xE2\x82\xAC\nzwei\xC3\xA9"},
      {"UTF-8, CR", "data", "eins\rzwei\r", {}, "eins\rzwei\r\xC3\xA9"},
      {"UTF-16 LE with its mark, CR LF",
       "data",
       "\xFF\xFE" + Utf16(QStringLiteral("caf\u00e9\r\nzwei"), true),
       {},
       "\xFF\xFE" + Utf16(QStringLiteral("caf\u00e9\r\nzwei\u00e9"), true)},
      {"UTF-16 BE with its mark, CR",
       "data",
       "\xFE\xFF" + Utf16(QStringLiteral("caf\u00e9\rzwei"), false),
       {},
       "\xFE\xFF" + Utf16(QStringLiteral("caf\u00e9\rzwei\u00e9"), false)},
      {"Windows-1252, CR LF",
       "data",
       "caf\xE9 \x80 \x93q\x94\r\nzwei",
       {},
       "caf\xE9 \x80 \x93q\x94\r\nzwei\xE9"},
      {"CLOB with U+FEFF, CR LF",
       "txt",
       {},
       QStringLiteral("\uFEFFcaf\u00e9\r\nzwei\r\n"),
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\r\nzwei\r\n\xC3\xA9"},
  };
  for (int i = 0; i < cases.size(); ++i)
    Insert({i + 1, false, cases[i].Blob, cases[i].Clob});
  Open();
  for (int i = 0; i < cases.size(); ++i) {
    const TKeptCase &c = cases[i];
    SCOPED_TRACE(c.Name);
    Dialogs.AskAnswers.enqueue(true);
    Dialogs.Questions.clear();
    EditWith(Bind(QString::fromLatin1(c.Column), i + 1), [&](TFieldEditForm &form) {
      // Selects the text view whatever tab the value opened on.
      form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TMemoDBViewForm>());
      QPlainTextEdit *box = Memo()->Editor();
      auto *notice = FindComponentOrFail<TViewNotice>(Memo(), "lblNotice");
      EXPECT_FALSE(box->isReadOnly());
      // These values can be given back exactly, so the box is editable and no notice shows.
      EXPECT_TRUE(notice->isHidden()) << notice->text().toStdString();
      box->moveCursor(QTextCursor::End);
      Type(box, QStringLiteral("\u00e9"));
    });
    EXPECT_EQ(Dialogs.Questions, QStringList{QStringLiteral("Save Changes?")});
    TUniQuery query(&Conn);
    query.SetSQL(QStringLiteral("select ") + QString::fromLatin1(c.Column) + QStringLiteral(" from ") +
                 Table + QStringLiteral(" where id = ") + QString::number(i + 1));
    query.Open();
    // Compared as hex so a mismatch shows which byte differs.
    EXPECT_EQ(query.AsBytes(0).toHex(' '), c.Expected.toHex(' '));
  }
}

// Values the text box cannot give back byte for byte.
struct TReadOnlyCase {
  const char *Name;
  QByteArray Value;
  QString Shown;  // part of what the box shows
  QString Notice; // part of the notice
};

TEST_P(FieldEditorTest, AValueTheTextBoxCannotGiveBackIsShownWholeReadOnlyWithANoticeAndKeepsItsBytes) {
  // NUL shows as U+2400; the stray 0xFF sits at offset 8 after six UTF-8 bytes and "e" and a
  // space, and shows as U+FFFD; mixed breaks mix CR LF and LF.
  const QList<TReadOnlyCase> cases = {
      {"NUL", QByteArray("before\0after", 12), QStringLiteral("before\u2400after"), QStringLiteral("NUL")},
      {"broken UTF-8",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xFF ende",
       QStringLiteral("Gr\u00fc\u00dfe \uFFFD ende"),
       QStringLiteral("not valid UTF-8 text (the byte at offset 8")},
      {"JPEG", JpegBytes(), QString(), QStringLiteral("binary")},
      {"mixed line breaks", "eins\r\nzwei\ndrei", QStringLiteral("eins\nzwei\ndrei"),
       QStringLiteral("more than one way")},
  };
  for (int i = 0; i < cases.size(); ++i)
    Insert({i + 1, false, cases[i].Value, QStringLiteral("t")});
  Open();
  for (int i = 0; i < cases.size(); ++i) {
    const TReadOnlyCase &c = cases[i];
    SCOPED_TRACE(c.Name);
    // Yes is queued in case a question comes, but the read-only box must prevent any, and the
    // bytes must stay unchanged.
    Dialogs.AskAnswers.enqueue(true);
    Dialogs.Questions.clear();
    EditWith(Bind(QStringLiteral("data"), i + 1), [&](TFieldEditForm &form) {
      form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TMemoDBViewForm>());
      QPlainTextEdit *box = Memo()->Editor();
      EXPECT_TRUE(box->isReadOnly());
      EXPECT_TRUE(box->toPlainText().contains(c.Shown)) << box->toPlainText().left(200).toStdString();
      auto *notice = FindComponentOrFail<TViewNotice>(Memo(), "lblNotice");
      EXPECT_FALSE(notice->isHidden());
      EXPECT_TRUE(notice->text().contains(c.Notice)) << notice->text().toStdString();
      box->moveCursor(QTextCursor::End);
      Type(box, QStringLiteral("x"));
    });
    EXPECT_TRUE(Dialogs.Questions.isEmpty()) << Dialogs.Questions.join(QStringLiteral(", ")).toStdString();
    TUniQuery query(&Conn);
    query.SetSQL(QStringLiteral("select data from ") + Table + QStringLiteral(" where id = ") +
                 QString::number(i + 1));
    query.Open();
    // The stored bytes must equal those inserted, byte for byte.
    EXPECT_TRUE(query.AsBytes(0) == c.Value);
  }
}

TEST_P(FieldEditorTest, CharactersWindows1252HasNoBytesForAreNotInsertedIntoSuchAValue) {
  // A single-byte é makes this value Windows-1252.
  Insert({1, false, QByteArray("caf\xE9\r\n"), QStringLiteral("t")});
  Open();
  Dialogs.AskAnswers.enqueue(true);
  QString notice;
  EditWith(Bind(QStringLiteral("data"), 1), [&](TFieldEditForm &form) {
    form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TMemoDBViewForm>());
    QPlainTextEdit *box = Memo()->Editor();
    box->moveCursor(QTextCursor::End);
    // As a paste does.
    box->insertPlainText(QStringLiteral("\u65e5x\u20ac\u672c"));
    // Retried until the box holds its final text after the insert.
    QTRY_COMPARE(box->toPlainText(), QStringLiteral("caf\u00e9\nx\u20ac"));
    notice = FindComponentOrFail<TViewNotice>(Memo(), "lblNotice")->text();
  });
  // The notice names the dropped characters and the encoding.
  EXPECT_TRUE(notice.contains(QStringLiteral("\u65e5\u672c"))) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QStringLiteral("Windows-1252"))) << notice.toStdString();
  EXPECT_EQ(Dialogs.Questions.value(0), QStringLiteral("Save Changes?"));
  TUniQuery query(&Conn);
  query.SetSQL(QStringLiteral("select data from ") + Table + QStringLiteral(" where id = 1"));
  query.Open();
  // The original CR LF is kept, then the kept x and 0x80.
  EXPECT_EQ(query.AsBytes(0).toHex(' '), QByteArray("caf\xE9\r\nx\x80").toHex(' '));
}

TEST_P(FieldEditorTest, TheJsonViewShowsABinaryValuePastItsNulCharacters) {
  // Thirteen bytes: a JSON object, a NUL, then "tail".
  const QByteArray value("{\"k\": 1}\0tail", 13);
  Insert({1, false, value, QString()});
  Open();
  EditWith(Bind(QStringLiteral("data"), 1), [&](TFieldEditForm &form) {
    form.Tabs()->setCurrentIndex(form.Selector()->IndexOfView<TJsonDBViewForm>());
    auto *view = form.Selector()->ViewOf<TJsonDBViewForm>();
    // The document's bytes (QsciScintilla::text() itself ends at a NUL).
    QByteArray shown(view->Editor()->length() + 1, '\xFF');
    view->Editor()->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(shown.size()),
                                  shown.data());
    shown.chop(1);
    EXPECT_EQ(shown.toHex(' '), value.toHex(' '));
    EXPECT_TRUE(view->Editor()->isReadOnly());
  });
}

TEST_P(FieldEditorTest, EscapeClosesTheWindowFromTheJsonView) {
  Insert({1, false, QByteArray("{\"k\": 1}"), QString()});
  Open();
  TFieldEditor &editor = Bind(QStringLiteral("data"), 1);
  bool closedByEscape = false;
  WhenModalShows([&](QWidget *modal) {
    auto *form = qobject_cast<TFieldEditForm *>(modal);
    form->Tabs()->setCurrentIndex(form->Selector()->IndexOfView<TJsonDBViewForm>());
    QsciScintilla *json = form->Selector()->ViewOf<TJsonDBViewForm>()->Editor();
    // Focus is put on the JSON editor so Escape goes to it first; the window must still close.
    json->setFocus();
    QTest::keyClick(json, Qt::Key_Escape);
    closedByEscape = !modal->isVisible();
    // Closed here when Escape did not close it, so Edit() returns and the check fails instead of
    // hanging.
    if (!closedByEscape)
      modal->close();
  });
  EXPECT_TRUE(editor.Edit());
  EXPECT_TRUE(closedByEscape);
}

// Every test runs on both backends.
INSTANTIATE_TEST_SUITE_P(Backends, FieldEditorTest, testing::Values(bPostgres, bSQLite), BackendName);

} // namespace
