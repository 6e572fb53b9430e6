/*
 * Tests the create-table dialog in two ways. The first suite runs it offline over a "DB2" table
 * creator, with scripted message boxes collecting what it would show. The second runs it end to
 * end on a server for each of two kinds. In the offline fixture, Design fills the grids through
 * the insert buttons the way a user would. CheckDesign reports the first problem as a message,
 * place, row and column, and Validate also shows that message and moves to the offending control.
 * In the server suite, PressOk arms a hook for the modal "Execute SQL" window before clicking OK,
 * and TearDown drops the tables a test may have left.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "db/TableInfo.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "tablecreate/CreateTableDialog.h"
#include "tablecreate/NewTableCreator.h"
#include "tablecreate/TableCreateModule.h"
#include "tablecreate/TableCreator.h"
#include "ui/CreateTableDlg.h"
#include "ui/TableCreateExecuteForm.h"
#include "ui/WindowHooks.h"
#include "uikit/ScintillaHeaders.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// One row of the column grid. The three flags become the NotNull, PrimaryKey and AutoIncrement
// check boxes.
struct TColumnRow {
  QString name, type, defaultValue;
  bool notNull = false, primaryKey = false, autoIncrement = false;
};
// kind is the text put into the index type column, such as "UNIQUE" or "NON_UNIQUE".
struct TIndexRow {
  QString name, columns, kind;
};

class CreateTableDlgTest : public ::testing::Test {
protected:
  // Both modules are initialized before CreateTableCreator is asked for the "DB2" kind. FCreator
  // is declared before FDialog, so the dialog is destroyed first and never outlives the creator it
  // was given.
  void SetUp() override {
    InitializeDBModule();
    InitializeTableCreateModule();
    FCreator = CreateTableCreator(QStringLiteral("DB2"));
    FDialog = std::make_unique<TCreateTableDlg>();
    FDialog->SetTableCreator(FCreator.get());
  }

  // Fails the test when no child of that name and type exists, so callers never get null.
  template <class T> T *Find(const QString &name) { return FindComponentOrFail<T>(FDialog.get(), name); }
  QTableWidget *Columns() { return Find<QTableWidget>("grdColumns"); }
  QTableWidget *Indexes() { return Find<QTableWidget>("grdIndexes"); }
  // A cell with no item reads as an empty string, so a check on it fails by comparison instead of
  // dereferencing null.
  QString ColumnText(int row, int column) {
    QTableWidgetItem *item = Columns()->item(row, column);
    return item ? item->text() : QString();
  }
  bool ColumnChecked(int row, int column) {
    QTableWidgetItem *item = Columns()->item(row, column);
    return item && item->checkState() == Qt::Checked;
  }
  // The dialog reacts to this change. Switching NotNull off also clears key and identity on that
  // row, as ClearingNotNull... shows.
  void SetCheck(int row, int column, bool on) {
    Columns()->item(row, column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // Adds the rows with the grids' insert buttons, as a user does, then types them.
  void Design(const QString &table, const QList<TColumnRow> &columns, const QList<TIndexRow> &indexes = {}) {
    Find<QLineEdit>("edtTableName")->setText(table);
    for (const TColumnRow &c : columns) {
      Find<QToolButton>("btnInsertColumn")->click();
      // The insert button makes the new row current, so currentRow is the row just added.
      const int row = Columns()->currentRow();
      Columns()->item(row, TCreateTableDlg::colName)->setText(c.name);
      Columns()->item(row, TCreateTableDlg::colType)->setText(c.type);
      Columns()->item(row, TCreateTableDlg::colDefault)->setText(c.defaultValue);
      // Key and identity rows always get NotNull, and it is set before those two boxes. The other
      // order would be wrong, because switching NotNull off clears key and identity.
      SetCheck(row, TCreateTableDlg::colNotNull, c.notNull || c.primaryKey || c.autoIncrement);
      SetCheck(row, TCreateTableDlg::colPrimaryKey, c.primaryKey);
      SetCheck(row, TCreateTableDlg::colAutoIncrement, c.autoIncrement);
    }
    for (const TIndexRow &i : indexes) {
      Find<QToolButton>("btnInsertIndex")->click();
      const int row = Indexes()->currentRow();
      Indexes()->item(row, TCreateTableDlg::idxName)->setText(i.name);
      Indexes()->item(row, TCreateTableDlg::idxColumns)->setText(i.columns);
      Indexes()->item(row, TCreateTableDlg::idxType)->setText(i.kind);
    }
  }

  // Messages and errors the dialog would show are collected here instead of opening. The tests
  // compare these lists.
  TScriptedDialogs FDialogs;
  std::unique_ptr<TTableCreator> FCreator;
  std::unique_ptr<TCreateTableDlg> FDialog;
};

struct TValidationCase {
  const char *title;
  QString table;
  QList<TColumnRow> columns;
  QList<TIndexRow> indexes;
  // When the design passes, place is P::None and row and column are -1.
  QString message; // empty: the design passes
  TCreateTableProblem::TPlace place;
  // Row and column of the grid cell the problem points at, or -1 when it names no row or no grid.
  int row;
  int column;
};

TEST_F(CreateTableDlgTest, ValidationStopsAtTheFirstProblemInItsOrder) {
  using P = TCreateTableProblem;
  using D = TCreateTableDlg;
  const TColumnRow id{"ID", "integer"};
  const TColumnRow name{"NAME", "varchar(255)"};
  // The cases follow the order of the checks: table name, then each column row (its own checks
  // before the duplicate check), then index rows. In "same column twice", ID is at row 1 and again
  // at row 3, so the problem points at row index 2, colName. In "a row's own checks come before
  // the duplicate", row 2 repeats ID but has no type, so the missing type wins. Names are compared
  // case-sensitively, so "ab" and "AB" pass.
  const QList<TValidationCase> cases = {
      {"empty table name", "  ", {id}, {}, "Please input Table Name", P::TableName, -1, -1},
      {"table name with #",
       "T#1",
       {id},
       {},
       "Table Name can not contain char \" #  \".",
       P::TableName,
       -1,
       -1},
      {"no column", "T", {}, {}, "No Field, Please add", P::Columns, -1, D::colName},
      {"column name empty",
       "T",
       {id, {" ", "integer"}},
       {},
       "Please input Field Name, Row: 2",
       P::Columns,
       1,
       D::colName},
      {"column name with (",
       "T",
       {{"A(B", "integer"}},
       {},
       "Field Name can not contain char \" (  \". Row: 1",
       P::Columns,
       0,
       D::colName},
      {"type empty", "T", {id, {"X", ""}}, {}, "Please select Data Type, Row: 2", P::Columns, 1, D::colType},
      {"key on clob",
       "T",
       {{"C", "clob", "", true, true}},
       {},
       "can not set primary key to data type clob",
       P::Columns,
       0,
       D::colPrimaryKey},
      {"key on long varchar",
       "T",
       {{"L", "long varchar", "", true, true}},
       {},
       "can not set primary key to data type long varchar",
       P::Columns,
       0,
       D::colPrimaryKey},
      {"same column twice",
       "T",
       {id, name, {"ID", "bigint"}},
       {},
       "Duplicate column name \"ID\" at row 1 and row 3",
       P::Columns,
       2,
       D::colName},
      {"a row's own checks come before the duplicate",
       "T",
       {id, {"ID", ""}},
       {},
       "Please select Data Type, Row: 2",
       P::Columns,
       1,
       D::colType},
      {"columns before indexes",
       "T",
       {id, {"", "integer"}},
       {{"", "ID", "UNIQUE"}},
       "Please input Field Name, Row: 2",
       P::Columns,
       1,
       D::colName},
      {"names that differ in case pass", "T", {{"ab", "integer"}, {"AB", "clob"}}, {}, "", P::None, -1, -1},
      {"index name empty",
       "T",
       {id},
       {{" ", "ID", "UNIQUE"}},
       "Please input Index Name, Row: 1",
       P::Indexes,
       0,
       D::idxName},
      {"index name with -",
       "T",
       {id},
       {{"IX-1", "ID", "UNIQUE"}},
       "Index Name can not contain char \" -  \". Row: 1",
       P::Indexes,
       0,
       D::idxName},
      {"index columns empty",
       "T",
       {id},
       {{"IX1", "ID", "UNIQUE"}, {"IX2", " ", "UNIQUE"}},
       "Please input Columns, Row: 2",
       P::Indexes,
       1,
       D::idxColumns},
      {"same index twice",
       "T",
       {id, name},
       {{"IX", "ID", "UNIQUE"}, {"IX", "NAME", "NON_UNIQUE"}},
       "Duplicate index name \"IX\" at row 1 and row 2",
       P::Indexes,
       1,
       D::idxName},
      {"a good design", "T", {id, name}, {{"IX", "ID,NAME", "UNIQUE"}}, "", P::None, -1, -1},
  };
  // The dialog must be the active window, or hasFocus on the table name edit could never be true.
  FDialog->show();
  QApplication::setActiveWindow(FDialog.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(FDialog.get()));
  for (const TValidationCase &c : cases) {
    SCOPED_TRACE(c.title);
    // Both grids are emptied and the first tab restored, so nothing carries over from the previous
    // case and the tab check below shows that Validate itself switched the tab.
    Columns()->setRowCount(0);
    Indexes()->setRowCount(0);
    Find<QTabWidget>("pcTable")->setCurrentIndex(0);
    Design(c.table, c.columns, c.indexes);
    // Cleared after Design, so only the message shown by Validate is compared.
    FDialogs.Messages.clear();
    // CheckDesign only reports and shows nothing. Messages are therefore compared only after
    // Validate.
    const TCreateTableProblem problem = FDialog->CheckDesign();
    EXPECT_EQ(problem.Message, c.message);
    EXPECT_EQ(problem.Place, c.place);
    EXPECT_EQ(problem.Row, c.row);
    EXPECT_EQ(problem.Column, c.column);

    // Validate shows the message and points at the offending control.
    EXPECT_EQ(FDialog->Validate(), c.message.isEmpty());
    EXPECT_EQ(FDialogs.Messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    if (c.place == P::TableName)
      EXPECT_TRUE(Find<QLineEdit>("edtTableName")->hasFocus());
    if (c.place == P::Columns || c.place == P::Indexes) {
      QTableWidget *grid = c.place == P::Columns ? Columns() : Indexes();
      // A grid's parent is its tab page, so the current tab must be the page holding the offending
      // grid.
      EXPECT_EQ(Find<QTabWidget>("pcTable")->currentWidget(), grid->parentWidget());
      // The "no column" case points at the grid with row -1, and then there is no cell to check.
      if (c.row >= 0) {
        EXPECT_EQ(grid->currentRow(), c.row);
        EXPECT_EQ(grid->currentColumn(), c.column);
      }
    }
  }
}

// A key on a clob fails validation, so OK stops before the execute window. Its status stays empty
// and Created stays false.
TEST_F(CreateTableDlgTest, OkRunsNothingWhileTheDesignIsWrong) {
  Design("T", {{"C", "clob", "", true, true}});
  Find<QPushButton>("OKBtn")->click();
  EXPECT_EQ(FDialogs.Messages, QStringList{"can not set primary key to data type clob"});
  EXPECT_TRUE(FDialog->ExecuteForm()->Status().isEmpty()) << "no SQL window, nothing sent";
  EXPECT_FALSE(FDialog->Created());
}

TEST_F(CreateTableDlgTest, FieldTypeModeSwitchesEveryRowAndAutoDetectRestoresTheLoadedTypes) {
  const QStringList modes = {"Auto Detect", "varchar(255)", "clob"};
  QComboBox *mode = Find<QComboBox>("cbbFieldTypeMode");
  QStringList offered;
  for (int i = 0; i < mode->count(); ++i)
    offered << mode->itemText(i);
  EXPECT_EQ(offered, modes);

  // Maps proposed field names to detected types. The dialog turns all three entries into rows.
  TNameValueList proposal(TNameMatch::ExactFirst);
  proposal.SetValue("id", "integer");
  proposal.SetValue("doc.body", "blob");
  proposal.SetValue("Id", "bigint");
  FDialog->SetFields(&proposal);
  // Names are upper-cased, "." becomes "_", and the second "ID" gets the suffix "_001".
  FDialog->LoadFields();
  // Names cleaned, in DB2's case and made unique.
  ASSERT_EQ(Columns()->rowCount(), 3);
  EXPECT_EQ(ColumnText(0, TCreateTableDlg::colName), "ID");
  EXPECT_EQ(ColumnText(1, TCreateTableDlg::colName), "DOC_BODY");
  EXPECT_EQ(ColumnText(2, TCreateTableDlg::colName), "ID_001");
  // A row added by hand has no detected type.
  Columns()->setCurrentCell(2, 0);
  Find<QToolButton>("btnInsertColumn")->click();
  Columns()->item(3, TCreateTableDlg::colName)->setText("EXTRA");
  Columns()->item(3, TCreateTableDlg::colType)->setText("date");

  // A fixed type overwrites every row, the hand-added one included. Auto Detect puts back the
  // loaded types and leaves the hand row empty: its "date" is not restored, since it had no
  // detected type.
  const QList<QPair<QString, QStringList>> steps = {
      {"clob", {"clob", "clob", "clob", "clob"}},
      {"varchar(255)", {"varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)"}},
      {"Auto Detect", {"integer", "blob", "bigint", ""}},
  };
  for (const auto &[choice, types] : steps) {
    mode->setCurrentIndex(mode->findText(choice));
    // setCurrentIndex does not emit activated, which Qt emits only on user interaction. The test
    // emits it itself so the dialog's handler runs.
    Q_EMIT mode->activated(mode->currentIndex());
    QStringList now;
    for (int row = 0; row < Columns()->rowCount(); ++row)
      now << ColumnText(row, TCreateTableDlg::colType);
    EXPECT_EQ(now, types) << choice.toStdString();
  }
}

TEST_F(CreateTableDlgTest, ClearingNotNullClearsKeyAndIdentityOfThatRowOnly) {
  // Both rows start with all three boxes checked.
  Design("T", {{"ID", "integer", "", true, true, true}, {"K", "integer", "", true, true, true}});
  SetCheck(0, TCreateTableDlg::colPrimaryKey, false); // other boxes leave the row alone
  EXPECT_TRUE(ColumnChecked(0, TCreateTableDlg::colAutoIncrement));
  EXPECT_TRUE(ColumnChecked(0, TCreateTableDlg::colNotNull));
  // Clearing NotNull on row 1 clears its key and identity. Row 0 keeping its identity shows only
  // that row is touched.
  SetCheck(1, TCreateTableDlg::colNotNull, false);
  EXPECT_FALSE(ColumnChecked(1, TCreateTableDlg::colPrimaryKey));
  EXPECT_FALSE(ColumnChecked(1, TCreateTableDlg::colAutoIncrement));
  EXPECT_TRUE(ColumnChecked(0, TCreateTableDlg::colAutoIncrement));
}

TEST_F(CreateTableDlgTest, InsertAndDeleteRows) {
  // On an empty grid, delete does nothing and asks nothing. With rows but no selection it asks the
  // user to select (checked below).
  Find<QToolButton>("btnDeleteColumn")->click(); // empty grid: nothing happens
  EXPECT_TRUE(FDialogs.Messages.isEmpty());
  Design("T", {{"A", "integer"}, {"B", "integer"}});
  EXPECT_EQ(ColumnText(1, TCreateTableDlg::colName), "B") << "inserted after the selected row";
  Columns()->setCurrentCell(0, 0);
  // With row 0 current, the blank row goes to index 1 and pushes B to 2.
  Find<QToolButton>("btnInsertColumn")->click();
  EXPECT_EQ(Columns()->rowCount(), 3);
  EXPECT_EQ(ColumnText(1, TCreateTableDlg::colName), "");
  EXPECT_EQ(ColumnText(2, TCreateTableDlg::colName), "B");
  // Deletes the current row, which is the blank one just inserted, so B is back at index 1.
  Find<QToolButton>("btnDeleteColumn")->click();
  EXPECT_EQ(Columns()->rowCount(), 2);
  EXPECT_EQ(ColumnText(1, TCreateTableDlg::colName), "B");
  // Clearing both the selection and the current item leaves no row chosen, so delete shows its
  // message instead of removing anything.
  Columns()->clearSelection();
  Columns()->setCurrentItem(nullptr);
  Find<QToolButton>("btnDeleteColumn")->click();
  Find<QToolButton>("btnInsertIndex")->click();
  Indexes()->clearSelection();
  Indexes()->setCurrentItem(nullptr);
  Find<QToolButton>("btnDeleteIndex")->click();
  EXPECT_EQ(FDialogs.Messages, QStringList({"Please select the COLUMN you want to delete.",
                                            "Please select the INDEX you want to delete."}));
  EXPECT_EQ(Columns()->rowCount(), 2);
  EXPECT_EQ(Indexes()->rowCount(), 1);
  // With nothing selected a new row goes to the top.
  Find<QToolButton>("btnInsertColumn")->click();
  EXPECT_EQ(ColumnText(0, TCreateTableDlg::colName), "");
  EXPECT_EQ(ColumnText(1, TCreateTableDlg::colName), "A");
}

TEST_F(CreateTableDlgTest, ViewSqlShowsTheCreatorsSqlWithoutValidating) {
  // Names that differ only in case pass here and keep their own types and defaults
  // in the SQL (the creator numbers the second).
  Design("Docs", {{"ab", "integer", "5"}, {"AB", "clob", "x"}, {"", "date"}});
  auto *change = Find<QToolButton>("btnChangeView");
  // The button's text names the view now shown; clicking the button shows the other one.
  EXPECT_EQ(change->text(), "View Form");
  FDialog->ViewSql();
  EXPECT_EQ(change->text(), "View SQL");
  EXPECT_EQ(FDialog->findChild<QStackedWidget *>()->currentWidget()->objectName(), "pnlSql");
  auto *sql = Find<QsciScintilla>("synSql");
  EXPECT_TRUE(sql->isReadOnly());
  // The SQL pane holds exactly what the creator generates from the current design.
  EXPECT_EQ(sql->text(), FCreator->GetSql());
  EXPECT_TRUE(sql->text().contains("\"ab\" integer DEFAULT '5' ,")) << sql->text().toStdString();
  // The second of two names that differ only in case gets "_2" appended.
  EXPECT_TRUE(sql->text().contains("\"AB_2\" clob DEFAULT 'x' ,")) << sql->text().toStdString();
  EXPECT_TRUE(FDialogs.Messages.isEmpty()) << "no validation before View SQL";
  FDialog->ViewForm();
  EXPECT_EQ(change->text(), "View Form");
  EXPECT_EQ(FDialog->findChild<QStackedWidget *>()->currentWidget()->objectName(), "pnlDesign");
  // The split button's face switches to the other view; its menu holds both.
  change->click();
  EXPECT_EQ(FDialog->findChild<QStackedWidget *>()->currentWidget()->objectName(), "pnlSql");
  FindComponentOrFail<QAction>(change->menu(), "mniViewForm")->trigger();
  EXPECT_EQ(change->text(), "View Form");
}

// The whole road on a real server: design, look at the SQL, create through the
// "Execute SQL" window, read the table back in display mode.
class CreateTableOnServer : public ::testing::TestWithParam<QString> {
protected:
  void SetUp() override {
    InitializeDBModule();
    InitializeTableCreateModule();
    // The parameter picks the creator kind and the connection. For SQLite the database lives in
    // FDir and FSchema stays empty. The unique, upper-cased table name keeps runs apart.
    FKind = GetParam();
    FFactory = std::make_unique<TDBObjectFactory>(FKind);
    if (FKind == "DB2") {
      ASSERT_NO_FATAL_FAILURE(ConnectPg(*FFactory->GetConnection()));
      FSchema = "public";
    } else {
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*FFactory->GetConnection(), FDir));
    }
    FFactory->GetDBDictionary()->SchemaName = FSchema;
    FTable = UniqueName("CT_DESIGN").toUpper();
    FCreator = CreateTableCreator(FKind);
    FCreator->SetSqlExecutor(FFactory->GetSqlExecutor());
  }
  void TearDown() override {
    // Nothing is cleaned up when setup failed before connecting. The test table and its "_O"
    // companion are both dropped, and errors are swallowed, so a table that was never created does
    // not fail the teardown.
    if (!FFactory || !FFactory->GetConnection()->Connected())
      return;
    for (const QString &table : {FTable, FTable + "_O"})
      try {
        FFactory->GetConnection()->ExecSQL(
            "drop table if exists " + FFactory->GetDBDictionary()->GetQualifiedTableName(FSchema, table));
      } catch (const std::exception &) {
      }
  }
  // A dialog over the session, as the tree's "Create Table" makes it.
  std::unique_ptr<TCreateTableDlg> NewDialog() {
    auto dialog = std::make_unique<TCreateTableDlg>();
    dialog->SetTableCreator(FCreator.get());
    // Unlike the fixture's dialog, this one has the dictionary; the test checks its schema box
    // shows FSchema.
    dialog->SetDictionary(FFactory->GetDBDictionary());
    return dialog;
  }
  // Unlike Design, each box is set exactly as given, with no NotNull implied by a key or identity.
  void Type(TCreateTableDlg &dialog, const QList<TColumnRow> &columns, const QList<TIndexRow> &indexes) {
    auto *grid = FindComponentOrFail<QTableWidget>(&dialog, "grdColumns");
    for (const TColumnRow &c : columns) {
      FindComponentOrFail<QToolButton>(&dialog, "btnInsertColumn")->click();
      const int row = grid->currentRow();
      grid->item(row, TCreateTableDlg::colName)->setText(c.name);
      grid->item(row, TCreateTableDlg::colType)->setText(c.type);
      grid->item(row, TCreateTableDlg::colDefault)->setText(c.defaultValue);
      grid->item(row, TCreateTableDlg::colNotNull)->setCheckState(c.notNull ? Qt::Checked : Qt::Unchecked);
      grid->item(row, TCreateTableDlg::colPrimaryKey)
          ->setCheckState(c.primaryKey ? Qt::Checked : Qt::Unchecked);
      grid->item(row, TCreateTableDlg::colAutoIncrement)
          ->setCheckState(c.autoIncrement ? Qt::Checked : Qt::Unchecked);
    }
    auto *indexGrid = FindComponentOrFail<QTableWidget>(&dialog, "grdIndexes");
    for (const TIndexRow &i : indexes) {
      FindComponentOrFail<QToolButton>(&dialog, "btnInsertIndex")->click();
      const int row = indexGrid->currentRow();
      indexGrid->item(row, TCreateTableDlg::idxName)->setText(i.name);
      indexGrid->item(row, TCreateTableDlg::idxColumns)->setText(i.columns);
      indexGrid->item(row, TCreateTableDlg::idxType)->setText(i.kind);
    }
  }
  // Presses "OK"; action runs inside the "Execute SQL" window.
  void PressOk(TCreateTableDlg &dialog, std::function<void(TTableCreateExecuteForm *)> action) {
    bool shown = false;
    // The hook is armed before the click because the execute window is modal: the click returns
    // only after it closes. `shown` proves the hook ran.
    WhenModalShows([&](QWidget *modal) {
      shown = true;
      auto *form = qobject_cast<TTableCreateExecuteForm *>(modal);
      // An ASSERT inside the lambda only returns from the lambda, so a wrong modal fails without
      // running the action.
      ASSERT_NE(form, nullptr);
      action(form);
    });
    FindComponentOrFail<QPushButton>(&dialog, "OKBtn")->click();
    EXPECT_TRUE(shown);
  }
  static void Click(QWidget *form, const QString &button) {
    FindComponentOrFail<QPushButton>(form, button)->click();
  }
  // An exact, case-sensitive match against the schema's table list. FTable is upper-case.
  bool TableExists() { return FFactory->GetDBDictionary()->GetTables(FSchema).contains(FTable); }

  TScriptedDialogs FDialogs;
  QTemporaryDir FDir;
  QString FKind, FSchema, FTable;
  std::unique_ptr<TDBObjectFactory> FFactory;
  std::unique_ptr<TTableCreator> FCreator;
};

TEST_P(CreateTableOnServer, DesignCreateAndReadBack) {
  // Every kind of column the server takes: numbers, texts, dates and LOBs.
  QList<TColumnRow> columns = {{"ID", "integer", "", true, true, FCreator->SupportsAutoIncrement()},
                               {"NAME", "varchar(255)", "nobody", true},
                               {"CODE", "char(254)"},
                               {"SMALL", "smallint"},
                               {"BIG", "bigint"},
                               {"AMOUNT", "decimal(18, 2)"},
                               {"RATIO", "real"},
                               {"BORN", "date"},
                               {"AT_TIME", "time"},
                               {"STAMP", "timestamp", "now"},
                               {"BODY", "blob"},
                               {"NOTE", "clob"}};
  if (FKind == "DB2")
    columns << TColumnRow{"WIDE", "dbclob"};
  const QString uniqueIndex = "UX_NAME_CODE_" + FTable;
  std::unique_ptr<TCreateTableDlg> dialog = NewDialog();
  EXPECT_EQ(FindComponentOrFail<QComboBox>(dialog.get(), "cbbSchema")->currentText(), FSchema);
  FindComponentOrFail<QLineEdit>(dialog.get(), "edtTableName")->setText(FTable);
  Type(*dialog, columns, {{uniqueIndex, "NAME,CODE", "UNIQUE"}});

  dialog->ViewSql();
  const QString sql = FindComponentOrFail<QsciScintilla>(dialog.get(), "synSql")->text();
  // Generated names are quoted, in the kind's letter case.
  EXPECT_TRUE(
      sql.contains("CONSTRAINT \"" + FCreator->NormalizeNameCase("pk_" + FTable) + "\" PRIMARY KEY(\"ID\")"))
      << sql.toStdString();
  EXPECT_TRUE(sql.contains("create unique index \"" + FCreator->NormalizeNameCase(uniqueIndex) + "\" on"))
      << sql.toStdString();
  dialog->ViewForm();

  QString shownSql;
  // The test captures the SQL the window shows, then appends an insert, to prove the edited text
  // is what runs.
  PressOk(*dialog, [&](TTableCreateExecuteForm *form) {
    shownSql = form->SqlEditor()->text();
    // The user's last edit runs too.
    form->SqlEditor()->setText(shownSql.trimmed() + "\r\ninsert into " +
                               FFactory->GetDBDictionary()->GetQualifiedTableName(FSchema, FTable) +
                               " (\"NAME\", \"CODE\") values ('edited', 'c1');\r\n");
    Click(form, "btnExecute");
  });
  EXPECT_EQ(shownSql, sql);
  EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join("\n").toStdString();
  EXPECT_EQ(FDialogs.Messages, QStringList{"Table " + FTable + " created."});
  EXPECT_TRUE(dialog->Created());
  EXPECT_EQ(dialog->ExecuteForm()->Status(), "created");
  // Exactly one row with NAME 'edited' shows the appended insert ran after the create.
  EXPECT_EQ(FFactory->GetDBDictionary()->GetRecordCount(
                "select * from " + FFactory->GetDBDictionary()->GetQualifiedTableName(FSchema, FTable) +
                " where \"NAME\" = 'edited'"),
            1);

  // "View Table Struct": the same dialog class in display mode.
  std::unique_ptr<TTableInfo> info = FFactory->GetDBDictionary()->GetTableInfo(FSchema, FTable);
  std::unique_ptr<TCreateTableDlg> view = std::make_unique<TCreateTableDlg>();
  view->SetTableCreator(FCreator.get());
  // In display mode the four insert and delete buttons are hidden, which the loop below checks.
  view->SetDisplayMode();
  view->SetDictionary(FFactory->GetDBDictionary());
  view->ShowTableInfo(*info);
  for (const QString &button : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
    EXPECT_TRUE(FindComponentOrFail<QToolButton>(view.get(), button)->isHidden()) << button.toStdString();
  EXPECT_EQ(FindComponentOrFail<QLineEdit>(view.get(), "edtTableName")->text(), FTable);
  auto *grid = FindComponentOrFail<QTableWidget>(view.get(), "grdColumns");
  ASSERT_EQ(grid->rowCount(), columns.size());
  for (int row = 0; row < columns.size(); ++row) {
    SCOPED_TRACE(columns[row].name.toStdString());
    EXPECT_EQ(grid->item(row, TCreateTableDlg::colName)->text(), columns[row].name);
    EXPECT_FALSE(grid->item(row, TCreateTableDlg::colType)->text().isEmpty());
    EXPECT_EQ(grid->item(row, TCreateTableDlg::colPrimaryKey)->checkState() == Qt::Checked,
              columns[row].primaryKey);
    // ID is NotNull as typed, and it must read back that way.
    EXPECT_EQ(grid->item(row, TCreateTableDlg::colNotNull)->checkState() == Qt::Checked,
              columns[row].notNull || columns[row].name == "ID");
  }
  EXPECT_EQ(grid->item(0, TCreateTableDlg::colAutoIncrement)->checkState() == Qt::Checked, true)
      << "an identity column (SQLite: the integer key, which numbers the rows)";
  EXPECT_TRUE(grid->item(1, TCreateTableDlg::colDefault)->text().contains("nobody"));
  // A column without a default reads back as an empty cell.
  EXPECT_EQ(grid->item(2, TCreateTableDlg::colDefault)->text(), "") << "no default, not the word NULL";
  auto *indexes = FindComponentOrFail<QTableWidget>(view.get(), "grdIndexes");
  bool found = false;
  for (int row = 0; row < indexes->rowCount(); ++row)
    if (indexes->item(row, TCreateTableDlg::idxName)->text().compare(uniqueIndex, Qt::CaseInsensitive) == 0) {
      found = true;
      EXPECT_EQ(indexes->item(row, TCreateTableDlg::idxColumns)->text(), "NAME,CODE");
      EXPECT_EQ(indexes->item(row, TCreateTableDlg::idxType)->text(), "UNIQUE");
    }
  EXPECT_TRUE(found) << "the unique two-column index";
  // Display mode: "OK" closes without any check and runs nothing.
  FDialogs.Messages.clear();
  FindComponentOrFail<QPushButton>(view.get(), "OKBtn")->click();
  EXPECT_EQ(view->result(), QDialog::Accepted);
  EXPECT_TRUE(FDialogs.Messages.isEmpty());
  EXPECT_TRUE(view->ExecuteForm()->Status().isEmpty());
}

// A doubled comma makes a create statement the server refuses. The error must leave both windows
// open and no table behind.
TEST_P(CreateTableOnServer, RefusedStatementIsShownAndTheWindowsStayOpen) {
  std::unique_ptr<TCreateTableDlg> dialog = NewDialog();
  FindComponentOrFail<QLineEdit>(dialog.get(), "edtTableName")->setText(FTable);
  Type(*dialog, {{"ID", "integer"}, {"BAD", "integer"}}, {});
  PressOk(*dialog, [&](TTableCreateExecuteForm *form) {
    // A statement the server refuses.
    form->SqlEditor()->setText(form->SqlEditor()->text().replace("\"BAD\" integer", "\"BAD\" integer,,"));
    Click(form, "btnExecute");
    EXPECT_EQ(FDialogs.Errors.size(), 1);
    EXPECT_TRUE(form->isVisible()) << "the window stays open for another try";
    // An error leaves the status empty; only Cancel sets "canceled".
    EXPECT_TRUE(form->Status().isEmpty()) << "an error leaves the status";
    Click(form, "btnCancel");
  });
  EXPECT_EQ(dialog->ExecuteForm()->Status(), "canceled");
  EXPECT_TRUE(FDialogs.Messages.isEmpty()) << "canceled: the dialog stays open silently";
  EXPECT_FALSE(dialog->Created());
  EXPECT_FALSE(TableExists()) << "nothing half-created";
}

TEST_P(CreateTableOnServer, IndexFailingAfterTheTableTellsWhichStatementAndThatTheTableExists) {
  // Another table already holds an index of the name the new index gets.
  TUniConnection *connection = FFactory->GetConnection();
  const QString other = FFactory->GetDBDictionary()->GetQualifiedTableName(FSchema, FTable + "_O");
  // The clashing index is put on another table first, so that the table statement succeeds and
  // only the index statement fails.
  connection->ExecSQL("create table " + other + " (\"A\" integer)");
  // Under the name the creator gives it (DB2 folds an unquoted name to capitals).
  const QString taken = FCreator->NormalizeNameCase("IX_TAKEN_" + FTable);
  connection->ExecSQL("create index \"" + taken + "\" on " + other + " (\"A\")");
  std::unique_ptr<TCreateTableDlg> dialog = NewDialog();
  FindComponentOrFail<QLineEdit>(dialog.get(), "edtTableName")->setText(FTable);
  Type(*dialog, {{"ID", "integer"}, {"NAME", "varchar(255)"}}, {{"IX_TAKEN", "NAME", "NON_UNIQUE"}});
  PressOk(*dialog, [&](TTableCreateExecuteForm *form) {
    Click(form, "btnExecute");
    ASSERT_EQ(FDialogs.Errors.size(), 1);
    const QString error = FDialogs.Errors.constFirst();
    EXPECT_TRUE(error.startsWith("Table ")) << error.toStdString();
    EXPECT_TRUE(error.contains(FTable)) << error.toStdString();
    EXPECT_TRUE(error.contains("was created, but the statement \"create index \"" + taken + "\""))
        << error.toStdString();
    EXPECT_TRUE(form->isVisible());
    Click(form, "btnCancel");
  });
  EXPECT_TRUE(TableExists());
}

// The tree's "Create Table" path: the widget library's dialog opens for an empty
// proposal and reports the table it created.
TEST_P(CreateTableOnServer, NewTableCreatorOpensTheDialogOfTheWidgetLibrary) {
  const TWindowHooks hooks;
  QString shownName = "not shown";
  // The outer hook handles the create dialog. Inside it, a second hook is armed for the execute
  // window before OK is clicked, since that window opens modally from the dialog.
  WhenModalShows([&](QWidget *modal) {
    auto *dialog = qobject_cast<TCreateTableDlg *>(modal);
    ASSERT_NE(dialog, nullptr);
    shownName = dialog->GetTableName();
    FindComponentOrFail<QLineEdit>(dialog, "edtTableName")->setText(FTable);
    Type(*dialog, {{"ID", "integer", "", true, true}}, {});
    WhenModalShows([](QWidget *form) { Click(form, "btnExecute"); });
    Click(dialog, "OKBtn");
  });
  TNewTableCreator creator;
  // Execute opens the dialog modally and answers true here, after the table was created.
  EXPECT_TRUE(creator.Execute(FFactory.get()));
  EXPECT_EQ(shownName, "") << "the dialog starts empty";
  EXPECT_EQ(creator.TableName(), FTable);
  EXPECT_TRUE(TableExists());
  EXPECT_EQ(FDialogs.Messages, QStringList{"Table " + FTable + " created."});
}

// The name generator gives each instance its kind as its name, "DB2" or "SQLite".
INSTANTIATE_TEST_SUITE_P(Kinds, CreateTableOnServer,
                         ::testing::Values(QStringLiteral("DB2"), QStringLiteral("SQLite")),
                         [](const auto &info) { return info.param.toStdString(); });
} // namespace
