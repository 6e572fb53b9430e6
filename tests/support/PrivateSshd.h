#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

// An sshd of one test's own on a free loopback port, configured like the shared
// test sshd (same account, same host key): its sessions can be frozen without
// touching anybody else's. Stopped, with every session, when the object goes.
class TPrivateSshd {
public:
  // folder: where its configuration and pid file go; settings: configuration lines
  // ("PasswordAuthentication no") that replace the shared ones of the same keyword.
  explicit TPrivateSshd(const QString &folder, const QStringList &settings = {});
  ~TPrivateSshd();
  TPrivateSshd(const TPrivateSshd &) = delete;
  TPrivateSshd &operator=(const TPrivateSshd &) = delete;

  // Waits (at most 10 s) until its log says it listens. When another program took
  // the port first, starts again on a new one.
  bool WaitReady();
  int Port() const { return FPort; }
  // Sends signal to the processes serving its sessions (every process below the
  // listener); answers how many there were.
  int SignalSessions(int signal);
  // The known-hosts line of its host key, as the tunnel stores it.
  QString KnownHostsLine() const;

private:
  void Start();

  QString FFolder;
  QString FConfig; // the configuration but for its port
  QProcess FProcess;
  int FPort = 0;
};

// Every process below root, root excluded.
std::vector<int> DescendantProcesses(int root);
