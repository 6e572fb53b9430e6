#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// For each database kind the SQL column type that suits a family of values
// ("integer", "string", "blob", ...). Carried by the create-table helper for
// proposals that start from values rather than from a table.
class TFieldTypeSqlMap {
public:
  enum class TKind { Access, SqlServer, Oracle, MySql, DB2, PostgreSql, Other, DBase };
  // family, SQL type, in the families' order
  using TTable = QList<QPair<QString, QString>>;

  TFieldTypeSqlMap();

  // The value families every table covers, in order (SQL Server's adds "guid").
  static QStringList Families();
  const TTable &Table(TKind kind) const;
  // The SQL type of a family (letter case ignored); empty when the table has none.
  QString SqlType(TKind kind, const QString &family) const;

private:
  TTable FAccess;
  TTable FSqlServer;
  TTable FOracle;
  TTable FMySql;
  TTable FDB2;
  TTable FPostgreSql;
  TTable FOther;
  TTable FDBase;
};
