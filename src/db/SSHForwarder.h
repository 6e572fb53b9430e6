#pragma once

#include "db/SSHHandle.h"
#include "util/UniqueFd.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// Where a forwarder sends its connections and how it watches the server.
struct TSSHForwardTarget {
  QString DestHost;
  int DestPort = 0;
  // Names the tunnel in log lines and errors ("127.0.0.1:4217 -> db:50000 via ...").
  QString TunnelName;
  // After this long without a byte from the server, ask it for a reply.
  int KeepaliveSeconds = 5;
  // A server that leaves a request this long without an answer counts as gone.
  int ReplyDeadlineSeconds = 20;
};

// Pumps the connections accepted on a local listening socket through SSH
// "direct-tcpip" channels to one destination, on one worker thread. The database
// driver blocks the user-interface thread while it talks to the local port, so the
// pumping cannot wait for that thread's event loop.
// Only connections made by this process's own user are forwarded: the port is on
// the loopback address, but every local account could reach it.
// Once started, the worker is the only user of the SSH session until Stop returns.
class TSSHForwarder {
public:
  // Takes over the listening socket (closed by Stop); the session stays the caller's.
  TSSHForwarder(ssh_session_struct *session, TUniqueFd listenFd, TSSHForwardTarget target);
  ~TSSHForwarder();
  TSSHForwarder(const TSSHForwarder &) = delete;
  TSSHForwarder &operator=(const TSSHForwarder &) = delete;

  void Start();
  // Ends the worker, closes every channel, client socket and the listener.
  void Stop();

  // The last failure of the worker (a refused channel, a lost or silent server), for
  // the log and for the errors of the connection that runs through the tunnel.
  QString LastError() const;
  int OpenChannelCount() const { return FOpenChannels.load(); }
  // Connections closed at once because another user made them.
  int RefusedPeerCount() const { return FRefusedPeers.load(); }
  // False once the worker saw the SSH session end or the server fall silent.
  bool SessionAlive() const { return FSessionAlive.load(); }

private:
  using TClock = std::chrono::steady_clock;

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
  bool IsOwnUsersConnection(int fd, unsigned peerPort);
  // How much of the client's data the channel takes now. Only as much as the
  // channel's window: a fuller write would wait for the server to grow the window,
  // up to the session time-out, while a live but busy destination reads nothing,
  // and then fail the link. The window reopens when the channel reads take in the
  // server's adjustment.
  static uint32_t WritableBytes(TLink &link);
  // Moves what is ready in both directions; false when the link is finished or broken.
  bool PumpLink(TLink &link, bool readable);
  void CloseLink(TLink &link);
  void CloseAllLinks();
  // Sends keepalives while the server is silent; false once it left one unanswered
  // past the deadline.
  bool ServerAnswers();
  void SessionLost(const QString &reason);
  void SetError(const QString &text);

  ssh_session_struct *FSession;
  TUniqueFd FListenFd;
  QByteArray FDestHost;
  TSSHForwardTarget FTarget;
  std::vector<std::unique_ptr<TLink>> FLinks;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<int> FOpenChannels{0};
  std::atomic<int> FRefusedPeers{0};
  std::atomic<bool> FSessionAlive{true};
  TClock::time_point FNextCheck;
  std::optional<TClock::time_point> FLastKeepalive;
  std::optional<TClock::time_point> FUnansweredSince;
  mutable QMutex FErrorLock;
  QString FLastError;
};
