/*
 * Tests TDBLogon of the DB2 kind against the PostgreSQL test server. It covers logging on from
 * command-line arguments and from a task file's section, logging off, the wording of failure
 * messages, SSH tunnels with password, key file, passphrase-protected key and agent logon, host
 * key checks, and whole program runs. The fixture reads the server settings, builds a DB2 object
 * factory for each test, and gives each test a temporary home and folder for known_hosts, config
 * and task files. Every test logs on through Logon(), the factory's own logon object, and then
 * checks the factory's connection.
 */
#include "db/DBLogon.h"
#include "app/Gravelin.h"
#include "dataaccess/Connection.h"
#include "dataaccess/DatabaseError.h"
#include "dataaccess/Query.h"
#include "db/DB2DBLogonOption.h"
#include "db/DBFacade.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "settings/RegistryStore.h"
#include "support/DatabaseSupport.h"
#include "support/ProgramRunner.h"
#include "support/SshTestKeys.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {
class DBLogonTest : public ::testing::Test {
protected:
  // A missing setting stops the test here. The module is initialized before the factory because
  // the factory finds its classes by registered name.
  void SetUp() override {
    const QStringList missing = ReadPgSettings(FPg);
    ASSERT_TRUE(missing.isEmpty()) << "missing " << missing.join(", ").toStdString()
                                   << ": run 'source scripts/start-services.sh' first";
    InitializeDBModule();
    FFactory = std::make_unique<TDBObjectFactory>(QStringLiteral("DB2"));
  }
  TDBLogon &Logon() { return *FFactory->GetDBLogon(); }
  // The password is kept as the fourth argument, which is why the command-line test replaces
  // args[3] to try a wrong one.
  QStringList CmdParams(const QString &password) const {
    return {"db2_server=" + FPg.Dsn, "db2_protocol=Standard", "db2_username=" + FPg.User,
            "db2_password=" + password};
  }
  // A logon saved in a task file's section, as the batch-file writer stores it.
  QString TaskWithSourceDB(TDB2DBLogonOption &option) {
    // The file starts with an unrelated [Export] section, so the logon is read as one section
    // among others.
    const QString task = FDir.filePath("job.elt");
    WriteBytes(task, "[Export]\nTable=DOCS\n");
    option.SaveToIni(task, "SourceDB");
    return task;
  }
  void FillPgOption(TDB2DBLogonOption &option) const {
    option.Database = FPg.Dsn;
    option.Protocol = "Standard";
    option.Username = FPg.User;
    option.Password = FPg.Password;
    option.UseUnicode = "True";
  }
  // Runs "select 1" and returns the first column, to prove the connection really answers a query.
  static int QueryOne(TUniConnection &connection) {
    TUniQuery query(&connection);
    query.SetSQL("select 1");
    query.Open();
    return int(query.AsLargeInt(0));
  }

  // A fresh home directory for each test, under which ~/.ssh/known_hosts and config files are read
  // and written.
  TTempHome FHome;
  QTemporaryDir FDir;
  TPgSettings FPg;
  std::unique_ptr<TDBObjectFactory> FFactory;
};
} // namespace

TEST_F(DBLogonTest, FromCommandLineAndBackOff) {
  ASSERT_TRUE(Logon().LogonFromCmd(CmdParams(FPg.Password)));
  EXPECT_TRUE(Logon().IsConnected());
  EXPECT_EQ(QueryOne(*FFactory->GetConnection()), 1);
  Logon().Logoff();
  EXPECT_FALSE(Logon().IsConnected());
  Logon().Logoff(); // harmless when already off
}

TEST_F(DBLogonTest, FailuresCarryTheWrappedDriverMessage) {
  try {
    Logon().LogonFromCmd(CmdParams("wrong password"));
    FAIL() << "no exception";
  } catch (const EGravelin &e) {
    // The wrapped message is "Can not via cmd login database <dsn>. " followed by the driver's own
    // text, which is why "password" can be found in it.
    EXPECT_TRUE(e.Message().startsWith("Can not via cmd login database " + FPg.Dsn + ". ")) << e.what();
    EXPECT_TRUE(e.Message().contains("password", Qt::CaseInsensitive)) << e.what();
    // The driver's own error stays attached, with its code, for the log.
    try {
      std::rethrow_if_nested(e);
      ADD_FAILURE() << "no cause kept";
    } catch (const EDatabaseError &cause) {
      // The cause carries a SQLSTATE, and its message is the tail of the wrapped one.
      EXPECT_FALSE(cause.SqlState.isEmpty());
      EXPECT_TRUE(e.Message().endsWith(cause.Message()));
    }
  }
  EXPECT_FALSE(Logon().IsConnected());

  TDB2DBLogonOption option;
  FillPgOption(option);
  // A logon read from a task file says "via ini" and names the database stored in the section.
  option.Database = "no_such_dsn";
  const QString task = TaskWithSourceDB(option);
  try {
    Logon().LogonFromIni(task, "SourceDB");
    FAIL() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_TRUE(e.Message().startsWith("Can not via ini login database no_such_dsn. ")) << e.what();
  }
  // A failed logon leaves the object usable for the next one.
  EXPECT_TRUE(Logon().LogonFromCmd(CmdParams(FPg.Password)));
}

TEST_F(DBLogonTest, FromTaskFileSection) {
  TDB2DBLogonOption option;
  FillPgOption(option);
  const QString task = TaskWithSourceDB(option);
  // The saved section must not hold the password as plain bytes.
  EXPECT_FALSE(ReadBytes(task).contains(FPg.Password.toUtf8()));
  ASSERT_TRUE(Logon().LogonFromIni(task, "SourceDB"));
  EXPECT_EQ(QueryOne(*FFactory->GetConnection()), 1);
}

TEST_F(DBLogonTest, ThroughTheSSHTunnel) {
  const QString sshHost = qEnvironmentVariable("GRAVELIN_SSH_HOST");
  ASSERT_FALSE(sshHost.isEmpty())
      << "GRAVELIN_SSH_* are not set: run 'source scripts/start-services.sh' first";
  // Gone with the test, whatever it asserts: later tests meet no "accept every key".
  const TSSHConnection::TDefaultHostKeyHandlerScope acceptAll([](const TSSHHostKeyInfo &) { return true; });

  // The tunnel's local end: a free port.
  int localPort = 0;
  {
    // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
    // block, so the tunnel can take that port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    localPort = probe.serverPort();
  }
  // A tunnel needs the TCPIP protocol, which loads the DB2 driver from the CLI
  // driver folder.
  const TPgAsDb2CliDriver driver(FDir.path());

  TDB2DBLogonOption option;
  FillPgOption(option);
  option.Protocol = "TCPIP";
  option.Database = FPg.Database;
  option.Hostname = FPg.Host; // the server as the SSH host sees it
  option.Port = FPg.Port;     // the server's port at the SSH host: where the tunnel leads
  option.UseSSH = true;
  option.SSHConnectionOption.SSHHost = sshHost;
  option.SSHConnectionOption.SSHPort = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
  option.SSHConnectionOption.SSHUserName = qEnvironmentVariable("GRAVELIN_SSH_USER");
  option.SSHConnectionOption.SSHPassword = qEnvironmentVariable("GRAVELIN_SSH_PASSWORD");
  const QString task = TaskWithSourceDB(option);

  Logon().GetTunnel()->LocalPort = localPort;
  const bool connected = Logon().LogonFromIni(task, "SourceDB");
  EXPECT_TRUE(connected);
  if (connected) {
    EXPECT_TRUE(Logon().GetTunnel()->IsConnected());
    EXPECT_EQ(FFactory->GetConnection()->Server, "127.0.0.1");
    EXPECT_EQ(FFactory->GetConnection()->Port, localPort);
    EXPECT_EQ(QueryOne(*FFactory->GetConnection()), 1);
    // The query went through at least one channel of the tunnel.
    EXPECT_GE(Logon().GetTunnel()->OpenChannelCount(), 1);
  }
  // Logoff closes the tunnel along with the connection.
  Logon().Logoff();
  EXPECT_FALSE(Logon().GetTunnel()->IsConnected());

  // The main window logs off through the facade: the connection, then the tunnel.
  ASSERT_TRUE(Logon().LogonFromIni(task, "SourceDB"));
  ASSERT_TRUE(Logon().GetTunnel()->IsConnected());
  TDBFacade facade;
  // The facade is given the same factory, so its Logoff reaches the same connection and tunnel.
  facade.UseDBObjectFactory(FFactory.get());
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(FFactory->GetConnection()->Connected());
  EXPECT_FALSE(Logon().GetTunnel()->IsConnected());

  // A refused SSH logon names the step.
  option.SSHConnectionOption.SSHPassword = "not the password";
  // The section is saved again with the wrong SSH password. The message then adds "At SSH connect:
  // " after the database name.
  option.SaveToIni(task, "SourceDB");
  try {
    Logon().LogonFromIni(task, "SourceDB");
    ADD_FAILURE() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_TRUE(
        e.Message().startsWith("Can not via ini login database " + FPg.Database + ". At SSH connect: "))
        << e.what();
  }
}

// A task file's logon through the tunnel with each way of logging on to the SSH
// server; the same from db2_ssh_ arguments in a run of the program, whose server
// key the user's own ~/.ssh/known_hosts already trusts.
TEST_F(DBLogonTest, ThroughTheTunnelWithKeysAndTheAgentFromATaskFileAndTheCommandLine) {
  const QString sshHost = qEnvironmentVariable("GRAVELIN_SSH_HOST");
  const int sshPort = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
  const QString sshUser = qEnvironmentVariable("GRAVELIN_SSH_USER");
  ASSERT_FALSE(sshHost.isEmpty())
      << "GRAVELIN_SSH_* are not set: run 'source scripts/start-services.sh' first";
  // An empty Problem means the helper made every key file the cases below use.
  const TSshTestKeys keys(FHome.File("keys"));
  ASSERT_EQ(keys.Problem(), "");
  const TPgAsDb2CliDriver driver(FDir.path());
  // The server's key as ssh itself would have stored it.
  const QStringList hostKey = QString::fromUtf8(ReadBytes(qEnvironmentVariable("GRAVELIN_TEST_DIR") +
                                                          "/sshd/ssh_host_ed25519_key.pub"))
                                  .split(' ');
  // Writes the server key in the "[host]:port type key" form that ssh uses for a non-default port.
  // The type and key are the first two fields of the server's .pub file.
  WriteBytes(
      FHome.File(".ssh/known_hosts"),
      QString("[%1]:%2 %3 %4\n").arg(sshHost).arg(sshPort).arg(hostKey.value(0), hostKey.value(1)).toUtf8());

  TDB2DBLogonOption option;
  FillPgOption(option);
  option.Protocol = "TCPIP";
  option.Database = FPg.Database;
  option.Hostname = FPg.Host;
  option.Port = FPg.Port;
  option.UseSSH = true;
  option.SSHConnectionOption.SSHHost = sshHost;
  option.SSHConnectionOption.SSHPort = sshPort;
  option.SSHConnectionOption.SSHUserName = sshUser;
  const QString atSSH = "Can not via ini login database " + FPg.Database + ". At SSH connect: ";
  const QString failed = QString("SSH authentication of user \"%1\" at %2 failed: ").arg(sshUser, sshHost);
  // Each case gives the auth method, key file, passphrase, whether an agent is needed, and the
  // expected start of the error message. An empty error means the logon must succeed.
  struct TCase {
    const char *name;
    TSSHAuthMethod method;
    QString keyFile, passphrase;
    bool agent;
    QString error;
  };
  const QList<TCase> cases = {
      {"password", samPassword, {}, {}, false, {}},
      {"key file", samKeyFile, keys.Authorized(), {}, false, {}},
      {"key with passphrase", samKeyFile, keys.WithPassphrase(), TSshTestKeys::Passphrase(), false, {}},
      {"agent", samAgent, {}, {}, true, {}},
      {"wrong key",
       samKeyFile,
       keys.Unknown(),
       {},
       false,
       atSSH + failed + "the server does not accept the key \""},
      {"key others may read",
       samKeyFile,
       keys.Open(),
       {},
       false,
       atSSH + "The private key file \"" + keys.Open() +
           "\" is refused: it is open to group or others (mode 0644)."},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The agent lives only for its own case and is destroyed when the iteration ends.
    std::unique_ptr<TSshAgent> agent;
    if (c.agent) {
      agent = std::make_unique<TSshAgent>(FHome.File("agent"));
      ASSERT_TRUE(agent->Started());
      ASSERT_TRUE(agent->Add(keys.Authorized()));
    }
    option.SSHConnectionOption.SSHAuthMethod = c.method;
    // Only the password case stores a password, so the key and agent cases must log on without
    // one.
    option.SSHConnectionOption.SSHPassword =
        c.method == samPassword ? qEnvironmentVariable("GRAVELIN_SSH_PASSWORD") : QString();
    option.SSHConnectionOption.SSHKeyFile = c.keyFile;
    option.SSHConnectionOption.SSHPassphrase = c.passphrase;
    const QString task = TaskWithSourceDB(option);
    // Whatever passphrase a case uses, it must not appear as plain bytes in the task file.
    EXPECT_FALSE(ReadBytes(task).contains(TSshTestKeys::Passphrase().toUtf8()));
    QString error;
    try {
      EXPECT_TRUE(Logon().LogonFromIni(task, "SourceDB"));
      EXPECT_TRUE(Logon().GetTunnel()->IsConnected());
      EXPECT_EQ(QueryOne(*FFactory->GetConnection()), 1);
    } catch (const EGravelin &e) {
      error = e.Message();
    }
    // The failure messages are compared by their start because they continue with details such as
    // the key itself.
    if (c.error.isEmpty())
      EXPECT_EQ(error, "");
    else
      EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    // Logging off after each case lets the next one start with both tunnel and connection closed.
    Logon().Logoff();
  }
  // Nothing was asked or stored: the user's known_hosts holds the key.
  EXPECT_FALSE(QFile::exists(TSSHConnection::KnownHostsFile()));

  // A server whose key differs from the one the user trusts is refused, naming both.
  const QByteArray trusted = ReadBytes(FHome.File(".ssh/known_hosts"));
  // Replaces the trusted line with a different ED25519 key for the same host and port. The logon
  // must refuse, naming the file and both fingerprints.
  WriteBytes(
      FHome.File(".ssh/known_hosts"),
      QString("[%1]:%2 ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBh6pp3ub4nTZrVx3WtOCbMWdf0VqA06QIrTyRyBLYFT\n")
          .arg(sshHost)
          .arg(sshPort)
          .toUtf8());
  option.SSHConnectionOption.SSHAuthMethod = samKeyFile;
  option.SSHConnectionOption.SSHKeyFile = keys.Authorized();
  const QString changedTask = TaskWithSourceDB(option);
  QString changed;
  try {
    Logon().LogonFromIni(changedTask, "SourceDB");
  } catch (const EGravelin &e) {
    changed = e.Message();
  }
  EXPECT_TRUE(
      changed.startsWith(atSSH + QString("The host key of SSH server %1 has changed: \"%2\" holds the "
                                         "ED25519 key SHA256:")
                                     .arg(sshHost, FHome.File(".ssh/known_hosts"))))
      << changed.toStdString();
  EXPECT_TRUE(changed.contains(", the server offers SHA256:")) << changed.toStdString();
  EXPECT_FALSE(Logon().GetTunnel()->IsConnected());
  // Restores the trusted line for the command-line runs below.
  WriteBytes(FHome.File(".ssh/known_hosts"), trusted);

  // The command line: a script run through a tunnel that logs on with a key file.
  const QString log = FDir.filePath("ssh-run.log");
  // Index 10 holds the passphrase, which is replaced below. The "sql=" script gives the run
  // something to do besides logging on.
  QStringList args = {"db2_server=" + FPg.Database,
                      "db2_protocol=TCPIP",
                      "db2_hostname=" + FPg.Host,
                      "db2_port=" + FPg.Port,
                      "db2_username=" + FPg.User,
                      "db2_password=" + FPg.Password,
                      "db2_ssh_host=" + sshHost,
                      "db2_ssh_port=" + QString::number(sshPort),
                      "db2_ssh_user=" + sshUser,
                      "db2_ssh_key_file=" + keys.WithPassphrase(),
                      "db2_ssh_passphrase=" + TSshTestKeys::Passphrase(),
                      "logfile=" + log,
                      "sql=" + WriteBytes(FDir.filePath("one.sql"), "select 1;\n")};
  // The child runs with the same temporary home, so it reads the same known_hosts.
  const TProgramResult result = RunProgram(args, ProgramEnvironment(FHome.Path()));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString() << ReadBytes(log).toStdString();
  EXPECT_TRUE(ReadBytes(log).contains("[info]\tSSH tunnel 127.0.0.1:")) << ReadBytes(log).toStdString();
  // A wrong passphrase names the step and the key.
  args[10] = "db2_ssh_passphrase=wrong";
  // With a wrong passphrase the run ends with status 1, and the log names the SSH step and the key
  // file.
  const TProgramResult refused = RunProgram(args, ProgramEnvironment(FHome.Path()));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(ReadBytes(log).contains(
      ("Can not via cmd login database " + FPg.Database + ". At SSH connect: " + failed +
       "can not read the private key file \"" + keys.WithPassphrase() + "\": wrong passphrase")
          .toUtf8()))
      << ReadBytes(log).toStdString();
}

TEST_F(DBLogonTest, ATunnelWithACataloguedAliasIsRefusedBeforeConnecting) {
  // "Standard" reaches the alias's own host, which a tunnel cannot redirect.
  TDB2DBLogonOption option;
  FillPgOption(option);
  option.UseSSH = true;
  option.SSHConnectionOption.SSHHost = "127.0.0.1";
  option.SSHConnectionOption.SSHPort = 1; // nothing listens: a connect attempt would say so
  option.SSHConnectionOption.SSHUserName = "nobody";
  // Validate already rejects SSH combined with the Standard protocol.
  EXPECT_FALSE(option.Validate());
  EXPECT_EQ(option.ErrorMessage, "An SSH tunnel needs the TCPIP protocol");
  const QString task = TaskWithSourceDB(option);
  try {
    // LogonFromIni raises that same message, and neither the tunnel nor the connection gets
    // opened.
    Logon().LogonFromIni(task, "SourceDB");
    ADD_FAILURE() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "An SSH tunnel needs the TCPIP protocol");
  }
  EXPECT_FALSE(Logon().GetTunnel()->IsConnected());
  EXPECT_FALSE(FFactory->GetConnection()->Connected());

  // The same from the command line, with a task file's logon.
  const QString log = FDir.filePath("ssh.log");
  // "task=" makes the run read its logon from the file's section.
  const TProgramResult result =
      RunProgram({"task=" + task, "logfile=" + log}, ProgramEnvironment(FHome.Path()));
  EXPECT_EQ(result.exitCode, 1);
  const QString text = QString::fromUtf8(ReadBytes(log));
  EXPECT_TRUE(text.contains("[error]\tAn SSH tunnel needs the TCPIP protocol\n")) << text.toStdString();
  // The run stops at validation, so no SSH connect step appears in the log.
  EXPECT_FALSE(text.contains("SSH connect")) << text.toStdString();
}

TEST_F(DBLogonTest, CommandLineRunLogsOnAndEndsWithStatusZero) {
  const QString log = FDir.filePath("run.log");
  QStringList args = CmdParams(FPg.Password);
  // A logon alone is nothing to run; a script makes the run whole.
  args << "logfile=" + log << "sql=" + WriteBytes(FDir.filePath("one.sql"), "select 1;\n");
  const TProgramResult result = RunProgram(args, ProgramEnvironment(FHome.Path()));
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString() << ReadBytes(log).toStdString();

  // Swaps the password for a wrong one. The same log file then receives the failure lines.
  args[3] = "db2_password=wrong";
  const TProgramResult failed = RunProgram(args, ProgramEnvironment(FHome.Path()));
  EXPECT_EQ(failed.exitCode, 1);
  const QString text = QString::fromUtf8(ReadBytes(log));
  // A failed run logs a general line first, then the detailed logon message.
  EXPECT_TRUE(text.contains("[error]\tException on logon.\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("[error]\tCan not via cmd login database " + FPg.Dsn + ". "))
      << text.toStdString();
}

TEST_F(DBLogonTest, SystemInfoGainsTheServerVersionWhileConnected) {
  // GetInstance creates the application object, and Instance returns that same object.
  TGravelin *app = TDB2Gravelin::GetInstance();
  ASSERT_EQ(TGravelin::Instance(), app);
  // Without a connection the system info has three lines. Once connected, a fourth line appears
  // with a non-empty "DB Version: " text.
  EXPECT_EQ(app->GetSystemInfo().split('\n').size(), 3);
  ASSERT_TRUE(app->DBObjectFactory->GetDBLogon()->LogonFromCmd(CmdParams(FPg.Password)));
  const QStringList info = app->GetSystemInfo().split('\n');
  ASSERT_EQ(info.size(), 4);
  EXPECT_TRUE(info[3].startsWith("DB Version: ")) << info[3].toStdString();
  EXPECT_GT(info[3].size(), QString("DB Version: ").size());
  // Deleting the application clears the instance, so Instance raises afterwards.
  delete app;
  try {
    TGravelin::Instance();
    ADD_FAILURE() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "TGravelin not create.");
  }
}
