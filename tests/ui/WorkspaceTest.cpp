/*
 * Drives the main window without an application object: the tab strip pgcChild that follows the
 * MDI children, its right-click menu for closing and renaming, a form that fails to build, opening
 * task files, the Options dialog, the log viewer, the help entries and remembered geometry. Fields
 * are built in order: home, then scripted dialogs, then empty window services. SetUp adds a new
 * TMainForm for each test, and the form is destroyed first. A modal window is answered by a
 * WhenModalShows script registered before the action that opens it.
 */
#include "WindowTestSupport.h"

#include "log/DebugHelper.h"
#include "log/Logger.h"
#include "settings/GravelinSettings.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/FormManager.h"
#include "ui/MainForm.h"
#include "ui/WindowServices.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

namespace {
// The main window without an application object: no session, no logon at showing.
class WorkspaceTest : public ::testing::Test {
protected:
  void SetUp() override {
    FForm = std::make_unique<TMainForm>(FServices);
    FForm->show();
    // Tab rectangles are used for clicks, so the window must be shown and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  }
  TMDIPager *Pager() { return FForm->FormManager()->Pager(); }
  QTabBar *Strip() { return FindComponentOrFail<QTabBar>(FForm.get(), "pgcChild"); }
  QStringList Tabs() {
    QStringList tabs;
    for (int i = 0; i < Strip()->count(); ++i)
      tabs << Strip()->tabText(i);
    return tabs;
  }
  QString ActiveTitle() {
    QMdiSubWindow *active = FForm->Workspace()->activeSubWindow();
    return active ? active->windowTitle() : QString();
  }
  // Each caption becomes a QLabel child window with that title. The newest child is the active
  // one.
  void OpenForms(const QStringList &captions) {
    for (const QString &caption : captions)
      ASSERT_NE(FForm->FormManager()->CreateForm([](QWidget *parent) { return new QLabel(parent); }, caption),
                nullptr);
  }
  // Right click on a tab, then one of the popup's entries.
  void PopupOnTab(int index, const QString &entry) {
    // Opens the popup as a right click at the tab's centre and waits until it shows. It is then
    // hidden and the named entry is triggered directly, which acts on the tab that was clicked.
    Pager()->TabContextPopup(Strip()->tabRect(index).center());
    QMenu *menu = Pager()->TabMenu();
    EXPECT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    menu->hide();
    FindComponentOrFail<QAction>(menu, entry)->trigger();
  }
  bool WaitForTabs(int count) {
    // Closed children go away through deferred deletion, so the tab count changes only after
    // events are processed; WaitFor also sends DeferredDelete.
    return WaitFor([this, count] { return Strip()->count() == count; });
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  // No query window and no workspace dialogs unless a test puts them in.
  TWindowServices FServices{TWindowServices::TParts{}};
  std::unique_ptr<TMainForm> FForm;
};
} // namespace

// Three tabs with C active. Closing A leaves B and C, with no tab before A, so C, the last, is
// active. Closing B makes A active, the one before it. Closing C makes B active.
TEST_F(WorkspaceTest, ClosingATabActivatesTheOneBeforeItOrTheLast) {
  struct Case {
    int close;
    QStringList left;
    QString active;
  };
  const Case cases[] = {{0, {"B", "C"}, "C"}, {1, {"A", "C"}, "A"}, {2, {"A", "B"}, "B"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.close);
    // The strip is hidden with no children and shown from the first one. Each round starts by
    // checking it is hidden, so CloseAll must hide it again.
    EXPECT_TRUE(Strip()->isHidden());
    OpenForms({"A", "B", "C"});
    EXPECT_TRUE(Strip()->isVisible());
    EXPECT_EQ(Tabs(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(ActiveTitle(), "C");
    // Children open maximized.
    EXPECT_TRUE(FForm->Workspace()->activeSubWindow()->isMaximized());
    PopupOnTab(c.close, "mniCloseTab");
    ASSERT_TRUE(WaitForTabs(2));
    EXPECT_EQ(Tabs(), c.left);
    EXPECT_EQ(Strip()->tabText(Strip()->currentIndex()), c.active);
    EXPECT_EQ(ActiveTitle(), c.active);
    // Each round ends with no tabs, so the next round starts from nothing.
    FForm->FormManager()->CloseAll();
    ASSERT_TRUE(WaitForTabs(0));
  }
  EXPECT_TRUE(Strip()->isHidden());
  EXPECT_TRUE(FDialogs.Errors.isEmpty());
}

TEST_F(WorkspaceTest, ClickingOrRightClickingATabBringsItsChildForward) {
  OpenForms({"A", "B", "C"});
  EXPECT_EQ(FForm->FormManager()->GetFormCount(), 3);
  QTest::mouseClick(Strip(), Qt::LeftButton, {}, Strip()->tabRect(0).center());
  EXPECT_EQ(ActiveTitle(), "A");
  // A right click also selects the tab and activates its child, even when the popup is dismissed.
  Pager()->TabContextPopup(Strip()->tabRect(1).center());
  Pager()->TabMenu()->hide();
  EXPECT_EQ(Strip()->currentIndex(), 1);
  EXPECT_EQ(ActiveTitle(), "B");
  // A child brought forward another way shows its tab.
  FForm->Workspace()->setActiveSubWindow(FForm->Workspace()->subWindowList()[2]);
  EXPECT_EQ(Strip()->currentIndex(), 2);
  // Off the tabs the popup's entries do nothing.
  Pager()->TabContextPopup(QPoint(Strip()->width() - 2, 2));
  Pager()->TabMenu()->hide();
  FindComponentOrFail<QAction>(Pager()->TabMenu(), "mniCloseTab")->trigger();
  QTest::qWait(20);
  EXPECT_EQ(Tabs(), QStringList({"A", "B", "C"}));
}

TEST_F(WorkspaceTest, RenamingATabRenamesItsChildUnlessTheNameIsBlank) {
  struct Case {
    QString typed;
    bool ok;
    QString expected;
  };
  // Spaces around a name are kept as typed. A name of only spaces keeps the old name "B". Cancel
  // keeps "B" even though "Dropped" was typed.
  const Case cases[] = {{"  Spaced  ", true, "  Spaced  "},
                        {"   ", true, "B"},
                        {"Dropped", false, "B"},
                        {"Renamed", true, "Renamed"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    OpenForms({"A", "B"});
    bool asked = false;
    // Must come before PopupOnTab, whose trigger blocks in the rename dialog; asked proves the
    // dialog appeared.
    WhenModalShows([&](QWidget *modal) {
      asked = true;
      EXPECT_EQ(modal->windowTitle(), "Rename Tab Name");
      // The dialog shows the current name and starts with it in the edit.
      EXPECT_EQ(FindComponentOrFail<QLabel>(modal, "lblCurrentName")->text(), "B");
      auto *edit = FindComponentOrFail<QLineEdit>(modal, "edtNewName");
      EXPECT_EQ(edit->text(), "B");
      edit->clear();
      QTest::keyClicks(edit, c.typed);
      QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, c.ok ? "btnOK" : "btnCancel"),
                        Qt::LeftButton);
    });
    PopupOnTab(1, "mniRenameTab");
    EXPECT_TRUE(asked);
    EXPECT_EQ(Tabs(), QStringList({"A", c.expected}));
    EXPECT_EQ(FForm->Workspace()->subWindowList()[1]->windowTitle(), c.expected);
    FForm->FormManager()->CloseAll();
    ASSERT_TRUE(WaitForTabs(0));
  }
}

TEST_F(WorkspaceTest, AFormThatCannotBeMadeLeavesNoTab) {
  OpenForms({"A"});
  // The maker throws. CreateForm reports the error through ShowError and answers nullptr, and no
  // tab or child window is left behind.
  EXPECT_EQ(
      FForm->FormManager()->CreateForm([](QWidget *) -> QWidget * { throw EGravelin("no window"); }, "B"),
      nullptr);
  EXPECT_EQ(Tabs(), QStringList({"A"}));
  EXPECT_EQ(FDialogs.ErrorTitles, QStringList({"System Error"}));
  EXPECT_EQ(FDialogs.Errors, QStringList({"Form create error!"}));
  EXPECT_EQ(FForm->Workspace()->subWindowList().size(), 1);
  // Without a query window in the build, Query says so and opens nothing.
  ASSERT_FALSE(FServices.Parts().QueryForms);
  EXPECT_EQ(FForm->FormManager()->CreateQueryForm("Query"), nullptr);
  EXPECT_EQ(Tabs(), QStringList({"A"}));
}

TEST_F(WorkspaceTest, TaskFilesOpenByTheirExactExtension) {
  TRecordingWorkspaceDialogs dialogs(FServices);
  // Only the lowercase extensions ".ilt" and ".elt" open a task. "b.ILT", "d.Elt", "e.txt" and a
  // file named just "ilt" are ignored, and a recognised path is passed on unchanged.
  for (const QString &name : {"/t/a.ilt", "/t/b.ILT", "/t/c.elt", "/t/d.Elt", "/t/e.txt", "/t/ilt"})
    FForm->FormManager()->OpenFile(name);
  EXPECT_EQ(dialogs.Calls, QStringList({"import task /t/a.ilt", "export task /t/c.elt"}));
}

TEST_F(WorkspaceTest, OptionsAreStoredOnOkOnly) {
  // The stored value starts as false, so both rounds must show the box unchecked.
  TGravelinSettings::UseLobValueAsName = false;
  TGravelinSettings::Save();
  // In the first round Cancel is pressed after ticking, and the value must stay false. In the
  // second round OK stores true.
  for (const bool ok : {false, true}) {
    bool asked = false;
    WhenModalShows([&](QWidget *modal) {
      asked = true;
      EXPECT_EQ(modal->windowTitle(), "Options");
      auto *check = FindComponentOrFail<QCheckBox>(modal, "chkUseLobValueAsName");
      EXPECT_EQ(check->text(), "Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  ");
      EXPECT_FALSE(check->isChecked());
      check->click();
      QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, ok ? "btnOKBtn" : "btnCancelBtn"),
                        Qt::LeftButton);
    });
    FindComponentOrFail<QAction>(FForm.get(), "mniOptions")->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(TGravelinSettings::UseLobValueAsName, ok);
  }
  // Still set after a restart.
  TGravelinSettings::UseLobValueAsName = false;
  TGravelinSettings::Load();
  EXPECT_TRUE(TGravelinSettings::UseLobValueAsName);
  TGravelinSettings::UseLobValueAsName = false;
}

TEST_F(WorkspaceTest, TheViewerOptionsAreOnUntilTurnedOffAndStored) {
  const struct {
    const char *Check;
    bool *Option;
  } options[] = {{"chkFirstViewFromContent", &TGravelinSettings::FirstViewFromContent},
                 {"chkXmlKeepLayout", &TGravelinSettings::XmlKeepLayout}};
  // Each option starts on. OK after unticking stores false; the value in memory is set back to
  // true before Load, so the false it then reads must come from storage. The option is then saved
  // as true again, so the following rounds start from on.
  for (const auto &option : options) {
    SCOPED_TRACE(option.Check);
    EXPECT_TRUE(*option.Option);
    WhenModalShows([&](QWidget *modal) {
      auto *check = FindComponentOrFail<QCheckBox>(modal, option.Check);
      EXPECT_TRUE(check->isChecked());
      check->click();
      QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnOKBtn"), Qt::LeftButton);
    });
    FindComponentOrFail<QAction>(FForm.get(), "mniOptions")->trigger();
    EXPECT_FALSE(*option.Option);
    *option.Option = true;
    TGravelinSettings::Load();
    EXPECT_FALSE(*option.Option);
    *option.Option = true;
    TGravelinSettings::Save();
  }
}

TEST_F(WorkspaceTest, TheLogViewerShowsTheLinesLoggedUpToItsOpening) {
  TDebugHelper::Initialize();
  TLog::Global()->Info("first line for the viewer");
  QStringList seen;
  // reject closes the dialog so the trigger returns. A new script is registered for each opening,
  // because the polling timer deletes itself after one use.
  const auto readLog = [&seen](QWidget *modal) {
    EXPECT_EQ(modal->windowTitle(), "Log");
    seen << FindComponentOrFail<QPlainTextEdit>(modal, "memLog")->toPlainText();
    static_cast<QDialog *>(modal)->reject();
  };
  WhenModalShows(readLog);
  FindComponentOrFail<QAction>(FForm.get(), "mniShowLog")->trigger();
  // Logged after the first opening, so only the second viewer may show it.
  TLog::Global()->Info("second line for the viewer");
  WhenModalShows(readLog);
  FindComponentOrFail<QAction>(FForm.get(), "mniShowLog")->trigger();
  ASSERT_EQ(seen.size(), 2);
  EXPECT_TRUE(seen[0].contains("first line for the viewer"));
  EXPECT_FALSE(seen[0].contains("second line for the viewer"));
  EXPECT_TRUE(seen[1].contains("first line for the viewer"));
  EXPECT_TRUE(seen[1].contains("second line for the viewer"));
}

TEST_F(WorkspaceTest, HelpEntriesOpenTheGuideAndTheExceptionFile) {
  FindComponentOrFail<QAction>(FForm.get(), "mniContent")->trigger();
  FindComponentOrFail<QAction>(FForm.get(), "mniOpenExceptionFile")->trigger();
  // OpenUrl on the scripted dialogs records the URL without opening it: first the guide, then the
  // exception log.
  ASSERT_EQ(FDialogs.OpenedUrls.size(), 2);
  EXPECT_TRUE(FDialogs.OpenedUrls[0].toLocalFile().endsWith("/index.html"));
  EXPECT_TRUE(FDialogs.OpenedUrls[1].toLocalFile().endsWith("/DB2Gravelin/exception.log"));
}

TEST_F(WorkspaceTest, SizeAndSplitterAreRememberedBetweenRuns) {
  FForm->resize(820, 560);
  FindComponentOrFail<QSplitter>(FForm.get(), "splMain")->setSizes({300, 500});
  // The sizes are read back after setSizes, since the splitter may adjust {300, 500} to fit; the
  // new window must show what the old one actually had.
  const QList<int> sizes = FindComponentOrFail<QSplitter>(FForm.get(), "splMain")->sizes();
  FForm->close();
  // A new main window over the same services and home must restore the size and splitter stored
  // when the first one closed.
  FForm = std::make_unique<TMainForm>(FServices);
  FForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
  EXPECT_EQ(FForm->size(), QSize(820, 560));
  EXPECT_EQ(FindComponentOrFail<QSplitter>(FForm.get(), "splMain")->sizes(), sizes);
}
