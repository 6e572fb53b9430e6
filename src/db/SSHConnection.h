#pragma once

#include "util/HookScope.h"

#include "db/SSHConnectionOption.h"
#include "db/SSHHandle.h"
#include "util/Exception.h"
#include "util/UniqueFd.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TSSHForwarder;

// The server key an SSH server presented that the known-hosts file does not hold.
struct TSSHHostKeyInfo {
  QString Host;
  int Port = 22;
  QString KeyType;     // "ssh-ed25519", "ssh-rsa", ...
  QString Fingerprint; // OpenSSH's form: "SHA256:" and the digest in base64 without padding
  int Bits = 0;
};

// OpenSSH's name of a key type in its messages: "ED25519", "RSA", "ECDSA", "DSA".
QString SSHKeyTypeLabel(const QString &keyType);
// "SHA256:<base64 without padding>" of a public key blob, as ssh-keygen -l shows it.
QString SSHFingerprintOfBlob(const QByteArray &blob);

// Decides whether an unknown server key is accepted (and then stored).
using TSSHHostKeyHandler = std::function<bool(const TSSHHostKeyInfo &)>;

// The question asked about an unknown server key.
QString SSHHostKeyQuestion(const TSSHHostKeyInfo &info);

// An SSH tunnel: an SSH session, logged on with a password, a private key file
// or the ssh-agent's keys, and a listener on 127.0.0.1:LocalPort whose connections
// are forwarded to DestPort at the SSH server's own host. Only the loopback address
// listens, so no other machine can use the tunnel.
// The user's ~/.ssh/config counts for the host as typed (HostName, User, Port,
// IdentityFile), and a server key the user's ~/.ssh/known_hosts holds is trusted;
// keys accepted here go to the program's own known-hosts file.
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
  // Opens the session and one forwarded channel to DestPort, then closes both and
  // keeps nothing open: whether Connect would reach the destination. Raises as
  // Connect does (a refused forward too); answers what was reached.
  QString Test();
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
  TSSHAuthMethod AuthMethod = samPassword;
  QString KeyFile; // empty: the config's IdentityFile lines, else the default keys
  QString Passphrase;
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

  // The host, port and user the last session went to after ~/.ssh/config.
  QString TargetHost() const { return FTargetHost.isEmpty() ? Host : FTargetHost; }
  int TargetPort() const { return FTargetPort > 0 ? FTargetPort : Port; }
  QString TargetUser() const { return FTargetUser.isEmpty() ? User : FTargetUser; }

private:
  void OpenSession();
  void CheckHostKey();
  void Authenticate();
  void AuthenticateWithKeyFiles(int methods);
  void AuthenticateWithAgent(int methods);
  EGravelin AuthFailed(const QString &reason) const;
  TUniqueFd OpenListener();

  Ssh::TSession FSession;
  QString FTargetHost;
  int FTargetPort = 0;
  QString FTargetUser;
  QStringList FIdentityFiles; // from ~/.ssh/config
  std::unique_ptr<TSSHForwarder> FForwarder;
};
