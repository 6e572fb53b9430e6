// Every menu and tool bar command of the main window, triggered while logged on,
// reaches its effect.
#include "ActionTable.h"
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/DBObjectView.h"
#include "ui/FormManager.h"
#include "ui/MainForm.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

class MainWindowActionsTest : public ::testing::Test {
protected:
  // The file is created and filled before any window exists. FFile keeps the path that the logon
  // dialog is later typed with, and the connection is closed so that only the window's own logon
  // has the file open.
  void SetUp() override {
    TUniConnection connection;
    ConnectSQLite(connection, FDir);
    FFile = connection.Database;
    connection.ExecSQL("create table docs (id integer primary key, body blob)");
    connection.Disconnect();
  }
  void TearDown() override { FForm.reset(); }
  void TypeSQLiteLogon(QWidget *modal) { ::TypeSQLiteLogon(modal, FFile); }
  // Short-circuits on a missing window, so a null FForm is never dereferenced. It is true only
  // while the window's factory connection reports connected.
  bool LoggedOn() { return FForm && FForm->DBObjectFactory()->GetConnection()->Connected(); }
  // The fixed state: the window shown and logged on to the SQLite file, no child
  // windows, the table "docs" selected in the tree, nothing recorded yet.
  void FixedState() {
    // A window is reused across cases and rebuilt only when it is missing, hidden (after
    // "actExit") or logged off (after "actLogoff"). The logon dialog is therefore typed only in
    // those cases, not before every command.
    if (!FForm || !FForm->isVisible() || !LoggedOn()) {
      FForm.reset();
      FForm = std::make_unique<TMainForm>(FApp->Services);
      // The handler is registered before show(), so it is in place when the modal logon dialog
      // opens.
      WhenModalShows([this](QWidget *modal) { TypeSQLiteLogon(modal); });
      FForm->show();
      // Leaving the bare program name as the caption is the sign that the logon completed.
      ASSERT_TRUE(WaitFor([this] { return FForm->windowTitle() != "DB2Gravelin"; }));
      // The start-a-task dialog opens once after the first logon.
      ASSERT_TRUE(WaitFor([this] { return FWorkspace.Calls.contains("launch"); }));
    }
    ASSERT_TRUE(LoggedOn());
    // Children left by the previous case, such as those from twoChildren or NewSql, are closed
    // here. The wait then covers closes that finish after CloseAll returns, and the tab strip must
    // be empty as well.
    ASSERT_TRUE(FForm->FormManager()->CloseAll());
    ASSERT_TRUE(WaitFor([this] { return Children().isEmpty() && Strip()->count() == 0; }));
    QTreeWidget *tree = FindComponentOrFail<QTreeWidget>(FForm.get(), "tvDB");
    // The texts are asserted, so a change in the tree's layout fails here instead of silently
    // selecting the wrong node.
    QTreeWidgetItem *tables = tree->topLevelItem(0)->child(0);
    ASSERT_EQ(tables->text(0), "Tables");
    ASSERT_EQ(tables->child(0)->text(0), "docs");
    // Selecting docs is what the edit, import and export commands act on, as in the expected call
    // "import .docs".
    tree->setCurrentItem(tables->child(0));
    // Recordings are cleared so each case sees only its own calls. Otherwise the "launch" from the
    // first logon would also appear in the "btnTaskList" case.
    FWorkspace.Calls.clear();
    FDialogs.OpenedUrls.clear();
    FDialogs.FileFilters.clear();
  }
  QList<QMdiSubWindow *> Children() { return FForm->Workspace()->subWindowList(); }
  // Returns null when nothing is active or the active child is not a test query form, so callers
  // assert non-null before use.
  TTestQueryForm *ActiveQuery() {
    QMdiSubWindow *window = FForm->Workspace()->activeSubWindow();
    return window ? dynamic_cast<TTestQueryForm *>(window->widget()) : nullptr;
  }
  QTabBar *Strip() { return FindComponentOrFail<QTabBar>(FForm.get(), "pgcChild"); }
  // Closes the next modal window, noting its caption.
  void NoteModal(QString *title) {
    // The handler keeps the pointer, so the string must outlive the next modal. modalTitle lives
    // in the test body and is cleared before each case.
    WhenModalShows([title](QWidget *modal) {
      *title = modal->windowTitle();
      modal->close();
    });
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  // FApp is declared before FWorkspace and FQueryForms because their initializers read
  // FApp->Services, and members initialize in declaration order.
  std::unique_ptr<TWindowTestApp> FApp = std::make_unique<TWindowTestApp>();
  TRecordingWorkspaceDialogs FWorkspace{FApp->Services};
  TTestQueryForms FQueryForms{FApp->Services};
  QTemporaryDir FDir;
  QString FFile;
  // FForm is declared last, so it is destroyed before the services and the directory it uses.
  std::unique_ptr<TMainForm> FForm;
};

TEST_F(MainWindowActionsTest, EachCommandReachesItsEffect) {
  const QString sqlIn = WriteBytes(FDir.filePath("pick.sql"), "select 1 from docs\n");
  const QString sqlOut = FDir.filePath("saved.sql");
  QString modalTitle;
  // Two query windows with the second active give the Window commands something to close, tile or
  // arrange. For example, after Close one window and one tab should remain.
  const auto twoChildren = [&] {
    FForm->NewSql();
    FForm->NewSql();
    ASSERT_EQ(Children().size(), 2);
    FForm->Workspace()->setActiveSubWindow(Children()[1]);
  };
  // Shared by the menu action and the tree popup item. Both must open one tab named "Edit docs"
  // whose statement selects from the quoted table, run once, on the window's own connection.
  const auto editsDocs = [&] {
    ASSERT_EQ(Children().size(), 1);
    ASSERT_NE(ActiveQuery(), nullptr);
    EXPECT_EQ(Strip()->tabText(0), "Edit docs");
    EXPECT_TRUE(ActiveQuery()->SqlText().contains("from \"docs\"")) << ActiveQuery()->SqlText().toStdString();
    EXPECT_EQ(ActiveQuery()->Runs, 1);
    EXPECT_EQ(ActiveQuery()->Connection, FForm->DBObjectFactory()->GetConnection());
  };
  // Each case holds the command name, an optional setup run after FixedState, an expectation run
  // after the trigger, and an optional note added to the failure trace.
  const QList<TActionCase> cases = {
      {"actNewSql",
       {},
       [&] {
         ASSERT_EQ(Children().size(), 1);
         ASSERT_NE(ActiveQuery(), nullptr);
         EXPECT_EQ(Strip()->tabText(0), "Query");
         // A new query window has not run anything.
         EXPECT_EQ(ActiveQuery()->Runs, 0);
         EXPECT_EQ(ActiveQuery()->Connection, FForm->DBObjectFactory()->GetConnection());
       }},
      {"actOpen", [&] { FDialogs.FileAnswers << sqlIn; },
       [&] {
         ASSERT_EQ(Children().size(), 1);
         EXPECT_EQ(Children()[0]->windowTitle(), "pick.sql");
         ASSERT_NE(ActiveQuery(), nullptr);
         EXPECT_EQ(ActiveQuery()->SqlText(), "select 1 from docs\n");
         EXPECT_EQ(ActiveQuery()->Runs, 0);
       }},
      {"actSave",
       [&] {
         FForm->NewSql();
         ASSERT_NE(ActiveQuery(), nullptr);
         ActiveQuery()->SetSqlText("select 2");
         // The queued answer is what the save file dialog returns.
         FDialogs.FileAnswers << sqlOut;
       },
       [&] { EXPECT_EQ(ReadBytes(sqlOut), "select 2"); }},
      {"actEditData", {}, editsDocs},
      {"pmTree/mniTreeEditData", {}, editsDocs, "from the tree's popup"},
      {"actImportLob", {}, [&] { EXPECT_EQ(FWorkspace.Calls, QStringList{"import .docs"}); }},
      {"actExportLob", {}, [&] { EXPECT_EQ(FWorkspace.Calls, QStringList{"export .docs"}); }},
      {"actMergeLOBs", {}, [&] { EXPECT_EQ(FWorkspace.Calls, QStringList{"merge"}); }},
      {"actOpenImportTask", [&] { FDialogs.FileAnswers << "/tmp/job.ilt"; },
       [&] {
         // A single filter proves the file dialog was opened once, and with the import task
         // filter.
         EXPECT_EQ(FWorkspace.Calls, QStringList{"import task /tmp/job.ilt"});
         EXPECT_EQ(FDialogs.FileFilters, QStringList{"Import Lob Task (*.ilt)"});
       }},
      {"actOpenExportTask", [&] { FDialogs.FileAnswers << "/tmp/job.elt"; },
       [&] {
         EXPECT_EQ(FWorkspace.Calls, QStringList{"export task /tmp/job.elt"});
         EXPECT_EQ(FDialogs.FileFilters, QStringList{"Export Lob Task (*.elt)"});
       }},
      {"actCreateBatchFile", {}, [&] { EXPECT_EQ(FWorkspace.Calls, QStringList{"batch"}); }},
      {"btnTaskList", {}, [&] { EXPECT_EQ(FWorkspace.Calls, QStringList{"launch"}); }},
      {"mniScheduledTasks", {}, [&] { EXPECT_EQ(FWorkspace.Calls, QStringList{"task list"}); }},
      {"mniOptions", [&] { NoteModal(&modalTitle); }, [&] { EXPECT_EQ(modalTitle, "Options"); }},
      {"mniShowLog", [&] { NoteModal(&modalTitle); }, [&] { EXPECT_EQ(modalTitle, "Log"); }},
      {"mniAbout", [&] { NoteModal(&modalTitle); }, [&] { EXPECT_EQ(modalTitle, "About DB2Gravelin"); }},
      {"mniContent",
       {},
       [&] {
         ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
         EXPECT_TRUE(FDialogs.OpenedUrls[0].toString().endsWith("index.html"))
             << FDialogs.OpenedUrls[0].toString().toStdString();
       }},
      {"mniOpenExceptionFile",
       {},
       [&] {
         ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
         EXPECT_TRUE(FDialogs.OpenedUrls[0].isLocalFile()) << FDialogs.OpenedUrls[0].toString().toStdString();
       }},
      {"mniWindowClose", twoChildren,
       [&] {
         // The close may finish after the trigger returns, so it is waited for. On failure the
         // message prints both counts.
         EXPECT_TRUE(WaitFor([&] { return Children().size() == 1 && Strip()->count() == 1; }))
             << Children().size() << " windows, " << Strip()->count() << " tabs";
       }},
      {"mniWindowCascade", twoChildren,
       [&] {
         ASSERT_EQ(Children().size(), 2);
         const QRect first = Children()[0]->geometry(), second = Children()[1]->geometry();
         EXPECT_FALSE(Children()[0]->isMaximized());
         // Cascaded windows are offset from each other but still overlap.
         EXPECT_NE(first.topLeft(), second.topLeft());
         EXPECT_TRUE(first.intersects(second));
       }},
      {"mniWindowTileHorizontally", twoChildren,
       [&] {
         const int width = FForm->Workspace()->viewport()->width();
         for (QMdiSubWindow *window : Children())
           EXPECT_EQ(window->geometry().width(), width);
         // Stacked with no gap: QRect's bottom() is top + height − 1. For example, a first window
         // at top 0 with height 200 has bottom 199, so the second must start at 200.
         EXPECT_EQ(Children()[0]->geometry().bottom() + 1, Children()[1]->geometry().top());
       }},
      {"mniWindowTileVertically", twoChildren,
       [&] {
         const int height = FForm->Workspace()->viewport()->height();
         for (QMdiSubWindow *window : Children())
           EXPECT_EQ(window->geometry().height(), height);
         // Side by side with no gap, by the same right() + 1 rule.
         EXPECT_EQ(Children()[0]->geometry().right() + 1, Children()[1]->geometry().left());
       }},
      {"mniWindowMinimizeAll", twoChildren,
       [&] {
         for (QMdiSubWindow *window : Children())
           EXPECT_TRUE(window->isMinimized()) << int(window->windowState());
       }},
      {"mniWindowArrange",
       [&] {
         // The windows are minimized first, so Arrange must restore them and place them without
         // overlapping.
         twoChildren();
         for (QMdiSubWindow *window : Children())
           window->showMinimized();
       },
       [&] {
         ASSERT_EQ(Children().size(), 2);
         for (QMdiSubWindow *window : Children())
           EXPECT_FALSE(window->isMinimized());
         EXPECT_FALSE(Children()[0]->geometry().intersects(Children()[1]->geometry()));
       }},
      {"actLogoff", [&] { FForm->NewSql(); },
       [&] {
         EXPECT_FALSE(LoggedOn());
         EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- Not Logged On");
         EXPECT_TRUE(WaitFor([&] { return Children().isEmpty(); }));
         EXPECT_FALSE(FindComponentOrFail<QAction>(FForm.get(), "actNewSql")->isEnabled());
       }},
      {"actLogon",
       [&] {
         // Logs off directly so that "actLogon" is enabled. The case then leaves the window logged
         // on again, so the next FixedState keeps it.
         FForm->Logoff();
         ASSERT_FALSE(LoggedOn());
         WhenModalShows([this](QWidget *modal) { TypeSQLiteLogon(modal); });
       },
       [&] {
         EXPECT_TRUE(LoggedOn());
         EXPECT_EQ(FForm->windowTitle(), "DB2Gravelin -- SQLite (" + FFile + ")");
         EXPECT_TRUE(FindComponentOrFail<QAction>(FForm.get(), "actNewSql")->isEnabled());
       }},
      {"actExit", [&] { FForm->NewSql(); },
       [&] {
         EXPECT_FALSE(FForm->isVisible());
         EXPECT_TRUE(Children().isEmpty());
       }},
  };
  for (const TActionCase &c : cases) {
    // Labels every failure inside the loop with the command name and its note.
    SCOPED_TRACE(std::string(c.Name) + " " + c.Note);
    // FixedState's ASSERTs return only from FixedState itself. This wrapper turns such a failure
    // into the end of the whole test.
    ASSERT_NO_FATAL_FAILURE(FixedState());
    // Cleared so a case that sees no modal cannot pass on the title left by an earlier case.
    modalTitle.clear();
    // An empty std::function is false, so cases without a setup skip this step.
    if (c.SetUp)
      ASSERT_NO_FATAL_FAILURE(c.SetUp());
    TriggerCommand(FForm.get(), QString::fromLatin1(c.Name));
    // Not wrapped, so a fatal assertion inside Expect returns only from the lambda, and the loop
    // goes on to the next case.
    c.Expect();
    // Any error shown through the scripted dialogs fails the case. The list is then cleared so
    // errors do not carry over into the next case.
    EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join('\n').toStdString();
    FDialogs.Errors.clear();
  }
}

} // namespace
