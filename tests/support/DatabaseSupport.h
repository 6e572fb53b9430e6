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
