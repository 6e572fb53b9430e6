#pragma once

#include <QString>

class TSSHConnection;

// How the tunnel proves who its user is to the SSH server.
enum TSSHAuthMethod {
  samPassword, // the account's password
  samKeyFile,  // a private key file, with its passphrase when it has one
  samAgent     // the keys of the running ssh-agent (SSH_AUTH_SOCK)
};

// The names the stores and the command line use for the methods ("Password",
// "KeyFile", "Agent"); a text that names none reads as the password.
QString SSHAuthMethodName(TSSHAuthMethod method);
TSSHAuthMethod SSHAuthMethodFromName(const QString &name);

// The tunnel settings of a stored logon.
class TSSHConnectionOption {
public:
  static constexpr int DefaultPort = 22;

  QString SSHHost;
  int SSHPort = DefaultPort;
  QString SSHUserName;
  bool SSHSavePassword = false;
  QString SSHPassword; // clear text in memory only; stores hold the cipher text
  bool SSHPasswordEncrypted = false;
  TSSHAuthMethod SSHAuthMethod = samPassword;
  // Empty with samKeyFile: the IdentityFile lines of ~/.ssh/config for the host,
  // else the user's default keys.
  QString SSHKeyFile;
  QString SSHPassphrase; // clear text in memory only, like SSHPassword

  // Host, port, user, password and the key settings go to the tunnel;
  // SSHSavePassword stays here.
  void AssignTo(TSSHConnection &tunnel) const;
};
