// The tunnel's ways of logging on (password, key file, key with passphrase, the
// agent), the user's own ssh set-up (~/.ssh/config, ~/.ssh/known_hosts) and the
// host-key checks, against the test sshd of scripts/services/sshd.sh.
#include "db/SSHConnection.h"
#include "db/SSHUserConfig.h"
#include "support/PrivateSshd.h"
#include "support/SshTestKeys.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// A loopback listener that echoes what its connections send, one thread each.
class TEcho {
public:
  // addr is zero-initialised, so the bind takes port 0 and the kernel picks one, read back with
  // getsockname. The single accept thread serves connections one after another.
  TEcho() {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(FListen, 8);
    socklen_t len = sizeof addr;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&addr), &len);
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] {
      for (int fd; (fd = ::accept(FListen, nullptr, nullptr)) >= 0;) {
        char buf[4096];
        // Echoes each chunk with one send until the peer half-closes or an error occurs.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
          ::send(fd, buf, n, MSG_NOSIGNAL);
        ::close(fd);
      }
    });
  }
  // shutdown wakes the blocked accept so the thread ends; a connection still being echoed holds up
  // the join until its peer closes.
  ~TEcho() {
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FThread.join();
  }
  int Port() const { return FPort; }

private:
  int FListen = -1, FPort = 0;
  std::thread FThread;
};

// Sends data in a single call and half-closes, then reads until the tunnel ends the connection;
// answers an empty array when connect or the send fails. The 20-second receive time-out bounds a
// stuck tunnel.
QByteArray RoundTrip(int port, const QByteArray &data) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray received;
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
      ::send(fd, data.constData(), data.size(), MSG_NOSIGNAL) == data.size()) {
    ::shutdown(fd, SHUT_WR);
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
      received.append(buf, n);
  }
  ::close(fd);
  return received;
}

// Binds port 0 on loopback to learn a free port and closes it right away, so the tunnel can bind
// it.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

struct TAccount {
  QString host, user, password;
  int port = 0;
  bool Read() {
    host = qEnvironmentVariable("GRAVELIN_SSH_HOST");
    port = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
    user = qEnvironmentVariable("GRAVELIN_SSH_USER");
    password = qEnvironmentVariable("GRAVELIN_SSH_PASSWORD");
    // No password is required here, since key and agent logons need none; tests that log on with a
    // password set it from account themselves.
    return !host.isEmpty() && port > 0 && !user.isEmpty();
  }
};

// Declares the account and fails the test, rather than skipping it, when the server variables are
// missing.
#define REQUIRE_ACCOUNT(account)                                                                             \
  TAccount account;                                                                                          \
  ASSERT_TRUE(account.Read()) << "GRAVELIN_SSH_* are not set: run scripts/start-services.sh"

// Runs work and answers the message of an EGravelin it throws, or an empty string on success.
QString ErrorOf(const std::function<void()> &work) {
  try {
    work();
  } catch (const EGravelin &e) {
    return e.Message();
  }
  return QString();
}

// Public host key file of the shared test server, inside GRAVELIN_TEST_DIR.
QString SharedHostPublicKey() {
  return qEnvironmentVariable("GRAVELIN_TEST_DIR") + QStringLiteral("/sshd/ssh_host_ed25519_key.pub");
}

// What ssh-keygen -l says of a public key file: "256 SHA256:... comment (ED25519)".
QString KeygenFingerprint(const QString &publicKeyFile) {
  QProcess keygen;
  keygen.start(QStringLiteral("ssh-keygen"), {"-l", "-E", "sha256", "-f", publicKeyFile});
  keygen.waitForFinished(10000);
  // section(' ', 1, 1) picks the second field, the SHA256:... fingerprint; it is empty if
  // ssh-keygen fails or prints nothing.
  return QString::fromLocal8Bit(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
}

// A known-hosts line with a key of the server's type that is not the server's.
QString ForeignKeyLine(const QString &name, QString *fingerprint = nullptr) {
  // A freshly generated key differs from the server's; when asked, its fingerprint comes from
  // SSHFingerprintOfBlob on the decoded key blob.
  ssh_key other = nullptr;
  ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other);
  char *base64 = nullptr;
  ssh_pki_export_pubkey_base64(other, &base64);
  const QString line = QStringLiteral("%1 ssh-ed25519 %2\n").arg(name, QString::fromLatin1(base64));
  if (fingerprint)
    *fingerprint = SSHFingerprintOfBlob(QByteArray::fromBase64(base64));
  ssh_string_free_char(base64);
  ssh_key_free(other);
  return line;
}

// Puts names in front of the key type and base64 key read from the server's .pub file; the comment
// is dropped and trimmed() strips the newline when no comment follows.
QString ServerKeyLine(const QString &names) {
  const QStringList parts = QString::fromUtf8(ReadBytes(SharedHostPublicKey())).split(QLatin1Char(' '));
  return QStringLiteral("%1 %2 %3\n").arg(names, parts.value(0), parts.value(1).trimmed());
}

// Points the tunnel at the shared server with a fresh local port and an accept-all host-key
// handler; the logon method and secrets are left to each test.
void Aim(TSSHConnection &tunnel, const TAccount &account, int destPort) {
  tunnel.Host = account.host;
  tunnel.Port = account.port;
  tunnel.User = account.user;
  tunnel.LocalPort = FreePort();
  tunnel.DestPort = destPort;
  tunnel.OnServerKey = [](const TSSHHostKeyInfo &) { return true; };
}
} // namespace

// Each way of logging on either reaches the destination through a working tunnel
// or fails saying why, with nothing left open.
TEST(SSHKeyAuth, EachWayOfLoggingOnReachesTheServerOrSaysWhy) {
  REQUIRE_ACCOUNT(account);
  TTempHome home;
  const TSshTestKeys keys(home.File("keys"));
  ASSERT_EQ(keys.Problem(), "");
  TEcho echo;
  const QString failed =
      QStringLiteral("SSH authentication of user \"%1\" at %2 failed: ").arg(account.user, account.host);
  // Which agent a case starts: none, one holding the authorized key, or one holding a key the
  // server does not know.
  enum TAgent { agNone, agAuthorized, agUnknown };
  struct TCase {
    const char *name;
    TSSHAuthMethod method;
    QString password, keyFile, passphrase;
    TAgent agent;
    QString error; // empty: the tunnel works
  };
  // Expected messages are built from the key paths, so every failing case checks its full text.
  const QList<TCase> cases = {
      {"password", samPassword, account.password, {}, {}, agNone, {}},
      {"key file", samKeyFile, {}, keys.Authorized(), {}, agNone, {}},
      {"key with passphrase", samKeyFile, {}, keys.WithPassphrase(), TSshTestKeys::Passphrase(), agNone, {}},
      {"passphrase missing",
       samKeyFile,
       {},
       keys.WithPassphrase(),
       {},
       agNone,
       failed + "can not read the private key file \"" + keys.WithPassphrase() +
           "\": it needs a passphrase, or it holds no private key."},
      {"wrong passphrase",
       samKeyFile,
       {},
       keys.WithPassphrase(),
       "wrong",
       agNone,
       failed + "can not read the private key file \"" + keys.WithPassphrase() +
           "\": wrong passphrase, or it holds no private key."},
      {"agent", samAgent, {}, {}, {}, agAuthorized, {}},
      {"agent without the key",
       samAgent,
       {},
       {},
       {},
       agUnknown,
       failed + "the server accepts none of the SSH agent's keys."},
      {"no agent",
       samAgent,
       {},
       {},
       {},
       agNone,
       failed + "no SSH agent is running for this session (SSH_AUTH_SOCK is not set)."},
      {"wrong key",
       samKeyFile,
       {},
       keys.Unknown(),
       {},
       agNone,
       failed + "the server does not accept the key \"" + keys.Unknown() + "\" (" +
           KeygenFingerprint(keys.Unknown() + ".pub") + ")."},
      {"key others may read",
       samKeyFile,
       {},
       keys.Open(),
       {},
       agNone,
       "The private key file \"" + keys.Open() +
           "\" is refused: it is open to group or others (mode 0644). A private key must be accessible "
           "by its owner alone, as OpenSSH requires; make it private with \"chmod 600\"."},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    const TEnvironmentVariableScope noAgent("SSH_AUTH_SOCK", QByteArray());
    // Removes SSH_AUTH_SOCK so a case sees no agent unless one is started below.
    qunsetenv("SSH_AUTH_SOCK");
    std::unique_ptr<TSshAgent> agent;
    if (c.agent != agNone) {
      // The agent runs from a folder in the temporary home and holds only the one key the case
      // names.
      agent = std::make_unique<TSshAgent>(home.File("agent"));
      ASSERT_TRUE(agent->Started());
      ASSERT_TRUE(agent->Add(c.agent == agAuthorized ? keys.Authorized() : keys.Unknown()));
    }
    TSSHConnection tunnel;
    Aim(tunnel, account, echo.Port());
    tunnel.AuthMethod = c.method;
    tunnel.Password = c.password;
    tunnel.KeyFile = c.keyFile;
    tunnel.Passphrase = c.passphrase;
    QString reached;
    // Test runs first and must leave nothing connected; Connect must then fail with the very same
    // message.
    const QString testError = ErrorOf([&] { reached = tunnel.Test(); });
    EXPECT_EQ(testError, c.error);
    EXPECT_FALSE(tunnel.IsConnected());
    const QString connectError = ErrorOf([&] { tunnel.Connect(); });
    EXPECT_EQ(connectError, c.error);
    if (c.error.isEmpty()) {
      EXPECT_EQ(reached, QString("The SSH tunnel reaches %1:%2 through %3@%1:%4.")
                             .arg(account.host)
                             .arg(echo.Port())
                             .arg(account.user)
                             .arg(account.port));
      // The case name is the payload, so each case's traffic differs from the others.
      EXPECT_EQ(RoundTrip(tunnel.LocalPort, c.name), QByteArray(c.name));
    } else {
      EXPECT_FALSE(tunnel.IsConnected());
    }
    // Disconnect follows every case, failing ones too, so no listener or session carries into the
    // next case.
    tunnel.Disconnect();
  }
}

TEST(SSHKeyAuth, TestOpensNothingAndNamesAForwardTheServerRefuses) {
  REQUIRE_ACCOUNT(account);
  TTempHome home;
  QTemporaryDir folder;
  // AllowTcpForwarding no lets the logon succeed but refuses the forward, which Test must report.
  TPrivateSshd sshd(folder.path(), {"AllowTcpForwarding no"});
  ASSERT_TRUE(sshd.WaitReady());
  TEcho echo;
  TSSHConnection tunnel;
  Aim(tunnel, account, echo.Port());
  tunnel.Port = sshd.Port();
  tunnel.Password = account.password;
  const QString error = ErrorOf([&] { tunnel.Test(); });
  EXPECT_TRUE(error.startsWith(
      QString("SSH server %1 refused to forward to %1:%2: ").arg(account.host).arg(echo.Port())))
      << error.toStdString();
  EXPECT_FALSE(tunnel.IsConnected());
  // No session of the test stays at the server.
  QElapsedTimer timer;
  timer.start();
  // SignalSessions(0) sends no signal and only counts the live session processes; the loop waits
  // up to 20 seconds for them to end.
  while (sshd.SignalSessions(0) > 0 && timer.elapsed() < 20000)
    QThread::msleep(50);
  EXPECT_EQ(sshd.SignalSessions(0), 0);
}

TEST(SSHHostKeys, TheQuestionShowsTheKeyTypeAndOpenSSHsFingerprint) {
  REQUIRE_ACCOUNT(account);
  TTempHome home;
  TEcho echo;
  QList<TSSHHostKeyInfo> asked;
  TSSHConnection tunnel;
  Aim(tunnel, account, echo.Port());
  tunnel.Password = account.password;
  tunnel.OnServerKey = [&](const TSSHHostKeyInfo &info) {
    asked << info;
    return true;
  };
  tunnel.Test();
  ASSERT_EQ(asked.size(), 1);
  const QString fingerprint = KeygenFingerprint(SharedHostPublicKey());
  ASSERT_TRUE(fingerprint.startsWith("SHA256:")) << fingerprint.toStdString();
  EXPECT_EQ(asked[0].Fingerprint, fingerprint);
  // OpenSSH prints SHA256 fingerprints without base64 padding, so the fingerprint must not end in
  // '='.
  EXPECT_FALSE(asked[0].Fingerprint.endsWith('='));
  EXPECT_EQ(SSHHostKeyQuestion(asked[0]),
            QString("The authenticity of SSH server %1 (port %2) can not be verified.\r\n"
                    "Its ED25519 key fingerprint is %3.\r\n"
                    "Key length: 256 bits.\r\n"
                    "Are you sure you want to continue connecting?")
                .arg(account.host)
                .arg(account.port)
                .arg(fingerprint));
  TSSHHostKeyInfo standardPort = asked[0];
  // On port 22 the question leaves the port out.
  standardPort.Port = 22;
  EXPECT_TRUE(SSHHostKeyQuestion(standardPort)
                  .startsWith(QString("The authenticity of SSH server %1 can not").arg(account.host)));
  // Accepted keys go to the program's own file, not to the user's.
  EXPECT_TRUE(ReadBytes(TSSHConnection::KnownHostsFile()).contains("ssh-ed25519"));
  // The temporary home starts without a user known_hosts, and accepting a key must not create one.
  EXPECT_FALSE(QFile::exists(TSSHUserConfig::KnownHostsFile()));
}

// A key the user already trusts for ssh is not asked about, in any form ssh writes.
TEST(SSHHostKeys, AKeyInTheUsersKnownHostsIsTrustedWithoutAQuestion) {
  REQUIRE_ACCOUNT(account);
  TTempHome home;
  TEcho echo;
  // Non-22 ports are written as [host]:port, the same form this program stores.
  const QString name = QString("[%1]:%2").arg(account.host).arg(account.port);
  struct TCase {
    const char *form;
    QString knownHosts;
    bool hash;
  };
  const QList<TCase> cases = {
      {"plain", ServerKeyLine(name), false},
      {"one of several names, after comments", "# mine\n\n" + ServerKeyLine("db.example," + name), false},
      {"hashed, as Debian's ssh writes it", ServerKeyLine(name), true},
      {"beside another host's key", ForeignKeyLine("[other.example]:22") + ServerKeyLine(name), false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.form);
    // The program's own store is removed each round, so only the user's file can make the key
    // known.
    QFile::remove(TSSHConnection::KnownHostsFile());
    const QString file = WriteBytes(TSSHUserConfig::KnownHostsFile(), c.knownHosts.toUtf8());
    if (c.hash) {
      QProcess keygen;
      // ssh-keygen -H rewrites the file with hashed host names starting with |1|; -q keeps it
      // quiet.
      keygen.start("ssh-keygen", {"-q", "-H", "-f", file});
      ASSERT_TRUE(keygen.waitForFinished(10000));
      ASSERT_TRUE(ReadBytes(file).startsWith("|1|")) << ReadBytes(file).toStdString();
    }
    int asked = 0;
    TSSHConnection tunnel;
    Aim(tunnel, account, echo.Port());
    tunnel.Password = account.password;
    // Any question is counted and declined, so a single question fails the case.
    tunnel.OnServerKey = [&](const TSSHHostKeyInfo &) { return ++asked, false; };
    EXPECT_EQ(ErrorOf([&] { tunnel.Test(); }), "");
    EXPECT_EQ(asked, 0);
    // A key trusted through the user's file is not copied into the program's store.
    EXPECT_FALSE(ReadBytes(TSSHConnection::KnownHostsFile()).contains("ssh-ed25519"));
  }
}

TEST(SSHHostKeys, AChangedKeyIsRefusedWithTheStoredAndOfferedFingerprints) {
  REQUIRE_ACCOUNT(account);
  TTempHome home;
  TEcho echo;
  const QString name = QString("[%1]:%2").arg(account.host).arg(account.port);
  const QString offered = KeygenFingerprint(SharedHostPublicKey());
  // The same foreign line is tried first in the program's store, then in the user's file, and the
  // message must name whichever file holds it.
  for (const QString &file : {TSSHConnection::KnownHostsFile(), TSSHUserConfig::KnownHostsFile()}) {
    SCOPED_TRACE(file.toStdString());
    // Both files are removed first, so only this round's file holds a key for the server.
    QFile::remove(TSSHConnection::KnownHostsFile());
    QFile::remove(TSSHUserConfig::KnownHostsFile());
    QString stored;
    const QString line = ForeignKeyLine(name, &stored);
    WriteBytes(file, line.toUtf8());
    bool asked = false;
    TSSHConnection tunnel;
    Aim(tunnel, account, echo.Port());
    tunnel.Password = account.password;
    tunnel.OnServerKey = [&](const TSSHHostKeyInfo &) { return asked = true; };
    const QString expected =
        QString(
            "The host key of SSH server %1 has changed: \"%2\" holds the ED25519 key %3, the server offers "
            "%4. The connection is refused; remove that line only if the server's key was replaced on "
            "purpose.")
            .arg(account.host, file, stored, offered);
    EXPECT_EQ(ErrorOf([&] { tunnel.Test(); }), expected);
    EXPECT_EQ(ErrorOf([&] { tunnel.Connect(); }), expected);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(tunnel.IsConnected());
    // The offending line is left in place; the message tells the user to remove it.
    EXPECT_EQ(QString::fromUtf8(ReadBytes(file)), line);
  }
}

TEST(SSHUserConfig, ReadsHostBlocksAsOpenSSHDoes) {
  TTempHome home;
  // The config covers an Include, an '=' separator, several Host patterns, a negated pattern,
  // tokens in a quoted IdentityFile, a Match block and a final Host * default.
  const QString file = WriteBytes(home.File(".ssh/config"), "# the user's own\n"
                                                            "Include conf.d/*.conf\n"
                                                            "Host db-gate gate2\n"
                                                            "  HostName 10.0.0.5\n"
                                                            "  User=alice\n"
                                                            "  IdentityFile ~/.ssh/gate_key\n"
                                                            "Host *.corp !secret.corp\n"
                                                            "  User bob\n"
                                                            "  Port 2200\n"
                                                            "  IdentityFile \"%d/keys/%r at %h\"\n"
                                                            "Host db-*\n"
                                                            "  Port 2201\n"
                                                            "  HostName ignored.example\n"
                                                            "  IdentityFile /keys/second\n"
                                                            "Match exec \"false\"\n"
                                                            "  User never\n"
                                                            "Host *\n"
                                                            "  User carol\n");
  // The relative Include path is read under ~/.ssh, which the inc case shows by picking up its
  // HostName and Port.
  WriteBytes(home.File(".ssh/conf.d/a.conf"), "Host inc\n  HostName included.example\n  Port 2300\n");
  const QString ssh = home.Path() + "/.ssh";
  struct TCase {
    QString host, user;
    TSSHHostConfig expected;
  };
  const QList<TCase> cases = {
      // The first value found counts; every IdentityFile adds a key.
      {"db-gate", {}, {"10.0.0.5", "alice", 2201, {ssh + "/gate_key", "/keys/second"}}},
      {"gate2", {}, {"10.0.0.5", "alice", 0, {ssh + "/gate_key"}}},
      // Tokens: %d the home folder, %r the user (the logon's when it names one), %h the host.
      {"x.corp", {}, {"x.corp", "bob", 2200, {home.Path() + "/keys/bob at x.corp"}}},
      {"x.corp", "dave", {"x.corp", "bob", 2200, {home.Path() + "/keys/dave at x.corp"}}},
      // A negated pattern keeps the block away whatever else matches.
      {"secret.corp", {}, {"secret.corp", "carol", 0, {}}},
      {"inc", {}, {"included.example", "carol", 2300, {}}},
      {"elsewhere", {}, {"elsewhere", "carol", 0, {}}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.host.toStdString());
    const TSSHHostConfig got = TSSHUserConfig::Resolve(c.host, c.user, file);
    EXPECT_EQ(got.HostName, c.expected.HostName);
    EXPECT_EQ(got.User, c.expected.User);
    // Port 0 means no Port line applied, as in the gate2 and secret.corp cases.
    EXPECT_EQ(got.Port, c.expected.Port);
    EXPECT_EQ(got.IdentityFiles, c.expected.IdentityFiles);
  }
  EXPECT_EQ(TSSHUserConfig::ConfigFile(), file);
  // A missing config file gives back the host as it was asked for.
  EXPECT_EQ(TSSHUserConfig::Resolve("any", {}, home.File("missing")).HostName, "any");
}

// An alias of the user's config gives the server, port, user and key: the logon
// names nothing but the alias.
TEST(SSHUserConfig, AnAliasLeadsToTheServerWithTheConfigsUserPortAndKey) {
  REQUIRE_ACCOUNT(account);
  TTempHome home;
  const TSshTestKeys keys(home.File(".ssh/keys"));
  ASSERT_EQ(keys.Problem(), "");
  WriteBytes(home.File(".ssh/config"), QString("Host tunnel-gate\n"
                                               "  HostName %1\n"
                                               "  Port %2\n"
                                               "  User %3\n"
                                               "  IdentityFile ~/.ssh/keys/authorized\n")
                                           .arg(account.host)
                                           .arg(account.port)
                                           .arg(account.user)
                                           .toUtf8());
  TEcho echo;
  TSSHConnection tunnel;
  // Only the alias is set, with port 22 and no user, so host, port, user and key must all come
  // from the config.
  tunnel.Host = "tunnel-gate";
  tunnel.Port = 22;
  tunnel.AuthMethod = samKeyFile;
  tunnel.LocalPort = FreePort();
  tunnel.DestPort = echo.Port();
  QList<TSSHHostKeyInfo> asked;
  tunnel.OnServerKey = [&](const TSSHHostKeyInfo &info) { return asked << info, true; };
  tunnel.Connect();
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "via alias"), "via alias");
  // TunnelName shows the resolved host, port and user, not the alias.
  EXPECT_EQ(tunnel.TunnelName(), QString("127.0.0.1:%1 -> %2:%3 via %4@%2:%5")
                                     .arg(tunnel.LocalPort)
                                     .arg(account.host)
                                     .arg(echo.Port())
                                     .arg(account.user)
                                     .arg(account.port));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].Host, account.host); // the key is the real host's, stored under its name
  // The accepted key is stored under the real host and port, not under the alias.
  EXPECT_TRUE(ReadBytes(TSSHConnection::KnownHostsFile())
                  .startsWith(QString("[%1]:%2 ").arg(account.host).arg(account.port).toUtf8()));
}
