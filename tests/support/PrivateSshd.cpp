/*
 * Runs a private sshd for one test. The constructor takes the shared test sshd's configuration,
 * points its pid file into the test's folder, overrides lines by keyword and starts the daemon on
 * a port the kernel just handed out. WaitReady watches the daemon's log and restarts it on a new
 * port when that port was taken in between. SignalSessions finds session processes by walking
 * /proc for descendants of the listener, and the destructor signals them before killing the
 * listener, because they can only be found while it runs.
 */
#include "support/PrivateSshd.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QTcpServer>

#include <algorithm>
#include <csignal>

namespace {
int ParentPid(int pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray text = stat.readAll();
  // "pid (name) state ppid ...": the name may hold spaces, so read after the last ')'.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  // Example: "42 (a b) S 1 ..." becomes "S 1 ...", whose second field, 1, is the parent; -1 means
  // the file could not be read.
  return fields.size() > 1 ? fields[1].toInt() : -1;
}

QString SharedSshdFolder() { return qEnvironmentVariable("GRAVELIN_TEST_DIR") + QStringLiteral("/sshd"); }
} // namespace

std::vector<int> DescendantProcesses(int root) {
  std::vector<std::pair<int, int>> processes; // pid, parent
  // This is a single snapshot: a process that ends before its stat file is read gets parent -1 and
  // is never added.
  for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const int pid = name.toInt(&ok);
    if (ok)
      processes.emplace_back(pid, ParentPid(pid));
  }
  std::vector<int> found{root};
  // Passes repeat until one adds nothing, because /proc order does not put parents before their
  // children; each pass adds only pids whose parent is already found.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto &[pid, parent] : processes)
      if (std::find(found.begin(), found.end(), pid) == found.end() &&
          std::find(found.begin(), found.end(), parent) != found.end()) {
        found.push_back(pid);
        grew = true;
      }
  }
  // root itself is dropped, so a root without children gives an empty list.
  found.erase(found.begin());
  return found;
}

TPrivateSshd::TPrivateSshd(const QString &folder, const QStringList &settings) : FFolder(folder) {
  QString config = QString::fromUtf8(ReadBytes(SharedSshdFolder() + QStringLiteral("/sshd_config")));
  config.replace(QRegularExpression(QStringLiteral("^PidFile .*$"), QRegularExpression::MultilineOption),
                 QStringLiteral("PidFile ") + folder + QStringLiteral("/sshd.pid"));
  for (const QString &setting : settings) {
    // A setting replaces every line that starts with its first word and a space; a keyword that
    // has no such line in the shared configuration adds nothing.
    const QString keyword = setting.section(QLatin1Char(' '), 0, 0);
    config.replace(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(keyword) + QStringLiteral(" .*$"),
                           QRegularExpression::MultilineOption),
        setting);
  }
  FConfig = config;
  Start();
}

void TPrivateSshd::Start() {
  // sshd cannot be given a listening socket: it gets a port the kernel just handed
  // out and free again, and WaitReady starts it anew should another program take
  // that port in between.
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe closes at the end of the block, which frees the port for sshd to bind.
    FPort = probe.serverPort();
  }
  // FConfig keeps its original Port line, so each start writes a configuration with the new port.
  QString config = FConfig;
  config.replace(QRegularExpression(QStringLiteral("^Port .*$"), QRegularExpression::MultilineOption),
                 QStringLiteral("Port %1").arg(FPort));
  WriteBytes(FFolder + QStringLiteral("/sshd_config"), config.toUtf8());
  // The old log goes, so WaitReady never reads a listening or address-in-use message from an
  // earlier start.
  QFile::remove(FFolder + QStringLiteral("/sshd.log"));
  // -D: stays in the foreground, a child of this process; -e: its log on stderr.
  FProcess.setStandardErrorFile(FFolder + QStringLiteral("/sshd.log"));
  FProcess.start(QStringLiteral("/usr/sbin/sshd"),
                 {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
                  FFolder + QStringLiteral("/sshd_config")});
  FProcess.waitForStarted();
}

TPrivateSshd::~TPrivateSshd() {
  // Sessions are signalled while the listener still runs, since SignalSessions finds nothing once
  // it has ended.
  SignalSessions(SIGCONT);
  SignalSessions(SIGKILL);
  FProcess.kill();
  FProcess.waitForFinished();
}

bool TPrivateSshd::WaitReady() {
  const QString log = FFolder + QStringLiteral("/sshd.log");
  QElapsedTimer timer;
  timer.start();
  // The 10 s budget covers every restart; starts counts the first start too, so a fifth exit on a
  // taken port gives up.
  for (int starts = 1; timer.elapsed() < 10000;) {
    const QByteArray text = ReadBytes(log);
    if (text.contains(QStringLiteral("Server listening on 127.0.0.1 port %1.").arg(FPort).toUtf8()))
      return true;
    if (FProcess.state() != QProcess::Running) {
      FProcess.waitForFinished();
      // Any exit for another reason is final.
      if (!text.contains("Address already in use") || starts == 5)
        return false;
      ++starts;
      Start();
      continue;
    }
    // Waits at most 20 ms and returns early when sshd exits, so the log is polled about every 20
    // ms.
    FProcess.waitForFinished(20);
  }
  return false;
}

int TPrivateSshd::SignalSessions(int signal) {
  if (FProcess.state() != QProcess::Running)
    return 0;
  const std::vector<int> sessions = DescendantProcesses(int(FProcess.processId()));
  for (int pid : sessions)
    ::kill(pid, signal);
  return int(sessions.size());
}

QString TPrivateSshd::KnownHostsLine() const {
  const QString key =
      QString::fromUtf8(ReadBytes(SharedSshdFolder() + QStringLiteral("/ssh_host_ed25519_key.pub")));
  const QStringList parts = key.split(QLatin1Char(' '));
  return QStringLiteral("[127.0.0.1]:%1 %2 %3\n").arg(FPort).arg(parts.value(0), parts.value(1).trimmed());
}
