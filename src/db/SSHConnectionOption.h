#pragma once

#include <QString>

class TSSHConnection;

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

  // Host, port, user and password go to the tunnel; SSHSavePassword stays here.
  void AssignTo(TSSHConnection &tunnel) const;
};
