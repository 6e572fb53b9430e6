#pragma once

#include "db/LogonOption.h"
#include "db/SSHConnectionOption.h"

class IConnectionParams;
class TSSHConnection;

// A logon to a database server, optionally through an SSH tunnel.
class TDBLogonOption : public TLogonOption {
public:
  QString GetListKey() const override;
  void LoadFromRegistry(const QString &name) override;
  void SaveToRegistry(const QString &name) override;
  void LoadFromIni(const QString &fileName, const QString &section) override;
  void SaveToIni(const QString &fileName, const QString &section) override;

  // Puts the values into the connection; raises EGravelin when one cannot be used.
  virtual void AssignToConnection(IConnectionParams &connection) = 0;
  // The kind of database ("DB2", "SQLite").
  virtual QString GetDBType() const = 0;
  // The SSH values go to the tunnel, then the rest to the connection.
  virtual void AssignTo(IConnectionParams &connection, TSSHConnection &tunnel);
  // Whether a logon from these command-line parameters goes through the tunnel.
  virtual bool CmdLineUsesTunnel(const QStringList &parameters) const {
    Q_UNUSED(parameters);
    return false;
  }
  // The name under which the logon is saved.
  virtual QString GetDescription() const = 0;

  bool UseSSH = false;
  TSSHConnectionOption SSHConnectionOption;
  QString Username;
};
