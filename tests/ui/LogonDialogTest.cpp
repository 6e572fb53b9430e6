/*
 * Drives the logon dialog through its widgets and checks what it shows, what it asks and what it
 * stores. Each test gets a fresh DB2 object factory and a temporary home, opens the dialog in
 * single-logon mode over the factory's logon, and acts with simulated keys and clicks. It then
 * checks labels, focus, connection state and the recent logons saved in the registry store.
 * Messages, errors, questions and opened links are recorded by the scripted-dialogs member, and
 * answers are queued there before the click that needs them. Tests that reach real servers read
 * the test PostgreSQL settings and the GRAVELIN_SSH_* variables, and stop with a hint to start the
 * services when these are missing.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "db/CryptUtil.h"
#include "db/DB2DBLogonOption.h"
#include "db/DBFacade.h"
#include "db/DBLogon.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/SQLiteDBLogonOption.h"
#include "db/SSHConnection.h"
#include "settings/RegistryStore.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/SshTestKeys.h"
#include "support/TestEnvironment.h"
#include "ui/ConfigCliDlg.h"
#include "ui/DB2LogonForm.h"
#include "ui/LogonDialog.h"
#include "ui/WindowHooks.h"
#include "uikit/UIUtil.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {
// Store key of the DB2 recent-logon list; each saved logon lives in a subkey named by its
// description, which the damaged-logon test writes to directly.
const QString kListKey = QStringLiteral("Software\\Tallowmark\\DB2List");

class LogonDialogTest : public ::testing::Test {
protected:
  // Module initialisation runs before the factory is made, and each test gets its own factory, so
  // no connection or logon object carries over from an earlier test.
  void SetUp() override {
    InitializeDBModule();
    FFactory = std::make_unique<TDBObjectFactory>(QStringLiteral("DB2"));
  }
  // The dialog in single-logon mode over the factory's logon, shown and active.
  void OpenDialog() {
    // A second call builds the new dialog first, and the assignment then destroys the previous
    // one; the new dialog reads whatever the test stored in between.
    FDialog = std::make_unique<TLogonDialog>();
    FDialog->SetConnection(FFactory->GetDBLogon());
    FDialog->SetFormUseMode(fumSingleLogon);
    FDialog->show();
    // Key clicks and focus checks need this window to be the active one; the ASSERT returns only
    // from this helper, leaving the calling test marked failed.
    QApplication::setActiveWindow(FDialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FDialog.get()));
  }
  // A control of the DB2 page (the SQLite page has controls of the same names).
  template <class T> T *Find(const QString &name) { return FindComponentOrFail<T>(Form(), name); }
  QLineEdit *Edit(const QString &name) { return Find<QLineEdit>(name); }
  TDB2LogonForm *Form() { return FindComponentOrFail<TDB2LogonForm>(FDialog.get(), "DB2LogonForm"); }
  // Clearing first matters because keyClicks inserts at the cursor; typing through key events goes
  // through the same path as a user, and an empty text leaves the field empty.
  static void Type(QLineEdit *edit, const QString &text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  // The server control is an editable combo box; typing into its line edit is what makes
  // currentText follow the typed value.
  void TypeServer(const QString &text) {
    QComboBox *server = Find<QComboBox>("edtServer");
    server->lineEdit()->clear();
    QTest::keyClicks(server->lineEdit(), text);
  }
  // A click on the radio button's indicator.
  void ClickRadio(const QString &name) {
    QRadioButton *radio = Find<QRadioButton>(name);
    // The empty modifiers argument means a plain left click; the x offset of 6 keeps the click on
    // the indicator, whatever the label's width.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
  }
  void ChooseStandard() { ClickRadio("rbProtocolStandard"); }
  // Standard protocol with the DSN as the server needs neither host nor port. ReadPgSettings
  // answers an empty text on success and a problem description otherwise.
  void FillPg(const QString &password) {
    ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
    ChooseStandard();
    TypeServer(FPg.Dsn);
    Type(Edit("edtUsername"), FPg.User);
    Type(Edit("edtPassword"), password);
  }
  void ClickConnect() { QTest::mouseClick(Find<QPushButton>("btnConnect"), Qt::LeftButton); }
  QLabel *Status() { return Find<QLabel>("lblConnect"); }
  // Red after a failed connect and dark green after a successful one, as the connect tests
  // compare.
  QColor StatusColour() { return Status()->palette().color(QPalette::WindowText); }
  // Reads the DB2 recent list straight from the store, so tests see what the dialog actually saved
  // and not what it displays.
  static QStringList SavedLogons() {
    TDB2DBLogonOption option;
    QStringList names;
    option.LoadRecentList(names);
    return names;
  }
  static void SaveLogon(const QString &database, const QString &user, const QString &protocol,
                        const QString &port) {
    TDB2DBLogonOption option;
    option.Database = database;
    option.Username = user;
    option.Protocol = protocol;
    option.Hostname = "db.example";
    option.Port = port;
    option.UseUnicode = "True";
    option.SaveToRegistry(option.GetDescription());
  }

  // Members are destroyed in reverse order: the dialog goes before the factory whose logon it
  // holds, and the temporary home outlives everything that may write into it.
  TTempHome FHome;
  // Records every message, error, question and opened URL, and hands out queued confirm and file
  // answers; a question with nothing queued is answered as Cancel.
  TScriptedDialogs FDialogs;
  TPgSettings FPg;
  std::unique_ptr<TDBObjectFactory> FFactory;
  std::unique_ptr<TLogonDialog> FDialog;
};
} // namespace

// With an empty store the DB2 page shows its built-in defaults and an empty recent list.
TEST_F(LogonDialogTest, OpensWithTheInitialValuesWhenNothingIsSaved) {
  OpenDialog();
  EXPECT_EQ(FDialog->windowTitle(), "Logon - DB2Gravelin");
  EXPECT_EQ(FindComponentOrFail<QComboBox>(FDialog.get(), "cbbDBKind")->currentText(), "DB2");
  EXPECT_EQ(FDialog->CurrentForm(), Form());
  EXPECT_EQ(Find<QComboBox>("edtServer")->currentText(), "sample");
  // The data sources of the ODBC set-up are offered (the test server's among them).
  ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
  // findText answers -1 when the entry is absent, so the test DSN must be among the offered data
  // sources.
  EXPECT_GE(Find<QComboBox>("edtServer")->findText(FPg.Dsn), 0);
  EXPECT_EQ(Form()->ProtocolText(), "TCPIP");
  EXPECT_EQ(Edit("edtHostname")->text(), "127.0.0.1");
  EXPECT_EQ(Edit("edtPort")->text(), "50000");
  EXPECT_EQ(Edit("edtUsername")->text(), "");
  EXPECT_EQ(Edit("edtPassword")->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Find<QCheckBox>("chkSavePassword")->isChecked());
  EXPECT_TRUE(Find<QCheckBox>("chkUseUnicode")->isChecked());
  EXPECT_EQ(Find<QComboBox>("cbbRecentDatabases")->count(), 0);
  EXPECT_EQ(Status()->text(), "Not Connected.");
  EXPECT_EQ(Find<QPushButton>("btnConnect")->text(), "Connect");
  EXPECT_TRUE(Find<QPushButton>("btnConnect")->isDefault());
  EXPECT_NE(Find<QLabel>("JvLinkLabel1")->text().indexOf("Configure DB2 CLI Driver"), -1);
}

// Each row fills one more field than the row before, so the message names the first field still
// missing in the dialog's check order. Under Standard, host and port are not asked for. An empty
// protocol leaves no radio button selected.
TEST_F(LogonDialogTest, CheckInputAsksInItsOrderAndFocusesTheControl) {
  struct Case {
    const char *protocol, *host, *port, *server, *user, *password, *message, *control;
  };
  const Case cases[] = {
      {"TCPIP", "", "", "", "", "", "Please input Hostname.", "edtHostname"},
      {"TCPIP", "h", "", "", "", "", "Please input Port.", "edtPort"},
      {"TCPIP", "h", "1", "", "", "", "Please input Database.", "edtServer"},
      {"TCPIP", "h", "1", "db", "", "", "Please input Username.", "edtUsername"},
      {"TCPIP", "h", "1", "db", "u", "", "Please input Password.", "edtPassword"},
      {"Standard", "", "", "db", "u", "", "Please input Password.", "edtPassword"},
      {"Standard", "", "", "", "u", "p", "Please input Database.", "edtServer"},
      {"", "h", "1", "db", "u", "p", "Please select Protocol.", "rbProtocolTCPIP"},
  };
  OpenDialog();
  // One dialog serves all rows; every field is retyped for each row, so nothing left over from the
  // previous row decides the outcome.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Form()->SelectProtocol(c.protocol);
    Type(Edit("edtHostname"), c.host);
    Type(Edit("edtPort"), c.port);
    TypeServer(c.server);
    Type(Edit("edtUsername"), c.user);
    Type(Edit("edtPassword"), c.password);
    // Cleared so each row sees only the message its own click produced.
    FDialogs.Messages.clear();
    ClickConnect();
    EXPECT_EQ(FDialogs.Messages, QStringList{c.message});
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // When the server combo takes focus, the focus widget may be its inner line edit, which is why
    // the parent's name is accepted too.
    EXPECT_TRUE(focused->objectName() == c.control || focused->parentWidget()->objectName() == c.control)
        << focused->objectName().toStdString();
    EXPECT_EQ(Status()->text(), "Not Connected.");
  }
}

// Under Standard the host and port rows disappear together with their labels, and they return with
// TCPIP.
TEST_F(LogonDialogTest, StandardHidesHostAndPort) {
  OpenDialog();
  EXPECT_TRUE(Edit("edtHostname")->isVisible());
  EXPECT_TRUE(Find<QLabel>("lblPort")->isVisible());
  ChooseStandard();
  EXPECT_EQ(Form()->ProtocolText(), "Standard");
  EXPECT_FALSE(Edit("edtHostname")->isVisible());
  EXPECT_FALSE(Edit("edtPort")->isVisible());
  EXPECT_FALSE(Find<QLabel>("lblHostname")->isVisible());
  EXPECT_FALSE(Find<QLabel>("lblPort")->isVisible());
  ClickRadio("rbProtocolTCPIP");
  EXPECT_TRUE(Edit("edtPort")->isVisible());
}

// The same dialog first fails and then succeeds. The failure must leave the window open, reset the
// cursor and save nothing; only the success records the logon, the last server and the last kind.
TEST_F(LogonDialogTest, FailedConnectStaysOpenAndSavesNothingThenASuccessSavesTheLogon) {
  OpenDialog();
  FillPg("not the password");
  ClickConnect();
  EXPECT_EQ(Status()->text(), "Cannot Connect.");
  EXPECT_EQ(StatusColour(), QColor(Qt::red));
  ASSERT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_FALSE(FDialogs.Errors[0].isEmpty());
  EXPECT_TRUE(FDialog->isVisible());
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
  EXPECT_TRUE(SavedLogons().isEmpty());
  // A cursor still showing a wait shape would mean the failure path skipped restoring it.
  EXPECT_NE(FDialog->cursor().shape(), Qt::WaitCursor);

  Type(Edit("edtPassword"), FPg.Password);
  ClickConnect();
  EXPECT_EQ(Status()->text(), "Connected.");
  EXPECT_EQ(StatusColour(), QColor(Qt::darkGreen));
  EXPECT_TRUE(FFactory->GetConnection()->Connected());
  EXPECT_EQ(FDialog->result(), QDialog::Accepted);
  // A Standard logon is described as user@DSN, with no host or port part.
  const QString description = FPg.User + "@" + FPg.Dsn;
  EXPECT_EQ(SavedLogons(), QStringList{description});
  TDB2DBLogonOption option;
  EXPECT_EQ(option.GetLastServer(), description);
  EXPECT_EQ(TLogonDialog::LastKind(), "DB2");
  // Not asked to save it: the password stays out of the store.
  option.LoadFromRegistry(description);
  EXPECT_TRUE(option.Password.isEmpty());
  EXPECT_EQ(option.Protocol, "Standard");
  // Logs off so the connection opened through the dialog does not outlive the test.
  FFactory->GetDBLogon()->Logoff();
}

// The SQLite page accepts only real SQLite files. A refused file must come back with a message
// naming it and stay byte for byte unchanged, and only the accepted files end up in the SQLite
// recent list.
TEST_F(LogonDialogTest, TheSQLitePageLogsOnToSQLiteDatabasesOnly) {
  TDBObjectFactory sqlite(QStringLiteral("SQLite"));
  const QString real = FHome.File("real.sqlite");
  {
    TUniConnection setup;
    setup.ProviderName = "SQLite";
    setup.Database = real;
    setup.Connect();
    setup.ExecSQL("create table docs (id integer, body blob)");
  }
  // The 15-character header text plus its terminating zero makes 16 bytes, followed by 4080 filler
  // bytes, 4096 in all. The file starts like a database but is refused with a detail after the
  // colon.
  QByteArray damaged("SQLite format 3", 16);
  damaged += QByteArray(4080, '\x5a');
  struct Case {
    QString file;
    QByteArray bytes; // written first unless null
    QString error;    // the start of the message; empty when the logon succeeds
  };
  const Case cases[] = {
      {FHome.File("notes.txt"), "just some text, no database\n",
       "The file \"" + FHome.File("notes.txt") + "\" is not an SQLite database."},
      {FHome.File("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\0'),
       "The file \"" + FHome.File("picture.png") + "\" is not an SQLite database."},
      {FHome.File("damaged.db"), damaged,
       "The file \"" + FHome.File("damaged.db") + "\" is not an SQLite database: "},
      {FHome.File("empty.db"), QByteArray(""), ""}, // SQLite's own empty database
      {real, QByteArray(), ""},
  };
  // Files expected in the recent list so far, growing with each successful case.
  QStringList saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    if (!c.bytes.isNull())
      WriteBytes(c.file, c.bytes);
    // Kept to prove that a refused logon does not modify the file.
    const QByteArray before = ReadBytes(c.file);
    FDialogs.Errors.clear();
    // A fresh dialog per case on the stack, destroyed at the end of the iteration; the factory and
    // its logon are shared by all cases.
    TLogonDialog dialog;
    dialog.SetConnection(sqlite.GetDBLogon());
    dialog.SetFormUseMode(fumSingleLogon);
    dialog.show();
    QWidget *page = dialog.Form("SQLite");
    Type(FindComponentOrFail<QLineEdit>(page, "edtDatabaseFile"), c.file);
    QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    const QString status = FindComponentOrFail<QLabel>(page, "lblConnect")->text();
    if (c.error.isEmpty()) {
      EXPECT_EQ(status, "Connected.") << FDialogs.Errors.join('|').toStdString();
      EXPECT_TRUE(sqlite.GetConnection()->Connected());
      saved << c.file;
      EXPECT_EQ(TLogonDialog::LastKind(), "SQLite");
    } else {
      EXPECT_EQ(status, "Cannot Connect.");
      ASSERT_EQ(FDialogs.Errors.size(), 1);
      EXPECT_TRUE(FDialogs.Errors[0].startsWith(c.error)) << FDialogs.Errors[0].toStdString();
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_FALSE(sqlite.GetConnection()->Connected());
      EXPECT_EQ(ReadBytes(c.file), before);
    }
    // Only a logon that succeeded is remembered.
    TSQLiteDBLogonOption option;
    QStringList names;
    option.LoadRecentList(names);
    // Both lists are sorted because only their contents, not the order of the recent list, are
    // checked.
    names.sort();
    saved.sort();
    EXPECT_EQ(names, saved);
    // Logging off lets the next case start disconnected.
    sqlite.GetDBLogon()->Logoff();
  }
  // Exactly the empty file and the real database are accepted.
  EXPECT_EQ(saved.size(), 2);
}

// FormToOption trims every text field except the password, whose outer blanks may belong to it; an
// unchecked Unicode box is stored as "False".
TEST_F(LogonDialogTest, PasswordKeepsItsOuterBlanksOtherFieldsAreTrimmed) {
  OpenDialog();
  TypeServer("  sample  ");
  Type(Edit("edtUsername"), "  db2inst1 ");
  Type(Edit("edtHostname"), " host.example ");
  Type(Edit("edtPassword"), "  pass word ");
  Type(Edit("edtPort"), "50001");
  Find<QCheckBox>("chkUseUnicode")->setChecked(false);
  TDB2DBLogonOption option;
  Form()->FormToOption(option);
  EXPECT_EQ(option.Password, "  pass word ");
  EXPECT_EQ(option.Username, "db2inst1");
  EXPECT_EQ(option.Database, "sample");
  EXPECT_EQ(option.Hostname, "host.example");
  EXPECT_EQ(option.Port, "50001");
  EXPECT_EQ(option.Protocol, "TCPIP");
  EXPECT_EQ(option.UseUnicode, "False");
}

// The entry named as the last server is selected on opening and fills the form; if it is absent,
// the first entry is used without any error.
TEST_F(LogonDialogTest, TheLastSavedLogonIsSelectedElseTheFirst) {
  SaveLogon("ALPHA", "ann", "TCPIP", "50000");
  SaveLogon("BETA", "bob", "Standard", "");
  TDB2DBLogonOption option;
  option.SetLastServer("bob@BETA");
  OpenDialog();
  QComboBox *recent = Find<QComboBox>("cbbRecentDatabases");
  ASSERT_EQ(recent->count(), 2);
  EXPECT_EQ(recent->currentText(), "bob@BETA");
  EXPECT_EQ(Edit("edtUsername")->text(), "bob");
  EXPECT_EQ(Find<QComboBox>("edtServer")->currentText(), "BETA");
  EXPECT_EQ(Form()->ProtocolText(), "Standard");

  // Choosing another entry shows it.
  recent->setCurrentIndex(0);
  // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so the
  // test emits it to make the form load the entry.
  Q_EMIT recent->activated(0);
  EXPECT_EQ(Edit("edtUsername")->text(), "ann");
  EXPECT_EQ(Edit("edtHostname")->text(), "db.example");
  EXPECT_EQ(Form()->ProtocolText(), "TCPIP");

  // A last logon that no longer exists: the first entry.
  option.SetLastServer("gone@NOWHERE");
  OpenDialog();
  EXPECT_EQ(Find<QComboBox>("cbbRecentDatabases")->currentText(), "ann@db.example:50000:ALPHA");
  EXPECT_TRUE(FDialogs.Errors.isEmpty());
}

// The port "fifty" fails the integer conversion. The error is reported once, the port stays empty,
// and the remaining saved fields still load.
TEST_F(LogonDialogTest, DamagedSavedLogonsShowWhatCanBeShown) {
  SaveLogon("GAMMA", "gus", "TCPIP", "fifty");
  OpenDialog();
  ASSERT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_EQ(FDialogs.Errors[0], "'fifty' is not a valid integer value");
  EXPECT_EQ(Edit("edtPort")->text(), "");
  EXPECT_EQ(Edit("edtUsername")->text(), "gus");
  EXPECT_EQ(Edit("edtHostname")->text(), "db.example");

  // A protocol the dialog does not know: none selected, Connect asks for one.
  TRegistryStore store;
  store.WriteString(kListKey + "\\gus@db.example:fifty:GAMMA", "Protocol", "IPX");
  store.WriteString(kListKey + "\\gus@db.example:fifty:GAMMA", "Port", "50000");
  OpenDialog();
  EXPECT_EQ(Form()->ProtocolText(), "");
  // With no protocol selected the host row is hidden, as it is under Standard.
  EXPECT_FALSE(Edit("edtHostname")->isVisible());
  Type(Edit("edtPassword"), "pw");
  FDialogs.Messages.clear();
  ClickConnect();
  EXPECT_EQ(FDialogs.Messages, QStringList{"Please select Protocol."});
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
}

// The CLI driver folder dialog rejects a blank folder and stays open; a valid folder is trimmed
// and stored. Cancel keeps the stored value, and its download link is recorded as an opened URL.
TEST_F(LogonDialogTest, DriverFolderIsAskedForAndStored) {
  OpenDialog();
  TConfigCliDlg *config = Form()->ConfigCliDlg();
  bool stored = true;
  // The callback runs once the modal dialog is shown and drives it to its end; the emit below
  // returns only after the modal has closed.
  WhenModalShows([&](QWidget *modal) {
    EXPECT_EQ(modal, config);
    EXPECT_EQ(modal->windowTitle(), "Configure DB2 CLI Driver");
    auto *folder = FindComponentOrFail<QLineEdit>(modal, "edtFolder");
    // Spaces alone count as an empty folder.
    folder->setText("   ");
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnSave"), Qt::LeftButton);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_EQ(FDialogs.Messages, QStringList{"Please enter DB2 CLI driver folder."});
    folder->clear();
    // The outer spaces are expected to be trimmed away in the stored folder.
    QTest::keyClicks(folder, " /opt/ibm/clidriver ");
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnSave"), Qt::LeftButton);
  });
  Q_EMIT Find<QLabel>("JvLinkLabel1")->linkActivated("configure");
  EXPECT_TRUE(config->Result());
  EXPECT_EQ(TConfigCliDlg::StoredFolder(), "/opt/ibm/clidriver");

  // Cancel keeps the stored folder; the download link goes to the desktop browser.
  WhenModalShows([&](QWidget *modal) {
    EXPECT_EQ(FindComponentOrFail<QLineEdit>(modal, "edtFolder")->text(), "/opt/ibm/clidriver");
    FindComponentOrFail<QLineEdit>(modal, "edtFolder")->setText("/elsewhere");
    Q_EMIT FindComponentOrFail<QLabel>(modal, "lnkDownload")->linkActivated("download");
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnCancel"), Qt::LeftButton);
  });
  // Execute answers false when the dialog is cancelled, overwriting the initial true.
  stored = config->Execute();
  EXPECT_FALSE(stored);
  EXPECT_EQ(TConfigCliDlg::StoredFolder(), "/opt/ibm/clidriver");
  ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
  EXPECT_EQ(FDialogs.OpenedUrls[0].toString(), TConfigCliDlg::DownloadUrl);
}

// Help opens a local file, and the test checks that the file actually exists, not just that its
// name ends in logon.html.
TEST_F(LogonDialogTest, HelpOpensTheLogonPageOfTheGuide) {
  OpenDialog();
  QTest::mouseClick(Find<QPushButton>("btnHelp"), Qt::LeftButton);
  ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
  EXPECT_TRUE(FDialogs.OpenedUrls[0].isLocalFile());
  EXPECT_TRUE(FDialogs.OpenedUrls[0].toLocalFile().endsWith("/logon.html"));
  EXPECT_TRUE(QFileInfo(FDialogs.OpenedUrls[0].toLocalFile()).isFile())
      << FDialogs.OpenedUrls[0].toLocalFile().toStdString();
}

// Also checks SelectComboItem: a missing item leaves the current selection as it was, so "THREE"
// keeps "TWO".
TEST_F(LogonDialogTest, FindComponentOrFailNamesTheMissingComponent) {
  OpenDialog();
  try {
    FindComponentOrFail(Form(), "btnMissing");
    FAIL() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "Can not find 'btnMissing' in 'DB2LogonForm'");
  }
  QComboBox *server = Find<QComboBox>("edtServer");
  server->addItems({"ONE", "TWO"});
  SelectComboItem(server, "TWO");
  EXPECT_EQ(server->currentText(), "TWO");
  SelectComboItem(server, "THREE");
  EXPECT_EQ(server->currentText(), "TWO");
}

// Eleven Tab presses starting from the kind selector walk the DB2 page once, ending at the recent
// list.
TEST_F(LogonDialogTest, TabVisitsTheControlsInTheirOrder) {
  OpenDialog();
  FindComponentOrFail<QComboBox>(FDialog.get(), "cbbDBKind")->setFocus();
  QStringList visited;
  for (int i = 0; i < 11; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    visited << focused->objectName();
  }
  EXPECT_EQ(visited, QStringList({"edtServer", "rbProtocolTCPIP", "edtHostname", "edtPort", "edtUsername",
                                  "edtPassword", "chkSavePassword", "btnConnect", "btnHelp", "chkUseUnicode",
                                  "cbbRecentDatabases"}));
}

// Connects through an SSH tunnel from saved settings. The first connect meets an unknown host key
// and is cancelled with nothing left open; the second accepts the key. Logoff through the facade
// closes both the database connection and the tunnel.
TEST_F(LogonDialogTest, ThroughTheTunnelTheHostKeyIsAskedAndLogOffClosesTheTunnel) {
  ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
  const QString sshHost = qEnvironmentVariable("GRAVELIN_SSH_HOST");
  ASSERT_FALSE(sshHost.isEmpty())
      << "GRAVELIN_SSH_* are not set: run 'source scripts/start-services.sh' first";
  const TWindowHooks hooks;
  // The tunnel's local end: a free port, named by a DSN of this test's own.
  int localPort = 0;
  {
    // Listening on port 0 lets the system pick a free port; the probe closes at the end of the
    // scope so the tunnel can bind that port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    localPort = probe.serverPort();
  }
  // A tunnel needs the TCPIP protocol, which loads the DB2 driver from the CLI
  // driver folder.
  const TPgAsDb2CliDriver driver(FHome.File("tunnel"));

  TDB2DBLogonOption option;
  option.Database = FPg.Database;
  option.Protocol = "TCPIP";
  option.Hostname = FPg.Host; // the server as the SSH host sees it
  option.Port = FPg.Port;     // where the tunnel leads at the SSH host
  option.Username = FPg.User;
  option.Password = FPg.Password;
  // Saving the password makes the dialog show it, so Connect can proceed without typing.
  option.SavePassword = true;
  option.UseUnicode = "True";
  option.UseSSH = true;
  option.SSHConnectionOption.SSHHost = sshHost;
  option.SSHConnectionOption.SSHPort = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
  option.SSHConnectionOption.SSHUserName = qEnvironmentVariable("GRAVELIN_SSH_USER");
  option.SSHConnectionOption.SSHPassword = qEnvironmentVariable("GRAVELIN_SSH_PASSWORD");
  option.SSHConnectionOption.SSHSavePassword = true;
  option.SaveToRegistry(option.GetDescription());
  // Marked as the last server so the dialog opens on this logon.
  option.SetLastServer(option.GetDescription());
  TSSHConnection *tunnel = FFactory->GetDBLogon()->GetTunnel();
  // Set before the dialog opens so the tunnel listens on the free port found above.
  tunnel->LocalPort = localPort;

  OpenDialog();
  EXPECT_EQ(Edit("edtPassword")->text(), FPg.Password);
  // The server's key is new here: Cancel refuses it and nothing stays open.
  ClickConnect();
  // Nothing is queued, so the host-key question is answered as Cancel.
  ASSERT_EQ(FDialogs.Questions.size(), 1);
  EXPECT_EQ(Status()->text(), "Cannot Connect.");
  EXPECT_FALSE(tunnel->IsConnected());
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
  // OK accepts it.
  FDialogs.ConfirmAnswers.enqueue(true);
  ClickConnect();
  EXPECT_EQ(Status()->text(), "Connected.") << FDialogs.Errors.join("\n").toStdString();
  EXPECT_TRUE(tunnel->IsConnected());
  EXPECT_TRUE(FFactory->GetConnection()->Connected());

  TDBFacade facade;
  facade.UseDBObjectFactory(FFactory.get());
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
  EXPECT_FALSE(tunnel->IsConnected());
}

namespace {
// The DB2 page's tunnel group filled for the test sshd, the database behind it
// being the test PostgreSQL as the SSH host reaches it.
class LogonDialogTunnelTest : public LogonDialogTest {
protected:
  // A fatal failure in SetUp keeps the test body from running, so missing services stop the test
  // before the dialog is touched.
  void SetUp() override {
    LogonDialogTest::SetUp();
    ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
    FSshHost = qEnvironmentVariable("GRAVELIN_SSH_HOST");
    FSshPort = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
    FSshUser = qEnvironmentVariable("GRAVELIN_SSH_USER");
    ASSERT_FALSE(FSshHost.isEmpty()) << "GRAVELIN_SSH_* are not set: run 'source scripts/start-services.sh'";
    FKeys = std::make_unique<TSshTestKeys>(FHome.File("keys"));
    ASSERT_EQ(FKeys->Problem(), "");
    // With the variable unset, no agent is reachable unless a case starts its own.
    qunsetenv("SSH_AUTH_SOCK"); // put back by the scope below at the end
  }
  // Fills TCPIP with the database name, host and port as seen from the SSH host. The tunnel box is
  // clicked only when unchecked, because a click toggles it. The auth radio is found by a name
  // built from the method's name.
  void FillDatabaseAndTunnel(TSSHAuthMethod method) {
    ClickRadio("rbProtocolTCPIP");
    TypeServer(FPg.Database);
    Type(Edit("edtHostname"), FPg.Host);
    Type(Edit("edtPort"), FPg.Port);
    Type(Edit("edtUsername"), FPg.User);
    Type(Edit("edtPassword"), FPg.Password);
    QCheckBox *use = Find<QCheckBox>("chkUseSSH");
    if (!use->isChecked())
      QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
    Type(Edit("edtSSHHost"), FSshHost);
    Type(Edit("edtSSHPort"), QString::number(FSshPort));
    Type(Edit("edtSSHUser"), FSshUser);
    ClickRadio("rbSSHAuth" + SSHAuthMethodName(method));
  }
  // Clicks Test and answers the result label's text; red means failed.
  QString ClickTest(bool *reached = nullptr) {
    QTest::mouseClick(Find<QPushButton>("btnSSHTest"), Qt::LeftButton);
    QLabel *result = Find<QLabel>("lblSSHTest");
    if (reached)
      *reached = result->palette().color(QPalette::WindowText) == QColor(Qt::darkGreen);
    return result->text();
  }

  // Initialised when the fixture is constructed, before SetUp unsets the variable, so its
  // destructor puts the original value back.
  const TEnvironmentVariableScope FAgentVariable{"SSH_AUTH_SOCK", qgetenv("SSH_AUTH_SOCK")};
  QString FSshHost, FSshUser;
  int FSshPort = 0;
  std::unique_ptr<TSshTestKeys> FKeys;
};
} // namespace

// The note appears only when the tunnel is switched on. The tunnel group reserves its space in
// advance, and each authentication method enables only its own fields. With the tunnel on,
// Standard fails the input check.
TEST_F(LogonDialogTunnelTest, StandardIsRefusedWithTheTunnelAndSaidNextToTheChoice) {
  OpenDialog();
  QLabel *note = Find<QLabel>("lblSSHProtocol");
  EXPECT_FALSE(note->isVisible());
  // Positions are taken before the tunnel is switched on and compared afterwards.
  const int noteTop = note->mapTo(FDialog.get(), QPoint()).y();
  const int hostTop = Edit("edtSSHHost")->mapTo(FDialog.get(), QPoint()).y();
  EXPECT_FALSE(Edit("edtSSHHost")->isEnabled());
  FillDatabaseAndTunnel(samPassword);
  Type(Edit("edtSSHPassword"), "x");
  EXPECT_TRUE(note->isVisible());
  EXPECT_TRUE(note->text().contains("Standard is refused")) << note->text().toStdString();
  // Switching the tunnel on moves no control.
  QApplication::processEvents();
  EXPECT_EQ(note->mapTo(FDialog.get(), QPoint()).y(), noteTop);
  EXPECT_EQ(Edit("edtSSHHost")->mapTo(FDialog.get(), QPoint()).y(), hostTop);
  EXPECT_TRUE(Edit("edtSSHHost")->isEnabled());
  // Each way of logging on offers its own fields only.
  EXPECT_TRUE(Edit("edtSSHPassword")->isEnabled());
  EXPECT_FALSE(Edit("edtSSHKeyFile")->isEnabled());
  ClickRadio("rbSSHAuthKeyFile");
  EXPECT_FALSE(Edit("edtSSHPassword")->isEnabled());
  EXPECT_TRUE(Edit("edtSSHKeyFile")->isEnabled());
  EXPECT_TRUE(Edit("edtSSHPassphrase")->isEnabled());
  ClickRadio("rbSSHAuthAgent");
  EXPECT_FALSE(Edit("edtSSHKeyFile")->isEnabled());
  EXPECT_FALSE(Edit("edtSSHPassphrase")->isEnabled());

  ChooseStandard();
  EXPECT_FALSE(Form()->CheckInput());
  EXPECT_EQ(FDialogs.Messages.value(0), "The SSH tunnel needs TCPIP: Standard is refused with it.");
  ClickConnect();
  // Connect runs the same check, adding a second copy of the message and opening no tunnel.
  EXPECT_EQ(FDialogs.Messages.size(), 2);
  EXPECT_FALSE(FFactory->GetDBLogon()->GetTunnel()->IsConnected());
  // Without the tunnel, Standard is fine again and the note goes.
  QCheckBox *use = Find<QCheckBox>("chkUseSSH");
  QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
  EXPECT_FALSE(note->isVisible());
  // Standard needs a server name, and the DSN supplies it.
  TypeServer(FPg.Dsn);
  EXPECT_TRUE(Form()->CheckInput());
}

// "Test" opens the tunnel alone and says what happened, for each way of logging on;
// the database is never logged on to and nothing stays open.
TEST_F(LogonDialogTunnelTest, TestOpensOnlyTheTunnelAndReportsTheOutcome) {
  const TWindowHooks hooks;
  OpenDialog();
  FillDatabaseAndTunnel(samPassword);
  Type(Edit("edtSSHPassword"), qEnvironmentVariable("GRAVELIN_SSH_PASSWORD"));
  // A server seen for the first time: the question shows its key type and
  // fingerprint; Cancel refuses the key.
  bool reached = true;
  // No answer is queued, so the first question is answered as Cancel and the key is not accepted.
  EXPECT_EQ(ClickTest(&reached), QString("The host key of SSH server %1 was not accepted.").arg(FSshHost));
  EXPECT_FALSE(reached);
  ASSERT_EQ(FDialogs.Questions.size(), 1);
  EXPECT_TRUE(FDialogs.Questions[0].contains(
      QRegularExpression("Its ED25519 key fingerprint is SHA256:[A-Za-z0-9+/]{43}\\.")))
      << FDialogs.Questions[0].toStdString();
  FDialogs.ConfirmAnswers.enqueue(true);
  // The first arg call fills %1 to %3 and the second fills %4. For host H, port P, user U and SSH
  // port S this reads "The SSH tunnel reaches H:P through U@H:S.".
  const QString reachedText = QString("The SSH tunnel reaches %1:%2 through %3@%1:%4.")
                                  .arg(FSshHost, FPg.Port, FSshUser)
                                  .arg(FSshPort);
  EXPECT_EQ(ClickTest(&reached), reachedText);
  EXPECT_TRUE(reached);

  const QString failed = QString("SSH authentication of user \"%1\" at %2 failed: ").arg(FSshUser, FSshHost);
  struct TCase {
    const char *name;
    TSSHAuthMethod method;
    QString secret, keyFile, passphrase;
    bool agent;
    QString result; // the beginning of the label's text
    bool reached;
  };
  // Each case is judged only by the start of the label text, since some messages end with a
  // fingerprint or detail that varies.
  const QList<TCase> cases = {
      {"wrong password", samPassword, "wrong", {}, {}, false, failed + "wrong user name or password.", false},
      {"key file", samKeyFile, {}, FKeys->Authorized(), {}, false, reachedText, true},
      {"key with passphrase",
       samKeyFile,
       {},
       FKeys->WithPassphrase(),
       TSshTestKeys::Passphrase(),
       false,
       reachedText,
       true},
      {"agent", samAgent, {}, {}, {}, true, reachedText, true},
      {"wrong key",
       samKeyFile,
       {},
       FKeys->Unknown(),
       {},
       false,
       failed + "the server does not accept the key \"" + FKeys->Unknown() + "\" (SHA256:",
       false},
      {"key others may read",
       samKeyFile,
       {},
       FKeys->Open(),
       {},
       false,
       "The private key file \"" + FKeys->Open() +
           "\" is refused: it is open to group or others (mode 0644).",
       false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The agent exists only for its own case and stops at the end of the iteration.
    std::unique_ptr<TSshAgent> agent;
    if (c.agent) {
      agent = std::make_unique<TSshAgent>(FHome.File("agent"));
      ASSERT_TRUE(agent->Started());
      ASSERT_TRUE(agent->Add(FKeys->Authorized()));
    }
    ClickRadio("rbSSHAuth" + SSHAuthMethodName(c.method));
    // All three fields are retyped in every case, clearing what an earlier case left in them.
    Type(Edit("edtSSHPassword"), c.secret);
    Type(Edit("edtSSHKeyFile"), c.keyFile);
    Type(Edit("edtSSHPassphrase"), c.passphrase);
    const QString text = ClickTest(&reached);
    EXPECT_TRUE(text.startsWith(c.result)) << text.toStdString();
    EXPECT_EQ(reached, c.reached);
  }
  // Only the first two Test clicks asked about the host key; after the accepted one the key is
  // stored and not asked again.
  EXPECT_EQ(FDialogs.Questions.size(), 2); // the key was stored at the first OK
  EXPECT_FALSE(FFactory->GetDBLogon()->GetTunnel()->IsConnected());
  EXPECT_FALSE(FFactory->GetConnection()->Connected());

  // A key that changed since it was stored is refused with both fingerprints.
  QString known = QString::fromUtf8(ReadBytes(TSSHConnection::KnownHostsFile()));
  const QString stored = known.section(' ', 2, 2).trimmed();
  known.replace(stored, "AAAAC3NzaC1lZDI1NTE5AAAAIBh6pp3ub4nTZrVx3WtOCbMWdf0VqA06QIrTyRyBLYFT");
  WriteBytes(TSSHConnection::KnownHostsFile(), known.toUtf8());
  ClickRadio("rbSSHAuthKeyFile");
  Type(Edit("edtSSHKeyFile"), FKeys->Authorized());
  const QString changed = ClickTest(&reached);
  EXPECT_FALSE(reached);
  EXPECT_TRUE(
      changed.startsWith(QString("The host key of SSH server %1 has changed: \"%2\" holds the ED25519 "
                                 "key SHA256:")
                             .arg(FSshHost, TSSHConnection::KnownHostsFile())))
      << changed.toStdString();
  EXPECT_TRUE(changed.contains(", the server offers SHA256:")) << changed.toStdString();
  // A changed key is refused outright, without asking a question.
  EXPECT_EQ(FDialogs.Questions.size(), 2);
}

// Through the window with a key: the connect logs on to the database through the
// tunnel, the logon is saved with its tunnel (the passphrase only with "Save
// Password", enciphered) and the recent list brings it back.
TEST_F(LogonDialogTunnelTest, ConnectsThroughTheTunnelWithAKeyAndTheRecentListRestoresIt) {
  const TWindowHooks hooks;
  const TPgAsDb2CliDriver driver(FHome.File("tunnel"));
  OpenDialog();
  FillDatabaseAndTunnel(samKeyFile);
  Type(Edit("edtSSHKeyFile"), FKeys->WithPassphrase());
  Type(Edit("edtSSHPassphrase"), TSshTestKeys::Passphrase());
  Find<QCheckBox>("chkSavePassword")->setChecked(true);
  FDialogs.ConfirmAnswers.enqueue(true); // the server's key
  ClickConnect();
  ASSERT_EQ(Status()->text(), "Connected.") << FDialogs.Errors.join("\n").toStdString();
  TSSHConnection *tunnel = FFactory->GetDBLogon()->GetTunnel();
  EXPECT_TRUE(tunnel->IsConnected());
  // The database connection targets the tunnel's local end instead of the database host.
  EXPECT_EQ(FFactory->GetConnection()->Server, "127.0.0.1");
  FFactory->GetDBLogon()->Logoff();

  // TCPIP logons are described as user@host:port:database, which is also the name of their subkey
  // in the store.
  const QString name = FPg.User + "@" + FPg.Host + ":" + FPg.Port + ":" + FPg.Database;
  const QString key = kListKey + "\\" + name;
  TRegistryStore store;
  QString value;
  ASSERT_TRUE(store.ReadString(key, "SSHPassphrase", value));
  // The passphrase is stored enciphered, so it is compared with EncryptPassword of the plain text.
  EXPECT_EQ(value, EncryptPassword(TSshTestKeys::Passphrase()));
  EXPECT_TRUE(store.ReadString(key, "SSHAuthentication", value));
  EXPECT_EQ(value, "KeyFile");

  // A fresh window shows the saved logon with its tunnel.
  FDialog.reset();
  OpenDialog();
  EXPECT_TRUE(Find<QCheckBox>("chkUseSSH")->isChecked());
  EXPECT_EQ(Edit("edtSSHHost")->text(), FSshHost);
  EXPECT_EQ(Edit("edtSSHPort")->text(), QString::number(FSshPort));
  EXPECT_EQ(Edit("edtSSHUser")->text(), FSshUser);
  EXPECT_TRUE(Find<QRadioButton>("rbSSHAuthKeyFile")->isChecked());
  EXPECT_EQ(Edit("edtSSHKeyFile")->text(), FKeys->WithPassphrase());
  EXPECT_EQ(Edit("edtSSHPassphrase")->text(), TSshTestKeys::Passphrase());

  // Without "Save Password" the passphrase is not kept.
  Find<QCheckBox>("chkSavePassword")->setChecked(false);
  ClickConnect();
  ASSERT_EQ(Status()->text(), "Connected.") << FDialogs.Errors.join("\n").toStdString();
  FFactory->GetDBLogon()->Logoff();
  ASSERT_TRUE(store.ReadString(key, "SSHPassphrase", value));
  // The value is kept as an empty string rather than being removed, so the read still succeeds.
  EXPECT_EQ(value, "");
  FDialog.reset();
  OpenDialog();
  EXPECT_EQ(Edit("edtSSHKeyFile")->text(), FKeys->WithPassphrase());
  EXPECT_EQ(Edit("edtSSHPassphrase")->text(), "");
  // One question for the whole test: the key accepted at the first connect is known from then on.
  EXPECT_EQ(FDialogs.Questions.size(), 1);
}

// After the recent list Tab visits the tunnel's controls in reading order, skipping
// the fields of the ways of logging on not chosen; "..." picks the key file.
TEST_F(LogonDialogTunnelTest, TabVisitsTheTunnelsControlsAndTheKeyFileIsPicked) {
  OpenDialog();
  FillDatabaseAndTunnel(samPassword);
  // A null focus widget is recorded as an empty name, so the list comparison fails instead of
  // crashing.
  const auto visit = [](QWidget *from, int count) {
    from->setFocus();
    QStringList visited;
    for (int i = 0; i < count; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return visited;
  };
  QComboBox *recent = Find<QComboBox>("cbbRecentDatabases");
  EXPECT_EQ(visit(recent, 7), QStringList({"chkUseSSH", "edtSSHHost", "edtSSHPort", "edtSSHUser",
                                           "rbSSHAuthPassword", "edtSSHPassword", "btnSSHTest"}));
  ClickRadio("rbSSHAuthKeyFile");
  EXPECT_EQ(visit(Edit("edtSSHUser"), 5), QStringList({"rbSSHAuthKeyFile", "edtSSHKeyFile", "btnSSHKeyFile",
                                                       "edtSSHPassphrase", "btnSSHTest"}));

  // The queued file answer stands in for the file picker's choice.
  FDialogs.FileAnswers.enqueue(FKeys->Authorized());
  QTest::mouseClick(Find<QPushButton>("btnSSHKeyFile"), Qt::LeftButton);
  EXPECT_EQ(Edit("edtSSHKeyFile")->text(), FKeys->Authorized());
  // Nothing is queued this time, so the picker returns nothing and the field keeps its value.
  QTest::mouseClick(Find<QPushButton>("btnSSHKeyFile"), Qt::LeftButton); // cancelled: kept
  EXPECT_EQ(Edit("edtSSHKeyFile")->text(), FKeys->Authorized());
}
