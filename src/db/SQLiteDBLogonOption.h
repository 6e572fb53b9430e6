#pragma once

#include "db/DBLogonOption.h"

// The logon to an SQLite database: a database file, no password.
// Command line: "sqlite_database" (fallback "database").
class TSQLiteDBLogonOption : public TDBLogonOption {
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
  void AssignToConnection(IConnectionParams &connection) override;
  QString GetDBType() const override;
  // The database file.
  QString GetDescription() const override;

  QString Database; // the database file
};
