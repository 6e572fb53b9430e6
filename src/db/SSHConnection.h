#pragma once

#include "util/HookScope.h"

#include "db/SSHHandle.h"
#include "util/UniqueFd.h"

#include <QString>

#include <functional>
#include <memory>

class TSSHForwarder;

// The server key an SSH server presented that the known-hosts file does not hold.
struct TSSHHostKeyInfo {
  QString Host;
  int Port = 22;
  QString KeyType;     // "ssh-ed25519", "ssh-rsa", ...
  QString Fingerprint; // MD5 of the key, lower-case hex bytes joined by ":"
  int Bits = 0;
};

// Decides whether an unknown server key is accepted (and then stored).
using TSSHHostKeyHandler = std::function<bool(const TSSHHostKeyInfo &)>;

// The question asked about an unknown server key.
QString SSHHostKeyQuestion(const TSSHHostKeyInfo &info);

// An SSH tunnel: a password-authenticated SSH session and a listener on
// 127.0.0.1:LocalPort whose connections are forwarded to DestPort at the SSH
// server's own host. Only the loopback address listens, so no other machine can
// use the tunnel.
class TSSHConnection {
public:
  static constexpr int FirstLocalPort = 4217;
  static constexpr int PortSearchCount = 20;
  static constexpr int TimeoutSeconds = 15;
  static constexpr int DefaultKeepaliveSeconds = 5;
  static constexpr int DefaultReplyDeadlineSeconds = 20;

  TSSHConnection();
  ~TSSHConnection();
  TSSHConnection(const TSSHConnection &) = delete;
  TSSHConnection &operator=(const TSSHConnection &) = delete;

  // Opens the session and the forwarding; closes an open tunnel first. Raises
  // EGravelin on a failed connect, authentication, host-key check or port search.
  void Connect();
  // Closes the forwarding, then the session; harmless when nothing is open.
  void Disconnect();
  bool IsConnected() const;

  // The known-hosts file of the program (in the app data folder).
  static QString KnownHostsFile();
  // The handler used by connections that have none of their own, for the life of
  // the object; window mode installs one that asks the user. Without any handler
  // an unknown key is refused.
  class TDefaultHostKeyHandlerScope : public THookScope<TSSHHostKeyHandler> {
  public:
    explicit TDefaultHostKeyHandlerScope(TSSHHostKeyHandler handler);
  };

  QString Host;
  int Port = 22;
  QString User;
  QString Password;
  // The local end of the forwarding; the port search starts here and keeps its
  // result for the next connect.
  int LocalPort = FirstLocalPort;
  int DestPort = 0;
  TSSHHostKeyHandler OnServerKey;
  // A server silent this long is asked for a reply; one that leaves the question
  // unanswered past the deadline counts as gone and the tunnel closes, so that a
  // driver waiting on it gets its connection closed instead of waiting for ever.
  int KeepaliveSeconds = DefaultKeepaliveSeconds;
  int ReplyDeadlineSeconds = DefaultReplyDeadlineSeconds;

  // "127.0.0.1:<LocalPort> -> <Host>:<DestPort> via <User>@<Host>:<Port>".
  QString TunnelName() const;
  // The forwarder's last failure naming the tunnel (a refused forward, a lost or
  // silent server); empty while all went well.
  QString ForwardError() const;
  // Forwarded connections open at this moment.
  int OpenChannelCount() const;
  // Connections closed at once because another local user made them.
  int RefusedPeerCount() const;

private:
  void OpenSession();
  void CheckHostKey();
  void Authenticate();
  TUniqueFd OpenListener();

  Ssh::TSession FSession;
  std::unique_ptr<TSSHForwarder> FForwarder;
};
