#include "db/SSHConnectionOption.h"

#include "db/SSHConnection.h"

void TSSHConnectionOption::AssignTo(TSSHConnection &tunnel) const {
  tunnel.Host = SSHHost;
  tunnel.Port = SSHPort;
  tunnel.User = SSHUserName;
  tunnel.Password = SSHPassword;
}
