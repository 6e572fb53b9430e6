#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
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
#include <QTcpServer>
#include <QTest>

namespace {
const QString kListKey = QStringLiteral("Software\\Tallowmark\\DB2List");

class LogonDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeDBModule();
    FFactory = std::make_unique<TDBObjectFactory>(QStringLiteral("DB2"));
  }
  // The dialog in single-logon mode over the factory's logon, shown and active.
  void OpenDialog() {
    FDialog = std::make_unique<TLogonDialog>();
    FDialog->SetConnection(FFactory->GetDBLogon());
    FDialog->SetFormUseMode(fumSingleLogon);
    FDialog->show();
    QApplication::setActiveWindow(FDialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FDialog.get()));
  }
  // A control of the DB2 page (the SQLite page has controls of the same names).
  template <class T> T *Find(const QString &name) { return FindComponentOrFail<T>(Form(), name); }
  QLineEdit *Edit(const QString &name) { return Find<QLineEdit>(name); }
  TDB2LogonForm *Form() { return FindComponentOrFail<TDB2LogonForm>(FDialog.get(), "DB2LogonForm"); }
  static void Type(QLineEdit *edit, const QString &text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void TypeServer(const QString &text) {
    QComboBox *server = Find<QComboBox>("edtServer");
    server->lineEdit()->clear();
    QTest::keyClicks(server->lineEdit(), text);
  }
  // A click on the radio button's indicator.
  void ClickRadio(const QString &name) {
    QRadioButton *radio = Find<QRadioButton>(name);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
  }
  void ChooseStandard() { ClickRadio("rbProtocolStandard"); }
  void FillPg(const QString &password) {
    ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
    ChooseStandard();
    TypeServer(FPg.Dsn);
    Type(Edit("edtUsername"), FPg.User);
    Type(Edit("edtPassword"), password);
  }
  void ClickConnect() { QTest::mouseClick(Find<QPushButton>("btnConnect"), Qt::LeftButton); }
  QLabel *Status() { return Find<QLabel>("lblConnect"); }
  QColor StatusColour() { return Status()->palette().color(QPalette::WindowText); }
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

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  TPgSettings FPg;
  std::unique_ptr<TDBObjectFactory> FFactory;
  std::unique_ptr<TLogonDialog> FDialog;
};
} // namespace

TEST_F(LogonDialogTest, OpensWithTheInitialValuesWhenNothingIsSaved) {
  OpenDialog();
  EXPECT_EQ(FDialog->windowTitle(), "Logon - DB2Gravelin");
  EXPECT_EQ(FindComponentOrFail<QComboBox>(FDialog.get(), "cbbDBKind")->currentText(), "DB2");
  EXPECT_EQ(FDialog->CurrentForm(), Form());
  EXPECT_EQ(Find<QComboBox>("edtServer")->currentText(), "sample");
  // The data sources of the ODBC set-up are offered (the test server's among them).
  ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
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
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    Form()->SelectProtocol(c.protocol);
    Type(Edit("edtHostname"), c.host);
    Type(Edit("edtPort"), c.port);
    TypeServer(c.server);
    Type(Edit("edtUsername"), c.user);
    Type(Edit("edtPassword"), c.password);
    FDialogs.Messages.clear();
    ClickConnect();
    EXPECT_EQ(FDialogs.Messages, QStringList{c.message});
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->objectName() == c.control || focused->parentWidget()->objectName() == c.control)
        << focused->objectName().toStdString();
    EXPECT_EQ(Status()->text(), "Not Connected.");
  }
}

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
  EXPECT_NE(FDialog->cursor().shape(), Qt::WaitCursor);

  Type(Edit("edtPassword"), FPg.Password);
  ClickConnect();
  EXPECT_EQ(Status()->text(), "Connected.");
  EXPECT_EQ(StatusColour(), QColor(Qt::darkGreen));
  EXPECT_TRUE(FFactory->GetConnection()->Connected());
  EXPECT_EQ(FDialog->result(), QDialog::Accepted);
  const QString description = FPg.User + "@" + FPg.Dsn;
  EXPECT_EQ(SavedLogons(), QStringList{description});
  TDB2DBLogonOption option;
  EXPECT_EQ(option.GetLastServer(), description);
  EXPECT_EQ(TLogonDialog::LastKind(), "DB2");
  // Not asked to save it: the password stays out of the store.
  option.LoadFromRegistry(description);
  EXPECT_TRUE(option.Password.isEmpty());
  EXPECT_EQ(option.Protocol, "Standard");
  FFactory->GetDBLogon()->Logoff();
}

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
  QStringList saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    if (!c.bytes.isNull())
      WriteBytes(c.file, c.bytes);
    const QByteArray before = ReadBytes(c.file);
    FDialogs.Errors.clear();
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
    names.sort();
    saved.sort();
    EXPECT_EQ(names, saved);
    sqlite.GetDBLogon()->Logoff();
  }
  EXPECT_EQ(saved.size(), 2);
}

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
  EXPECT_FALSE(Edit("edtHostname")->isVisible());
  Type(Edit("edtPassword"), "pw");
  FDialogs.Messages.clear();
  ClickConnect();
  EXPECT_EQ(FDialogs.Messages, QStringList{"Please select Protocol."});
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
}

TEST_F(LogonDialogTest, DriverFolderIsAskedForAndStored) {
  OpenDialog();
  TConfigCliDlg *config = Form()->ConfigCliDlg();
  bool stored = true;
  WhenModalShows([&](QWidget *modal) {
    EXPECT_EQ(modal, config);
    EXPECT_EQ(modal->windowTitle(), "Configure DB2 CLI Driver");
    auto *folder = FindComponentOrFail<QLineEdit>(modal, "edtFolder");
    folder->setText("   ");
    QTest::mouseClick(FindComponentOrFail<QPushButton>(modal, "btnSave"), Qt::LeftButton);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_EQ(FDialogs.Messages, QStringList{"Please enter DB2 CLI driver folder."});
    folder->clear();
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
  stored = config->Execute();
  EXPECT_FALSE(stored);
  EXPECT_EQ(TConfigCliDlg::StoredFolder(), "/opt/ibm/clidriver");
  ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
  EXPECT_EQ(FDialogs.OpenedUrls[0].toString(), TConfigCliDlg::DownloadUrl);
}

TEST_F(LogonDialogTest, HelpOpensTheLogonPageOfTheGuide) {
  OpenDialog();
  QTest::mouseClick(Find<QPushButton>("btnHelp"), Qt::LeftButton);
  ASSERT_EQ(FDialogs.OpenedUrls.size(), 1);
  EXPECT_TRUE(FDialogs.OpenedUrls[0].isLocalFile());
  EXPECT_TRUE(FDialogs.OpenedUrls[0].toLocalFile().endsWith("/logon.html"));
  EXPECT_TRUE(QFileInfo(FDialogs.OpenedUrls[0].toLocalFile()).isFile())
      << FDialogs.OpenedUrls[0].toLocalFile().toStdString();
}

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

TEST_F(LogonDialogTest, ThroughTheTunnelTheHostKeyIsAskedAndLogOffClosesTheTunnel) {
  ASSERT_TRUE(ReadPgSettings(FPg).isEmpty()) << "run 'source scripts/start-services.sh' first";
  const QString sshHost = qEnvironmentVariable("GRAVELIN_SSH_HOST");
  ASSERT_FALSE(sshHost.isEmpty())
      << "GRAVELIN_SSH_* are not set: run 'source scripts/start-services.sh' first";
  const TWindowHooks hooks;
  // The tunnel's local end: a free port, named by a DSN of this test's own.
  int localPort = 0;
  {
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
  option.SavePassword = true;
  option.UseUnicode = "True";
  option.UseSSH = true;
  option.SSHConnectionOption.SSHHost = sshHost;
  option.SSHConnectionOption.SSHPort = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
  option.SSHConnectionOption.SSHUserName = qEnvironmentVariable("GRAVELIN_SSH_USER");
  option.SSHConnectionOption.SSHPassword = qEnvironmentVariable("GRAVELIN_SSH_PASSWORD");
  option.SSHConnectionOption.SSHSavePassword = true;
  option.SaveToRegistry(option.GetDescription());
  option.SetLastServer(option.GetDescription());
  TSSHConnection *tunnel = FFactory->GetDBLogon()->GetTunnel();
  tunnel->LocalPort = localPort;

  OpenDialog();
  EXPECT_EQ(Edit("edtPassword")->text(), FPg.Password);
  // The server's key is new here: Cancel refuses it and nothing stays open.
  ClickConnect();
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
