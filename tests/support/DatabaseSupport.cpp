/*
 * Helpers that put tests onto their databases. PostgreSQL settings come from environment variables
 * and open a connection by DSN, SQLite gets a file in a temporary folder, and UniqueName keeps
 * names apart between concurrent test processes. TPgAsDb2CliDriver, while it lives, points the
 * per-user store's CLI driver folder at a folder linking the PostgreSQL ODBC driver and sets
 * PGHOST, which it restores when it ends.
 */
#include "support/DatabaseSupport.h"
#include "settings/RegistryStore.h"
#include "util/ProcessMemory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <unistd.h>

QStringList ReadPgSettings(TPgSettings &settings) {
  QStringList missing;
  // An unset variable and one set to an empty text both count as missing; names are listed in the
  // order they are read.
  const auto read = [&missing](const char *name, QString &value) {
    value = qEnvironmentVariable(name);
    if (value.isEmpty())
      missing << QString::fromLatin1(name);
  };
  read("GRAVELIN_PG_DSN", settings.Dsn);
  read("GRAVELIN_PG_USER", settings.User);
  read("GRAVELIN_PG_PASSWORD", settings.Password);
  read("GRAVELIN_PG_HOST", settings.Host);
  read("GRAVELIN_PG_PORT", settings.Port);
  read("GRAVELIN_PG_DATABASE", settings.Database);
  // ODBCINI is required but not stored: only its presence is checked.
  if (qEnvironmentVariable("ODBCINI").isEmpty())
    missing << QStringLiteral("ODBCINI");
  return missing;
}

void ConnectPg(TUniConnection &connection) {
  TPgSettings pg;
  const QStringList missing = ReadPgSettings(pg);
  // On failure ASSERT_TRUE returns from this void function, so the connection is left untouched
  // and unopened.
  ASSERT_TRUE(missing.isEmpty()) << "The test PostgreSQL server is not set up (missing "
                                 << missing.join(", ").toStdString()
                                 << "): run `source scripts/start-services.sh` first.";
  connection.ProviderName = QStringLiteral("DB2");
  connection.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
  // Only Dsn, User and Password are used here; Host, Port and Database matter here only in the
  // missing list.
  connection.Database = pg.Dsn;
  connection.Username = pg.User;
  connection.Password = pg.Password;
  connection.Connect();
  ASSERT_TRUE(connection.Connected());
}

void ConnectSQLite(TUniConnection &connection, const QTemporaryDir &dir) {
  connection.ProviderName = QStringLiteral("SQLite");
  connection.Database = dir.filePath(QStringLiteral("test.db"));
  connection.Connect();
  ASSERT_TRUE(connection.Connected());
}

QString UniqueName(const QString &stem) {
  // The pid separates processes, and the atomic counter separates threads of one process. Example:
  // in process 4321, UniqueName("items") answers items_4321_1, then items_4321_2.
  static std::atomic<int> counter{0};
  return stem + QStringLiteral("_") + QString::number(::getpid()) + QStringLiteral("_") +
         QString::number(++counter);
}

// PGHOST is saved in the initializer, before the body changes it.
TPgAsDb2CliDriver::TPgAsDb2CliDriver(const QString &parent) : FOldPgHost(qgetenv("PGHOST")) {
  const QString cliFolder = parent + QStringLiteral("/cli");
  QDir().mkpath(cliFolder + QStringLiteral("/lib"));
  // The link fails when its target already exists; EXPECT_TRUE records that without stopping the
  // constructor.
  EXPECT_TRUE(QFile::link(QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"),
                          cliFolder + QStringLiteral("/lib/libdb2o.so")));
  RegWriteString(QStringLiteral("Software\\Tallowmark\\DB2List"), QStringLiteral("CLIDriverFolder"),
                 cliFolder);
  qputenv("PGHOST", "127.0.0.1");
}

TPgAsDb2CliDriver::~TPgAsDb2CliDriver() {
  // A null saved value means PGHOST was unset before, so it is removed again rather than set to an
  // empty text.
  if (FOldPgHost.isNull())
    qunsetenv("PGHOST");
  else
    qputenv("PGHOST", FOldPgHost);
}
