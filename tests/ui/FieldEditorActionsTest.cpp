// Every command of the field editor window and of its text view's search dialog,
// triggered in a fixed state, has its own effect.
#include "ActionTable.h"
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "uikit/UIUtil.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/MemoDBViewForm.h"
#include "viewers/TextSearchDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

namespace {

// The second row's text: "one" starts at offsets 0, 8 and 16 and "two" at 4 and 12, which the
// expected selections below rely on.
const QString kText = QStringLiteral("one two one two one");

// Runs once for each backend listed in the instantiation at the end.
class FieldEditorActionsTest : public testing::TestWithParam<TBackend> {
protected:
  // Inserts rows 1 to 3; only row 2 holds kText, so Prior and Next land on visibly different
  // texts. The txt parameter is marked ftMemo before its value is set, to match the clob column.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam(), Conn, Dir, Dict));
    Table = UniqueName(QStringLiteral("fa"));
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, txt clob)"));
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :txt)"));
    for (int id = 1; id <= 3; ++id) {
      insert.ParamByName("id").SetAsInteger(id);
      insert.ParamByName("txt").DataType = ftMemo;
      insert.ParamByName("txt").SetAsString(id == 2 ? kText : QStringLiteral("text %1").arg(id));
      insert.Execute();
    }
  }
  // Editor, then row set, then table: the editor is bound to Rows, and Rows reads the table.
  void TearDown() override {
    Editor.reset();
    if (Rows.Active())
      Rows.Close();
    if (Conn.Connected() && !Table.isEmpty())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }
  // The fixed state: a new editor on the text of the second of three rows, its
  // window open on the text view, nothing searched yet; inside runs in it.
  void InFixedState(const std::function<void()> &inside) {
    // Every case starts from a freshly opened row set and a new editor, so edits and moves made by
    // an earlier case cannot leak in.
    Editor.reset();
    if (Rows.Active())
      Rows.Close();
    OpenRowSet(Rows, Conn, *Dict,
               QStringLiteral("select id, txt from ") + Table + QStringLiteral(" order by id"));
    // MoveTo is zero-based: position 1 is the row with id 2, the one holding kText.
    Rows.MoveTo(1);
    Editor = std::make_unique<TBlobFieldEditor>();
    Editor->SetDataField(QStringLiteral("txt"));
    Editor->SetDataSource(&Rows);
    bool ran = false;
    // Edit() shows the window modally, so inside runs from this callback. The window is closed
    // afterwards whatever the case did, and Form is cleared so nothing later uses a closed window.
    WhenModalShows([&](QWidget *modal) {
      Form = qobject_cast<TFieldEditForm *>(modal);
      ran = true;
      if (Form) {
        EXPECT_EQ(Memo()->Editor()->toPlainText(), kText);
        inside();
      }
      modal->close();
      Form = nullptr;
    });
    // Edit() must report that it showed the window, and ran proves the callback really executed.
    EXPECT_TRUE(Editor->Edit());
    EXPECT_TRUE(ran);
  }
  TMemoDBViewForm *Memo() { return Editor->Selector()->ViewOf<TMemoDBViewForm>(); }
  QPlainTextEdit *Box() { return Memo()->Editor(); }
  TTextSearchDialog *Search() {
    return Memo()->findChild<TTextSearchDialog *>(QStringLiteral("dlgTextSearch"));
  }
  // The selection of the text box: its start and its text.
  QString Selection() {
    const QTextCursor cursor = Box()->textCursor();
    // For example, "two" selected from offset 4 gives "4 two"; with no selection the text part is
    // empty, leaving the position and a space.
    return QString::number(cursor.selectionStart()) + QLatin1Char(' ') + cursor.selectedText();
  }
  // Opens the search dialog by its command and fills it in.
  void OpenSearch(const char *command, const QString &find, const QString &with = QString()) {
    TriggerCommand(Form, QString::fromLatin1(command));
    ASSERT_NE(Search(), nullptr);
    auto *findBox = FindComponentOrFail<QLineEdit>(Search(), "edtFindText");
    // Cleared first so keyClicks does not append to text already in the box.
    findBox->clear();
    QTest::keyClicks(findBox, find);
    if (!with.isEmpty())
      QTest::keyClicks(FindComponentOrFail<QLineEdit>(Search(), "edtReplaceText"), with);
  }
  // Selects from one offset to another, the cursor ending at to, and gives the text box focus so
  // Edit commands reach it.
  void Select(int from, int to) {
    QTextCursor cursor(Box()->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Box()->setTextCursor(cursor);
    // The Edit menu's commands go to the focused control of the active window.
    Form->activateWindow();
    // Fails the case rather than sending commands to a window that never became active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    Box()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Box());
  }

  QTemporaryDir Dir;
  TTempHome Home;
  TScriptedDialogs Dialogs;
  TUniConnection Conn;
  std::unique_ptr<TDBDictionary> Dict;
  QString Table;
  TRowSet Rows;
  std::unique_ptr<TFieldEditor> Editor;
  TFieldEditForm *Form = nullptr;
};

TEST_P(FieldEditorActionsTest, EachCommandHasItsEffect) {
  const QString loadFile = WriteBytes(Home.File(QStringLiteral("in/load.txt")), QByteArray("loaded text\n"));
  const QString saveFile = Dir.filePath(QStringLiteral("saved.txt"));
  const QFont chosen(QStringLiteral("DejaVu Serif"), 19);
  // Find and Replace share one dialog, told apart by its title and by whether the replace box and
  // Replace All button are visible.
  const auto searchShows = [&](const QString &title, bool replacing) {
    ASSERT_NE(Search(), nullptr);
    EXPECT_TRUE(Search()->isVisible());
    EXPECT_EQ(Search()->windowTitle(), title);
    EXPECT_EQ(FindComponentOrFail<QWidget>(Search(), "edtReplaceText")->isVisible(), replacing);
    EXPECT_EQ(FindComponentOrFail<QWidget>(Search(), "btnReplaceAll")->isVisible(), replacing);
  };
  // Each case gives a command name, an optional set-up run in the fixed state, the check and a
  // note for the trace; names such as dlgTextSearch/btnFindNext reach a control of the search
  // dialog.
  const QList<TActionCase> cases = {
      {"actFind", {}, [&] { searchShows(QStringLiteral("Find"), false); }},
      {"btnFind", {}, [&] { searchShows(QStringLiteral("Find"), false); }, "tool button"},
      {"actFindNext", {}, [&] { searchShows(QStringLiteral("Find"), false); }, "nothing searched yet"},
      {"actFindNext", [&] { ASSERT_TRUE(Memo()->Find(QStringLiteral("two"))); },
       [&] { EXPECT_EQ(Selection(), "12 two"); }, "after a find"},
      {"btnFindNext", [&] { ASSERT_TRUE(Memo()->Find(QStringLiteral("two"))); },
       [&] { EXPECT_EQ(Selection(), "12 two"); }, "tool button"},
      {"actReplace", {}, [&] { searchShows(QStringLiteral("Replace"), true); }},
      {"btnReplace", {}, [&] { searchShows(QStringLiteral("Replace"), true); }, "tool button"},
      {"dlgTextSearch/btnFindNext", [&] { OpenSearch("actFind", QStringLiteral("two")); },
       [&] { EXPECT_EQ(Selection(), "4 two"); }},
      {"dlgTextSearch/btnReplace",
       [&] {
         // Find Next first selects the match at 0, giving the Replace button a current match to
         // replace.
         OpenSearch("actReplace", QStringLiteral("one"), QStringLiteral("1"));
         TriggerCommand(Search(), QStringLiteral("btnFindNext"));
         ASSERT_EQ(Selection(), "0 one");
       },
       [&] {
         // The current match only; the next one is selected.
         EXPECT_EQ(Box()->toPlainText(), "1 two one two one");
         // Replacing "one" at 0 with "1" shortens the text by 2, so the next "one", once at 8, now
         // starts at 6.
         EXPECT_EQ(Selection(), "6 one");
       }},
      {"dlgTextSearch/btnReplace",
       [&] {
         OpenSearch("actReplace", QStringLiteral("one"), QStringLiteral("1"));
         // Selects offsets 4 to 7, which hold "two".
         Select(4, 7);
       },
       [&] {
         // "two" selected is no match: nothing replaced, the next match selected.
         EXPECT_EQ(Box()->toPlainText(), kText);
         // 8 is where the first "one" after the selection's end at 7 begins.
         EXPECT_EQ(Selection(), "8 one");
       },
       "while no match is selected"},
      {"dlgTextSearch/btnReplaceAll",
       [&] {
         OpenSearch("actReplace", QStringLiteral("one"), QStringLiteral("1"));
         // A Find Next leaves one match selected before Replace All, yet all three are replaced.
         TriggerCommand(Search(), QStringLiteral("btnFindNext"));
       },
       [&] { EXPECT_EQ(Box()->toPlainText(), "1 two 1 two 1"); }},
      {"actPrior",
       {},
       [&] {
         // Prior from the row with id 2 reaches row 1, whose text is "text 1".
         EXPECT_EQ(Form->RowNumber(), 1);
         EXPECT_EQ(Box()->toPlainText(), "text 1");
       }},
      {"actNext",
       {},
       [&] {
         // Next from the row with id 2 reaches row 3.
         EXPECT_EQ(Form->RowNumber(), 3);
         EXPECT_EQ(Box()->toPlainText(), "text 3");
       }},
      {"actLoad", [&] { Dialogs.FileAnswers << loadFile; },
       [&] {
         // The file's content without its trailing newline; the link stays in editing state, so
         // the value waits for the save question.
         EXPECT_EQ(Box()->toPlainText(), "loaded text");
         EXPECT_TRUE(Editor->Link()->Editing());
       }},
      {"actSave", [&] { Dialogs.FileAnswers << saveFile; },
       [&] { EXPECT_EQ(ReadBytes(saveFile), (kText + QLatin1Char('\n')).toUtf8()); }},
      {"actFont", [&] { Dialogs.FontAnswers << chosen; },
       [&] {
         // The font's family and its point size of 19 must both come from the font dialog's
         // answer.
         EXPECT_EQ(Box()->font().family(), chosen.family());
         EXPECT_EQ(Box()->font().pointSize(), 19);
       }},
      {"actSelectAll", [&] { Select(0, 0); }, [&] { EXPECT_EQ(Selection(), "0 " + kText); }},
      {"actCopy", [&] { Select(4, 7); },
       [&] {
         // Copy puts the selected "two" on the clipboard and leaves the text as it was.
         EXPECT_EQ(QApplication::clipboard()->text(), "two");
         EXPECT_EQ(Box()->toPlainText(), kText);
       }},
      {"actCut", [&] { Select(0, 4); },
       [&] {
         // Cut of offsets 0 to 4 takes "one " with its space.
         EXPECT_EQ(QApplication::clipboard()->text(), "one ");
         EXPECT_EQ(Box()->toPlainText(), "two one two one");
       }},
      {"actPaste",
       [&] {
         // Select(0, 0) puts the cursor at the start and gives focus, so the paste lands before
         // kText.
         QApplication::clipboard()->setText(QStringLiteral("pasted "));
         Select(0, 0);
       },
       [&] { EXPECT_EQ(Box()->toPlainText(), "pasted " + kText); }},
      {"actUndo",
       [&] {
         // Typing gives the undo stack something to undo; one trigger of undo must remove all of
         // it.
         Select(0, 0);
         QTest::keyClicks(Box(), QStringLiteral("typed "));
         ASSERT_EQ(Box()->toPlainText(), "typed " + kText);
       },
       [&] { EXPECT_EQ(Box()->toPlainText(), kText); }},
      {"actHelp",
       {},
       [&] {
         // OpenedUrls is cleared before each case, so exactly one page means help opened only this
         // one.
         ASSERT_EQ(Dialogs.OpenedUrls.size(), 1);
         EXPECT_TRUE(Dialogs.OpenedUrls[0].toString().endsWith("field-editor.html"))
             << Dialogs.OpenedUrls[0].toString().toStdString();
       }},
      {"actClose", {}, [&] { EXPECT_FALSE(Form->isVisible()); }},
  };
  // Each case runs in its own fixed state; errors recorded by the dialogs are checked and cleared
  // per case, so a failure names its command.
  for (const TActionCase &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Note);
    Dialogs.OpenedUrls.clear();
    InFixedState([&] {
      // Stops the case when its set-up failed, so the command is never triggered from a wrong
      // state.
      if (c.SetUp)
        ASSERT_NO_FATAL_FAILURE(c.SetUp());
      TriggerCommand(Form, QString::fromLatin1(c.Name));
      c.Expect();
    });
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();
    Dialogs.Errors.clear();
  }
  // Nothing was kept: every question to save was answered No.
  Rows.Close();
  // Reads row 2 straight from the table, past the row set.
  TUniQuery query(&Conn);
  query.SetSQL(QStringLiteral("select txt from ") + Table + QStringLiteral(" where id = 2"));
  query.Open();
  EXPECT_EQ(query.AsString(0), kText);
}

// Every case runs on both backends.
INSTANTIATE_TEST_SUITE_P(Backends, FieldEditorActionsTest, testing::Values(bPostgres, bSQLite), BackendName);

} // namespace
