/*
 * Builds one SQL type table per database kind, each pairing the value families of Families() with
 * a type by position. Lookups pick the table by kind and search it by family name.
 */
#include "tablecreate/FieldTypeSqlMap.h"

namespace {

// One table from its types listed in the order of Families().
TFieldTypeSqlMap::TTable MakeTable(const QStringList &types) {
  const QStringList families = TFieldTypeSqlMap::Families();
  TFieldTypeSqlMap::TTable table;
  // Pairs stop at the shorter list: extra types are dropped, and a family without a type is
  // absent, so SqlType returns empty for it.
  for (qsizetype i = 0; i < families.size() && i < types.size(); ++i)
    table.append({families[i], types[i]});
  return table;
}

} // namespace

QStringList TFieldTypeSqlMap::Families() {
  return {QStringLiteral("integer"), QStringLiteral("largeint"), QStringLiteral("bytes"),
          QStringLiteral("boolean"), QStringLiteral("string"),   QStringLiteral("datetime"),
          QStringLiteral("date"),    QStringLiteral("time"),     QStringLiteral("timestamp"),
          QStringLiteral("float"),   QStringLiteral("blob"),     QStringLiteral("widestring"),
          QStringLiteral("memo"),    QStringLiteral("unknown")};
}

// Each list below must follow the family order in the comment; an entry out of place maps the
// wrong family, e.g. Oracle's fourth entry "number(1)" is the boolean type.
TFieldTypeSqlMap::TFieldTypeSqlMap() {
  // integer, largeint, bytes, boolean, string, datetime, date, time, timestamp,
  // float, blob, widestring, memo, unknown
  FAccess = MakeTable({"integer", "integer", "binary(255)", "yesno", "text(255)", "datetime", "datetime",
                       "datetime", "datetime", "double", "longbinary", "text(255)", "memo", "text(255)"});
  FSqlServer =
      MakeTable({"int", "bigint", "varbinary(255)", "bit", "varchar(255)", "datetime", "date", "time",
                 "datetime2", "float", "varbinary(MAX)", "nvarchar(255)", "varchar(MAX)", "varchar(255)"});
  // Appended after the fourteen shared families, so "guid" resolves only for SQL Server.
  FSqlServer.append({QStringLiteral("guid"), QStringLiteral("uniqueidentifier")});
  FOracle = MakeTable({"number(10)", "number(19)", "raw(255)", "number(1)", "varchar2(255)", "date", "date",
                       "date", "timestamp", "float", "blob", "nvarchar2(255)", "clob", "varchar2(255)"});
  FMySql = MakeTable({"int", "bigint", "varbinary(255)", "boolean", "varchar(255)", "datetime", "date",
                      "time", "timestamp", "double", "longblob", "varchar(255)", "longtext", "varchar(255)"});
  FDB2 = MakeTable({"integer", "bigint", "graphic(127)", "smallint", "varchar(255)", "date", "date", "time",
                    "timestamp", "double", "blob", "vargraphic(255)", "blob", "varchar(255)"});
  FPostgreSql =
      MakeTable({"integer", "bigint", "bytea", "boolean", "varchar(255)", "timestamp", "date", "time",
                 "timestamp", "double precision", "bytea", "varchar(255)", "text", "varchar(255)"});
  FOther = MakeTable({"integer", "bigint", "string", "smallint", "varchar(255)", "timestamp", "date", "time",
                      "timestamp", "double", "blob", "vargraphic(255)", "text", "varchar(255)"});
  FDBase =
      MakeTable({"numeric(10, 0)", "numeric(20, 0)", "blob", "logical", "varchar(254)", "timestamp", "date",
                 "char(8)", "timestamp", "float", "blob", "varchar(254)", "memo", "varchar(254)"});
}

// DBase has no case of its own; it, and any value outside the listed kinds, falls through to the
// dBase table.
const TFieldTypeSqlMap::TTable &TFieldTypeSqlMap::Table(TKind kind) const {
  switch (kind) {
  case TKind::Access:
    return FAccess;
  case TKind::SqlServer:
    return FSqlServer;
  case TKind::Oracle:
    return FOracle;
  case TKind::MySql:
    return FMySql;
  case TKind::DB2:
    return FDB2;
  case TKind::PostgreSql:
    return FPostgreSql;
  case TKind::Other:
    return FOther;
  case TKind::DBase:
    break;
  }
  return FDBase;
}

// A linear search in which the first match wins: SqlType(Oracle, "Boolean") gives "number(1)", and
// an unlisted family gives an empty string.
QString TFieldTypeSqlMap::SqlType(TKind kind, const QString &family) const {
  for (const auto &entry : Table(kind))
    if (entry.first.compare(family, Qt::CaseInsensitive) == 0)
      return entry.second;
  return QString();
}
