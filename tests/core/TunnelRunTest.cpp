// Unattended runs of the real executable whose logon goes through the SSH tunnel,
// against PostgreSQL behind an sshd: what the run's log says and how the run ends
// when the tunnel breaks under it.
#include "app/RunStatus.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DB2DBLogonOption.h"
#include "support/DatabaseSupport.h"
#include "support/PrivateSshd.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "transfer/LobExportSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {
class TunnelRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ReadPgSettings(Pg).isEmpty()) << "run `source scripts/start-services.sh` first";
    ASSERT_FALSE(qEnvironmentVariable("GRAVELIN_SSH_HOST").isEmpty()) << "GRAVELIN_SSH_* are not set";
    ASSERT_NO_FATAL_FAILURE(ConnectPg(Conn));
    Table = UniqueName(QStringLiteral("tunnellobs")).toLower();
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer, name varchar(100), data blob)"));
    Log = Home.File(QStringLiteral("run.log"));
    Out = Home.File(QStringLiteral("out"));
    QDir().mkpath(Out);
  }
  void TearDown() override {
    if (Conn.Connected())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }

  // The local port of the run's tunnel, read from the line that opens it: a fresh
  // process searches from 4217 among 20 ports and takes the first free one, which
  // depends on what else runs on this machine. 0 while the line is not there.
  int TunnelLocalPort() const {
    static const QRegularExpression line(
        QStringLiteral("\\[info\\]\\tSSH tunnel 127\\.0\\.0\\.1:(\\d+) -> "));
    const QRegularExpressionMatch match = line.match(LogText());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
  }
  // The run logs on with TCPIP through the tunnel: the PostgreSQL driver, registered
  // under the DB2 driver's name with cursor fetching (so the rows come as the export
  // goes, not all at once), stands in for the DB2 driver and finds the tunnel's end
  // through PGHOST.
  QProcessEnvironment RunEnvironment() const {
    const QString folder = Home.File(QStringLiteral("odbcsys"));
    QDir().mkpath(folder);
    WriteBytes(folder + QStringLiteral("/odbcinst.ini"),
               ReadBytes(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini")) +
                   "\n[IBM DB2 ODBC DRIVER]\nDriver=psqlodbcw.so\nUseDeclareFetch=1\nFetch=100\n"
                   "ByteaAsLongVarBinary=1\n");
    QProcessEnvironment env = ProgramEnvironment(Home.Path());
    env.insert(QStringLiteral("ODBCSYSINI"), folder);
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
    return env;
  }
  // An export of every row whose logon goes through the tunnel at sshPort to
  // destPort at the SSH host; the host key is known already.
  QString TunnelTask(int sshPort, int destPort, const QString &knownHostsLine) const {
    TLobExportSession task;
    task.Table = Table;
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("name");
    task.ExtType = eetFixed;
    task.Ext = QStringLiteral("bin");
    task.UnloadFolder = Out;
    const QString file = Home.File(QStringLiteral("tunnel.elt"));
    task.SaveToFile(file);
    TDB2DBLogonOption option;
    option.Database = Pg.Database;
    option.Protocol = QStringLiteral("TCPIP");
    option.Hostname = QStringLiteral("127.0.0.1"); // the server as the SSH host sees it
    option.Username = Pg.User;
    option.Password = Pg.Password;
    option.SavePassword = true;
    option.Port = QString::number(destPort);
    option.UseSSH = true;
    option.SSHConnectionOption.SSHHost = QStringLiteral("127.0.0.1");
    option.SSHConnectionOption.SSHPort = sshPort;
    option.SSHConnectionOption.SSHUserName = qEnvironmentVariable("GRAVELIN_SSH_USER");
    option.SSHConnectionOption.SSHPassword = qEnvironmentVariable("GRAVELIN_SSH_PASSWORD");
    option.SSHConnectionOption.SSHSavePassword = true;
    option.SaveToIni(file, QStringLiteral("SourceDB"));
    WriteBytes(Home.ConfigPath() + QStringLiteral("/DB2Gravelin/known_hosts"), knownHostsLine.toUtf8());
    return file;
  }
  QString TunnelName(int localPort, int destPort, int sshPort) const {
    return QStringLiteral("127.0.0.1:%1 -> 127.0.0.1:%2 via %3@127.0.0.1:%4")
        .arg(localPort)
        .arg(destPort)
        .arg(qEnvironmentVariable("GRAVELIN_SSH_USER"))
        .arg(sshPort);
  }
  QString LogText() const { return QString::fromUtf8(ReadBytes(Log)); }
  // Whether another session of the server runs a statement on this test's table.
  bool ExportStatementArrived() {
    TUniQuery q(&Conn);
    q.SetSQL(QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid() and "
                            "query like '%") +
             Table + QStringLiteral("%'"));
    q.Open();
    return !q.Eof() && q.AsString(0) != QStringLiteral("0");
  }

  TTempHome Home;
  TPgSettings Pg;
  TUniConnection Conn;
  QString Table, Log, Out;
};
} // namespace

TEST_F(TunnelRunTest, ARefusedForwardIsNamedNextToTheDriversText) {
  TPrivateSshd sshd(Home.File(QStringLiteral("sshd")));
  ASSERT_TRUE(sshd.WaitReady());
  int closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  const QString task = TunnelTask(sshd.Port(), closedPort, sshd.KnownHostsLine());
  const TProgramResult r = RunProgram({QStringLiteral("task=") + task, QStringLiteral("logfile=") + Log},
                                      RunEnvironment(), 60000, Home.Path());
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, rsFailed);
  const QString text = LogText();
  const int localPort = TunnelLocalPort();
  EXPECT_TRUE(localPort >= 4217 && localPort < 4237) << text.toStdString();
  const QString tunnel = TunnelName(localPort, closedPort, sshd.Port());
  // Where the tunnel forwards, the driver's own failure and, next to it, why.
  EXPECT_TRUE(text.contains(QStringLiteral("[info]\tSSH tunnel ") + tunnel + QLatin1Char('\n')))
      << text.toStdString();
  const QString refusal = QStringLiteral("SSH tunnel %1: The SSH server refused to forward to 127.0.0.1:%2: ")
                              .arg(tunnel)
                              .arg(closedPort);
  EXPECT_TRUE(text.contains(QStringLiteral("[error]\t") + refusal)) << text.toStdString();
  const qsizetype error = text.indexOf(QStringLiteral("[error]\tCan not via ini login database ") +
                                       Pg.Database + QStringLiteral(". "));
  ASSERT_GE(error, 0) << text.toStdString();
  const QString userError = text.mid(error);
  EXPECT_TRUE(userError.contains(QLatin1Char('\n') + refusal)) << text.toStdString();
}

TEST_F(TunnelRunTest, AServerThatFreezesOrQuitsMidExportEndsTheRun) {
  const int rows = 20000;
  Conn.ExecSQL(QStringLiteral("insert into ") + Table +
               QStringLiteral(" (id, name, data) select g, 'f' || g, convert_to(repeat(md5(g::text), 256), "
                              "'UTF8') from generate_series(1, %1) g")
                   .arg(rows));
  struct TCase {
    const char *name;
    int signal;
    QString reason;
  };
  const TCase cases[] = {
      {"frozen server", SIGSTOP, QStringLiteral("The SSH server did not answer for 20 seconds.")},
      {"server quits", SIGKILL, QStringLiteral("The SSH session was closed by the server.")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    QFile::remove(Log);
    QTemporaryDir folder;
    TPrivateSshd sshd(folder.path());
    ASSERT_TRUE(sshd.WaitReady());
    const int destPort = Pg.Port.toInt();
    const QString task = TunnelTask(sshd.Port(), destPort, sshd.KnownHostsLine());
    QProcess run;
    run.setProcessEnvironment(RunEnvironment());
    run.start(QStringLiteral(GRAVELIN_EXE),
              {QStringLiteral("task=") + task, QStringLiteral("logfile=") + Log});
    ASSERT_TRUE(run.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    // The server is stopped once the tunnel is up and the export's statement has
    // reached the database, its rows on their way.
    while ((TunnelLocalPort() == 0 || !ExportStatementArrived()) && timer.elapsed() < 60000 &&
           run.state() == QProcess::Running)
      QThread::msleep(5);
    const int localPort = TunnelLocalPort();
    EXPECT_TRUE(localPort >= 4217 && localPort < 4237) << LogText().toStdString();
    ASSERT_EQ(run.state(), QProcess::Running) << LogText().toStdString();
    ASSERT_GT(sshd.SignalSessions(c.signal), 0);
    timer.restart();
    const bool finished = run.waitForFinished(60000);
    const qint64 took = timer.elapsed();
    if (!finished) {
      run.kill();
      run.waitForFinished();
    }
    sshd.SignalSessions(SIGCONT);
    ASSERT_TRUE(finished) << LogText().toStdString();
    EXPECT_LT(took, 60000);
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), rsFailed) << LogText().toStdString();
    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("[error]\tSSH tunnel ") +
                              TunnelName(localPort, destPort, sshd.Port()) + QStringLiteral(" closed: ") +
                              c.reason))
        << text.toStdString();
    EXPECT_LT(QDir(Out).entryList(QDir::Files).size(), rows);
  }
}
