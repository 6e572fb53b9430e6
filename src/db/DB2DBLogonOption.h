#pragma once

#include "db/DBLogonOption.h"

// The logon to a DB2 database: a catalogued alias ("Standard") or a database at a
// host and port ("TCPIP").
class TDB2DBLogonOption : public TDBLogonOption {
public:
  bool Validate() override;
  void LoadFromRegistry(const QString &name) override;
  void SaveToRegistry(const QString &name) override;
  void LoadFromIni(const QString &fileName, const QString &section) override;
  void SaveToIni(const QString &fileName, const QString &section) override;
  QString GetDBTypeName() const override;
  void LoadFromCmdLine(const QStringList &parameters) override;
  // The argument names LoadFromCmdLine reads.
  static QStringList CmdLineNames();
  // The tunnel's arguments (db2_ssh_host, ...); part of CmdLineNames.
  static QStringList SSHCmdLineNames();
  // A command line opens the tunnel when it names its host (db2_ssh_host).
  bool CmdLineUsesTunnel(const QStringList &parameters) const override;
  QString GetCmdLine() const override;
  // A port text that is not a whole number raises EGravelin and sets nothing after
  // the server; an empty port with protocol "Standard" (a catalogued alias needs
  // none) leaves the port 0.
  void AssignToConnection(IConnectionParams &connection) override;
  QString GetDBType() const override;
  QString GetDescription() const override;

  QString Database; // the database name or catalogued alias
  QString Protocol; // "TCPIP" or "Standard"
  QString Hostname;
  QString Port;

private:
  // Raises EGravelin for a port that is not a number or an unknown method.
  void LoadSSHFromCmdLine(const QStringList &parameters);
};
