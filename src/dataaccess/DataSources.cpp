/*
 * Asks the ODBC driver manager directly, through short-lived handles, for the data source names
 * and its own version. A failure answers an empty list or string.
 */
#include "dataaccess/DataSources.h"

#include "dataaccess/Odbc.h"

QStringList OdbcDataSourceNames() {
  QStringList names;
  SQLHENV rawEnv = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnv)))
    return names;
  const Odbc::TEnvHandle env(rawEnv);
  SQLSetEnvAttr(rawEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLWCHAR description[512];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT descriptionLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  // The first call uses SQL_FETCH_FIRST and later ones SQL_FETCH_NEXT, until a call no longer
  // succeeds.
  while (SQL_SUCCEEDED(SQLDataSourcesW(rawEnv, direction, name, SQL_MAX_DSN_LENGTH + 1, &nameLength,
                                       description, 512, &descriptionLength))) {
    const QString dsn = Odbc::FromW(name, nameLength);
    // A name listed more than once is kept once, and empty names are dropped.
    if (!dsn.isEmpty() && !names.contains(dsn))
      names << dsn;
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

QString OdbcDriverManagerVersion() {
  SQLHENV rawEnv = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &rawEnv)))
    return QString();
  const Odbc::TEnvHandle env(rawEnv);
  SQLSetEnvAttr(rawEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC rawDbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, rawEnv, &rawDbc)))
    return QString();
  const Odbc::TDbcHandle dbc(rawDbc);
  // "##.##.####.####": the ODBC version, then the driver manager's major and minor.
  char text[64] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(rawDbc, SQL_DM_VER, text, sizeof text, &length)))
    return QString();
  // For example, "03.52.0007.0012" gives "unixODBC 7.12 (ODBC 3.52)"; the ODBC minor is kept as
  // text, so "05" stays "05".
  const QStringList parts = QString::fromLatin1(text).split(QLatin1Char('.'));
  // Text of any other shape is shown as reported.
  if (parts.size() != 4)
    return QString::fromLatin1(text);
  return QStringLiteral("unixODBC %1.%2 (ODBC %3.%4)")
      .arg(parts[2].toInt())
      .arg(parts[3].toInt())
      .arg(parts[0].toInt())
      .arg(parts[1]);
}
