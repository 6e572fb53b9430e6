#pragma once

#include "dataaccess/FieldType.h"
#include "util/RttiObject.h"

#include <QString>

#include <functional>
#include <memory>

class TUniConnection;

// How the driver describes one result column.
struct TColumnDescription {
  QString Name;
  int SqlType = 0;  // ODBC (or DB2 CLI) SQL type code
  QString TypeName; // the driver's or the declared type name
  qint64 Size = 0;  // column size
  int Scale = 0;    // decimal digits
  bool Nullable = true;
  // The connection's provider option "UseUnicode": character columns are wide kinds
  // (ftWideString, ftWideMemo) when set, the plain kinds otherwise.
  bool UseUnicode = false;
};

// One kind of database as the data-access layer sees it: turns a connection's
// settings into an ODBC connection string and a driver's column description into
// a field type.
class TUniProvider : public TComponent {
public:
  using TComponent::TComponent;
  virtual QString GetProviderName() const = 0;
  virtual QString BuildConnectString(const TUniConnection &connection) const = 0;
  // The ODBC mapping; kinds override it where their driver needs more.
  virtual TFieldType MapFieldType(const TColumnDescription &column) const;
  // The largest value in bytes the database stores; -1 when it sets no limit the
  // driver would fail to report.
  virtual qint64 MaxValueBytes() const { return -1; }
  // Whether the driver hands a character large object's value, asked for as bytes,
  // as its text in UTF-8; its values are then read that way and never as wide text.
  virtual bool ReadsTextLobAsUtf8() const { return false; }
  // A condition that finds the row the connection's latest insert made, with the
  // values the database gave it (keyColumn: the table's one key column, written
  // as a delimited name, empty when the key has several or none); empty when the
  // kind has no such means.
  virtual QString InsertedRowCondition(const QString &keyColumn) const {
    Q_UNUSED(keyColumn);
    return QString();
  }
  // Run on a connection just opened for a logon: raises, with the reason, when what
  // it reached is not a database of this kind although the driver let it open.
  virtual void CheckDatabase(TUniConnection &) const {}
  // Run before a logon connects: raises, with the reason, when connecting would
  // make something the user did not ask for.
  virtual void CheckBeforeLogon(const TUniConnection &) const {}
  // What the user can do about a connect that failed with this SQLSTATE; empty when
  // the driver's own text says it all.
  virtual QString ConnectFailureHint(const TUniConnection &, const QString &sqlState) const {
    Q_UNUSED(sqlState);
    return QString();
  }
};

// The ODBC type codes to field types, DB2 CLI's own LOB, GRAPHIC and XML codes
// included. Codes nobody knows give ftUnknown.
TFieldType MapOdbcFieldType(int sqlType);

// Puts a value into a connection string so that ";", "{" and "}" in it cannot
// start another keyword: such a value becomes {value} with every "}" doubled.
QString OdbcConnectValue(const QString &value);

// DB2: a catalogued alias or DSN with the protocol "Standard", the DB2 driver's
// TCPIP keywords otherwise.
class TDB2UniProvider : public TUniProvider {
public:
  using TUniProvider::TUniProvider;
  QString GetProviderName() const override { return QStringLiteral("DB2"); }
  QString BuildConnectString(const TUniConnection &connection) const override;
  TFieldType MapFieldType(const TColumnDescription &column) const override;
  // The identity value of the latest single-row insert.
  QString InsertedRowCondition(const QString &keyColumn) const override;
  // The driver manager could not load the DB2 driver, or knows no such data source.
  QString ConnectFailureHint(const TUniConnection &connection, const QString &sqlState) const override;
  // The driver the TCPIP string names: <CLIDriverFolder>/lib/libdb2o.so when that
  // folder is stored and holds the library, else the registered DB2 driver.
  static QString DriverName();
};

// SQLite through the sqliteodbc driver; the connection's database is the file.
class TSQLiteUniProvider : public TUniProvider {
public:
  using TUniProvider::TUniProvider;
  QString GetProviderName() const override { return QStringLiteral("SQLite"); }
  QString BuildConnectString(const TUniConnection &connection) const override;
  // sqliteodbc describes a BLOB as a 255-byte binary and a CLOB as a short
  // varchar: the declared type name decides.
  TFieldType MapFieldType(const TColumnDescription &column) const override;
  // SQLite's default length limit. sqliteodbc reports success for a longer value
  // and stores null, so the layer refuses such a value before sending it.
  qint64 MaxValueBytes() const override { return 1000000000; }
  // sqliteodbc holds text as UTF-8 and hands it out as such; asked for wide text in
  // pieces it converts the whole value again for every piece, so a large value
  // would take time that grows with the square of its size.
  bool ReadsTextLobAsUtf8() const override;
  // The row id of the latest insert.
  QString InsertedRowCondition(const QString &keyColumn) const override;
  // The driver opens any file, and one that is no database fails only at the first
  // statement: the file must begin with SQLite's header (an empty file is SQLite's
  // empty database) and its catalog must be readable.
  void CheckDatabase(TUniConnection &connection) const override;
  // The driver makes a new, empty database for a file that is not there: a logon
  // names an existing file.
  void CheckBeforeLogon(const TUniConnection &connection) const override;
};

// Provider objects by provider name ("DB2", "SQLite" and any registered later).
class TUniProviders {
public:
  using TFactory = std::function<std::unique_ptr<TUniProvider>()>;
  static void Register(const QString &providerName, TFactory factory);
  // Raises EDatabaseError when no provider has that name.
  static std::unique_ptr<TUniProvider> Create(const QString &providerName);
};
