/*
 * Drives the main window through what the desktop hands it: the about box, the help contents and a
 * task file named before the window shows. Each test builds a TMainForm on the test application's
 * Services. Modal windows are answered by callbacks registered with WhenModalShows before the
 * action that raises them. TScriptedDialogs records opened URLs and errors instead of showing
 * them. SetUp creates an SQLite database file in a temporary folder so the logon in the task-file
 * tests has something real to log on to.
 */
#include "WindowTestSupport.h"

#include "app/ProgramInfo.h"
#include "dataaccess/Connection.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/AboutDlg.h"
#include "ui/MainForm.h"
#include "uikit/Icons.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The main window as the desktop starts it: its help, its about box, and a task
// file handed over by the file manager.
class DesktopIntegrationTest : public ::testing::Test {
protected:
  // Creates the database file with one table, then disconnects so the window's own logon opens it
  // afresh; FFile keeps its path for LogOnToSQLite.
  void SetUp() override {
    TUniConnection connection;
    ConnectSQLite(connection, FDir);
    FFile = connection.Database;
    connection.ExecSQL("create table docs (id integer primary key, body blob)");
    connection.Disconnect();
  }
  // Destroys the window first, while every other fixture member it may use is still alive.
  void TearDown() override { FForm.reset(); }
  void LogOnToSQLite(QWidget *modal) { TypeSQLiteLogon(modal, FFile); }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  // Built as a member initialiser, before any test body makes the form that takes its Services.
  std::unique_ptr<TWindowTestApp> FApp = std::make_unique<TWindowTestApp>();
  std::unique_ptr<TMainForm> FForm;
  QTemporaryDir FDir;
  QString FFile;
};
} // namespace

TEST_F(DesktopIntegrationTest, AboutBoxNamesTheProgramTheLibrariesInUseAndTheLicence) {
  FForm = std::make_unique<TMainForm>(FApp->Services);
  QString title, program, licence;
  QStringList versions;
  bool hasPicture = false;
  // The about box is modal, so trigger() below returns only after it closes; its texts are copied
  // out inside this callback and checked afterwards.
  WhenModalShows([&](QWidget *modal) {
    title = modal->windowTitle();
    program = FindComponentOrFail<QLabel>(modal, "lblProgram")->text();
    licence = FindComponentOrFail<QLabel>(modal, "lblLicence")->text();
    for (const char *name :
         {"lblVersion_Qt", "lblVersion_ODBC_driver_manager", "lblVersion_libssh", "lblVersion_nettle"})
      versions << FindComponentOrFail<QLabel>(modal, name)->text();
    hasPicture = !FindComponentOrFail<QLabel>(modal, "imgIcon")->pixmap().isNull();
    // OK is clicked rather than the window being closed, because the last check relies on that
    // button closing the box.
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnOK"), Qt::LeftButton);
  });
  FindComponentOrFail<QAction>(FForm.get(), "mniAbout")->trigger();
  EXPECT_EQ(title, "About DB2Gravelin");
  EXPECT_EQ(program, QStringLiteral("DB2Gravelin %1").arg(GRAVELIN_VERSION));
  // ASSERT so that indexing versions[i] below cannot run past the four labels read.
  ASSERT_EQ(versions.size(), 4);
  EXPECT_EQ(versions[0], QString::fromLatin1(qVersion()));
  EXPECT_TRUE(versions[1].startsWith("unixODBC ")) << versions[1].toStdString();
  // Each label, in order, must equal the version listed at the same place by ComponentVersions().
  for (int i = 0; i < versions.size(); ++i)
    EXPECT_EQ(versions[i], ComponentVersions()[i].Version);
  EXPECT_TRUE(licence.contains("GNU General Public License"));
  EXPECT_TRUE(hasPicture);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "OK did not close the about box";
}

TEST_F(DesktopIntegrationTest, TheWindowsCarryTheProgramsOwnIcon) {
  EXPECT_FALSE(AppIcon().pixmap(48, 48).isNull());
  FForm = std::make_unique<TMainForm>(FApp->Services);
  EXPECT_EQ(FForm->windowIcon().pixmap(32, 32).toImage(), AppIcon().pixmap(32, 32).toImage());
}

TEST_F(DesktopIntegrationTest, HelpOpensGuidePagesThatExistBesideTheProgram) {
  FForm = std::make_unique<TMainForm>(FApp->Services);
  FindComponentOrFail<QAction>(FForm.get(), "mniContent")->trigger();
  // Exactly one URL: the contents command opens a single page and nothing else.
  ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
  const QString contents = FDialogs.OpenedUrls[0].toLocalFile();
  EXPECT_TRUE(contents.endsWith("/share/doc/db2gravelin/index.html")) << contents.toStdString();
  EXPECT_TRUE(QFileInfo(contents).isFile()) << contents.toStdString();
  // Other help pages must resolve into the same folder as the contents page and exist there.
  const QString logon = HelpPageUrl("logon.html").toLocalFile();
  EXPECT_EQ(QFileInfo(logon).absolutePath(), QFileInfo(contents).absolutePath());
  EXPECT_TRUE(QFileInfo(logon).isFile()) << logon.toStdString();
}

TEST_F(DesktopIntegrationTest, ATaskFileFromTheDesktopOpensInItsDialogAfterTheLogon) {
  TRecordingWorkspaceDialogs dialogs(FApp->Services);
  FForm = std::make_unique<TMainForm>(FApp->Services);
  // The name is only recorded, not read here; the check below compares the call
  // TRecordingWorkspaceDialogs saw for it.
  FForm->SetFileToOpen("/tmp/jobs/nightly.elt");
  // The logon dialog that show() raises is filled in with the database from SetUp.
  WhenModalShows([this](QWidget *modal) { LogOnToSQLite(modal); });
  FForm->show();
  // Polls until a call is recorded; the short wait after it lets a second, unwanted call show up
  // before the list is compared.
  ASSERT_TRUE(WaitFor([&] { return !dialogs.Calls.isEmpty(); })) << "nothing opened after the logon";
  QTest::qWait(50);
  // The task takes the place of the start-a-task dialog.
  EXPECT_EQ(dialogs.Calls, QStringList{"export task /tmp/jobs/nightly.elt"});
  EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join('\n').toStdString();
}

TEST_F(DesktopIntegrationTest, ATaskFileIsNotOpenedWhenTheLogonIsCancelled) {
  TRecordingWorkspaceDialogs dialogs(FApp->Services);
  FForm = std::make_unique<TMainForm>(FApp->Services);
  // The file is set before show(), which is what starts the logon.
  FForm->SetFileToOpen("/tmp/jobs/nightly.ilt");
  bool asked = false;
  WhenModalShows([&asked](QWidget *modal) {
    asked = true;
    // Rejecting the logon dialog is how the user cancels it.
    static_cast<QDialog *>(modal)->reject();
  });
  FForm->show();
  // Waits until the logon was asked and no modal window is left; the pause after gives a late open
  // time to be recorded.
  ASSERT_TRUE(WaitFor([&] { return asked && !QApplication::activeModalWidget(); }));
  QTest::qWait(50);
  EXPECT_TRUE(dialogs.Calls.isEmpty()) << dialogs.Calls.join('|').toStdString();
}
