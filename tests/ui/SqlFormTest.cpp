/*
 * Tests the query window on each backend against a 40-row table with a key, a name, a blob and a
 * clob, followed by a few tests that need no database. SetUp fills the table and replaces the
 * services' cell editor factory with TRecordingEditor, so opening a field editor adds lines to
 * EditorCalls instead of showing a window. It then shows the form. Run puts text in the SQL editor
 * and presses a key. The tests then check the grid model, the info panel and the actions' enabled
 * states, and use Scalar to check what the table actually holds. Dialog answers are queued in
 * FDialogs before the action that asks. TearDown frees the form before dropping tables.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBObjectFactory.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/GridButtonDelegate.h"
#include "ui/LobCellLabel.h"
#include "ui/RowSetModel.h"
#include "ui/SqlForm.h"
#include "ui/WindowServices.h"
#include "uikit/Scintilla.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Records what the query window asks of its field editors.
class TRecordingEditor : public TCellEditor {
public:
  // calls is kept by reference, so the list it names must outlive every editor made with it.
  explicit TRecordingEditor(TCellEditorKind kind, QStringList &calls) : FKind(kind), FCalls(calls) {}
  // Adds one line per call, "kind field row N", with "  (ReadOnly)" appended when the editor is
  // read-only. For a LOB field it adds a second line with the value's first 20 bytes read as
  // UTF-8. Opening the blob of row 2 therefore adds "blob DATA row 2" and then "blob value 2",
  // where DATA is the field's name.
  bool Edit() override {
    if (!DataSource())
      return false;
    const int field = DataSource()->FieldIndex(DataField());
    FCalls << QStringLiteral("%1 %2 row %3%4")
                  .arg(FKind == TCellEditorKind::Blob     ? "blob"
                       : FKind == TCellEditorKind::Binary ? "binary"
                                                          : "string")
                  .arg(DataField())
                  .arg(DataSource()->RecNo())
                  .arg(ReadOnly() ? QStringLiteral("  (ReadOnly)") : QString());
    // An unknown field name gives -1, and then no value line is added.
    if (field >= 0 && DataSource()->Field(field).IsLob())
      FCalls << QString::fromUtf8(DataSource()->AsBytes(field).left(20));
    return true;
  }

private:
  TCellEditorKind FKind;
  QStringList &FCalls;
};

class SqlFormTest : public testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(FApp, GetParam(), FDir, Conn));
    // Each editor the form asks for shares the fixture's EditorCalls.
    FApp.Services.Parts().CellEditors = [this](TCellEditorKind kind, QWidget *) {
      return std::make_unique<TRecordingEditor>(kind, EditorCalls);
    };
    Table = UniqueName(QStringLiteral("qw"));
    Conn->ExecSQL(
        QStringLiteral("create table ") + Table +
        QStringLiteral(" (id integer not null primary key, name varchar(20), data blob, txt clob)"));
    TUniQuery insert(Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table +
                  QStringLiteral(" values (:id, :name, :data, :txt)"));
    // Row i holds name "row i", data "blob value i" and txt "text i", except that id 1 has zero
    // data bytes and id 3 has NULL data.
    for (int i = 1; i <= 40; ++i) {
      insert.ParamByName("id").SetAsInteger(i);
      insert.ParamByName("name").SetAsString(QStringLiteral("row %1").arg(i));
      if (i == 3)
        insert.ParamByName("data").Clear();
      else
        insert.ParamByName("data").SetAsBytes(i == 1 ? QByteArray()
                                                     : QByteArray("blob value ") + QByteArray::number(i));
      insert.ParamByName("txt").DataType = ftMemo;
      insert.ParamByName("txt").SetAsString(QStringLiteral("text %1").arg(i));
      insert.Execute();
    }
    // The form is made after the rows exist. Waiting for it to be exposed lets key clicks and
    // paints reach it.
    Form = std::make_unique<TSqlForm>(FApp.Services);
    Form->SetConnection(Conn);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  }
  // The form goes first so no cursor holds a table; the extra tables from Dropped are dropped
  // before the fixture's own.
  void TearDown() override {
    Form.reset();
    if (Conn && Conn->Connected()) {
      for (const QString &table : std::as_const(Dropped))
        Conn->ExecSQL(QStringLiteral("drop table ") + table);
      Conn->ExecSQL(QStringLiteral("drop table ") + Table);
    }
  }
  // Each widget is found by object name, and the test fails if it is missing.
  QsciScintilla *Editor() { return FindComponentOrFail<QsciScintilla>(Form.get(), "edtSql"); }
  QWidget *GridPanel() { return FindComponentOrFail<QWidget>(Form.get(), "pnlGrid"); }
  QWidget *InfoPanel() { return FindComponentOrFail<QWidget>(Form.get(), "pnlInfo"); }
  QTableView *Grid() { return FindComponentOrFail<QTableView>(Form.get(), "grdData"); }
  QAction *Action(const char *name) { return FindComponentOrFail<QAction>(Form.get(), name); }
  TRowSetModel *Model() { return Form->Model(); }
  // Types the text and presses F8 in the editor.
  void Run(const QString &text, Qt::Key key = Qt::Key_F8) {
    Form->SetSqlText(text);
    Editor()->setFocus();
    QTest::keyClick(Editor(), key);
  }
  QString Scalar(const QString &sql) {
    TUniQuery query(Conn);
    query.SetSQL(sql);
    query.Open();
    return query.Eof()       ? QStringLiteral("<none>")
           : query.IsNull(0) ? QStringLiteral("<null>")
                             : query.AsString(0);
  }
  QString Select() const { return QStringLiteral("select * from ") + Table + QStringLiteral(" order by id"); }
  // A second connection to the same database: another program's.
  void ConnectOther(TUniConnection &other) {
    if (GetParam() == bPostgres) {
      ConnectPg(other);
    } else {
      other.ProviderName = QStringLiteral("SQLite");
      other.Database = Conn->Database;
      other.Connect();
    }
  }
  // Selects the editor's whole text and types text over it, as a person does.
  void TypeOverAll(const QString &text) {
    Editor()->setFocus();
    QTest::keyClick(Editor(), Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
      QTest::keyClick(Editor(), Qt::Key_Delete);
    else
      QTest::keyClicks(Editor(), text);
  }
  // The grid's text of the current row's cell in column.
  QString CurrentText(int column) {
    return Model()->index(Form->Rows().CurrentRow(), column).data().toString();
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  TWindowTestApp FApp;
  QTemporaryDir FDir;
  TUniConnection *Conn = nullptr;
  QString Table;
  QStringList Dropped;
  QStringList EditorCalls;
  std::unique_ptr<TSqlForm> Form;
};

} // namespace

// F5 runs too. The trailing semicolon is dropped from the row set's SQL but stays in the title.
// The first page holds 15 rows. In the data column, empty bytes and NULL get picture 0 and a value
// gets 1; a non-empty text LOB gets 5.
TEST_P(SqlFormTest, QueryInCapitalsWithSemicolonShowsTheFirstPageAndLobPictures) {
  Run(QStringLiteral("SELECT * FROM ") + Table + QStringLiteral(" ORDER BY ID;"), Qt::Key_F5);
  EXPECT_TRUE(GridPanel()->isVisible());
  EXPECT_FALSE(InfoPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_EQ(Form->Rows().SQL(), QStringLiteral("SELECT * FROM ") + Table + QStringLiteral(" ORDER BY ID"));
  EXPECT_EQ(Form->windowTitle(),
            QStringLiteral("Query - SELECT * FROM ") + Table + QStringLiteral(" ORDER BY ID;"));
  EXPECT_EQ(Model()->rowCount(), 15);
  EXPECT_EQ(Model()->columnCount(), 4);
  // Empty, bytes, null; a non-empty character LOB.
  EXPECT_EQ(Model()->PictureIndex(0, 2), 0);
  EXPECT_EQ(Model()->PictureIndex(1, 2), 1);
  EXPECT_EQ(Model()->PictureIndex(2, 2), 0);
  EXPECT_EQ(Model()->PictureIndex(0, 3), 5);
  EXPECT_FALSE(Model()->index(1, 2).data(Qt::DecorationRole).isNull());
  EXPECT_EQ(Model()->index(4, 1).data().toString(), "row 5");
  // LOB and binary cells are not edited in place; the rest are.
  EXPECT_FALSE(Model()->flags(Model()->index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE(Model()->flags(Model()->index(0, 1)) & Qt::ItemIsEditable);

  // Scrolling down fetches the next turns; Last fetches the rest.
  Grid()->scrollToBottom();
  // At least two pages of 15 rows are expected once the grid reaches its bottom.
  EXPECT_TRUE(WaitFor([this] { return Model()->rowCount() >= 30; }));
  Action("actLast")->trigger();
  EXPECT_EQ(Model()->rowCount(), 40);
  // RecNo counts from 1 and grid rows from 0, so the last row is 40 and 39.
  EXPECT_EQ(Form->Rows().RecNo(), 40);
  EXPECT_EQ(Grid()->currentIndex().row(), 39);
  EXPECT_FALSE(Action("actNext")->isEnabled());
  Action("actFirst")->trigger();
  EXPECT_EQ(Form->Rows().RecNo(), 1);
  EXPECT_FALSE(Action("actPrior")->isEnabled());
}

TEST_P(SqlFormTest, SelectedTextRunsInsteadOfTheWhole) {
  const QString first = QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 2");
  Form->SetSqlText(first + QStringLiteral("\nthis is not sql"));
  Editor()->setSelection(0, 0, 0, int(first.size()));
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_F8);
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_EQ(Model()->rowCount(), 1);
  EXPECT_EQ(Model()->index(0, 0).data().toString(), "row 2");
}

// The third statement fails, so the fourth never runs: the table holds only the row with 1, and
// the grid is hidden.
TEST_P(SqlFormTest, ScriptStopsAtTheFailingStatementInRed) {
  const QString other = UniqueName(QStringLiteral("qs"));
  // Listed before the run so TearDown drops the table even if an assertion stops the test.
  Dropped << other;
  Run(QStringLiteral("create table ") + other + QStringLiteral(" (a integer);\n") +
      QStringLiteral("insert into ") + other + QStringLiteral(" values (1);\n") +
      QStringLiteral("insert into no_such_table_here values (2);\n") + QStringLiteral("insert into ") +
      other + QStringLiteral(" values (3);"));
  EXPECT_TRUE(InfoPanel()->isVisible());
  EXPECT_FALSE(GridPanel()->isVisible());
  EXPECT_TRUE(Form->ShowsError());
  EXPECT_TRUE(Form->InfoText().contains(QStringLiteral("no_such_table_here"), Qt::CaseInsensitive))
      << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + other), "1");
}

// The whole info text is seconds with three decimals, using the locale's decimal point, followed
// by "seconds. " with its trailing space; there is no row count.
TEST_P(SqlFormTest, UpdateShowsOnlyTheElapsedSeconds) {
  Run(QStringLiteral("update ") + Table + QStringLiteral(" set name = 'x' where id = 40"));
  EXPECT_TRUE(InfoPanel()->isVisible());
  EXPECT_FALSE(Form->ShowsError());
  const QString separator = QLocale().decimalPoint();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+") + QRegularExpression::escape(separator) +
                                 QStringLiteral("\\d{3} seconds\\. $"))
                  .match(Form->InfoText())
                  .hasMatch())
      << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 40")), "x");
}

// A good run shows the grid first, so the test sees the failing one hide it.
TEST_P(SqlFormTest, SyntaxErrorIsRedAndHidesTheGrid) {
  Run(Select());
  ASSERT_TRUE(GridPanel()->isVisible());
  Run(QStringLiteral("select from where ") + Table);
  EXPECT_FALSE(GridPanel()->isVisible());
  EXPECT_TRUE(InfoPanel()->isVisible());
  EXPECT_TRUE(Form->ShowsError());
  EXPECT_FALSE(Form->InfoText().trimmed().isEmpty());
}

// A WITH query returns rows and is shown, but it is not one table, so it cannot be changed.
TEST_P(SqlFormTest, StatementThatIsNotASelectButReturnsRowsIsShownInTheGrid) {
  Run(QStringLiteral("with t as (select id, name from ") + Table +
      QStringLiteral(" where id < 4) select * from t order by id"));
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_EQ(Model()->rowCount(), 3);
  EXPECT_FALSE(Form->Rows().CanModify());
}

// The in-place editor is the focused QLineEdit. Return hands its text to the model, and the row
// enters edit. Post writes it. A row inserted with key 100 is posted. Since it comes last, it is
// deleted from there after a yes.
TEST_P(SqlFormTest, CellTypedInIsPostedAndRowsAreInsertedAndDeleted) {
  Run(Select());
  const QModelIndex cell = Model()->index(1, 1);
  Grid()->setCurrentIndex(cell);
  Grid()->edit(cell);
  auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "typed in");
  QTest::keyClick(editor, Qt::Key_Return);
  // The view hands the text over from its event loop.
  EXPECT_TRUE(WaitFor([this] { return Form->Rows().State() == rsEdit; })) << Form->InfoText().toStdString();
  // The vertical header marks the row with a pending edit.
  EXPECT_EQ(Model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("\u270E"));
  Action("actPost")->trigger();
  EXPECT_EQ(Form->Rows().State(), rsBrowse);
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 2")),
            "typed in");

  Action("actInsert")->trigger();
  EXPECT_EQ(Form->Rows().State(), rsInsert);
  ASSERT_TRUE(Model()->setData(Model()->index(Form->Rows().CurrentRow(), 0), "100"));
  ASSERT_TRUE(Model()->setData(Model()->index(Form->Rows().CurrentRow(), 1), "new row"));
  Action("actPost")->trigger();
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 100")),
            "new row");

  // The rows stand in the key's order: the new row is the last one.
  Action("actLast")->trigger();
  EXPECT_EQ(Model()->index(Form->Rows().CurrentRow(), 0).data().toString(), "100");
  // Queued before the action, because Delete asks at once.
  FDialogs.AskAnswers << true;
  Action("actDelete")->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where id = 100")), "0");
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table), "40");
}

// Changing key 1 to 2 clashes with row 2: the post fails in red, both panels stay visible, and the
// row stays in edit until cancelled. A row removed on the same connection before its post gives a
// message and writes nothing.
TEST_P(SqlFormTest, RefusedWritesAreRedAndChangeNothing) {
  Run(Select());
  // A duplicate key.
  ASSERT_TRUE(Model()->setData(Model()->index(0, 0), "2"));
  Action("actPost")->trigger();
  EXPECT_TRUE(Form->ShowsError());
  EXPECT_TRUE(GridPanel()->isVisible());
  EXPECT_TRUE(InfoPanel()->isVisible());
  EXPECT_EQ(Form->Rows().State(), rsEdit);
  Action("actCancel")->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where id = 1")), "1");

  // Deleted by someone else before the post: nothing changes.
  ASSERT_TRUE(Model()->setData(Model()->index(4, 1), "late"));
  Conn->ExecSQL(QStringLiteral("delete from ") + Table + QStringLiteral(" where id = 5"));
  Action("actPost")->trigger();
  EXPECT_TRUE(Form->InfoText().contains("no longer in the table")) << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where name = 'late'")),
            "0");
  Action("actCancel")->trigger();
}

// An edit is posted over a row changed on the same connection. The first answer, no, keeps the
// edit and the typed text while the table keeps "theirs". The second answer, yes, reloads the row,
// drops the edit, and still labels the LOB cell from the table.
TEST_P(SqlFormTest, ARowAnotherUserChangedIsNotOverwrittenAndCanBeReloaded) {
  Run(Select());
  ASSERT_TRUE(Model()->setData(Model()->index(1, 1), "mine"));
  // Another user's write (SQLite lets no second connection write while the
  // grid's cursor reads: it comes on the same one).
  Conn->ExecSQL(QStringLiteral("update ") + Table + QStringLiteral(" set name = 'theirs' where id = 2"));
  // Asked whether to reload: not yet.
  FDialogs.AskAnswers << false;
  Action("actPost")->trigger();
  EXPECT_TRUE(Form->InfoText().contains("another user changed it")) << Form->InfoText().toStdString();
  EXPECT_EQ(Form->Rows().State(), rsEdit);
  EXPECT_EQ(CurrentText(1), "mine");
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 2")), "theirs");
  // Then yes: the row shows what the table holds, the edit is gone.
  FDialogs.AskAnswers << true;
  // Another post asks again and, with yes, reloads.
  Action("actPost")->trigger();
  EXPECT_EQ(Form->Rows().State(), rsBrowse);
  EXPECT_EQ(CurrentText(1), "theirs");
  // The reloaded row's LOB cell still says what it holds.
  EXPECT_EQ(CurrentText(2), "blob value 2");
  EXPECT_TRUE(FDialogs.AskAnswers.isEmpty());
}

// Ctrl+Shift+Delete works only because actSetNull is one of the grid's actions. The cell shows
// "NULL" and has no edit value. Empty text stays empty text, and a joined result disables the
// action.
TEST_P(SqlFormTest, SetToNullFromTheGridStoresNullAndShowsIt) {
  Run(Select());
  const QModelIndex cell = Model()->index(2, 1);
  Grid()->setCurrentIndex(cell);
  Grid()->setFocus();
  QAction *setNull = Action("actSetNull");
  ASSERT_TRUE(Grid()->actions().contains(setNull));
  ASSERT_TRUE(setNull->isEnabled());
  // Model row 2 is id 3, which is checked after the post.
  QTest::keyClick(Grid(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Form->Rows().State(), rsEdit);
  EXPECT_EQ(cell.data().toString(), "NULL");
  EXPECT_FALSE(cell.data(Qt::EditRole).isValid());
  Action("actPost")->trigger();
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 3")), "<null>");
  // An empty text is not NULL.
  ASSERT_TRUE(Model()->setData(Model()->index(3, 1), ""));
  Action("actPost")->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table +
                   QStringLiteral(" where id = 4 and name is null")),
            "0");
  EXPECT_NE(Model()->index(3, 1).data().toString(), "NULL");
  // A joined result is read-only: nothing to set.
  Run(QStringLiteral("select a.id, b.name from ") + Table + QStringLiteral(" a join ") + Table +
      QStringLiteral(" b on a.id = b.id"));
  EXPECT_FALSE(setNull->isEnabled());
}

// A select followed by a delete runs as a two-statement script. The grid shows the select's rows,
// taken before the delete ran once, and the info panel says how many statements ran.
TEST_P(SqlFormTest, SeveralStatementsRunAsAScriptAndSaySo) {
  Run(Select() + QStringLiteral("; delete from ") + Table + QStringLiteral(" where id = 40"));
  EXPECT_TRUE(GridPanel()->isVisible());
  EXPECT_TRUE(InfoPanel()->isVisible());
  EXPECT_TRUE(Form->InfoText().contains("2 statements ran")) << Form->InfoText().toStdString();
  EXPECT_FALSE(Form->ShowsError());
  // The delete ran once, as the text said; the grid shows the select's rows.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table), "39");
  EXPECT_EQ(Model()->index(0, 1).data().toString(), "row 1");
}

// Labels for LOB cells come from the page without reading the values. A random-pixel PNG stays
// large enough for HeldBytes to prove that. The PDF is 9 header bytes plus 5000, 5009 bytes, and
// 5009 / 1024 gives "4.9 KB". The tooltip carries the exact size in locale format.
TEST_P(SqlFormTest, LobCellsSayWhatTheyHoldWithoutReadingTheValue) {
  // A picture and a PDF among the text values of the fixture.
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Noise: a picture that does not compress to a few bytes.
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, QRandomGenerator::global()->generate());
    picture.save(&buffer, "PNG");
  }
  const QByteArray pdf = QByteArray("%PDF-1.4\n") + QByteArray(5000, 'x');
  TUniQuery update(Conn);
  update.SetSQL(QStringLiteral("update ") + Table + QStringLiteral(" set data = :d where id = :id"));
  // Ids 5 and 6 are model rows 4 and 5.
  for (const auto &[id, bytes] : {std::pair{5, png}, std::pair{6, pdf}}) {
    update.ParamByName("id").SetAsInteger(id);
    update.ParamByName("d").SetAsBytes(bytes);
    update.Execute();
  }
  Run(Select());
  const auto label = [this](int row, int column) { return Model()->index(row, column).data().toString(); };
  EXPECT_EQ(label(0, 2), "empty");
  EXPECT_EQ(label(2, 2), "NULL");
  EXPECT_EQ(label(1, 2), "blob value 2");
  EXPECT_EQ(label(4, 2), QStringLiteral("PNG ") + ShortSize(png.size()));
  EXPECT_EQ(label(5, 2), "PDF 4.9 KB");
  EXPECT_EQ(label(0, 3), "text 1");
  EXPECT_TRUE(Model()->index(5, 2).data(Qt::ToolTipRole).toString().contains(QLocale().toString(pdf.size())))
      << Model()->index(5, 2).data(Qt::ToolTipRole).toString().toStdString();
  // Labels come with the page: the values themselves were not read.
  EXPECT_LT(Form->Rows().HeldBytes(), png.size());
  // Written values are labelled from what was written.
  Grid()->setCurrentIndex(Model()->index(6, 2));
  Form->Rows().SetAsBytes(2, pdf);
  Action("actPost")->trigger();
  EXPECT_EQ(label(6, 2), "PDF 4.9 KB");
}

// The whole table is counted as soon as its first page shows. Because it has a key, it is paged,
// and all 40 rows get grid rows. A filtered query is counted only through actCountRows. A join is
// counted but fetched a turn at a time, so fewer than 40 rows are held.
TEST_P(SqlFormTest, RowCountShowsFetchedAndTotalRows) {
  Run(Select());
  // A whole table is counted once the first page is on view; a table with a key is
  // then read a page at a time, and every row has its place in the grid.
  EXPECT_TRUE(WaitFor([&] { return Form->RowCountText() == QStringLiteral("40 rows"); }))
      << Form->RowCountText().toStdString();
  EXPECT_EQ(Model()->rowCount(), 40);
  EXPECT_TRUE(Form->Rows().Paged());
  Action("actLast")->trigger();
  EXPECT_EQ(Form->RowCountText(), "40 rows");
  // With a condition only when asked.
  Run(QStringLiteral("select * from ") + Table + QStringLiteral(" where id > 1 order by id"));
  QCoreApplication::processEvents();
  // Counts the rows the model holds now, which is what the text reports as fetched.
  const auto fetched = [this] { return Model()->rowCount(); };
  EXPECT_EQ(Form->RowCountText(), QStringLiteral("%1 rows fetched, more to come").arg(fetched()));
  ASSERT_TRUE(Action("actCountRows")->isEnabled());
  Action("actCountRows")->trigger();
  EXPECT_EQ(Form->RowCountText(), QStringLiteral("39 rows"));
  // A result that is not one table is counted but still fetched a turn at a time.
  Run(QStringLiteral("select a.id, b.name from ") + Table + QStringLiteral(" a join ") + Table +
      QStringLiteral(" b on b.id = a.id"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(Action("actCountRows")->isEnabled());
  Action("actCountRows")->trigger();
  EXPECT_EQ(Form->RowCountText(), QStringLiteral("%1 / 40 rows fetched").arg(fetched()));
  EXPECT_LT(fetched(), 40);
}

// A long statement must leave the window painting and show the dlgBusy dialog whose button cancels
// it. On Postgres it sleeps 120 s; on SQLite it is a recursive count far too long to finish. Both
// would run well past the 60 s bound.
TEST_P(SqlFormTest, ALongQueryKeepsTheWindowPaintedAndCancelStopsIt) {
  // Paint events reach the window while the statement runs.
  struct TPaints : QObject {
    int Count = 0;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint)
        ++Count;
      return false;
    }
  } paints;
  Form->installEventFilter(&paints);
  bool sawDialog = false;
  int paintsBeforeCancel = 0;
  QTimer poll;
  // Every 50 ms the form is asked to repaint and the visible dlgBusy dialog is looked for.
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    Form->update();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() != QLatin1String("dlgBusy") || !widget->isVisible())
        continue;
      sawDialog = true;
      // Cancel once the window has painted a few times during the run.
      if (paints.Count >= 3 && paintsBeforeCancel == 0) {
        paintsBeforeCancel = paints.Count;
        if (auto *cancel = widget->findChild<QPushButton *>())
          QTest::mouseClick(cancel, Qt::LeftButton);
      }
    }
  });
  poll.start();
  QElapsedTimer clock;
  clock.start();
  Run(GetParam() == bPostgres
          ? QStringLiteral("select pg_sleep(120)")
          : QStringLiteral(
                "with recursive s(x) as (select 1 union all select x + 1 from s where x < 5000000000) "
                "select count(*) from s"));
  poll.stop();
  Form->removeEventFilter(&paints);
  EXPECT_TRUE(sawDialog);
  EXPECT_GE(paintsBeforeCancel, 3);
  // Well before the statement would have ended on its own.
  EXPECT_LT(clock.elapsed(), 60000);
  EXPECT_TRUE(Form->ShowsError());
  EXPECT_TRUE(Form->InfoText().contains(QStringLiteral("Cancelled."))) << Form->InfoText().toStdString();
  // The connection serves the next statement.
  QApplication::setActiveWindow(Form->window());
  Run(Select());
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString() << " | " << Select().toStdString();
  EXPECT_GT(Model()->rowCount(), 0);
}

// Return or F2 on a LOB cell opens the blob editor, which adds two lines each time, and the focus
// stays on the grid and its cell. Return on a plain cell opens nothing. A new row takes the focus
// into the grid at once.
TEST_P(SqlFormTest, KeyboardOpensLobEditorsAndKeepsTheGridFocused) {
  Run(Select());
  Grid()->setFocus();
  Grid()->setCurrentIndex(Model()->index(1, 2));
  QTest::keyClick(Grid(), Qt::Key_Return);
  ASSERT_EQ(EditorCalls.size(), 2);
  // The field name comes from the row set, as the backend reports it.
  EXPECT_EQ(EditorCalls[0], QStringLiteral("blob DATA row 2").replace("DATA", Form->Rows().Field(2).Name));
  EXPECT_TRUE(Grid()->hasFocus());
  EXPECT_EQ(Grid()->currentIndex(), Model()->index(1, 2));
  QTest::keyClick(Grid(), Qt::Key_F2);
  EXPECT_EQ(EditorCalls.size(), 4);
  // Enter on a plain cell moves on as before: no editor.
  Grid()->setCurrentIndex(Model()->index(1, 0));
  QTest::keyClick(Grid(), Qt::Key_Return);
  EXPECT_EQ(EditorCalls.size(), 4);
  // A new row is typed into at once.
  Editor()->setFocus();
  Action("actInsert")->trigger();
  EXPECT_TRUE(Grid()->hasFocus());
  EXPECT_EQ(Grid()->currentIndex().row(), Form->Rows().CurrentRow());
  Action("actCancel")->trigger();
}

// Ctrl+C over a block of 3 by 3 cells copies tab-separated cells with a newline after every row,
// the last included, and the LOB cells as their labels. actCopyValue copies the clob's own text.
TEST_P(SqlFormTest, CopyGivesTabSeparatedCellsAndLobLabelsNotBytes) {
  Run(Select());
  Grid()->setFocus();
  Grid()->setCurrentIndex(Model()->index(0, 0));
  Grid()->selectionModel()->select(QItemSelection(Model()->index(0, 0), Model()->index(2, 2)),
                                   QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(Grid(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "1\trow 1\tempty\n2\trow 2\tblob value 2\n3\trow 3\tNULL\n");
  // The text of a LOB value itself, on request.
  Grid()->setCurrentIndex(Model()->index(3, 3));
  Action("actCopyValue")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "text 4");
}

// A header click adds an order by on the quoted column and refetches only a page. Names compare as
// text, so "row 10" follows "row 1" and descending starts at "row 9". The third click restores the
// typed SQL. A join keeps its SQL and sorts only the rows fetched, and the info panel says so.
TEST_P(SqlFormTest, HeaderClickSortsOnTheServerAndTheRowsStayEditable) {
  Run(Select());
  QHeaderView *header = Grid()->horizontalHeader();
  const auto first = [this] { return Model()->index(0, 1).data().toString(); };
  // Clicks apart in time, as a person's are: two quick ones are a double click.
  const auto click = [header](int column) {
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
  };
  click(1);
  EXPECT_EQ(first(), "row 1");
  EXPECT_EQ(Model()->index(1, 1).data().toString(), "row 10");
  EXPECT_TRUE(Form->Rows().SQL().contains("order by \"")) << Form->Rows().SQL().toStdString();
  EXPECT_LE(Model()->rowCount(), 30); // never the whole result to sort
  click(1);
  EXPECT_EQ(first(), "row 9");
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Sorted rows are written as before; the statement typed is left as it is.
  ASSERT_TRUE(Form->Rows().CanModify());
  ASSERT_TRUE(Model()->setData(Model()->index(0, 1), "row 9 sorted"));
  Action("actPost")->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 9")),
            "row 9 sorted");
  EXPECT_EQ(Form->SqlText(), Select());
  // The third click goes back to the statement's own order.
  click(1);
  EXPECT_EQ(first(), "row 1");
  EXPECT_EQ(Form->Rows().SQL(), Select());
  // A join is not sorted by the server: the rows fetched are sorted here, and the
  // window says so.
  Run(QStringLiteral("select a.id, b.name from ") + Table + QStringLiteral(" a join ") + Table +
      QStringLiteral(" b on a.id = b.id order by a.id"));
  const QString joined = Form->Rows().SQL();
  click(1);
  EXPECT_EQ(Form->Rows().SQL(), joined);
  EXPECT_EQ(first(), "row 1");
  EXPECT_EQ(Model()->index(1, 1).data().toString(), "row 10");
  EXPECT_TRUE(InfoPanel()->isVisible());
  EXPECT_TRUE(Form->InfoText().contains("sorted")) << Form->InfoText().toStdString();
  // Descending over the fetched rows puts the name edited above, "row 9 sorted", first.
  click(1);
  EXPECT_EQ(first(), "row 9 sorted");
}

// Enter in the filter box narrows the current column's rows on the server, leaving the typed
// statement alone. "row 1" matches 11 names: row 1 and rows 10 to 19. A whole number on the key is
// compared exactly. Quotes, % and _ are taken as literal text, so they match nothing and raise no
// error. An empty box restores the SQL.
TEST_P(SqlFormTest, FilterBoxNarrowsTheRowsOnTheServerAndTypedQuotesStayText) {
  Run(Select());
  auto *filter = FindComponentOrFail<QLineEdit>(Form.get(), "edtFilter");
  const auto apply = [&](int column, const QString &text) {
    Grid()->setCurrentIndex(Model()->index(0, column));
    filter->setFocus();
    filter->selectAll();
    if (text.isEmpty())
      QTest::keyClick(filter, Qt::Key_Delete);
    else
      QTest::keyClicks(filter, text);
    QTest::keyClick(filter, Qt::Key_Return);
  };
  // Last first, so the count is the whole result, not only a page.
  const auto shown = [this] {
    Form->Rows().Last();
    return Model()->rowCount();
  };
  apply(1, QStringLiteral("row 1"));
  EXPECT_EQ(shown(), 11); // row 1, row 10 … row 19
  EXPECT_EQ(Form->SqlText(), Select());
  // A whole number on a number column is compared as one.
  apply(0, QStringLiteral("7"));
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(Model()->index(0, 1).data().toString(), "row 7");
  // What is typed is a value, never a part of the statement.
  for (const QString &hostile : {QStringLiteral("x' or '1'='1"), QStringLiteral("%"), QStringLiteral("_")}) {
    SCOPED_TRACE(hostile.toStdString());
    apply(1, hostile);
    EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
    EXPECT_EQ(shown(), 0);
  }
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table), "40");
  // An empty box shows every row again.
  apply(1, QString());
  EXPECT_EQ(shown(), 40);
  EXPECT_EQ(Form->Rows().SQL(), Select());
}

// A click on the blob cell of row 2 adds two lines, and a click on the button of row 4's name cell
// adds one. In a join, LOB cells are not editable, insert is off, editors open marked read-only
// and typing starts no edit.
TEST_P(SqlFormTest, LobAndButtonCellsOpenTheirEditorsReadOnlyForJoins) {
  Run(Select());
  // A click on a LOB cell opens the blob editor on that row.
  Grid()->scrollTo(Model()->index(1, 2));
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                    Grid()->visualRect(Model()->index(1, 2)).center());
  // The "..." button of a character cell opens the string editor.
  const QRect nameCell = Grid()->visualRect(Model()->index(3, 1));
  // ButtonRect gives where the delegate draws the "..." button inside the cell's rectangle.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                    TGridButtonDelegate::ButtonRect(nameCell).center());
  const QStringList expected = {
      QStringLiteral("blob ") + Form->Rows().Field(2).Name + QStringLiteral(" row 2"),
      QStringLiteral("blob value 2"),
      QStringLiteral("string ") + Form->Rows().Field(1).Name + QStringLiteral(" row 4")};
  EXPECT_EQ(EditorCalls, expected);
  EXPECT_TRUE(Grid()->isEnabled());

  EditorCalls.clear();
  Run(QStringLiteral("select a.id, a.data, b.name from ") + Table + QStringLiteral(" a join ") + Table +
      QStringLiteral(" b on a.id = b.id order by a.id"));
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_FALSE(Model()->flags(Model()->index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Action("actInsert")->isEnabled());
  EXPECT_TRUE(Form->EditCell(3, 1));
  ASSERT_FALSE(EditorCalls.isEmpty());
  EXPECT_TRUE(EditorCalls.first().endsWith(QStringLiteral("  (ReadOnly)")))
      << EditorCalls.first().toStdString();
  // Typing into a read-only result changes nothing.
  Grid()->setCurrentIndex(Model()->index(0, 2));
  QTest::keyClicks(Grid(), "abc");
  EXPECT_EQ(Form->Rows().State(), rsBrowse);
}

// With the connection closed, actLast fetches nothing more, so 15 rows stay. Reading a LOB through
// EditCell throws EDatabaseError while leaving the grid enabled, and a new run reports that the
// connection is not open. It reconnects so TearDown can drop the table.
TEST_P(SqlFormTest, ClosedConnectionUnderTheGridIsAClearError) {
  Run(Select());
  ASSERT_EQ(Model()->rowCount(), 15);
  Conn->Disconnect();
  Action("actLast")->trigger();
  EXPECT_EQ(Model()->rowCount(), 15);
  // The editor's read fails; the grid is usable again.
  EXPECT_THROW(Form->EditCell(1, 2), EDatabaseError);
  EXPECT_TRUE(Grid()->isEnabled());
  Run(Select());
  EXPECT_TRUE(Form->ShowsError());
  EXPECT_TRUE(Form->InfoText().contains("Connection is not open.")) << Form->InfoText().toStdString();
  Conn->Connect();
}

// A click on a LOB cell over a closed connection is handled inside the slot. It logs the error,
// shows exactly one error dialog, and never reaches the event loop's handler. The scope guard
// detaches the log appender even when an ASSERT returns early.
TEST_P(SqlFormTest, ClickOnALobCellOverAClosedConnectionShowsTheErrorAndTheGridGoesOn) {
  Run(Select());
  ASSERT_EQ(Model()->rowCount(), 15);
  Conn->Disconnect();
  TMemoryLogAppender log;
  TLog::Global()->AddAppender(&log);
  const auto detach = qScopeGuard([&log] { TLog::Global()->RemoveAppender(&log); });
  // A person's click: the editor's read fails inside the slot, which says so.
  Grid()->scrollTo(Model()->index(1, 2));
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
                    Grid()->visualRect(Model()->index(1, 2)).center());
  // Shown and logged by the slot itself: nothing reached the event loop's last net.
  EXPECT_FALSE(log.GetText().contains(QStringLiteral("escaped a slot"))) << log.GetText().toStdString();
  EXPECT_TRUE(log.GetText().contains(QStringLiteral("Connection is not open.")))
      << log.GetText().toStdString();
  ASSERT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_TRUE(FDialogs.Errors.constFirst().contains(QStringLiteral("Connection is not open.")))
      << FDialogs.Errors.constFirst().toStdString();
  EXPECT_TRUE(Grid()->isEnabled());
  Conn->Connect();
}

// An empty result disables navigation and delete. Then 500 literal columns whose names hold spaces
// and quotes are shown with their names intact.
TEST_P(SqlFormTest, EmptyResultAndFiveHundredColumnsWithOddNames) {
  Run(Select().replace(QStringLiteral(" order by"), QStringLiteral(" where id < 0 order by")));
  ASSERT_TRUE(GridPanel()->isVisible());
  EXPECT_EQ(Model()->rowCount(), 0);
  EXPECT_FALSE(Action("actNext")->isEnabled());
  EXPECT_FALSE(Action("actDelete")->isEnabled());

  QStringList columns;
  for (int i = 0; i < 500; ++i)
    columns << QStringLiteral("%1 as \"c %1 \"\"q\"\"\"").arg(i);
  Run(QStringLiteral("select ") + columns.join(QStringLiteral(", ")));
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_EQ(Model()->columnCount(), 500);
  EXPECT_EQ(Model()->headerData(499, Qt::Horizontal).toString(), "c 499 \"q\"");
}

// Each case replaces the editor's text by typing over a full selection and runs it. An update
// shows only the time, a misspelled keyword and a missing table show errors, and empty or blank
// text is "Nothing to run". The empty Shown of the second case matches any text. Last, End then
// Shift+Home selects one line, and the line typed over it is what runs.
TEST_P(SqlFormTest, StatementTypedOverASelectionIsWhatRuns) {
  Run(Select());
  ASSERT_TRUE(GridPanel()->isVisible());
  struct Case {
    QString Typed;
    bool Error;
    QString Shown; // in the message box
  };
  const Case cases[] = {
      {QStringLiteral("update ") + Table + QStringLiteral(" set name = 'typed over' where id = 7"), false,
       QStringLiteral(" seconds. ")},
      {QStringLiteral("updat ") + Table + QStringLiteral(" set name = 'x'"), true, QString()},
      {QStringLiteral("delete from no_such_table_here"), true, QStringLiteral("no_such_table_here")},
      {QString(), true, QStringLiteral("Nothing to run")},
      {QStringLiteral("   "), true, QStringLiteral("Nothing to run")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Typed.toStdString());
    // Whatever the last run showed, the editor's text is selected and typed over.
    Form->SetSqlText(Select());
    TypeOverAll(c.Typed);
    QTest::keyClick(Editor(), Qt::Key_F8);
    EXPECT_TRUE(InfoPanel()->isVisible());
    EXPECT_EQ(Form->ShowsError(), c.Error) << Form->InfoText().toStdString();
    EXPECT_TRUE(Form->InfoText().contains(c.Shown, Qt::CaseInsensitive)) << Form->InfoText().toStdString();
  }
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 7")),
            "typed over");
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where name = 'x'")),
            "0");

  // A selection typed over with a part of a line still runs just what is selected.
  Form->SetSqlText(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 9"));
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_End);
  QTest::keyClick(Editor(), Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClicks(Editor(), QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 11"));
  QTest::keyClick(Editor(), Qt::Key_F8);
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_EQ(Model()->index(0, 0).data().toString(), "row 11");
}

// A table with a generated key and a column default. After an insert and post, the row shows the
// key and "new" as stored. The same row can then be edited in the grid and in its LOB without a
// refresh.
TEST_P(SqlFormTest, InsertedRowShowsWhatTheDatabaseStoredAndCanBeEditedAtOnce) {
  const QString table = UniqueName(QStringLiteral("qg"));
  Dropped << table;
  Conn->ExecSQL(QStringLiteral("create table ") + table +
                (GetParam() == bPostgres
                     ? QStringLiteral(" (id integer generated by default as identity primary key,")
                     : QStringLiteral(" (id integer primary key,")) +
                QStringLiteral(" name varchar(20), status varchar(10) default 'new', data blob)"));
  Conn->ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (name) values ('first')"));
  Run(QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  ASSERT_TRUE(Form->Rows().CanModify());

  Action("actInsert")->trigger();
  ASSERT_TRUE(Model()->setData(Model()->index(Form->Rows().CurrentRow(), 1), "second"));
  Action("actPost")->trigger();
  ASSERT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  // The generated key and the default are on view.
  const QString id =
      Scalar(QStringLiteral("select id from ") + table + QStringLiteral(" where name = 'second'"));
  EXPECT_EQ(CurrentText(0), id);
  EXPECT_EQ(CurrentText(2), "new");

  // The same row, edited in the grid and in a LOB, without a reload.
  ASSERT_TRUE(Model()->setData(Model()->index(Form->Rows().CurrentRow(), 1), "second, edited"));
  Action("actPost")->trigger();
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  // Field 3 is the data column, written straight through the row set as a field editor would.
  Form->Rows().SetAsBytes(3, QByteArray("typed into the field editor"));
  Action("actPost")->trigger();
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = ") + id),
            "second, edited");
  EXPECT_EQ(Form->Rows().AsBytes(3), QByteArray("typed into the field editor"));
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table), "2");
}

// On SQLite, "without rowid" leaves no hidden row id. The inserted row posts, but the next edit
// cannot find it. The message says it was inserted here, never that another user changed it, and
// nothing is written. After a refresh, both rows are shown.
TEST_P(SqlFormTest, InsertedRowThatCannotBeReadBackIsNotBlamedOnAnotherUser) {
  // A key the database makes up, neither an identity nor a row id, and a name
  // another row has: nothing tells the new row apart.
  const QString table = UniqueName(QStringLiteral("qk"));
  Dropped << table;
  Conn->ExecSQL(QStringLiteral("create table ") + table +
                (GetParam() == bPostgres
                     ? QStringLiteral(" (id varchar(40) default md5(random()::text) primary key,")
                     : QStringLiteral(" (id varchar(40) default (hex(randomblob(8))) primary key,")) +
                QStringLiteral(" name varchar(20)) ") +
                (GetParam() == bPostgres ? QString() : QStringLiteral("without rowid")));
  Conn->ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (name) values ('twin')"));
  Run(QStringLiteral("select * from ") + table);
  ASSERT_TRUE(Form->Rows().CanModify());
  Action("actInsert")->trigger();
  ASSERT_TRUE(Model()->setData(Model()->index(Form->Rows().CurrentRow(), 1), "twin"));
  Action("actPost")->trigger();
  ASSERT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  ASSERT_TRUE(Model()->setData(Model()->index(Form->Rows().CurrentRow(), 1), "changed"));
  Action("actPost")->trigger();
  EXPECT_TRUE(Form->ShowsError());
  EXPECT_TRUE(Form->InfoText().contains(QStringLiteral("inserted here"))) << Form->InfoText().toStdString();
  EXPECT_FALSE(Form->InfoText().contains(QStringLiteral("another user"))) << Form->InfoText().toStdString();
  EXPECT_EQ(
      Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where name = 'changed'")),
      "0");
  Action("actCancel")->trigger();
  // Refresh shows both rows as stored; the new one can be edited then.
  Action("actRefresh")->trigger();
  EXPECT_EQ(Model()->rowCount(), 2);
}

// Delete asks with no as the default. Answering no keeps row 5 current; answering yes deletes it,
// and row 6 becomes current. An insert still pending is dropped without a question, so the count
// stays 2.
TEST_P(SqlFormTest, DeleteAsksFirstWithNoAsTheDefault) {
  Run(Select());
  // Position 4 is id 5.
  Form->Rows().MoveTo(4);
  FDialogs.AskAnswers << false;
  Action("actDelete")->trigger();
  ASSERT_EQ(FDialogs.Questions.size(), 1);
  EXPECT_EQ(FDialogs.Questions.constFirst(), "Delete this record?");
  EXPECT_EQ(FDialogs.AskYesByDefault, QList<bool>{false});
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where id = 5")), "1");
  EXPECT_EQ(CurrentText(0), "5");

  FDialogs.AskAnswers << true;
  Action("actDelete")->trigger();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where id = 5")), "0");
  EXPECT_EQ(CurrentText(0), "6");

  // A row still being inserted is only dropped: nothing to ask.
  Action("actInsert")->trigger();
  Action("actDelete")->trigger();
  EXPECT_EQ(FDialogs.Questions.size(), 2);
  EXPECT_EQ(Form->Rows().State(), rsBrowse);
}

// Closing with an unposted edit offers Save or Discard. Cancel keeps the window, the edit and the
// typed value. No closes and stores nothing. Yes posts and closes. The form is made again after
// each close.
TEST_P(SqlFormTest, ClosingWithAnUnpostedEditAsksSaveDiscardOrCancel) {
  struct Case {
    TUserChoice Answer;
    bool Closes;
    QString Stored;
  };
  const Case cases[] = {
      {TUserChoice::Cancel, false, QStringLiteral("row 2")},
      {TUserChoice::No, true, QStringLiteral("row 2")},
      {TUserChoice::Yes, true, QStringLiteral("kept")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.Answer));
    // The form is missing only after an earlier case closed and freed it.
    if (!Form) {
      Form = std::make_unique<TSqlForm>(FApp.Services);
      Form->SetConnection(Conn);
      Form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    Run(Select());
    ASSERT_TRUE(Model()->setData(Model()->index(1, 1), "kept"));
    FDialogs.Choices.clear();
    FDialogs.ChoiceAnswers << c.Answer;
    EXPECT_EQ(Form->close(), c.Closes);
    ASSERT_EQ(FDialogs.Choices.size(), 1);
    EXPECT_TRUE(FDialogs.Choices.constFirst().endsWith(QStringLiteral("[Save/Discard]")))
        << FDialogs.Choices.constFirst().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select name from ") + Table + QStringLiteral(" where id = 2")),
              c.Stored);
    if (!c.Closes) {
      // Everything stays: the window, the row in its edit, the typed value.
      EXPECT_TRUE(Form->isVisible());
      EXPECT_EQ(Form->Rows().State(), rsEdit);
      EXPECT_EQ(Model()->index(1, 1).data().toString(), "kept");
      Action("actCancel")->trigger();
    } else {
      Form.reset();
    }
  }
  // Row 2's name goes back to "row 2" for the part that follows.
  Conn->ExecSQL(QStringLiteral("update ") + Table + QStringLiteral(" set name = 'row 2' where id = 2"));

  // Without an edit nothing is asked; a new run asks as closing does.
  Form = std::make_unique<TSqlForm>(FApp.Services);
  Form->SetConnection(Conn);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Run(Select());
  FDialogs.Choices.clear();
  ASSERT_TRUE(Model()->setData(Model()->index(1, 1), "again"));
  // A new run with a pending edit asks once, as closing does; the typed value is still on view
  // afterwards.
  Run(Select().replace(QStringLiteral("order by id"), QStringLiteral("order by id desc")));
  EXPECT_EQ(FDialogs.Choices.size(), 1);
  EXPECT_EQ(Model()->index(1, 1).data().toString(), "again");
  Action("actCancel")->trigger();
  // After the cancel there is no edit, so closing adds no question.
  EXPECT_TRUE(Form->close());
  EXPECT_EQ(FDialogs.Choices.size(), 1);
}

// All rows are fetched first. A second connection adds id 0 and changes id 10. Refresh then shows
// the new first row, keeps id 10 current with its new name, and moves the grid's current index
// with it.
TEST_P(SqlFormTest, RefreshShowsRowsOfAnotherProgramAndKeepsTheCurrentRow) {
  Run(Select());
  // All rows fetched: SQLite lets another connection write only once no read is open.
  Action("actLast")->trigger();
  // Position 9 is id 10.
  Form->Rows().MoveTo(9);
  ASSERT_EQ(CurrentText(0), "10");
  TUniConnection other;
  ASSERT_NO_FATAL_FAILURE(ConnectOther(other));
  other.ExecSQL(QStringLiteral("insert into ") + Table +
                QStringLiteral(" (id, name) values (0, 'before all')"));
  other.ExecSQL(QStringLiteral("update ") + Table +
                QStringLiteral(" set name = 'changed there' where id = 10"));
  other.Disconnect();
  Action("actRefresh")->trigger();
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  EXPECT_EQ(Model()->index(0, 1).data().toString(), "before all");
  EXPECT_EQ(CurrentText(0), "10");
  EXPECT_EQ(CurrentText(1), "changed there");
  EXPECT_EQ(Grid()->currentIndex().row(), Form->Rows().CurrentRow());
}

// Rows from a statement other than a select are shown but never run again, so Refresh is off. An
// insert with returning inserts once. On Postgres its rows show, and in a script the last
// row-returning statement is the one displayed.
TEST_P(SqlFormTest, RowReturningStatementThatIsNotASelectRunsOnce) {
  // Rows handed over by the statement that made them: shown, never run again.
  Run(QStringLiteral("with t as (select 7 as a, 'seven' as b) select * from t"));
  ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
  EXPECT_EQ(Model()->rowCount(), 1);
  EXPECT_EQ(Model()->index(0, 0).data().toString(), "7");
  EXPECT_FALSE(Action("actRefresh")->isEnabled());

  // An insert that returns what it inserted inserts once. (SQLite's driver runs
  // it without handing its rows back.)
  Run(QStringLiteral("insert into ") + Table +
      QStringLiteral(" (id, name) values (500, 'once') returning id, name"));
  EXPECT_FALSE(Form->ShowsError()) << Form->InfoText().toStdString();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where name = 'once'")),
            "1");
  if (GetParam() == bPostgres) {
    ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
    EXPECT_EQ(Model()->rowCount(), 1);
    EXPECT_EQ(Model()->index(0, 0).data().toString(), "500");
    EXPECT_FALSE(Action("actRefresh")->isEnabled());
    // The last statement of a script that returns rows is shown, each run once.
    Run(QStringLiteral("update ") + Table + QStringLiteral(" set name = 'twice' where id = 500;\n") +
        QStringLiteral("insert into ") + Table +
        QStringLiteral(" (id, name) values (501, 'once') returning id;"));
    ASSERT_TRUE(GridPanel()->isVisible()) << Form->InfoText().toStdString();
    EXPECT_EQ(Model()->index(0, 0).data().toString(), "501");
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where id > 499")),
              "2");
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlFormTest, testing::Values(bPostgres, bSQLite), BackendName);

// Character and byte types get a button column, numbers a plain one, and LOB types a picture. With
// the flag false, each picture type gives its own index (memo gives 5, as the clob column does in
// the first test); with the flag true, every one gives 0.
TEST(GridColumns, KindsAndPictures) {
  struct Case {
    TFieldType Type;
    TGridColumnKind Kind;
    int PictureFull;
  };
  const Case cases[] = {
      {ftString, TGridColumnKind::Button, -1},     {ftFixedChar, TGridColumnKind::Button, -1},
      {ftWideString, TGridColumnKind::Button, -1}, {ftBytes, TGridColumnKind::Button, -1},
      {ftVarBytes, TGridColumnKind::Button, -1},   {ftCurrency, TGridColumnKind::Plain, -1},
      {ftInteger, TGridColumnKind::Plain, -1},     {ftBlob, TGridColumnKind::Picture, 1},
      {ftMemo, TGridColumnKind::Picture, 5},       {ftWideMemo, TGridColumnKind::Picture, 1},
      {ftGraphic, TGridColumnKind::Picture, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(FieldTypeName(c.Type).toStdString());
    EXPECT_EQ(GridColumnKind(c.Type), c.Kind);
    if (c.PictureFull >= 0) {
      EXPECT_EQ(GridPictureIndex(c.Type, false, nullptr), c.PictureFull);
      EXPECT_EQ(GridPictureIndex(c.Type, true, nullptr), 0);
    }
  }
}

// Needs no database. The file dialog answers are queued in order: in.sql for load and out.sql for
// save. The text round-trips as UTF-8, and the first filter offered is the SQL one. The wrap
// button toggles word wrap on and off, and clear empties the editor.
TEST(SqlFormCommands, OpenSaveClearAndWrap) {
  TTempHome home;
  TScriptedDialogs dialogs;
  QTemporaryDir dir;
  const QString in = dir.filePath("in.sql");
  const QString out = dir.filePath("out.sql");
  {
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("select 'Grüße' from t;\n");
  }
  // Services built from empty parts, enough for commands that do not touch a connection.
  const TWindowServices services{TWindowServices::TParts{}};
  TSqlForm form(services);
  form.show();
  dialogs.FileAnswers << in << out;
  FindComponentOrFail<QAction>(&form, "actLoadSql")->trigger();
  EXPECT_EQ(form.SqlText(), QStringLiteral("select 'Grüße' from t;\n"));
  FindComponentOrFail<QAction>(&form, "actSaveSql")->trigger();
  QFile saved(out);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saved.readAll()), form.SqlText());
  EXPECT_EQ(dialogs.FileFilters.value(0), "Sql file (*.sql)");
  auto *editor = FindComponentOrFail<QsciScintilla>(&form, "edtSql");
  FindComponentOrFail<QToolButton>(&form, "btnWrap")->click();
  EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapWord);
  FindComponentOrFail<QToolButton>(&form, "btnWrap")->click();
  EXPECT_EQ(editor->wrapMode(), QsciScintilla::WrapNone);
  FindComponentOrFail<QAction>(&form, "actClear")->trigger();
  EXPECT_TRUE(form.SqlText().isEmpty());
}

TEST(LobCellLabels, KindAndSizeFromTheFirstBytes) {
  struct Case {
    QByteArray Head;
    qint64 Length;
    bool Text;
    QString Label;
  };
  const QList<Case> cases = {
      {QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, '\0'), 5347738, false, "PNG 5.1 MB"},
      {"%PDF-1.7\n%", 319488, false, "PDF 312 KB"},
      {"\xEF\xBB\xBF  <?xml version=\"1.0\"?><a/>", 4096, true, "XML 4.0 KB"},
      {"<!DOCTYPE html><html>", 700, false, "HTML 700 bytes"},
      {"{\"a\": [1, 2", 12, true, "JSON 12 bytes"},
      {"{\\rtf1\\ansi", 2048, false, "RTF 2.0 KB"},
      {"first line\nsecond", 17, true, "first line"},
      {"plain text in a BLOB", 20, false, "plain text in a BLOB"},
      {QByteArray("\x01\x02\x03\x00\xff", 5), 5, false, "Binary 5 bytes"},
      {QByteArray("\xFF\xD8\xFF\xE0", 4), -1, false, "JPEG"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Label.toStdString());
    EXPECT_EQ(MakeLobCellLabel(c.Head, c.Length, c.Text).Text, c.Label);
  }
  EXPECT_EQ(ShortSize(0), "0 bytes");
  EXPECT_EQ(ShortSize(1023), "1023 bytes");
  EXPECT_EQ(ShortSize(1024), "1.0 KB");
  // 3 << 30 is 3 × 1024³ bytes, hence "3.0 GB".
  EXPECT_EQ(ShortSize(3LL << 30), "3.0 GB");
}
