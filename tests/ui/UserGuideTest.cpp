// The user guide against the program: what a page tells of a window is what the
// window does.
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "dataaccess/UniProvider.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/ConfigCliDlg.h"
#include "ui/RowSetModel.h"
#include "ui/SqlForm.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A page of the guide as plain text: tags dropped, white space made single.
QString GuideText(const QString &page) {
  // Opens the page under the docs folder of the source tree. A page that cannot be opened fails
  // the test and reads as an empty string, so every later check on its text fails too.
  QFile file(QStringLiteral(GRAVELIN_SOURCE_DIR "/docs/") + page);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
  QString text = QString::fromUtf8(file.readAll());
  // Everything from '<' to the next '>' is dropped. simplified() then turns each run of white
  // space into one space, so a phrase wrapped over lines or split by tags still matches. For
  // example "stays\n  in <b>editing</b>" becomes "stays in editing".
  text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  return text.simplified();
}
} // namespace

// The dialog is given only a folder. It must turn that folder into the full path of the driver
// library and leave PATH as it was, and the guide must say the same.
TEST(UserGuide, TheDriverFolderNamesTheDriverAndLeavesTheSearchPathAlone) {
  TTempHome home;
  TScriptedDialogs dialogs;
  const QString folder = home.File("clidriver");
  // An empty library file and an empty bin folder are all this test puts in the folder.
  WriteBytes(folder + "/lib/libdb2o.so", QByteArray());
  QDir().mkpath(folder + "/bin");
  // PATH is read before the dialog runs, so the later comparison shows the dialog did not change
  // it.
  const QByteArray path = qgetenv("PATH");

  TConfigCliDlg config;
  // The script is registered before Execute, which blocks in the dialog's own event loop; the
  // polling timer runs the script from inside that loop.
  WhenModalShows([&](QWidget *modal) {
    auto *edit = FindComponentOrFail<QLineEdit>(modal, "edtFolder");
    // The edit is cleared first so the typed folder replaces any text already shown.
    edit->clear();
    QTest::keyClicks(edit, folder);
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnSave"), Qt::LeftButton);
  });
  ASSERT_TRUE(config.Execute());
  EXPECT_EQ(TDB2UniProvider::DriverName(), folder + "/lib/libdb2o.so");
  EXPECT_EQ(qgetenv("PATH"), path);
  EXPECT_FALSE(QString::fromLocal8Bit(qgetenv("PATH")).contains(folder));

  const QString guide = GuideText("logon.html");
  EXPECT_TRUE(guide.contains("lib/libdb2o.so")) << guide.toStdString();
  // Checks the two verbs and the two possessives the pattern allows, which makes four wordings.
  EXPECT_FALSE(guide.contains(QRegularExpression("(added|adds) to (your|the) search path")));
}

namespace {
// Runs once per backend. SetUp makes a table with a unique name holding two rows, ids 1 and 2, and
// TearDown drops it.
class UserGuideGridTest : public testing::TestWithParam<TBackend> {
protected:
  void SetUp() override {
    // A failed connect stops SetUp here, and gtest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(FApp, GetParam(), FDir, Conn));
    Table = UniqueName(QStringLiteral("guide"));
    Conn->ExecSQL("create table " + Table + " (id integer not null primary key, name varchar(20))");
    Conn->ExecSQL("insert into " + Table + " values (1, 'one')");
    Conn->ExecSQL("insert into " + Table + " values (2, 'two')");
  }
  void TearDown() override {
    // When connecting failed there is no table to drop, so no drop is sent.
    if (Conn && Conn->Connected())
      Conn->ExecSQL("drop table " + Table);
  }
  // Answers the first column of the first row as text.
  QString Scalar(const QString &sql) {
    TUniQuery query(Conn);
    query.SetSQL(sql);
    query.Open();
    return query.AsString(0);
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  TWindowTestApp FApp;
  QTemporaryDir FDir;
  TUniConnection *Conn = nullptr;
  QString Table;
};

} // namespace

TEST_P(UserGuideGridTest, ARowThatCannotBeWrittenStaysInEditingUntilCancel) {
  TSqlForm form(FApp.Services);
  form.SetConnection(Conn);
  form.show();
  form.SetSqlText("select id, name from " + Table + " order by id");
  form.RunSql();
  ASSERT_EQ(form.Model()->rowCount(), 2) << form.InfoText().toStdString();
  // A key the table holds already: the write is refused.
  ASSERT_TRUE(form.Model()->setData(form.Model()->index(0, 0), "2"));
  ASSERT_TRUE(form.Model()->setData(form.Model()->index(0, 1), "typed"));
  FindComponentOrFail<QAction>(&form, "actPost")->trigger();
  EXPECT_TRUE(form.ShowsError());
  EXPECT_EQ(form.Rows().State(), rsEdit);
  // The typed values stay in the grid while the row is refused.
  EXPECT_EQ(form.Model()->data(form.Model()->index(0, 0)).toString(), "2");
  EXPECT_EQ(form.Model()->data(form.Model()->index(0, 1)).toString(), "typed");
  // Posting again is refused again; Cancel gives the stored row back.
  FindComponentOrFail<QAction>(&form, "actPost")->trigger();
  EXPECT_EQ(form.Rows().State(), rsEdit);
  FindComponentOrFail<QAction>(&form, "actCancel")->trigger();
  EXPECT_EQ(form.Rows().State(), rsBrowse);
  EXPECT_EQ(form.Model()->data(form.Model()->index(0, 1)).toString(), "one");
  // A separate query asks the database directly, which proves the refused edit was never written.
  EXPECT_EQ(Scalar("select name from " + Table + " where id = 1"), "one");

  const QString guide = GuideText("workspace.html");
  EXPECT_FALSE(guide.contains("the edit is dropped"));
  EXPECT_TRUE(
      guide.contains("When a row cannot be written, the database's message appears in red and the row "
                     "stays in editing"))
      << guide.toStdString();
}

// BackendName gives each instance a readable name.
INSTANTIATE_TEST_SUITE_P(Backends, UserGuideGridTest, testing::Values(bPostgres, bSQLite), BackendName);
