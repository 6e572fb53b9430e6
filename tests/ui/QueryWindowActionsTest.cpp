// Every command of the query window, triggered in a fixed state, has its own
// effect.
#include "ActionTable.h"
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "ui/RowSetModel.h"
#include "ui/SqlForm.h"
#include "uikit/Scintilla.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Twenty rows with the fifth one current leave rows on both sides, so First, Prior, Next and Last
// each land on a different row.
constexpr int kQueryRows = 20;

class QueryWindowActionsTest : public testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    // Postgres uses the app's default factory, while SQLite switches the app's database kind and
    // keeps its database file in FDir.
    TDBObjectFactory *factory =
        GetParam() == bPostgres ? FApp.DBObjectFactory.get() : FApp.UseDBKind(QStringLiteral("SQLite"));
    Conn = factory->GetConnection();
    if (GetParam() == bPostgres)
      ASSERT_NO_FATAL_FAILURE(ConnectPg(*Conn));
    else
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*Conn, FDir));
    // A unique name keeps this table apart from other tables in the same database.
    Table = UniqueName(QStringLiteral("qa"));
    Conn->ExecSQL(QStringLiteral("create table ") + Table +
                  QStringLiteral(" (id integer not null primary key, name varchar(40))"));
    Form = std::make_unique<TSqlForm>(FApp.Services);
    Form->SetConnection(Conn);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  void TearDown() override {
    // The form and its open rows go away before the table is dropped; the drop is skipped when the
    // connection never opened.
    Form.reset();
    if (Conn && Conn->Connected())
      Conn->ExecSQL(QStringLiteral("drop table ") + Table);
  }
  // The fixed state: the table's rows anew, the query on view, the fifth row
  // current, nothing being edited, an empty message box.
  void FixedState() {
    // The previous case may leave a row being inserted or edited; cancelling it first keeps its
    // changes out of the refill.
    if (Form->Rows().Active() && Form->Rows().State() != rsBrowse)
      Form->CancelRow();
    Form->Rows().Close();
    // Deleting and inserting again restores ids 1 to 20 named "row i", so a delete or update from
    // the previous case does not carry over.
    Conn->ExecSQL(QStringLiteral("delete from ") + Table);
    TUniQuery insert(Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :name)"));
    for (int i = 1; i <= kQueryRows; ++i) {
      insert.ParamByName("id").SetAsInteger(i);
      insert.ParamByName("name").SetAsString(QStringLiteral("row %1").arg(i));
      insert.Execute();
    }
    Form->SetSqlText(Select());
    Form->RunSql();
    ASSERT_TRUE(Grid()->isVisible()) << Form->InfoText().toStdString();
    // Model row 4 is the fifth row, id 5, which every expectation below treats as the starting
    // row.
    Grid()->setCurrentIndex(Model()->index(4, 0));
    ASSERT_EQ(Form->Rows().CurrentRow(), 4);
    ASSERT_EQ(Form->Rows().State(), rsBrowse);
  }
  QString Select() const { return QStringLiteral("select * from ") + Table + QStringLiteral(" order by id"); }
  QString Scalar(const QString &sql) {
    TUniQuery query(Conn);
    query.SetSQL(sql);
    query.Open();
    // No row and a NULL value give different strings, so a deleted row can be told apart from a
    // name set to NULL.
    return query.Eof()       ? QStringLiteral("<none>")
           : query.IsNull(0) ? QStringLiteral("<null>")
                             : query.AsString(0);
  }
  QString StoredName(int id) {
    return Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = ") +
                  QString::number(id));
  }
  QTableView *Grid() { return Form->Grid(); }
  TRowSetModel *Model() { return Form->Model(); }
  QsciScintilla *Editor() { return FindComponentOrFail<QsciScintilla>(Form.get(), "edtSql"); }
  // The id and name of the current row as the grid shows them.
  QString Current() {
    const int row = Form->Rows().CurrentRow();
    return Model()->index(row, 0).data().toString() + QLatin1Char(' ') +
           Model()->index(row, 1).data().toString();
  }
  // Opens the grid's editor on the current row's name and types text into it,
  // leaving the editor open.
  void TypeIntoNameCell(const QString &text) {
    const QModelIndex cell = Model()->index(Form->Rows().CurrentRow(), 1);
    Grid()->setCurrentIndex(cell);
    Grid()->edit(cell);
    // After edit(), the focused widget is expected to be the grid's line editor for the name cell.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Grid()->isAncestorOf(editor));
    // Selecting all first makes the typed text replace "row 5" instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    ASSERT_EQ(editor->text(), text);
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  TWindowTestApp FApp;
  QTemporaryDir FDir;
  TUniConnection *Conn = nullptr;
  QString Table;
  std::unique_ptr<TSqlForm> Form;
};

TEST_P(QueryWindowActionsTest, EachCommandHasItsEffect) {
  const QString sqlIn = FDir.filePath(QStringLiteral("in.sql"));
  WriteBytes(sqlIn, QStringLiteral("select 'Grüße' from loaded;\n").toUtf8());
  const QString sqlOut = FDir.filePath(QStringLiteral("out.sql"));
  QFont chosen(QStringLiteral("DejaVu Serif"), 17);
  // Each case gives an action name, an optional setup, its expectations and an optional note that
  // tells repeated action names apart in the trace.
  const QList<TActionCase> cases = {
      {"actFirst", {}, [&] { EXPECT_EQ(Current(), "1 row 1"); }},
      {"actPrior", {}, [&] { EXPECT_EQ(Current(), "4 row 4"); }},
      {"actNext", {}, [&] { EXPECT_EQ(Current(), "6 row 6"); }},
      {"actLast",
       {},
       [&] {
         EXPECT_EQ(Model()->rowCount(), kQueryRows);
         EXPECT_EQ(Current(), QStringLiteral("%1 row %1").arg(kQueryRows));
         EXPECT_EQ(Grid()->currentIndex().row(), kQueryRows - 1);
       }},
      {"actInsert",
       {},
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsInsert);
         // A new row holds no values yet: NULL, shown as such.
         EXPECT_EQ(Current(), "NULL NULL");
         // The inserted row is not posted yet, so the table still holds all 20 rows.
         EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table), QString::number(kQueryRows));
       }},
      {"actDelete", [&] { FDialogs.AskAnswers << true; },
       [&] {
         EXPECT_EQ(FDialogs.Questions, QStringList{"Delete this record?"});
         EXPECT_EQ(StoredName(5), "<none>");
         EXPECT_EQ(StoredName(4), "row 4");
         EXPECT_EQ(StoredName(6), "row 6");
         // After the delete, the following row, id 6, becomes current.
         EXPECT_EQ(Current(), "6 row 6");
       }},
      {"actDelete", [&] { FDialogs.AskAnswers << false; },
       [&] {
         EXPECT_EQ(StoredName(5), "row 5");
         // Answering No leaves both the stored row and the current row unchanged.
         EXPECT_EQ(Current(), "5 row 5");
       },
       "answered No"},
      {"actEdit",
       {},
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsEdit);
         EXPECT_EQ(Current(), "5 row 5");
       }},
      {"actPost", [&] { ASSERT_TRUE(Model()->setData(Model()->index(4, 1), "posted")); },
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsBrowse);
         EXPECT_EQ(StoredName(5), "posted");
         EXPECT_EQ(StoredName(4), "row 4");
       }},
      {"actPost",
       [&] {
         // The row is being edited; its name cell's editor still holds new text.
         ASSERT_TRUE(Model()->setData(Model()->index(4, 1), "handed over"));
         TypeIntoNameCell(QStringLiteral("typed, not entered"));
       },
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsBrowse);
         // The text in the open cell editor wins over the value set before it, both in the table
         // and in the grid.
         EXPECT_EQ(StoredName(5), "typed, not entered");
         EXPECT_EQ(Current(), "5 typed, not entered");
       },
       "with an open cell editor"},
      {"actPost", [&] { TypeIntoNameCell(QStringLiteral("typed into a browsed row")); },
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsBrowse);
         EXPECT_EQ(StoredName(5), "typed into a browsed row");
       },
       "with an open cell editor on a row not yet edited"},
      {"actCancel", [&] { ASSERT_TRUE(Model()->setData(Model()->index(4, 1), "dropped")); },
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsBrowse);
         EXPECT_EQ(Current(), "5 row 5");
         EXPECT_EQ(StoredName(5), "row 5");
       }},
      {"actCancel", [&] { TypeIntoNameCell(QStringLiteral("typed, then cancelled")); },
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsBrowse);
         EXPECT_EQ(Current(), "5 row 5");
         // The editor is gone: the focus leaving it hands nothing over.
         Grid()->setFocus();
         QCoreApplication::processEvents();
         EXPECT_EQ(Form->Rows().State(), rsBrowse);
         EXPECT_EQ(Current(), "5 row 5");
         EXPECT_EQ(StoredName(5), "row 5");
       },
       "with an open cell editor"},
      {"actSetNull", [&] { Grid()->setCurrentIndex(Model()->index(4, 1)); },
       [&] {
         EXPECT_EQ(Form->Rows().State(), rsEdit);
         EXPECT_EQ(Current(), "5 NULL");
         Form->PostRow();
         EXPECT_EQ(StoredName(5), "<null>");
       }},
      {"actRefresh",
       [&] {
         // All rows read: SQLite changes a table under an open read only so.
         Form->Last();
         // Last reads every row; the current row is then set back to id 5 before the table is
         // changed behind the form's back.
         Grid()->setCurrentIndex(Model()->index(4, 0));
         Conn->ExecSQL(QStringLiteral("update ") + Table +
                       QStringLiteral(" set name = 'changed' where id = 5"));
       },
       [&] {
         EXPECT_EQ(Current(), "5 changed");
         // Refresh shows the changed name while keeping the same grid row current.
         EXPECT_EQ(Grid()->currentIndex().row(), 4);
       }},
      {"actRunSql",
       [&] {
         Form->SetSqlText(QStringLiteral("update ") + Table +
                          QStringLiteral(" set name = 'ran' where id = 7"));
       },
       [&] {
         EXPECT_EQ(StoredName(7), "ran");
         EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
         // A statement that ran without error reports how long it took in the info text.
         EXPECT_TRUE(Form->InfoText().contains(QStringLiteral(" seconds. ")))
             << Form->InfoText().toStdString();
       }},
      {"actClear", {}, [&] { EXPECT_EQ(Form->SqlText(), ""); }},
      {"actLoadSql", [&] { FDialogs.FileAnswers << sqlIn; },
       [&] { EXPECT_EQ(Form->SqlText(), QStringLiteral("select 'Grüße' from loaded;\n")); }},
      {"actSaveSql",
       [&] {
         Form->SetSqlText(QStringLiteral("select 'saved' from here"));
         FDialogs.FileAnswers << sqlOut;
       },
       [&] { EXPECT_EQ(ReadBytes(sqlOut), QByteArray("select 'saved' from here")); }},
      {"actGridFont", [&] { FDialogs.FontAnswers << chosen; },
       [&] {
         EXPECT_EQ(Grid()->font().family(), chosen.family());
         EXPECT_EQ(Grid()->font().pointSize(), 17);
       }},
      {"btnWrap", {}, [&] { EXPECT_EQ(Editor()->wrapMode(), QsciScintilla::WrapWord); }},
  };
  for (const TActionCase &c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + c.Note);
    // Each case starts from the same fixed state, so no case depends on the one before it.
    ASSERT_NO_FATAL_FAILURE(FixedState());
    FDialogs.Questions.clear();
    if (c.SetUp)
      ASSERT_NO_FATAL_FAILURE(c.SetUp());
    // The command is found by its object name, so buttons such as btnWrap are triggered the same
    // way as actions.
    TriggerCommand(Form.get(), QString::fromLatin1(c.Name));
    c.Expect();
    EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join('\n').toStdString();
    // Errors are cleared after each check, so one case's dialog errors are not reported again
    // under the next case.
    FDialogs.Errors.clear();
  }
}

// Every case runs once against Postgres and once against SQLite, and BackendName names each run.
INSTANTIATE_TEST_SUITE_P(Backends, QueryWindowActionsTest, testing::Values(bPostgres, bSQLite), BackendName);

} // namespace
