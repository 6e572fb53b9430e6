#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "tablecreate/CreateTableDialog.h"
#include "tablecreate/TableCreator.h"
#include "ui/DBObjectView.h"
#include "ui/FormManager.h"
#include "ui/LogonDialog.h"
#include "ui/MDIPager.h"
#include "ui/MainForm.h"
#include "ui/QueryForm.h"
#include "ui/RowSetModel.h"
#include "ui/SqlForm.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Commands that must be enabled exactly while logged on; ExpectLoggedOn checks each one against
// the expected state.
const QStringList kSessionActions = {
    "actNewSql",    "actOpen",      "actSave",           "actEditData",       "actImportLob",
    "actExportLob", "actMergeLOBs", "actOpenImportTask", "actOpenExportTask", "actCreateBatchFile"};

class MainWindowTest : public ::testing::Test {
protected:
  QAction *Action(const QString &name) { return FindComponentOrFail<QAction>(FForm.get(), name); }
  template <class T> T *Find(const QString &name) { return FindComponentOrFail<T>(FForm.get(), name); }
  QTreeWidget *Tree() { return Find<QTreeWidget>("tvDB"); }
  // Searches only the direct children of the first top-level item. It returns null when the tree
  // is empty (topLevelItem(0) is null then) or when no child has that text.
  QTreeWidgetItem *Group(const QString &text) {
    QTreeWidgetItem *root = Tree()->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->text(0) == text)
        return root->child(i);
    return nullptr;
  }
  // A missing group gives an empty list, so a comparison fails by showing the actual names instead
  // of crashing.
  QStringList Names(const QString &group) {
    QStringList names;
    if (QTreeWidgetItem *node = Group(group))
      for (int i = 0; i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
  }
  // On a missing group or name, it records a failure and returns from this helper only, leaving
  // the selection unchanged.
  void Select(const QString &group, const QString &name) {
    QTreeWidgetItem *node = Group(group);
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < node->childCount(); ++i)
      if (node->child(i)->text(0) == name) {
        Tree()->setCurrentItem(node->child(i));
        return;
      }
    FAIL() << "no node " << name.toStdString();
  }
  QAction *PopupItem(const QString &name) {
    return FindComponentOrFail<QAction>(Find<QMenu>("pmTree"), name);
  }
  // Exit stays enabled in both states, and Logon is always the opposite of Logoff.
  void ExpectLoggedOn(bool on) {
    for (const QString &name : kSessionActions)
      EXPECT_EQ(Action(name)->isEnabled(), on) << name.toStdString();
    EXPECT_EQ(Action("actLogoff")->isEnabled(), on);
    EXPECT_EQ(Action("actLogon")->isEnabled(), !on);
    EXPECT_EQ(Find<QMenu>("mniLoadTask")->isEnabled(), on);
    EXPECT_EQ(Find<QToolButton>("btnTaskList")->isEnabled(), on);
    EXPECT_TRUE(Action("actExit")->isEnabled());
  }
  // Shows the window; its logon dialog gets answered by answer.
  void ShowAndLogOn(const std::function<void(QWidget *)> &answer) {
    FForm = std::make_unique<TMainForm>(FApp->Services);
    WhenModalShows(answer);
    FForm->show();
    // A cancelled or failed logon keeps the bare caption, so the wait fails with the message
    // below.
    ASSERT_TRUE(WaitFor([this] { return FForm->windowTitle() != "DB2Gravelin"; }))
        << "the logon dialog did not log on";
  }
  static QTabBar *Strip(TMainForm &form) { return FindComponentOrFail<QTabBar>(&form, "pgcChild"); }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  std::unique_ptr<TWindowTestApp> FApp = std::make_unique<TWindowTestApp>();
  std::unique_ptr<TMainForm> FForm;
};

// The DB2 kind on the PostgreSQL test server: a schema of tables and a view.
class MainWindowPgTest : public MainWindowTest {
protected:
  // ReadPgSettings returns an error text that is empty on success. The unique schema name keeps
  // runs apart. It is upper-cased because every identifier is quoted, so the name in the schema
  // combo must match exactly. O"DD checks the quoting of an embedded double quote, and the view on
  // DOCS lets a later drop of DOCS be refused.
  void SetUp() override {
    ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
    ConnectPg(FSetup);
    FSchema = UniqueName("UIW").toUpper();
    for (const QString &sql :
         {QString("create schema \"%1\""),
          QString("create table \"%1\".\"DOCS\" (\"ID\" integer, \"BODY\" bytea)"),
          QString("create table \"%1\".\"O\"\"DD\" (\"ID\" integer)"),
          QString("create view \"%1\".\"DOCS_V\" as select \"ID\" from \"%1\".\"DOCS\"")})
      FSetup.ExecSQL(sql.arg(FSchema));
  }
  // The window goes first, then the schema is dropped with cascade, which also removes any table
  // created during the test.
  void TearDown() override {
    FForm.reset();
    FSetup.ExecSQL(QString("drop schema \"%1\" cascade").arg(FSchema));
  }
  // Returns 1 while the table exists and 0 after it is dropped. Single quotes in the name are
  // doubled for the literal, so O'X becomes O''X. The double quote in O"DD needs no change.
  int Tables(const QString &name) {
    TUniQuery query(&FSetup);
    query.SetSQL(QString("select count(*) from information_schema.tables where table_schema='%1' and "
                         "table_name='%2'")
                     .arg(FSchema, QString(name).replace("'", "''")));
    query.Open();
    return int(query.AsLargeInt(0));
  }
  // Types the test server's logon into the dialog and connects.
  void TypePgLogon(QWidget *modal) {
    QWidget *page =
        FindComponentOrFail(modal, "DB2LogonForm")->findChild<QWidget *>("rgProtocol")->parentWidget();
    auto *standard = FindComponentOrFail<QRadioButton>(page, "rbProtocolStandard");
    QTest::mouseClick(standard, Qt::LeftButton, {}, QPoint(6, standard->height() / 2));
    QLineEdit *server = FindComponentOrFail<QComboBox>(page, "edtServer")->lineEdit();
    // The combo may already hold a remembered server, so it is cleared before the data source name
    // is typed.
    server->clear();
    QTest::keyClicks(server, FPg.Dsn);
    QTest::keyClicks(FindComponentOrFail<QLineEdit>(page, "edtUsername"), FPg.User);
    QTest::keyClicks(FindComponentOrFail<QLineEdit>(page, "edtPassword"), FPg.Password);
    QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
  }

  TPgSettings FPg;
  TUniConnection FSetup;
  QString FSchema;
};
} // namespace

TEST_F(MainWindowPgTest, LogsOnThroughTheDialogBrowsesDropsAndLogsOff) {
  TTestQueryForms queryForms(FApp->Services);
  ShowAndLogOn([this](QWidget *modal) { TypePgLogon(modal); });
  TDBObjectFactory *factory = FForm->DBObjectFactory();
  ASSERT_TRUE(factory->GetConnection()->Connected());
  EXPECT_EQ(FForm->windowTitle(),
            "DB2Gravelin -- DB2 (" + factory->GetDBDictionary()->GetDatabaseDescription() + ")");
  ExpectLoggedOn(true);
  EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join("\n").toStdString();

  // The schemas of the server; choosing ours shows its tables and views.
  auto *schemas = Find<QComboBox>("cbbSchema");
  EXPECT_TRUE(schemas->isEnabled());
  EXPECT_TRUE(Find<QLabel>("lblSchema")->isVisible());
  // findText returns -1 when the schema is not listed, which the next assertion reports.
  const int index = schemas->findText(FSchema);
  ASSERT_GE(index, 0);
  // Before a schema is chosen, the root node names the data source. Afterwards it names the
  // schema.
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), FPg.Dsn);
  schemas->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which Qt reserves for user choices, so the signal is
  // emitted by hand.
  Q_EMIT schemas->activated(index);
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), FSchema);
  EXPECT_EQ(Names("Tables"), QStringList({"DOCS", "O\"DD"}));
  EXPECT_EQ(Names("Views"), QStringList({"DOCS_V"}));
  EXPECT_EQ(factory->GetDBDictionary()->SchemaName, FSchema);

  // A view selected: no drop; a table selected: drop after confirming.
  Select("Views", "DOCS_V");
  EXPECT_EQ(FForm->ObjectView()->GetSelectedObject(), "DOCS_V");
  // A view gives an empty selected table, which is why Drop and Table Structure are disabled for
  // it.
  EXPECT_EQ(FForm->ObjectView()->GetSelectedTable(), "");
  EXPECT_FALSE(PopupItem("mniDropTable")->isEnabled());
  EXPECT_FALSE(PopupItem("mniViewTableStruct")->isEnabled());
  Select("Tables", "O\"DD");
  EXPECT_TRUE(PopupItem("mniDropTable")->isEnabled());
  EXPECT_EQ(factory->GetDBDictionary()->TableName, "O\"DD");
  // Declined first: the question is recorded and the table stays. Only the second, confirmed
  // trigger removes it.
  FDialogs.ConfirmAnswers.enqueue(false);
  PopupItem("mniDropTable")->trigger();
  EXPECT_EQ(FDialogs.Questions, QStringList{"Drop table O\"DD?"});
  EXPECT_EQ(Tables("O\"DD"), 1);
  FDialogs.ConfirmAnswers.enqueue(true);
  PopupItem("mniDropTable")->trigger();
  EXPECT_EQ(Tables("O\"DD"), 0);
  EXPECT_EQ(Names("Tables"), QStringList({"DOCS"}));
  EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join("\n").toStdString();

  // A drop the server refuses (a view depends on the table): its message is
  // shown and the tree is left as it was.
  FSetup.ExecSQL(QString("create table \"%1\".\"LATE\" (\"ID\" integer)").arg(FSchema));
  Select("Tables", "DOCS");
  FDialogs.ConfirmAnswers.enqueue(true);
  PopupItem("mniDropTable")->trigger();
  ASSERT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_TRUE(FDialogs.Errors[0].contains("DOCS")) << FDialogs.Errors[0].toStdString();
  EXPECT_EQ(Tables("DOCS"), 1);
  EXPECT_EQ(Names("Tables"), QStringList({"DOCS"}));
  PopupItem("mniRefresh")->trigger();
  EXPECT_EQ(Names("Tables"), QStringList({"DOCS", "LATE"}));

  // View/Edit Data opens a query window with a tab and runs the table's select.
  Select("Tables", "DOCS");
  Action("actEditData")->trigger();
  ASSERT_EQ(FForm->Workspace()->subWindowList().size(), 1);
  auto *query = dynamic_cast<TTestQueryForm *>(FForm->Workspace()->subWindowList()[0]->widget());
  ASSERT_NE(query, nullptr);
  // Both the schema and the table are quoted in the statement that is run.
  EXPECT_EQ(query->SqlText(), "select * from \"" + FSchema + "\".\"DOCS\"");
  EXPECT_EQ(query->Runs, 1);
  EXPECT_EQ(query->Connection, factory->GetConnection());
  EXPECT_EQ(Strip(*FForm)->tabText(0), "Edit DOCS");

  // Log off: children closed, tree emptied, caption and commands back.
  Action("actLogoff")->trigger();
  EXPECT_FALSE(factory->GetConnection()->Connected());
  EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- Not Logged On");
  // The strip is hidden as part of closing the children, which is waited for.
  EXPECT_TRUE(WaitFor([this] { return Strip(*FForm)->isHidden(); }));
  EXPECT_TRUE(FForm->Workspace()->subWindowList().isEmpty());
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(schemas->count(), 0);
  EXPECT_FALSE(schemas->isEnabled());
  for (QAction *item : FForm->ObjectView()->PopupItems())
    EXPECT_FALSE(item->isEnabled());
  ExpectLoggedOn(false);
}

TEST_F(MainWindowPgTest, AStandardLogonNamesNoHostOrPortInTheCaption) {
  ShowAndLogOn([this](QWidget *modal) { TypePgLogon(modal); });
  // The data source names its own host and port; the dialog's hidden ones are not used.
  EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- DB2 (" + FPg.User + "@" + FPg.Dsn + ")");
  // The connection's own server and port stay unset, at an empty string and 0.
  EXPECT_EQ(FForm->DBObjectFactory()->GetConnection()->Server, "");
  EXPECT_EQ(FForm->DBObjectFactory()->GetConnection()->Port, 0);
}

TEST_F(MainWindowTest, CancellingTheFirstLogonLeavesTheWindowLoggedOff) {
  FForm = std::make_unique<TMainForm>(FApp->Services);
  bool asked = false;
  WhenModalShows([&asked](QWidget *modal) {
    asked = true;
    EXPECT_EQ(modal->windowTitle(), "Logon - DB2Gravelin");
    static_cast<QDialog *>(modal)->reject();
  });
  FForm->show();
  // Waits until the handler has run and no modal remains.
  ASSERT_TRUE(WaitFor([&] { return asked && !QApplication::activeModalWidget(); }));
  // Gives events queued by the dialog's close a moment to run before the state is checked.
  QTest::qWait(50);
  // A cancelled first logon keeps the bare caption, not the "Not Logged On" one that a logoff
  // sets.
  EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin");
  ExpectLoggedOn(false);
  EXPECT_FALSE(Find<QComboBox>("cbbSchema")->isEnabled());
  EXPECT_TRUE(FDialogs.Errors.isEmpty());
  // Nothing selected: View/Edit Data says so.
  FForm->EditData();
  EXPECT_EQ(FDialogs.Messages, QStringList{"Please select a table or view."});
}

// The SQLite kind, chosen in the logon dialog: the database file of the demo kind.
class MainWindowSQLiteTest : public MainWindowTest {
protected:
  // Two tables and a view, so the tree's groups, a drop and a view-only check each have an object.
  // The connection is closed before the window logs on.
  void SetUp() override {
    TUniConnection connection;
    ConnectSQLite(connection, FDir);
    FFile = connection.Database;
    connection.ExecSQL("create table docs (id integer primary key, body blob)");
    connection.ExecSQL("create table notes (id integer primary key, body text)");
    connection.ExecSQL("create view docs_v as select id from docs");
    connection.Disconnect();
  }
  void TearDown() override { FForm.reset(); }
  void TypeSQLiteLogon(QWidget *modal) { ::TypeSQLiteLogon(modal, FFile); }
  QTemporaryDir FDir;
  QString FFile;
};

TEST_F(MainWindowSQLiteTest, ChoosesTheKindInTheDialogAndBrowsesTheFile) {
  ShowAndLogOn([this](QWidget *modal) { TypeSQLiteLogon(modal); });
  TDBObjectFactory *factory = FForm->DBObjectFactory();
  EXPECT_EQ(factory->GetDBType(), "SQLite");
  EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- SQLite (" + FFile + ")");
  ExpectLoggedOn(true);
  // The schema selector and its label stay hidden for this kind.
  EXPECT_FALSE(Find<QComboBox>("cbbSchema")->isVisible());
  EXPECT_FALSE(Find<QLabel>("lblSchema")->isVisible());
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), FFile);
  EXPECT_EQ(Names("Tables"), QStringList({"docs", "notes"}));
  EXPECT_EQ(Names("Views"), QStringList({"docs_v"}));
  // The chosen kind is remembered, and the second logon below expects the dialog to open on it.
  EXPECT_EQ(TLogonDialog::LastKind(), "SQLite");

  // The popup's View/Edit Data shows only over a table or a view.
  auto *popup = Find<QMenu>("pmTree");
  QAction *editData = FindComponentOrFail<QAction>(popup, "mniTreeEditData");
  // The root and the two group nodes are not objects, so the popup hides View/Edit Data over them.
  const QList<QTreeWidgetItem *> nonObjects = {Tree()->topLevelItem(0), Group("Tables"), Group("Views")};
  for (QTreeWidgetItem *item : nonObjects) {
    Tree()->setCurrentItem(item);
    // The menu is never popped up, so aboutToShow is emitted by hand to run the handler that sets
    // visibility.
    Q_EMIT popup->aboutToShow();
    EXPECT_FALSE(editData->isVisible()) << item->text(0).toStdString();
    EXPECT_FALSE(PopupItem("mniDropTable")->isEnabled());
  }
  Select("Views", "docs_v");
  Q_EMIT popup->aboutToShow();
  EXPECT_TRUE(editData->isVisible());
  // The first five popup entries are the object view's items. With eight entries in total, three
  // others follow them.
  EXPECT_EQ(popup->actions().mid(0, 5), FForm->ObjectView()->PopupItems());

  // Cancelling the drop sends nothing; confirming drops the table.
  Select("Tables", "notes");
  // No answer is queued, and the unchanged list below shows the confirmation then counts as
  // declined.
  PopupItem("mniDropTable")->trigger();
  EXPECT_EQ(FDialogs.Questions, QStringList{"Drop table notes?"});
  EXPECT_EQ(Names("Tables"), QStringList({"docs", "notes"}));
  FDialogs.ConfirmAnswers.enqueue(true);
  PopupItem("mniDropTable")->trigger();
  EXPECT_EQ(Names("Tables"), QStringList({"docs"}));

  // No cursor is left set on the tree once the drops are done.
  EXPECT_FALSE(Tree()->testAttribute(Qt::WA_SetCursor));

  // Log off and on again: the dialog opens on the SQLite page with the file saved.
  Action("actLogoff")->trigger();
  EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- Not Logged On");
  bool shown = false;
  // Checks that the dialog opens on the SQLite kind with the file both in the recent list and in
  // the file field, then connects with them.
  WhenModalShows([&](QWidget *modal) {
    shown = true;
    EXPECT_EQ(FindComponentOrFail<QComboBox>(modal, "cbbDBKind")->currentText(), "SQLite");
    QWidget *page = FindComponentOrFail(modal, "SQLiteLogonForm")
                        ->findChild<QWidget *>("edtDatabaseFile")
                        ->parentWidget();
    EXPECT_EQ(FindComponentOrFail<QComboBox>(page, "cbbRecentDatabases")->currentText(), FFile);
    EXPECT_EQ(FindComponentOrFail<QLineEdit>(page, "edtDatabaseFile")->text(), FFile);
    QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
  });
  Action("actLogon")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- SQLite (" + FFile + ")");
  ExpectLoggedOn(true);
  // The counts are unchanged after a second logon, so logging on again does not add popup items
  // twice.
  EXPECT_EQ(FForm->ObjectView()->PopupItems().size(), 5);
  EXPECT_EQ(Find<QMenu>("pmTree")->actions().size(), 8);
}

TEST_F(MainWindowSQLiteTest, QueryWindowCaptionsFollowTheirStatementAfterEditAndRename) {
  ShowAndLogOn([this](QWidget *modal) { TypeSQLiteLogon(modal); });
  Select("Tables", "docs");
  Action("actEditData")->trigger();
  ASSERT_EQ(FForm->Workspace()->subWindowList().size(), 1);
  QMdiSubWindow *window = FForm->Workspace()->subWindowList()[0];
  // This test creates no TTestQueryForms, so the child is the real query form, and RunSql actually
  // executes against the file.
  auto *query = dynamic_cast<TQueryForm *>(window->widget());
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(Strip(*FForm)->tabText(0), "Edit docs");
  // The caption is the one the query window gives itself for the statement it ran.
  const auto runs = [&](const QString &sql) {
    query->SetSqlText(sql);
    query->RunSql();
    EXPECT_TRUE(window->widget()->windowTitle().contains(sql))
        << window->widget()->windowTitle().toStdString();
    // The sub-window's caption mirrors its form's caption.
    EXPECT_EQ(window->windowTitle(), window->widget()->windowTitle());
  };
  EXPECT_EQ(window->windowTitle(), window->widget()->windowTitle());
  runs("select id from notes");

  // Renamed: tab and caption take the name; the next statement names the caption again.
  WhenModalShows([](QWidget *modal) {
    auto *edit = FindComponentOrFail<QLineEdit>(modal, "edtNewName");
    edit->clear();
    QTest::keyClicks(edit, "Mine");
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnOK"), Qt::LeftButton);
  });
  TMDIPager *pager = FForm->FormManager()->Pager();
  // Opens the tab's context menu at the tab's centre. The menu is then hidden, and its item is
  // triggered directly.
  pager->TabContextPopup(Strip(*FForm)->tabRect(0).center());
  pager->TabMenu()->hide();
  FindComponentOrFail<QAction>(pager->TabMenu(), "mniRenameTab")->trigger();
  EXPECT_EQ(Strip(*FForm)->tabText(0), "Mine");
  EXPECT_EQ(window->windowTitle(), "Mine");
  // The next statement renames the caption again, but the tab keeps "Mine".
  runs("select body from docs");
  EXPECT_EQ(Strip(*FForm)->tabText(0), "Mine");
}

TEST_F(MainWindowSQLiteTest, QueryWindowsOpenWithTabsStatementFilesWithout) {
  TTestQueryForms queryForms(FApp->Services);
  ShowAndLogOn([this](QWidget *modal) { TypeSQLiteLogon(modal); });
  QTabBar *strip = Strip(*FForm);
  // Save Sql with no child window asks nothing.
  Action("actSave")->trigger();
  EXPECT_TRUE(FDialogs.FileFilters.isEmpty());

  Action("actNewSql")->trigger();
  ASSERT_EQ(strip->count(), 1);
  EXPECT_EQ(strip->tabText(0), "Query");
  EXPECT_TRUE(strip->isVisible());

  const QString sqlFile = FDir.filePath("pick.sql");
  WriteBytes(sqlFile, "select 1 from docs\n");
  FDialogs.FileAnswers.enqueue(sqlFile);
  Action("actOpen")->trigger();
  EXPECT_EQ(FDialogs.FileFilters.value(0), "Sql file (*.sql);;All (*)");
  ASSERT_EQ(FForm->Workspace()->subWindowList().size(), 2);
  // Opening a file adds a window but no tab, so the count stays at 1.
  EXPECT_EQ(strip->count(), 1);
  QMdiSubWindow *opened = FForm->Workspace()->activeSubWindow();
  auto *form = dynamic_cast<TTestQueryForm *>(opened->widget());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->SqlText(), "select 1 from docs\n");
  EXPECT_EQ(form->Runs, 0);

  form->SetSqlText("select 2");
  const QString saved = FDir.filePath("saved.sql");
  FDialogs.FileAnswers.enqueue(saved);
  Action("actSave")->trigger();
  // The text is written exactly as set, without an added newline.
  EXPECT_EQ(ReadBytes(saved), "select 2");

  // A double click on a table opens its rows; on a group node it only opens the node.
  Select("Tables", "docs");
  // The double click is emitted by hand with the current item, column 0.
  Q_EMIT Tree()->itemDoubleClicked(Tree()->currentItem(), 0);
  EXPECT_EQ(strip->count(), 2);
  EXPECT_EQ(strip->tabText(1), "Edit docs");
  // On a group node, neither a tab nor a message appears.
  Q_EMIT Tree()->itemDoubleClicked(Group("Tables"), 0);
  EXPECT_EQ(strip->count(), 2);
  EXPECT_TRUE(FDialogs.Messages.isEmpty());

  // The Window menu's commands work while children exist; its list names them.
  auto *windowMenu = Find<QMenu>("mniWindow");
  // Emitted by hand so the menu builds its window list, numbered &1 to &3 in the order the windows
  // opened.
  Q_EMIT windowMenu->aboutToShow();
  QStringList entries;
  for (QAction *action : windowMenu->actions())
    if (!action->isSeparator())
      entries << action->text() + (action->isEnabled() ? "" : " (disabled)");
  EXPECT_EQ(entries, QStringList({"C&lose", "&Cascade", "Tile &Horizontally", "&Tile Vertically",
                                  "&Minimize All", "&Arrange", "&1 Query", "&2 pick.sql", "&3 Edit docs"}));
  FForm->FormManager()->ActivateForm(0);
  EXPECT_EQ(FForm->Workspace()->activeSubWindow()->windowTitle(), "Query");

  // Closing the window without a tab leaves the strip alone.
  opened->close();
  EXPECT_TRUE(WaitFor([this] { return FForm->Workspace()->subWindowList().size() == 2; }));
  EXPECT_EQ(strip->count(), 2);
  EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join("\n").toStdString();
}

TEST_F(MainWindowSQLiteTest, UnpostedRowsAreAskedAboutBeforeATabOrTheProgramCloses) {
  {
    // The row is inserted through a separate connection whose scope ends before the window logs
    // on.
    TUniConnection connection;
    connection.ProviderName = "SQLite";
    connection.Database = FFile;
    connection.Connect();
    connection.ExecSQL("insert into notes values (1, 'one')");
  }
  ShowAndLogOn([this](QWidget *modal) { TypeSQLiteLogon(modal); });
  Select("Tables", "notes");
  Action("actEditData")->trigger();
  QMdiSubWindow *child = FForm->Workspace()->activeSubWindow();
  ASSERT_NE(child, nullptr);
  auto *sql = dynamic_cast<TSqlForm *>(child->widget());
  ASSERT_NE(sql, nullptr);
  // Loading may finish later, so it is waited for. On failure the form's info text is printed.
  ASSERT_TRUE(WaitFor([sql] { return sql->Rows().Active(); })) << sql->InfoText().toStdString();
  // A value put in by the field editor, not posted yet.
  sql->Rows().SetAsString(1, "typed");

  // Window > Close and File > Exit: Cancel keeps everything as it was.
  QAction *closeChild = nullptr;
  // Close is located by its text in the Window menu.
  for (QAction *action : Find<QMenu>("mniWindow")->actions())
    if (action->text() == "C&lose")
      closeChild = action;
  ASSERT_NE(closeChild, nullptr);
  // No choice is queued, so both prompts (one for Close, one for Exit) leave the window, the child
  // and the edited row as they were.
  closeChild->trigger();
  EXPECT_EQ(FForm->Workspace()->subWindowList().size(), 1);
  Action("actExit")->trigger();
  EXPECT_TRUE(FForm->isVisible());
  EXPECT_EQ(FDialogs.Choices.size(), 2);
  EXPECT_EQ(sql->Rows().AsString(1), "typed");
  EXPECT_EQ(sql->Rows().State(), rsEdit);

  // Save: the row is written, then the program closes.
  FDialogs.ChoiceAnswers << TUserChoice::Yes;
  Action("actExit")->trigger();
  EXPECT_FALSE(FForm->isVisible());
  // A fresh connection reads the file to prove the row was written.
  TUniConnection check;
  check.ProviderName = "SQLite";
  check.Database = FFile;
  check.Connect();
  TUniQuery query(&check);
  query.SetSQL("select body from notes where id = 1");
  query.Open();
  EXPECT_EQ(query.AsString(0), "typed");
}

TEST_F(MainWindowSQLiteTest, TransferCommandsGoToTheirDialogsWithTheTreeSelection) {
  TRecordingWorkspaceDialogs dialogs(FApp->Services);
  ShowAndLogOn([this](QWidget *modal) { TypeSQLiteLogon(modal); });
  // The start-a-task dialog opened once after the first logon.
  EXPECT_TRUE(WaitFor([&] { return dialogs.Calls.contains("launch"); }));
  Select("Tables", "docs");
  Action("actImportLob")->trigger();
  Select("Views", "docs_v");
  // With the view selected, the recorded export call carries no object name, unlike the import
  // call made with the table docs.
  Action("actExportLob")->trigger();
  Action("actMergeLOBs")->trigger();
  // The task list button records a second "launch".
  Find<QToolButton>("btnTaskList")->click();
  FDialogs.FileAnswers.enqueue("/tmp/job.ilt");
  Action("actOpenImportTask")->trigger();
  FDialogs.FileAnswers.enqueue("/tmp/job.elt");
  Action("actOpenExportTask")->trigger();
  Action("actCreateBatchFile")->trigger();
  EXPECT_EQ(dialogs.Calls, QStringList({"launch", "import .docs", "export .", "merge", "launch",
                                        "import task /tmp/job.ilt", "export task /tmp/job.elt", "batch"}));
  // One filter for each file dialog, in the order the commands ran.
  EXPECT_EQ(FDialogs.FileFilters, QStringList({"Import Lob Task (*.ilt)", "Export Lob Task (*.elt)"}));
}

namespace {
// Stands in for the create-table window (its widgets come with their own module):
// records what it is given; "creates" by running the statement it is scripted with.
class TScriptedCreateTableDialog : public TCreateTableDialog {
public:
  void SetTableCreator(TTableCreator *creator) override { Creator = creator; }
  void SetDictionary(TDBDictionary *dictionary) override { Dictionary = dictionary; }
  void SetTableName(const QString &name) override { TableName = name; }
  void SetFields(const TNameValueList *fields) override { Fields = fields; }
  void LoadFields() override { Loaded = Fields ? Fields->Names() : QStringList(); }
  void SetDisplayMode() override { DisplayMode = true; }
  void ShowTableInfo(const TTableInfo &info) override {
    TableName = info.TableName;
    Loaded = info.FieldNames;
  }
  // Counts each showing. It succeeds only when a statement is scripted and the creator runs it, so
  // an empty CreateSql returns false.
  bool ShowModal() override {
    ++Shown;
    return !CreateSql.isEmpty() && Creator->Execute(CreateSql);
  }
  QString GetTableName() const override { return TableName; }
  // These fields are static so the test can read them after the dialog made by the factory is
  // gone.
  static inline QString CreateSql;
  static inline int Shown = 0;
  static inline QString TableName;
  static inline QStringList Loaded;
  static inline bool DisplayMode = false;
  TTableCreator *Creator = nullptr;
  TDBDictionary *Dictionary = nullptr;
  const TNameValueList *Fields = nullptr;
};
} // namespace

TEST_F(MainWindowSQLiteTest, CreateTableAndTableStructGoThroughTheCreateTableWindow) {
  // While this scope lives, the window gets the scripted dialog in place of the real one.
  const TCreateTableDialogFactoryScope dialogs([] { return std::make_unique<TScriptedCreateTableDialog>(); });
  // Statics persist across tests, so the count is reset before use.
  TScriptedCreateTableDialog::Shown = 0;
  ShowAndLogOn([this](QWidget *modal) { TypeSQLiteLogon(modal); });
  TScriptedCreateTableDialog::CreateSql = "create table made_here (id integer)";
  PopupItem("mniCreateTable")->trigger();
  EXPECT_EQ(TScriptedCreateTableDialog::Shown, 1);
  // The created table is appended to the end of the tree's table list.
  EXPECT_EQ(Names("Tables"), QStringList({"docs", "notes", "made_here"}));

  // Without a selected table the structure is not asked for.
  Tree()->setCurrentItem(Group("Views"));
  // With the Views group selected there is no table, so only the message appears and the dialog is
  // not shown.
  FForm->ObjectView()->ShowTableStruct();
  EXPECT_EQ(FDialogs.Messages, QStringList{"Please select a table."});
  Select("Tables", "notes");
  // Cleared so that showing the structure creates nothing.
  TScriptedCreateTableDialog::CreateSql.clear();
  PopupItem("mniViewTableStruct")->trigger();
  EXPECT_EQ(TScriptedCreateTableDialog::Shown, 2);
  EXPECT_EQ(TScriptedCreateTableDialog::TableName, "notes");
  // Field names are in column order, as the table was created.
  EXPECT_EQ(TScriptedCreateTableDialog::Loaded, QStringList({"id", "body"}));
  EXPECT_TRUE(TScriptedCreateTableDialog::DisplayMode);
  EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join("\n").toStdString();
}
