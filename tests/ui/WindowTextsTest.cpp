// What the windows say: their captions, labels, headers and messages, as a user
// reads them in the title bars and boxes.
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "db/DBObjectFactory.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "transfer/LobExportSession.h"
#include "ui/CreateTableDlg.h"
#include "ui/DB2LogonForm.h"
#include "ui/LobExportForm.h"
#include "ui/LogonDialog.h"
#include "ui/MainForm.h"
#include "ui/SessionSaveDlg.h"
#include "ui/WindowHooks.h"
#include "uikit/UIUtil.h"
#include "viewers/ExtDBViewForm.h"

#include "viewers/FieldEditForm.h"

#include <gtest/gtest.h>

#include <QAction>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

namespace {
const QString kProgram = QStringLiteral("DB2Gravelin");

// The program's names as the application had them, given back when it goes.
class TApplicationNamesKept {
public:
  ~TApplicationNamesKept() {
    QGuiApplication::setApplicationName(FName);
    QGuiApplication::setDesktopFileName(FDesktopFile);
    QGuiApplication::setWindowIcon(FIcon);
  }

private:
  QString FName = QGuiApplication::applicationName();
  QString FDesktopFile = QGuiApplication::desktopFileName();
  QIcon FIcon = QGuiApplication::windowIcon();
};

// Whether the application has a display name of its own. Without one the display
// name is the application's name and follows it when that changes.
bool HasOwnDisplayName() {
  const QString name = QGuiApplication::applicationName();
  QGuiApplication::setApplicationName(QStringLiteral("probe of the display name"));
  const bool own = QGuiApplication::applicationDisplayName() != QGuiApplication::applicationName();
  QGuiApplication::setApplicationName(name);
  return own;
}

// The text of a window's title bar: the desktop platforms add a display name of
// the application's own to a title that does not end with it already
// (QPlatformWindow::formatWindowTitle, with the separator " — ").
QString TitleBarText(const QWidget &window) {
  const QString title = window.windowTitle();
  const QString display = QGuiApplication::applicationDisplayName();
  if (!HasOwnDisplayName() || title.endsWith(display))
    return title;
  return title.isEmpty() ? display : title + QStringLiteral(" \u2014 ") + display;
}

// Every text a user reads in a window: title, labels, buttons, group titles,
// tooltips, placeholders and grid headers.
QStringList ReadableTexts(const QWidget &window) {
  QStringList texts{window.windowTitle()};
  for (const QWidget *widget : window.findChildren<QWidget *>()) {
    texts << widget->toolTip();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
      texts << label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
      texts << button->text();
    else if (const auto *group = qobject_cast<const QGroupBox *>(widget))
      texts << group->title();
    else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
      texts << edit->placeholderText();
    if (const auto *grid = qobject_cast<const QTableWidget *>(widget))
      for (int i = 0; i < grid->columnCount(); ++i)
        if (const QTableWidgetItem *header = grid->horizontalHeaderItem(i))
          texts << header->text();
  }
  for (const QAction *action : window.findChildren<QAction *>())
    texts << action->text() << action->toolTip();
  texts.removeAll(QString());
  return texts;
}

// Slips a reader would notice: misspellings once found here, and the names of
// controls (edtPassword, cbbSchema) standing in for what they mean.
QStringList Slips(const QStringList &texts) {
  static const QRegularExpression slip(QStringLiteral(
      "Increament|extention|Sessoin|\\bform file|\\b(edt|cbb|cb|btn|chk|lbl|mem|rg|de|se)[A-Z][a-z]"));
  QStringList found;
  for (const QString &text : texts)
    if (text.contains(slip))
      found << text;
  return found;
}
} // namespace

TEST(WindowTexts, TitleBarsNameTheProgramOnce) {
  TTempHome home;
  TScriptedDialogs dialogs;
  TWindowTestApp app;
  TApplicationNamesKept names;
  NameApplication();
  EXPECT_EQ(QGuiApplication::applicationName(), kProgram);
  EXPECT_EQ(QGuiApplication::desktopFileName(), "db2gravelin");

  // A folder named before the program was: its path does not hold the name.
  const QString file = home.File("demo.sqlite");
  {
    TUniConnection setup;
    setup.ProviderName = "SQLite";
    setup.Database = file;
    setup.Connect();
    setup.ExecSQL("create table docs (id integer primary key, body blob)");
  }
  TMainForm form(app.Services);
  QString logonTitleBar;
  WhenModalShows([&](QWidget *modal) {
    logonTitleBar = TitleBarText(*modal);
    auto *kind = FindComponentOrFail<QComboBox>(modal, "cbbDBKind");
    kind->setCurrentIndex(kind->findText("SQLite"));
    Q_EMIT kind->activated(kind->currentIndex());
    QWidget *page = FindComponentOrFail<QWidget>(modal, "SQLiteLogonForm");
    auto *edit = FindComponentOrFail<QLineEdit>(page, "edtDatabaseFile");
    edit->clear();
    QTest::keyClicks(edit, file);
    QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
  });
  form.show();
  ASSERT_TRUE(WaitFor([&] { return form.windowTitle() != kProgram; }))
      << dialogs.Errors.join('|').toStdString();
  EXPECT_EQ(form.windowTitle(), kProgram + " -- SQLite (" + file + ")");
  TLobExportForm exportForm;
  for (const QString &titleBar : {TitleBarText(form), logonTitleBar, TitleBarText(exportForm)}) {
    SCOPED_TRACE(titleBar.toStdString());
    EXPECT_LE(titleBar.count(kProgram), 1);
  }
  EXPECT_EQ(TitleBarText(form), form.windowTitle());
}

TEST(WindowTexts, WindowsAndMessagesAreSpelledOutForTheUser) {
  TTempHome home;
  TScriptedDialogs dialogs;
  TWindowTestApp app;
  QStringList texts;

  TCreateTableDlg createTable;
  texts << ReadableTexts(createTable);
  QStringList headers;
  auto *columns = FindComponentOrFail<QTableWidget>(&createTable, "grdColumns");
  for (int i = 0; i < columns->columnCount(); ++i)
    headers << columns->horizontalHeaderItem(i)->text();
  EXPECT_TRUE(headers.contains("Auto Increment")) << headers.join('|').toStdString();

  TCommonFieldEditForm fieldEditor;
  texts << ReadableTexts(fieldEditor);
  EXPECT_EQ(FindComponentOrFail<QAction>(&fieldEditor, "actLoad")->toolTip(), "Load from file");

  TExtDBViewForm external;
  texts << ReadableTexts(external);
  QStringList labels;
  for (const QLabel *label : external.findChildren<QLabel *>())
    labels << label->text();
  EXPECT_TRUE(labels.contains("File extension")) << labels.join('|').toStdString();

  // The messages of a logon without a password and of a save without a file name.
  TDBObjectFactory factory(QStringLiteral("DB2"));
  TLogonDialog logon;
  logon.SetConnection(factory.GetDBLogon());
  logon.SetFormUseMode(fumSingleLogon);
  logon.show();
  texts << ReadableTexts(logon);
  QWidget *page = logon.Form("DB2");
  auto *user = FindComponentOrFail<QLineEdit>(page, "edtUsername");
  QTest::keyClicks(user, "someone");
  QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
  TSessionSaveDlg save;
  TLobExportSession task;
  save.SetSession(task);
  save.SetFileName("  ");
  EXPECT_FALSE(save.ValidateFileName());
  texts << ReadableTexts(save);
  EXPECT_EQ(dialogs.Messages, QStringList({"Please input Password.", "Please choose/enter Session file."}));
  texts << dialogs.Messages;

  EXPECT_GT(texts.size(), 40);
  EXPECT_EQ(Slips(texts), QStringList());
}
