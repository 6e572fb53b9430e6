/*
 * Maps authentication methods to their stored names and back, and copies a logon's tunnel settings
 * onto a TSSHConnection.
 */
#include "db/SSHConnectionOption.h"

#include "db/SSHConnection.h"

QString SSHAuthMethodName(TSSHAuthMethod method) {
  switch (method) {
  case samKeyFile:
    return QStringLiteral("KeyFile");
  case samAgent:
    return QStringLiteral("Agent");
  case samPassword:
    break;
  }
  return QStringLiteral("Password");
}

// Case and surrounding blanks are ignored, so " agent " gives samAgent; only the two non-password
// names are tried, since any other text, the empty one too, falls back to samPassword.
TSSHAuthMethod SSHAuthMethodFromName(const QString &name) {
  const QString text = name.trimmed();
  for (TSSHAuthMethod method : {samKeyFile, samAgent})
    if (text.compare(SSHAuthMethodName(method), Qt::CaseInsensitive) == 0)
      return method;
  return samPassword;
}

void TSSHConnectionOption::AssignTo(TSSHConnection &tunnel) const {
  tunnel.Host = SSHHost;
  tunnel.Port = SSHPort;
  tunnel.User = SSHUserName;
  tunnel.Password = SSHPassword;
  tunnel.AuthMethod = SSHAuthMethod;
  tunnel.KeyFile = SSHKeyFile;
  tunnel.Passphrase = SSHPassphrase;
}
