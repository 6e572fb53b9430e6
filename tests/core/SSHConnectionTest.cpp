/*
 * Runs TSSHConnection against the shared test sshd, a private sshd and loopback sockets built
 * here, and checks forwarding, the local port search, error messages and host-key handling. The
 * helpers at the top build the pieces: Listen and BoundPort make kernel-chosen listeners,
 * TPortBlocker holds ports busy, TEchoServer echoes and counts connections, and RoundTrip pushes
 * bytes through the tunnel and reads the answer back. Configure fills a tunnel from the
 * environment account and accepts any host key, unless a test sets its own OnServerKey. Tests that
 * need the server begin with REQUIRE_SSH, and each creates a TTempHome before any tunnel, so host
 * keys start unknown.
 */
#include "db/SSHConnection.h"
#include "db/SSHConnectionOption.h"
#include "db/SSHLog.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "support/PrivateSshd.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <libssh/libssh.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// These tests need the test sshd of scripts/services/sshd.sh (GRAVELIN_SSH_*).
namespace {
// Credentials of the shared test server, filled by ReadAccount; port stays 0 until it is read.
struct TSshAccount {
  QString host, user, password;
  int port = 0;
};

// Answers true only when host, user and password are non-empty and the port is positive.
// qEnvironmentVariableIntValue gives 0 for an unset or non-numeric value, so a missing port also
// fails the check.
bool ReadAccount(TSshAccount &account) {
  account.host = qEnvironmentVariable("GRAVELIN_SSH_HOST");
  account.port = qEnvironmentVariableIntValue("GRAVELIN_SSH_PORT");
  account.user = qEnvironmentVariable("GRAVELIN_SSH_USER");
  account.password = qEnvironmentVariable("GRAVELIN_SSH_PASSWORD");
  return !account.host.isEmpty() && account.port > 0 && !account.user.isEmpty() &&
         !account.password.isEmpty();
}

// Declares the named account and fails the current test, rather than skipping it, when the
// environment lacks the server. ASSERT_TRUE returns from the enclosing function, so the macro
// belongs at the top of a test body.
#define REQUIRE_SSH(account)                                                                                 \
  TSshAccount account;                                                                                       \
  ASSERT_TRUE(ReadAccount(account)) << "GRAVELIN_SSH_HOST/PORT/USER/PASSWORD are not set: run "              \
                                       "scripts/start-services.sh"

// Opens a loopback TCP listener on port, where 0 lets the kernel pick one, with a backlog of 16,
// and answers its descriptor or -1 when bind or listen fails. SO_REUSEADDR lets a port left in
// TIME_WAIT by an earlier test be bound again.
int Listen(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Answers the port a bound socket holds, converted to host byte order; this is how callers learn
// what Listen(0) got.
int BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A loopback port the kernel just handed out and that is free again: never one that
// another test run on this machine holds.
int FreePort() {
  const int fd = Listen(0);
  const int port = BoundPort(fd);
  ::close(fd);
  return port;
}

// Listeners that keep ports busy for the life of the object.
struct TPortBlocker {
  // Listening descriptors this blocker owns; each is closed either by Release or by the
  // destructor.
  std::vector<int> fds;
  // ASSERT_GE returns only from Block, not from the calling test, so a busy port records a failure
  // and the test carries on without that port held.
  void Block(int port) {
    const int fd = Listen(port);
    ASSERT_GE(fd, 0) << "port " << port << " is already used on this machine";
    fds.push_back(fd);
  }
  // Takes count consecutive free ports, the first one handed out by the kernel;
  // answers the first.
  int BlockRun(int count) {
    // Each attempt starts from a fresh kernel-chosen port and tries to take the count-1 ports
    // above it; 200 attempts bound the search when neighbours are busy.
    for (int attempt = 0; attempt < 200; ++attempt) {
      std::vector<int> run{Listen(0)};
      const int first = BoundPort(run.front());
      // Stops at the first port that cannot be bound, and a port above 65535 pushes -1 so the run
      // fails instead of wrapping. Example with count 3 and first 40000: it listens on 40000,
      // 40001 and 40002 and succeeds only if all three bind.
      for (int i = 1; i < count && run.back() >= 0; ++i)
        run.push_back(first + i <= 65535 ? Listen(first + i) : -1);
      // Only the last entry can be -1, since the loop stops right after pushing one, so checking
      // back() decides the whole run.
      if (run.back() >= 0) {
        fds.insert(fds.end(), run.begin(), run.end());
        return first;
      }
      // A broken run is closed in full before the next attempt, so no stray port stays blocked.
      for (int fd : run)
        if (fd >= 0)
          ::close(fd);
    }
    // ADD_FAILURE records the failure without leaving the test; the caller gets 0 as the first
    // port.
    ADD_FAILURE() << "no " << count << " consecutive free ports";
    return 0;
  }
  // Closes and forgets the listener on port so the tunnel can take it; a port this blocker does
  // not hold is ignored. erase invalidates the iterator, hence the return right after it.
  void Release(int port) {
    for (auto it = fds.begin(); it != fds.end(); ++it)
      if (BoundPort(*it) == port) {
        ::close(*it);
        fds.erase(it);
        return;
      }
  }
  ~TPortBlocker() {
    for (int fd : fds)
      ::close(fd);
  }
};

// A TCP echo server on 127.0.0.1 with an ephemeral port; each client on its own thread.
class TEchoServer {
public:
  // FListen is initialised before FPort because it is declared first, so BoundPort reads the new
  // listener. The accept thread loops until accept fails, which the destructor brings about by
  // shutting the listener down.
  TEchoServer() : FListen(Listen(0)), FPort(BoundPort(FListen)) {
    FAccept = std::thread([this] {
      for (;;) {
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0)
          return;
        // Counts accepted connections; tests compare it with the number of tunnel channels that
        // must have reached the destination.
        ++Accepted;
        // FClients is only touched by the accept thread until the destructor has joined that
        // thread, so it needs no lock.
        FClients.emplace_back([fd] {
          char buf[16384];
          ssize_t n;
          // Echoes until the peer ends its side (recv gives 0) or an error occurs; a short send is
          // resumed at off, and MSG_NOSIGNAL turns a write to a closed peer into an error instead
          // of SIGPIPE.
          while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            for (ssize_t off = 0; off < n;) {
              const ssize_t w = ::send(fd, buf + off, n - off, MSG_NOSIGNAL);
              if (w <= 0)
                break;
              off += w;
            }
          ::close(fd);
        });
      }
    });
  }
  // shutdown wakes the blocked accept so FAccept returns; client threads are joined last and
  // finish once their peers have closed.
  ~TEchoServer() {
    ::shutdown(FListen, SHUT_RDWR);
    ::close(FListen);
    FAccept.join();
    for (auto &t : FClients)
      t.join();
  }
  int Port() const { return FPort; }
  std::atomic<int> Accepted{0};

private:
  int FListen;
  int FPort;
  std::thread FAccept;
  std::vector<std::thread> FClients;
};

// Sends data through 127.0.0.1:port, closes the sending side and reads until the end.
QByteArray RoundTrip(int port, const QByteArray &data) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connect answers a marker text instead of data, so a comparison with the sent bytes
  // fails visibly.
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "connect failed";
  }
  // The 30-second receive time-out keeps a stuck tunnel from hanging the test: recv then fails and
  // the bytes read so far are returned.
  timeval tv{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  QByteArray received;
  // Sending runs on its own thread while this one reads; on one thread an echo of several
  // megabytes would fill the socket buffers in both directions and block both ends.
  std::thread writer([&] {
    for (qsizetype off = 0; off < data.size();) {
      const ssize_t w = ::send(fd, data.constData() + off, data.size() - off, MSG_NOSIGNAL);
      if (w <= 0)
        break;
      off += w;
    }
    ::shutdown(fd, SHUT_WR);
  });
  char buf[16384];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
    received.append(buf, n);
  writer.join();
  ::close(fd);
  return received;
}

// Polls condition until it holds or the time is up; answers whether it held.
template <typename TCondition> bool WaitFor(TCondition condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  // The condition is checked before the first sleep, so one already true returns at once; it is
  // polled every 20 ms, so the limit is overshot by at most one poll.
  while (!condition()) {
    if (timer.elapsed() > milliseconds)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Answers whether anything accepts on the loopback port right now; used to show that a failed or
// ended tunnel left no listener.
bool CanConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

QByteArray RandomBytes(int size) {
  QByteArray data(size, '\0');
  // The fixed seed makes every call of the same size return the same bytes, so a thread can
  // compare what comes back with its own copy.
  QRandomGenerator gen(4217);
  for (char &c : data)
    c = static_cast<char>(gen.bounded(256));
  return data;
}

// Copies the account through TSSHConnectionOption::AssignTo, then sets the ports directly. The
// accept-all OnServerKey keeps tests that are not about host keys from stopping at the question.
void Configure(TSSHConnection &tunnel, const TSshAccount &account, int localPort, int destPort) {
  TSSHConnectionOption option;
  option.SSHHost = account.host;
  option.SSHPort = account.port;
  option.SSHUserName = account.user;
  option.SSHPassword = account.password;
  option.SSHSavePassword = true;
  option.AssignTo(tunnel);
  tunnel.LocalPort = localPort;
  tunnel.DestPort = destPort;
  tunnel.OnServerKey = [](const TSSHHostKeyInfo &) { return true; };
}

// Answers the message of an EGravelin thrown by Connect, or an empty string when it succeeds;
// other exception types are not caught.
QString ConnectError(TSSHConnection &tunnel) {
  try {
    tunnel.Connect();
  } catch (const EGravelin &e) {
    return e.Message();
  }
  return QString();
}
} // namespace

// Needs no server: checks the defaults, SSH port 22 and local port 4217, and that AssignTo copies
// host, port, user and password.
TEST(SSHConnection, OptionAssignsHostPortUserAndPassword) {
  TSSHConnectionOption option;
  EXPECT_EQ(option.SSHPort, 22);
  option.SSHHost = "gate.example";
  option.SSHPort = 2200;
  option.SSHUserName = "tom";
  option.SSHPassword = "pw";
  TSSHConnection tunnel;
  EXPECT_EQ(tunnel.LocalPort, 4217);
  option.AssignTo(tunnel);
  EXPECT_EQ(tunnel.Host, "gate.example");
  EXPECT_EQ(tunnel.Port, 2200);
  EXPECT_EQ(tunnel.User, "tom");
  EXPECT_EQ(tunnel.Password, "pw");
}

// Disconnect on a never-connected object, twice in a row, must neither throw nor report a
// connection.
TEST(SSHConnection, DisconnectIsHarmlessWhenClosed) {
  TSSHConnection tunnel;
  tunnel.Disconnect();
  tunnel.Disconnect();
  EXPECT_FALSE(tunnel.IsConnected());
}

TEST(SSHConnection, ForwardsToTheDestinationPortAtTheServerHost) {
  REQUIRE_SSH(account);
  TTempHome home;
  TEchoServer echo;
  TSSHConnection tunnel;
  const int localPort = FreePort();
  Configure(tunnel, account, localPort, echo.Port());
  tunnel.Connect();
  ASSERT_TRUE(tunnel.IsConnected());
  EXPECT_EQ(tunnel.LocalPort, localPort);

  // 3 MiB plus 17 bytes is far more than fits in the socket buffers at once and leaves an odd
  // tail, so partial reads and writes through the tunnel are exercised.
  const QByteArray big = RandomBytes(3 * 1024 * 1024 + 17);
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, big), big);
  // Several connections at once, as a driver may open them.
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&, i] {
      const QByteArray data = RandomBytes(200000 + i);
      if (RoundTrip(tunnel.LocalPort, data) == data)
        ++good;
    });
  for (auto &t : clients)
    t.join();
  EXPECT_EQ(good.load(), 4) << tunnel.ForwardError().toStdString();
  // One large round trip plus four parallel ones: each local client must become exactly one
  // connection at the destination, 5 in all.
  EXPECT_EQ(echo.Accepted.load(), 5);
  // An empty payload must still end with an orderly close through the tunnel, giving back nothing
  // instead of hanging.
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, QByteArray()), QByteArray());

  tunnel.Disconnect();
  EXPECT_FALSE(tunnel.IsConnected());
  // After Disconnect no listener remains, and the second Disconnect must not throw.
  EXPECT_FALSE(CanConnect(localPort));
  tunnel.Disconnect();
  // Connecting again on the same object works and reuses the port.
  tunnel.Connect();
  EXPECT_EQ(tunnel.LocalPort, localPort);
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "again"), "again");
}

TEST(SSHConnection, VanishedClientsReleaseTheirChannels) {
  REQUIRE_SSH(account);
  TTempHome home;
  TPortBlocker silent; // a destination that accepts into its backlog and never answers
  // BlockRun(1) holds one listener that never calls accept, so the channels open but the
  // destination never reads or answers.
  const int silentPort = silent.BlockRun(1);
  TSSHConnection tunnel;
  Configure(tunnel, account, FreePort(), silentPort);
  tunnel.Connect();
  std::vector<int> clients;
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(tunnel.LocalPort));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::send(fd, "hello", 5, MSG_NOSIGNAL);
    clients.push_back(fd);
  }
  // The wait's result is ignored; the assertion after it reports the real count together with the
  // forward error.
  WaitFor([&] { return tunnel.OpenChannelCount() >= 3; }, 5000);
  ASSERT_EQ(tunnel.OpenChannelCount(), 3) << tunnel.ForwardError().toStdString();
  // The clients vanish (reset, no orderly end), as a killed driver process would.
  for (int fd : clients) {
    // SO_LINGER with a zero time-out makes close send a reset instead of an orderly end.
    linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
  }
  WaitFor([&] { return tunnel.OpenChannelCount() == 0; }, 5000);
  EXPECT_EQ(tunnel.OpenChannelCount(), 0);
  // Losing its clients must close only their channels; the SSH session itself stays up.
  EXPECT_TRUE(tunnel.IsConnected());
}

TEST(SSHConnection, ListensOnLoopbackOnly) {
  REQUIRE_SSH(account);
  TTempHome home;
  TEchoServer echo;
  TSSHConnection tunnel;
  Configure(tunnel, account, FreePort(), echo.Port());
  tunnel.Connect();
  const QString port = QString::number(tunnel.LocalPort);
  QProcess p;
  p.start("ss", {"-ltnH", "sport = :" + port});
  ASSERT_TRUE(p.waitForFinished(10000));
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  EXPECT_TRUE(out.contains("127.0.0.1:" + port)) << out.toStdString();
  EXPECT_FALSE(out.contains("0.0.0.0:" + port)) << out.toStdString();
  EXPECT_FALSE(out.contains("*:" + port)) << out.toStdString();
}

TEST(SSHConnection, PortSearchStartsAt4217AndKeepsItsResult) {
  REQUIRE_SSH(account);
  TTempHome home;
  TEchoServer echo;
  EXPECT_EQ(TSSHConnection().LocalPort, 4217);
  EXPECT_EQ(TSSHConnection::FirstLocalPort, 4217);
  // The search runs upwards from LocalPort. Three ports the kernel handed out stand
  // in for 4217 to 4219, which another test run on this machine may hold.
  TPortBlocker blocker;
  // Worked example with first = 50000: 50000 to 50002 are held, then 50001 and 50002 released, so
  // a search from 50000 must settle on 50001 and store it in LocalPort.
  const int first = blocker.BlockRun(3);
  blocker.Release(first + 1);
  blocker.Release(first + 2);
  TSSHConnection tunnel;
  Configure(tunnel, account, first, echo.Port());
  tunnel.Connect();
  EXPECT_EQ(tunnel.LocalPort, first + 1);
  EXPECT_EQ(RoundTrip(first + 1, "x"), "x");
  tunnel.Disconnect();

  // The second connect starts where the first ended, even though the first port is
  // free now.
  blocker.Release(first);
  // Although 50000 is free now, LocalPort already holds 50001, so the search starts there and
  // takes it.
  tunnel.Connect();
  EXPECT_EQ(tunnel.LocalPort, first + 1);
  tunnel.Disconnect();

  // Holding 50001 pushes the search one step up, to 50002.
  blocker.Block(first + 1);
  tunnel.Connect();
  EXPECT_EQ(tunnel.LocalPort, first + 2);
  EXPECT_EQ(RoundTrip(first + 2, "y"), "y");
}

TEST(SSHConnection, AllTwentyPortsTaken) {
  REQUIRE_SSH(account);
  TTempHome home;
  TPortBlocker blocker;
  // Twenty consecutive ports are held; destination port 9 is never contacted, since the bind error
  // comes first. The failure here and the success on first + 19 below together show the search
  // covers exactly twenty ports from LocalPort.
  const int first = blocker.BlockRun(20);
  TSSHConnection tunnel;
  Configure(tunnel, account, first, 9);
  EXPECT_EQ(ConnectError(tunnel), "Can not use SSH tunneling: bind listen port error.");
  EXPECT_FALSE(tunnel.IsConnected());
  // A failed search leaves LocalPort at its start value.
  EXPECT_EQ(tunnel.LocalPort, first);

  // The twentieth port is the last one tried.
  blocker.Release(first + 19);
  tunnel.Connect();
  EXPECT_EQ(tunnel.LocalPort, first + 19);
}

TEST(SSHConnection, WrongPassword) {
  REQUIRE_SSH(account);
  TTempHome home;
  TSSHConnection tunnel;
  const int localPort = FreePort();
  Configure(tunnel, account, localPort, 9);
  // Only the password is spoiled, so the expected message names the real user and host.
  tunnel.Password = account.password + "-wrong";
  const QString message = ConnectError(tunnel);
  EXPECT_EQ(message, QString("SSH authentication of user \"%1\" at %2 failed: wrong user name or password.")
                         .arg(account.user, account.host));
  EXPECT_FALSE(tunnel.IsConnected());
  // A failed logon must leave no listener on the local port.
  EXPECT_FALSE(CanConnect(localPort));
}

TEST(SSHConnection, UnreachableHost) {
  TTempHome home;
  // Binding and then closing gives a port nobody listens on, so the connect is refused at once.
  const int fd = Listen(0);
  const int closedPort = BoundPort(fd);
  ::close(fd);
  TSSHConnection tunnel;
  tunnel.Host = "127.0.0.1";
  tunnel.Port = closedPort;
  tunnel.User = "nobody";
  tunnel.Password = "x";
  const QString message = ConnectError(tunnel);
  EXPECT_TRUE(message.startsWith(QString("Can not connect to SSH server 127.0.0.1:%1: ").arg(closedPort)))
      << message.toStdString();
  EXPECT_TRUE(message.contains("refused", Qt::CaseInsensitive)) << message.toStdString();

  // The .invalid top-level name never resolves, so this checks the name-lookup path of the same
  // message.
  tunnel.Host = "no-such-host.invalid";
  tunnel.Port = 22;
  EXPECT_TRUE(ConnectError(tunnel).startsWith("Can not connect to SSH server no-such-host.invalid:22: "));
  EXPECT_FALSE(tunnel.IsConnected());
}

TEST(SSHConnection, ServerThatNeverAnswersTimesOutAfter15Seconds) {
  TTempHome home;
  const int fd = Listen(0); // accepts into its backlog, never speaks
  TSSHConnection tunnel;
  tunnel.Host = "127.0.0.1";
  tunnel.Port = BoundPort(fd);
  tunnel.User = "nobody";
  QElapsedTimer timer;
  timer.start();
  const QString message = ConnectError(tunnel);
  const qint64 elapsed = timer.elapsed();
  ::close(fd);
  EXPECT_TRUE(message.startsWith("Can not connect to SSH server 127.0.0.1:")) << message.toStdString();
  // The window from 14 to 30 seconds checks a time-out of about 15 seconds and leaves room for
  // slow machines.
  EXPECT_GE(elapsed, 14000);
  EXPECT_LT(elapsed, 30000);
}

TEST(SSHConnection, UnknownKeyIsAskedOnceAndStored) {
  REQUIRE_SSH(account);
  TTempHome home;
  TEchoServer echo;
  std::vector<TSSHHostKeyInfo> asked;
  const int localPort = FreePort();
  {
    TSSHConnection tunnel;
    Configure(tunnel, account, localPort, echo.Port());
    tunnel.OnServerKey = [&](const TSSHHostKeyInfo &info) {
      asked.push_back(info);
      return true;
    };
    tunnel.Connect();
    // The first connect in a fresh home finds the key unknown and asks exactly once.
    ASSERT_EQ(asked.size(), 1u);
    tunnel.Disconnect();
    tunnel.Connect(); // same object: the key is known now
    EXPECT_EQ(asked.size(), 1u);
  }
  const TSSHHostKeyInfo &info = asked.front();
  EXPECT_EQ(info.Host, account.host);
  EXPECT_EQ(info.Port, account.port);
  // The test server offers an ed25519 key: 256 bits and a SHA256 fingerprint of 43 unpadded base64
  // characters.
  EXPECT_EQ(info.KeyType, "ssh-ed25519");
  EXPECT_EQ(info.Bits, 256);
  EXPECT_TRUE(QRegularExpression("^SHA256:[A-Za-z0-9+/]{43}$").match(info.Fingerprint).hasMatch())
      << info.Fingerprint.toStdString();

  // The fingerprint is the one OpenSSH computes for the server's key file.
  const QString pub = qEnvironmentVariable("GRAVELIN_TEST_DIR") + "/sshd/ssh_host_ed25519_key.pub";
  QProcess keygen;
  // ssh-keygen -l -E sha256 prints the bits, the fingerprint and the comment, so its line must
  // start with 256 and the same fingerprint.
  keygen.start("ssh-keygen", {"-l", "-E", "sha256", "-f", pub});
  ASSERT_TRUE(keygen.waitForFinished(10000));
  const QString line = QString::fromLocal8Bit(keygen.readAllStandardOutput());
  EXPECT_TRUE(line.startsWith("256 " + info.Fingerprint + " ")) << line.toStdString();

  // The question names the port in parentheses and separates its lines with CR LF.
  EXPECT_EQ(SSHHostKeyQuestion(info),
            QString("The authenticity of SSH server %1 (port %2) can not be verified.\r\n"
                    "Its ED25519 key fingerprint is %3.\r\nKey length: 256 bits.\r\n"
                    "Are you sure you want to continue connecting?")
                .arg(account.host)
                .arg(account.port)
                .arg(info.Fingerprint));

  // The store is a known-hosts file in the app data folder; a new object trusts it.
  const QString knownHosts = home.ConfigPath() + "/DB2Gravelin/known_hosts";
  EXPECT_EQ(TSSHConnection::KnownHostsFile(), knownHosts);
  const QString stored = QString::fromUtf8(ReadBytes(knownHosts));
  // A non-standard port is stored in the bracketed [host]:port form OpenSSH uses.
  EXPECT_TRUE(stored.contains(QString("[%1]:%2 ssh-ed25519 ").arg(account.host).arg(account.port)))
      << stored.toStdString();
  TSSHConnection second;
  Configure(second, account, localPort, echo.Port());
  // This handler would decline, so traffic passing proves the new object trusted the stored key
  // without asking.
  second.OnServerKey = [&](const TSSHHostKeyInfo &info) {
    asked.push_back(info);
    return false;
  };
  second.Connect();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(RoundTrip(second.LocalPort, "known"), "known");
}

TEST(SSHConnection, UnknownKeyRefusedWithoutAHandlerOrWhenDeclined) {
  REQUIRE_SSH(account);
  TTempHome home;
  TSSHConnection tunnel;
  Configure(tunnel, account, FreePort(), 9);
  // With no handler of its own and no default handler in place, an unknown key ends the connect
  // with a message that points to window mode.
  tunnel.OnServerKey = nullptr;
  const QString message = ConnectError(tunnel);
  EXPECT_TRUE(message.startsWith(QString("The host key of SSH server %1 is not known (ssh-ed25519 key, "
                                         "fingerprint ")
                                     .arg(account.host)))
      << message.toStdString();
  EXPECT_TRUE(message.contains("window mode")) << message.toStdString();
  EXPECT_FALSE(tunnel.IsConnected());

  // A declining handler gives a shorter message, and the refused key must not be written to the
  // store.
  tunnel.OnServerKey = [](const TSSHHostKeyInfo &) { return false; };
  EXPECT_EQ(ConnectError(tunnel),
            QString("The host key of SSH server %1 was not accepted.").arg(account.host));
  EXPECT_FALSE(QFile::exists(TSSHConnection::KnownHostsFile()) &&
               ReadBytes(TSSHConnection::KnownHostsFile()).contains("ssh-ed25519"));

  // The default handler serves objects without their own.
  QString withDefault;
  {
    // The scope installs a default handler for objects without OnServerKey; the connect made
    // inside it must succeed and the tunnel stays connected after the scope ends.
    const TSSHConnection::TDefaultHostKeyHandlerScope acceptAll([](const TSSHHostKeyInfo &) { return true; });
    tunnel.OnServerKey = nullptr;
    withDefault = ConnectError(tunnel);
  }
  EXPECT_EQ(withDefault, "");
  EXPECT_TRUE(tunnel.IsConnected());
}

TEST(SSHConnection, ChangedHostKeyIsRefusedNamingTheHost) {
  REQUIRE_SSH(account);
  TTempHome home;
  ssh_key other = nullptr;
  // Writes a known-hosts entry that pairs the server's name with a newly generated ed25519 key, so
  // the key the server offers does not match.
  ASSERT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &other), SSH_OK);
  char *base64 = nullptr;
  ASSERT_EQ(ssh_pki_export_pubkey_base64(other, &base64), SSH_OK);
  const QString line = QString("[%1]:%2 ssh-ed25519 %3\n").arg(account.host).arg(account.port).arg(base64);
  // Both libssh allocations are released as soon as the line is built.
  ssh_string_free_char(base64);
  ssh_key_free(other);
  WriteBytes(TSSHConnection::KnownHostsFile(), line.toUtf8());

  TSSHConnection tunnel;
  const int localPort = FreePort();
  Configure(tunnel, account, localPort, 9);
  bool asked = false;
  tunnel.OnServerKey = [&](const TSSHHostKeyInfo &) { return asked = true; };
  const QString message = ConnectError(tunnel);
  EXPECT_TRUE(message.startsWith(QString("The host key of SSH server %1 has changed").arg(account.host)))
      << message.toStdString();
  // A changed key is refused outright: the handler is never asked, nothing listens locally and the
  // stored line is left unchanged.
  EXPECT_FALSE(asked);
  EXPECT_FALSE(tunnel.IsConnected());
  EXPECT_FALSE(CanConnect(localPort));
  EXPECT_EQ(QString::fromUtf8(ReadBytes(TSSHConnection::KnownHostsFile())), line);
}

namespace {
// Collects what the tunnel logs on its own logger while the object lives.
struct TTunnelLog {
  // Attached to the logger named kSSHLoggerName in the constructor and detached in the destructor,
  // so only messages logged during the object's life are kept.
  TMemoryLogAppender appender;
  TTunnelLog() { TLog::GetLogger(kSSHLoggerName)->AddAppender(&appender); }
  ~TTunnelLog() { TLog::GetLogger(kSSHLoggerName)->RemoveAppender(&appender); }
  QString Text() const { return appender.GetText(); }
};

// Runs a shell command line as the user "nobody" and gives its output; bounded in time.
QString RunAsNobody(const QString &command) {
  QProcess p;
  // timeout 10 ends the inner bash, and waitForFinished allows 20 seconds before kill. command is
  // placed inside single quotes, so it must contain none.
  p.start("su", {"nobody", "-s", "/bin/bash", "-c", "timeout 10 bash -c '" + command + "'"});
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
  }
  // Output and error are joined so a failing su or bash shows up in the assertion messages.
  return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

TEST(SSHConnection, OnlyThisProgramsUserMayUseTheForward) {
  REQUIRE_SSH(account);
  TTempHome home;
  TEchoServer echo;
  TTunnelLog log;
  TSSHConnection tunnel;
  Configure(tunnel, account, FreePort(), echo.Port());
  tunnel.Connect();
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "mine"), "mine");

  // Another local account connects, sends and reads: it gets its connection closed
  // at once and nothing reaches the destination.
  const QString script = QString("exec 3<>/dev/tcp/127.0.0.1/%1 || exit 3; printf theirs >&3; "
                                 "cat <&3; echo \"[end $?]\"")
                             .arg(tunnel.LocalPort);
  // The script, run as nobody, opens the forward, sends, prints what comes back and finally prints
  // [end N] once the connection ends.
  const QString output = RunAsNobody(script);
  EXPECT_FALSE(output.contains("theirs")) << output.toStdString();
  EXPECT_TRUE(output.contains("[end ")) << output.toStdString(); // closed, not timed out
  // The refusal is counted once, and the echo server has still seen only the first connection.
  EXPECT_TRUE(WaitFor([&] { return tunnel.RefusedPeerCount() == 1; }, 5000));
  EXPECT_EQ(echo.Accepted.load(), 1);

  // Our own connections still work afterwards.
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "still mine"), "still mine");
  EXPECT_EQ(echo.Accepted.load(), 2);
  tunnel.Disconnect();
  const QString text = log.Text();
  EXPECT_TRUE(text.contains("[info]\tSSH tunnel " + tunnel.TunnelName())) << text.toStdString();
  EXPECT_TRUE(text.contains(
      QString("[warn]\tSSH tunnel %1 refused a connection from local port ").arg(tunnel.TunnelName())))
      << text.toStdString();
  // 65534 is the user id of nobody on common Linux systems.
  EXPECT_TRUE(text.contains("of user id 65534")) << text.toStdString();
}

TEST(SSHConnection, AFrozenServerClosesTheTunnelWhileALiveOneKeepsIt) {
  REQUIRE_SSH(account);
  TTempHome home;
  TEchoServer echo;
  TTunnelLog log;

  // A live server, idle for longer than the deadline, answers the keepalives.
  TSSHConnection live;
  Configure(live, account, FreePort(), echo.Port());
  // Keepalives every second with a 2-second reply deadline: a 5-second idle spell would end the
  // tunnel if answered keepalives did not count.
  live.KeepaliveSeconds = 1;
  live.ReplyDeadlineSeconds = 2;
  live.Connect();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_TRUE(live.IsConnected()) << live.ForwardError().toStdString();
  EXPECT_EQ(RoundTrip(live.LocalPort, "alive"), "alive");
  live.Disconnect();

  QTemporaryDir folder;
  // A private sshd lets the test freeze its session processes without touching the shared server.
  TPrivateSshd sshd(folder.path());
  ASSERT_TRUE(sshd.WaitReady());
  TSSHConnection tunnel;
  TSshAccount privateAccount = account;
  privateAccount.port = sshd.Port();
  Configure(tunnel, privateAccount, FreePort(), echo.Port());
  tunnel.KeepaliveSeconds = 1;
  tunnel.ReplyDeadlineSeconds = 3;
  tunnel.Connect();
  // A client in the middle of a conversation, as a driver waiting for an answer.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(tunnel.LocalPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  timeval tv{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buffer[16];
  ASSERT_EQ(::send(fd, "ping", 4, MSG_NOSIGNAL), 4);
  // One answered ping proves the channel works before the server is frozen.
  ASSERT_EQ(::recv(fd, buffer, sizeof buffer, 0), 4);

  // SIGSTOP freezes the private server's session processes; a count of 0 would mean nothing was
  // frozen and the test would prove nothing.
  ASSERT_GT(sshd.SignalSessions(SIGSTOP), 0);
  QElapsedTimer timer;
  timer.start();
  ::send(fd, "ping", 4, MSG_NOSIGNAL);
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  const qint64 waited = timer.elapsed();
  ::close(fd);
  // With a 3-second deadline the tunnel must drop this client well before its 20-second receive
  // time-out.
  EXPECT_LE(n, 0); // closed (0) or reset (-1), not timed out
  EXPECT_LT(waited, 10000);
  EXPECT_FALSE(tunnel.IsConnected());
  EXPECT_EQ(
      tunnel.ForwardError(),
      QString("SSH tunnel %1 closed: The SSH server did not answer for 3 seconds.").arg(tunnel.TunnelName()));
  // Later connections are closed at once instead of hanging.
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "late"), "");
  // Resumes the frozen processes so the private sshd can shut down.
  sshd.SignalSessions(SIGCONT);
  tunnel.Disconnect();
  EXPECT_TRUE(log.Text().contains("[error]\t" + tunnel.ForwardError())) << log.Text().toStdString();
}

TEST(SSHConnection, AServerWithoutPasswordAuthenticationSaysSo) {
  REQUIRE_SSH(account);
  TTempHome home;
  QTemporaryDir folder;
  // The extra options turn password logon off and leave only public keys, which the message must
  // name.
  TPrivateSshd sshd(folder.path(), {"PasswordAuthentication no", "PubkeyAuthentication yes"});
  ASSERT_TRUE(sshd.WaitReady());
  TSSHConnection tunnel;
  TSshAccount keysOnly = account;
  keysOnly.port = sshd.Port();
  const int localPort = FreePort();
  Configure(tunnel, keysOnly, localPort, 9);
  EXPECT_EQ(ConnectError(tunnel),
            QString("SSH authentication of user \"%1\" at %2 failed: the server does not "
                    "accept password authentication (it offers: publickey).")
                .arg(account.user, account.host));
  EXPECT_FALSE(tunnel.IsConnected());
  EXPECT_FALSE(CanConnect(localPort));
}

TEST(SSHConnection, ADestinationThatStallsLongerThanTheTimeoutStillGetsEverything) {
  REQUIRE_SSH(account);
  TTempHome home;
  // Accepts one connection, reads nothing for 20 seconds (longer than the session's
  // 15-second time-out, so the channel window runs dry), then reads all and answers
  // with the byte count.
  const int listenFd = Listen(0);
  const int destPort = BoundPort(listenFd);
  std::thread slowServer([listenFd] {
    const int fd = ::accept(listenFd, nullptr, nullptr);
    if (fd < 0)
      return;
    std::this_thread::sleep_for(std::chrono::seconds(20));
    qint64 total = 0;
    char buf[65536];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
      total += n;
    const QByteArray answer = QByteArray::number(total);
    ::send(fd, answer.constData(), answer.size(), MSG_NOSIGNAL);
    ::close(fd);
  });
  TSSHConnection tunnel;
  Configure(tunnel, account, FreePort(), destPort);
  tunnel.Connect();
  // 16 MiB cannot fit in the socket buffers and the channel window, so the sender blocks through
  // the whole 20-second stall and the tunnel must not give up meanwhile.
  const QByteArray data = RandomBytes(16 * 1024 * 1024);
  const QByteArray answer = RoundTrip(tunnel.LocalPort, data);
  slowServer.join();
  ::close(listenFd);
  // The answer is the byte count the destination read, so any lost chunk shows as a different
  // number.
  EXPECT_EQ(answer, QByteArray::number(data.size())) << tunnel.ForwardError().toStdString();
  EXPECT_TRUE(tunnel.IsConnected());
}
