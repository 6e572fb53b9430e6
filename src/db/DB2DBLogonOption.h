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
};
