#pragma once

#include "dataaccess/Connection.h"
#include "util/ProcessMemory.h"

#include <QString>
#include <QTemporaryDir>

// The test PostgreSQL server written to env.sh by scripts/services/postgres.sh.
struct TPgSettings {
  QString Dsn, User, Password, Host, Port, Database;
};
// Fills settings from GRAVELIN_PG_*; answers the names of the missing variables.
QStringList ReadPgSettings(TPgSettings &settings);

// Sets connection up for the test server through the DB2 kind with protocol
// "Standard" (the DSN) and opens it. Fails the test with a clear message when the
// server variables are missing.
void ConnectPg(TUniConnection &connection);
// Sets connection up for a new SQLite database file in dir and opens it.
void ConnectSQLite(TUniConnection &connection, const QTemporaryDir &dir);

// A table name no other test process uses at the same time.
QString UniqueName(const QString &stem);

// The PostgreSQL driver standing in for the DB2 CLI driver, for logons with the
// TCPIP protocol (an SSH tunnel needs it): the CLI driver folder of the per-user
// store names a folder of its own whose lib/libdb2o.so is the PostgreSQL driver,
// and PGHOST points that driver at this host (where the tunnel ends). Restores
// PGHOST when it goes.
class TPgAsDb2CliDriver {
public:
  // Makes the folder below parent; fails the test when it cannot.
  explicit TPgAsDb2CliDriver(const QString &parent);
  ~TPgAsDb2CliDriver();
  TPgAsDb2CliDriver(const TPgAsDb2CliDriver &) = delete;
  TPgAsDb2CliDriver &operator=(const TPgAsDb2CliDriver &) = delete;

private:
  QByteArray FOldPgHost;
};
