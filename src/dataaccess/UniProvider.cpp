/*
 * Describes database kinds in ODBC terms: each provider builds a connection string from a
 * TUniConnection's settings and maps a driver's column description to a TFieldType.
 * MapOdbcFieldType is the shared table of ODBC and DB2 CLI type codes. The DB2 and SQLite
 * providers consult the column's type name first and fall back to that table. OdbcConnectValue
 * braces values so that user input cannot add keywords to a connection string. TUniProviders keeps
 * one map of factories, keyed by upper-case name, which Create consults before its built-in kinds.
 */
#include "dataaccess/UniProvider.h"

#include "dataaccess/Connection.h"
#include "dataaccess/DatabaseError.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"
#include "settings/RegistryStore.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <exception>

namespace {
// DB2 CLI codes that are not part of the ODBC standard.
constexpr int SQL_DB2_GRAPHIC = -95;
constexpr int SQL_DB2_VARGRAPHIC = -96;
constexpr int SQL_DB2_LONGVARGRAPHIC = -97;
constexpr int SQL_DB2_BLOB = -98;
constexpr int SQL_DB2_CLOB = -99;
constexpr int SQL_DB2_DBCLOB = -350;
constexpr int SQL_DB2_DECFLOAT = -360;
constexpr int SQL_DB2_XML = -370;
constexpr int SQL_DB2_BLOB_LOCATOR = 31;
constexpr int SQL_DB2_CLOB_LOCATOR = 41;
constexpr int SQL_DB2_DBCLOB_LOCATOR = -351;

// A function-local static is built on first use, so Register works even when called from another
// static initializer.
QMap<QString, TUniProviders::TFactory> &Factories() {
  static QMap<QString, TUniProviders::TFactory> factories;
  return factories;
}
} // namespace

TFieldType MapOdbcFieldType(int sqlType) {
  switch (sqlType) {
  case SQL_CHAR:
    return ftFixedChar;
  case SQL_VARCHAR:
    return ftString;
  case SQL_LONGVARCHAR:
    return ftMemo;
  case SQL_WCHAR:
    return ftFixedWideChar;
  case SQL_WVARCHAR:
    return ftWideString;
  case SQL_WLONGVARCHAR:
    return ftWideMemo;
  case SQL_SMALLINT:
    return ftSmallint;
  case SQL_INTEGER:
    return ftInteger;
  case SQL_BIGINT:
    return ftLargeint;
  case SQL_TINYINT:
    return ftShortint;
  case SQL_BIT:
    return ftBoolean;
  case SQL_REAL:
    return ftSingle;
  case SQL_FLOAT:
  case SQL_DOUBLE:
  case SQL_DB2_DECFLOAT:
    return ftFloat;
  case SQL_DECIMAL:
  case SQL_NUMERIC:
    return ftFMTBcd;
  case SQL_TYPE_DATE:
  case SQL_DATE:
    return ftDate;
  case SQL_TYPE_TIME:
  case SQL_TIME:
    return ftTime;
  case SQL_TYPE_TIMESTAMP:
  case SQL_TIMESTAMP:
    return ftDateTime;
  case SQL_BINARY:
    return ftBytes;
  case SQL_VARBINARY:
    return ftVarBytes;
  case SQL_LONGVARBINARY:
  case SQL_DB2_BLOB:
  case SQL_DB2_BLOB_LOCATOR:
    return ftBlob;
  // CLOB and its locator give the narrow ftMemo here. TDB2UniProvider::MapFieldType may widen them
  // through the Unicode switch.
  case SQL_DB2_CLOB:
  case SQL_DB2_CLOB_LOCATOR:
    return ftMemo;
  case SQL_DB2_DBCLOB:
  case SQL_DB2_DBCLOB_LOCATOR:
  case SQL_DB2_LONGVARGRAPHIC:
  case SQL_DB2_XML:
    return ftWideMemo;
  case SQL_DB2_GRAPHIC:
    return ftFixedWideChar;
  case SQL_DB2_VARGRAPHIC:
    return ftWideString;
  case SQL_GUID:
    return ftGuid;
  // Any other code, such as another driver's own type, gives ftUnknown.
  default:
    return ftUnknown;
  }
}

namespace {
// Unicode drivers describe every character column as a wide one; the kind follows
// the connection's Unicode switch instead.
TFieldType ApplyUnicodeSwitch(TFieldType type, bool useUnicode) {
  // With the switch on, each narrow character kind becomes its wide twin (ftString to
  // ftWideString). With it off, each wide kind narrows. Non-character kinds pass through either
  // way.
  if (useUnicode) {
    switch (type) {
    case ftString:
      return ftWideString;
    case ftFixedChar:
      return ftFixedWideChar;
    case ftMemo:
      return ftWideMemo;
    default:
      return type;
    }
  }
  switch (type) {
  case ftWideString:
    return ftString;
  case ftFixedWideChar:
    return ftFixedChar;
  case ftWideMemo:
    return ftMemo;
  default:
    return type;
  }
}
} // namespace

// Only the type code counts here; the type name and UseUnicode are ignored.
TFieldType TUniProvider::MapFieldType(const TColumnDescription &column) const {
  return MapOdbcFieldType(column.SqlType);
}

QString OdbcConnectValue(const QString &value) {
  // Drivers take a braced value literally unless it needs the braces, so only
  // values that could end the keyword get them.
  const bool plain = value.trimmed() == value && !value.contains(QLatin1Char(';')) &&
                     !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}'));
  // Examples: "SAMPLE" is returned as is, "a;b" becomes "{a;b}", " x" becomes "{ x}" and "p}q"
  // becomes "{p}}q}". An empty value stays empty.
  if (plain)
    return value;
  QString escaped = value;
  escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
  return QLatin1Char('{') + escaped + QLatin1Char('}');
}

QString TDB2UniProvider::ConnectFailureHint(const TUniConnection &connection, const QString &sqlState) const {
  // A failed connect that only the driver manager answered, with its general
  // warning: the driver library was not loaded.
  if (sqlState == QLatin1String("01000"))
    return QStringLiteral(
               "The DB2 driver could not be loaded. Unpack IBM's Data Server Driver for ODBC and CLI and "
               "point "
               "\"Configure DB2 CLI Driver\" at its folder (the one holding lib/libdb2o.so), or register the "
               "driver with unixODBC in /etc/odbcinst.ini under the name \"") +
           DriverName() + QStringLiteral("\".");
  // IM002 is the driver manager's "data source not found", so the hint names the Database value
  // that the Standard protocol uses as the DSN.
  if (sqlState == QLatin1String("IM002"))
    return QStringLiteral("No ODBC data source is named \"") + connection.Database +
           QStringLiteral("\": describe it in ~/.odbc.ini or /etc/odbc.ini, or log on with the protocol "
                          "TCPIP and the database's host and port.");
  return QString();
}

QString TDB2UniProvider::DriverName() {
  const QString folder =
      RegReadString(QStringLiteral("Software\\Tallowmark\\DB2List"), QStringLiteral("CLIDriverFolder"))
          .trimmed();
  // The stored folder is used only when the library file exists under it. A stale or empty folder
  // falls back to the registered driver name.
  if (!folder.isEmpty()) {
    const QString library = folder + QStringLiteral("/lib/libdb2o.so");
    if (QFileInfo::exists(library))
      return library;
  }
  return QStringLiteral("IBM DB2 ODBC DRIVER");
}

QString TDB2UniProvider::BuildConnectString(const TUniConnection &connection) const {
  // The logon option passes no protocol to the connection; a connection without a
  // server can only mean a catalogued alias.
  QString protocol = connection.SpecificOptions.value(QStringLiteral("Protocol"));
  // With no Protocol option, a blank Server gives "Standard" (Database is then a DSN or alias) and
  // any other Server gives "TCPIP".
  if (protocol.isEmpty())
    protocol = connection.Server.trimmed().isEmpty() ? QStringLiteral("Standard") : QStringLiteral("TCPIP");
  QStringList parts;
  if (protocol.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0) {
    parts << QStringLiteral("DSN=") + OdbcConnectValue(connection.Database);
  } else {
    // The driver manager reads a braced driver name itself, spaces and all.
    QString driver = DriverName();
    // The driver name is always braced here, so only "}" needs doubling.
    driver.replace(QLatin1Char('}'), QLatin1String("}}"));
    parts << QStringLiteral("DRIVER={") + driver + QLatin1Char('}')
          << QStringLiteral("DATABASE=") + OdbcConnectValue(connection.Database)
          << QStringLiteral("HOSTNAME=") + OdbcConnectValue(connection.Server)
          << QStringLiteral("PORT=") + QString::number(connection.Port) << QStringLiteral("PROTOCOL=TCPIP");
  }
  // UID and PWD are added for both forms, even when empty ("UID=;").
  parts << QStringLiteral("UID=") + OdbcConnectValue(connection.Username)
        << QStringLiteral("PWD=") + OdbcConnectValue(connection.Password);
  // Example: Database "SAMPLE", Server "h", Port 50000 give
  // "DRIVER={…};DATABASE=SAMPLE;HOSTNAME=h;PORT=50000;PROTOCOL=TCPIP;UID=u;PWD=p;", ending in a
  // semicolon.
  return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

TFieldType TDB2UniProvider::MapFieldType(const TColumnDescription &column) const {
  // Through a foreign driver the DB2 LOB types arrive as domains or distinct types
  // whose name still tells the kind.
  const QString name = column.TypeName.trimmed().toUpper();
  // Names are trimmed and upper-cased, so "clob " matches. They are checked before the code
  // because another driver may report some other code for these types.
  if (name == QLatin1String("DBCLOB"))
    return ftWideMemo;
  if (name == QLatin1String("CLOB"))
    return ftMemo;
  if (name == QLatin1String("BLOB"))
    return ftBlob;
  // The GRAPHIC, LONG VARGRAPHIC, DBCLOB and XML codes stay wide whatever the switch says. Every
  // other code passes through ApplyUnicodeSwitch, so SQL_VARCHAR with UseUnicode set gives
  // ftWideString.
  switch (column.SqlType) {
  case -95:  // GRAPHIC
  case -96:  // VARGRAPHIC
  case -97:  // LONG VARGRAPHIC
  case -350: // DBCLOB
  case -370: // XML
    return MapOdbcFieldType(column.SqlType);
  default:
    return ApplyUnicodeSwitch(MapOdbcFieldType(column.SqlType), column.UseUnicode);
  }
}

// The file path goes through OdbcConnectValue, so a path holding ";" is braced.
QString TSQLiteUniProvider::BuildConnectString(const TUniConnection &connection) const {
  // StepAPI: rows are stepped as they are fetched; without it the driver reads the
  // whole result into memory before the first row.
  return QStringLiteral("DRIVER={SQLite3};Database=") + OdbcConnectValue(connection.Database) +
         QStringLiteral(";Timeout=5000;StepAPI=1;");
}

void TSQLiteUniProvider::CheckBeforeLogon(const TUniConnection &connection) const {
  // isFile is false both for a missing path and for a directory, so either one stops the logon.
  if (!QFileInfo(connection.Database).isFile())
    throw EDatabaseError(QStringLiteral("The SQLite database file \"") + connection.Database +
                         QStringLiteral("\" does not exist."));
}

void TSQLiteUniProvider::CheckDatabase(TUniConnection &connection) const {
  // The explicit length keeps the trailing zero byte among the 16 bytes compared.
  static const QByteArray header("SQLite format 3\0", 16);
  const QString notADatabase =
      QStringLiteral("The file \"") + connection.Database + QStringLiteral("\" is not an SQLite database");
  QFile file(connection.Database);
  // The header is compared only when the file opens here and is non-empty. An empty file, or one
  // that cannot be opened, is left to the catalog query.
  if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.read(header.size()) != header)
    throw EDatabaseError(notADatabase + QLatin1Char('.'));
  try {
    TUniQuery catalog(&connection);
    catalog.SetSQL(QStringLiteral("select count(*) from sqlite_master"));
    catalog.Open();
  } catch (const EDatabaseError &e) {
    // The new error carries the driver's message, SqlState and NativeError, and the driver's error
    // stays reachable as the nested exception.
    std::throw_with_nested(
        EDatabaseError(notADatabase + QStringLiteral(": ") + e.Message(), e.SqlState, e.NativeError));
  }
}

bool TSQLiteUniProvider::ReadsTextLobAsUtf8() const { return true; }

TFieldType TSQLiteUniProvider::MapFieldType(const TColumnDescription &column) const {
  const QString name = column.TypeName.trimmed().toUpper();
  if (name.isEmpty())
    return MapOdbcFieldType(column.SqlType);
  // Tests run in order and the first match wins. DBCLOB and NCLOB come before the CLOB test, whose
  // word they contain, and LONG VARCHAR becomes memo before the CHAR test sees it.
  if (name.contains(QLatin1String("DBCLOB")) || name.contains(QLatin1String("NCLOB")))
    return ftWideMemo;
  if (name.contains(QLatin1String("BLOB")) || name.contains(QLatin1String("BINARY")) ||
      name.contains(QLatin1String("BYTEA")))
    return ftBlob;
  if (name.contains(QLatin1String("CLOB")) || name == QLatin1String("TEXT") ||
      name.contains(QLatin1String("LONG VARCHAR")))
    return ftMemo;
  if (name.contains(QLatin1String("GRAPHIC")))
    return ftWideString;
  if (name.contains(QLatin1String("CHAR")))
    return name.startsWith(QLatin1String("CHAR")) ? ftFixedChar : ftString;
  if (name == QLatin1String("BIGINT"))
    return ftLargeint;
  if (name == QLatin1String("SMALLINT"))
    return ftSmallint;
  // BIGINT and SMALLINT must match exactly. Any other name containing INT, such as "INTEGER" or
  // "UNSIGNED BIG INT", gives ftInteger.
  if (name.contains(QLatin1String("INT")))
    return ftInteger;
  if (name.contains(QLatin1String("REAL")) || name.contains(QLatin1String("FLOA")) ||
      name.contains(QLatin1String("DOUB")))
    return ftFloat;
  if (name.contains(QLatin1String("DEC")) || name.contains(QLatin1String("NUMERIC")))
    return ftFMTBcd;
  // DATE and TIME must match exactly, so "DATETIME" reaches the later test.
  if (name == QLatin1String("DATE"))
    return ftDate;
  if (name == QLatin1String("TIME"))
    return ftTime;
  if (name.contains(QLatin1String("TIMESTAMP")) || name.contains(QLatin1String("DATETIME")))
    return ftDateTime;
  if (name.contains(QLatin1String("BOOL")))
    return ftBoolean;
  // A name matching no test, such as "JSON", falls back to the driver's code.
  return MapOdbcFieldType(column.SqlType);
}

void TUniProviders::Register(const QString &providerName, TFactory factory) {
  // Names are upper-cased, so "sqlite" and "SQLite" share one entry, and registering the same name
  // again replaces the earlier factory.
  Factories().insert(providerName.toUpper(), std::move(factory));
}

std::unique_ptr<TUniProvider> TUniProviders::Create(const QString &providerName) {
  // A registered factory wins over the built-in kinds, so registering "DB2" replaces
  // TDB2UniProvider.
  const auto it = Factories().constFind(providerName.toUpper());
  if (it != Factories().constEnd())
    return (*it)();
  if (providerName.compare(QLatin1String("DB2"), Qt::CaseInsensitive) == 0)
    return std::make_unique<TDB2UniProvider>();
  if (providerName.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
    return std::make_unique<TSQLiteUniProvider>();
  throw EDatabaseError(QStringLiteral("Unknown provider: ") + providerName);
}

QString TDB2UniProvider::InsertedRowCondition(const QString &keyColumn) const {
  // IDENTITY_VAL_LOCAL() gives the identity value of the connection's latest insert, so the row
  // can be found only through the one key column. Without that column no condition is given.
  return keyColumn.isEmpty() ? QString() : keyColumn + QStringLiteral(" = IDENTITY_VAL_LOCAL()");
}

QString TSQLiteUniProvider::InsertedRowCondition(const QString &) const {
  // The key column is ignored: the row is found by comparing rowid with this connection's
  // last_insert_rowid().
  return QStringLiteral("rowid = last_insert_rowid()");
}
