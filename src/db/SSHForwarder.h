#pragma once

#include "db/SSHHandle.h"
#include "util/UniqueFd.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Pumps the connections accepted on a local listening socket through SSH
// "direct-tcpip" channels to one destination, on one worker thread. The database
// driver blocks the user-interface thread while it talks to the local port, so the
// pumping cannot wait for that thread's event loop.
// Once started, the worker is the only user of the SSH session until Stop returns.
class TSSHForwarder {
public:
  // Takes over the listening socket (closed by Stop); the session stays the caller's.
  TSSHForwarder(ssh_session_struct *session, TUniqueFd listenFd, QString destHost, int destPort);
  ~TSSHForwarder();
  TSSHForwarder(const TSSHForwarder &) = delete;
  TSSHForwarder &operator=(const TSSHForwarder &) = delete;

  void Start();
  // Ends the worker, closes every channel, client socket and the listener.
  void Stop();

  // The last failure of the worker (a refused channel, a lost session), for the log.
  QString LastError() const;
  int OpenChannelCount() const { return FOpenChannels.load(); }
  // False once the worker saw the SSH session end.
  bool SessionAlive() const { return FSessionAlive.load(); }

private:
  struct TLink {
    TUniqueFd fd;
    Ssh::TChannel channel;
    QByteArray toClient;    // read from the channel, not yet sent to the socket
    bool clientEof = false; // the socket's peer finished sending
    bool serverEof = false; // the channel's far end finished sending
    bool failed = false;
  };

  void Run();
  void AcceptClients();
  // Moves what is ready in both directions; false when the link is finished or broken.
  bool PumpLink(TLink &link, bool readable);
  void CloseLink(TLink &link);
  void SetError(const QString &text);

  ssh_session_struct *FSession;
  TUniqueFd FListenFd;
  QByteArray FDestHost;
  int FDestPort;
  std::vector<std::unique_ptr<TLink>> FLinks;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<int> FOpenChannels{0};
  std::atomic<bool> FSessionAlive{true};
  mutable QMutex FErrorLock;
  QString FLastError;
};
