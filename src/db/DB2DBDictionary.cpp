/*
 * Reads DB2 catalog data. Field, index, object-name and field-type reads first ask the data-access
 * metadata kinds through TUniDBDictionary; when that read throws, they run their own statement,
 * built by the *Sql methods, against the SYSCAT views. Every name in those statements passes
 * through Text for escaping. The fallback readers swallow errors and keep the rows read before the
 * failure, while GetConstraints has no metadata path and lets its errors reach the caller. Flags
 * such as not-null, primary key and auto-increment are stored as the texts "-1" (set) and "0"
 * (clear).
 */
#include "db/DB2DBDictionary.h"

#include "dataaccess/Query.h"
#include "db/DBHelper.h"
#include "log/Logger.h"
#include "util/StrUtils.h"

// Escaping goes through the helper, so SetConnection must have created it before any statement is
// built.
QString TDB2DBDictionary::Text(const QString &name) const { return Helper()->EscapeText(name); }

QString TDB2DBDictionary::ObjectNamesSql(const QString &schema, const QString &type) const {
  // Only the first letter of the requested kind is matched against the TYPE column: "TABLE" gives
  // 'T', "VIEW" gives 'V', and an empty type reads tables.
  const QString kind = type.isEmpty() ? QStringLiteral("T") : type.left(1);
  return QStringLiteral("select TABNAME from SYSCAT.TABLES where TABSCHEMA='") + Text(schema) +
         QStringLiteral("' and TYPE='") + Text(kind) + QStringLiteral("' order by TABNAME");
}

QString TDB2DBDictionary::FieldsSql(const QString &schema, const QString &table) const {
  // The rows come back in column order (COLNO), so FieldNames keeps the table's column order.
  return QStringLiteral(
             "SELECT COLNAME,TYPENAME,LENGTH,SCALE,NULLS,\"DEFAULT\" from syscat.columns where TABSCHEMA='") +
         Text(schema) + QStringLiteral("' and TABNAME='") + Text(table) + QStringLiteral("' order by COLNO");
}

QString TDB2DBDictionary::FieldTypesSql(const QString &schema, const QString &table) const {
  return QStringLiteral("SELECT COLNAME,TYPENAME,LENGTH,SCALE from syscat.columns where TABSCHEMA='") +
         Text(schema) + QStringLiteral("' and TABNAME='") + Text(table) + QStringLiteral("'");
}

// COLNAMES holds the key columns joined by '+', which GetIndexesFromCatalog turns into a comma
// list.
QString TDB2DBDictionary::IndexesSql(const QString &schema, const QString &table) const {
  return QStringLiteral("select INDNAME,UNIQUERULE,COLNAMES from SYSCAT.INDEXES where TABSCHEMA='") +
         Text(schema) + QStringLiteral("' and TABNAME='") + Text(table) + QStringLiteral("' order by IID");
}

QString TDB2DBDictionary::ConstraintsSql(const QString &schema, const QString &table) const {
  QString sql = QStringLiteral("SELECT COLNAME, KEYSEQ, GENERATED FROM syscat.COLUMNS WHERE \n");
  // Without a schema the filter is on the table name alone, so tables of that name in every schema
  // add rows.
  if (!schema.isEmpty())
    sql += QStringLiteral("tabschema='") + Text(schema) + QStringLiteral("' and \n");
  sql += QStringLiteral("tabname='") + Text(table) + QStringLiteral("' ORDER BY COLNO");
  return sql;
}

QStringList TDB2DBDictionary::GetSchemas() {
  QStringList schemas;
  CollectColumn(QStringLiteral("select name from sysibm.SYSSCHEMATA"), schemas);
  // An empty list, whether from an error or from no rows, tries the second catalog; both reads
  // append to the same list.
  if (schemas.isEmpty())
    CollectColumn(QStringLiteral("select distinct table_schema from systables"), schemas);
  return schemas;
}

QString TDB2DBDictionary::GetCurrentSchema() {
  QStringList rows;
  CollectColumn(QStringLiteral("select CURRENT schema from sysibm.sysdummy1"), rows);
  // value(0) yields an empty string when the query gave no row or failed.
  return rows.value(0);
}

QStringList TDB2DBDictionary::GetObjectNames(const QString &schema, const QString &type) {
  try {
    // Any exception from the metadata path switches to the catalog statement.
    return TUniDBDictionary::GetObjectNames(schema, type);
  } catch (const std::exception &) {
    QStringList names;
    CollectColumn(ObjectNamesSql(schema, type), names);
    return names;
  }
}

void TDB2DBDictionary::GetFields(const QString &schema, const QString &table, TTableInfo &info) {
  // The metadata read fills a scratch table, so a read that fails halfway leaves nothing in info
  // before the catalog fallback fills it.
  TTableInfo primary;
  try {
    TUniDBDictionary::GetFields(schema, table, primary);
  } catch (const std::exception &) {
    GetFieldsFromCatalog(schema, table, info);
    return;
  }
  // Names are appended after any already in info; each property is copied by exact name.
  info.FieldNames << primary.FieldNames;
  for (const QString &name : primary.FieldNames) {
    info.FieldTypes.SetValue(name, primary.FieldTypes.ExactValue(name));
    info.NotNulls.SetValue(name, primary.NotNulls.ExactValue(name));
    info.DefaultValues.SetValue(name, primary.DefaultValues.ExactValue(name));
  }
}

void TDB2DBDictionary::GetFieldsFromCatalog(const QString &schema, const QString &table, TTableInfo &info) {
  try {
    std::unique_ptr<TUniQuery> query = CreateQuery();
    query->SetSQL(FieldsSql(schema, table));
    query->Open();
    for (; !query->Eof(); query->Next()) {
      // TrimControl is applied to the column name so that the name used as a key matches the
      // metadata path's names.
      const QString name = TrimControl(query->AsString(QStringLiteral("COLNAME")));
      info.FieldNames << name;
      info.FieldTypes.SetValue(name, ColumnTypeText(query->AsString(QStringLiteral("TYPENAME")),
                                                    query->AsString(QStringLiteral("LENGTH")), QString(),
                                                    query->AsString(QStringLiteral("SCALE")), false));
      // NULLS 'N' marks a column that refuses nulls, stored as "-1"; any other value gives "0".
      info.NotNulls.SetValue(name, query->AsString(QStringLiteral("NULLS")).trimmed() == QLatin1String("N")
                                       ? QStringLiteral("-1")
                                       : QStringLiteral("0"));
      // The default is stored as the catalog text gives it.
      info.DefaultValues.SetValue(name, query->AsString(QStringLiteral("DEFAULT")));
    }
  } catch (const std::exception &) {
    // The read ends with what was gathered.
  }
}

void TDB2DBDictionary::GetIndexes(const QString &schema, const QString &table, TTableInfo &info) {
  // As in GetFields, a scratch table keeps a failed metadata read from leaving partial rows in
  // info.
  TTableInfo primary;
  try {
    TUniDBDictionary::GetIndexes(schema, table, primary);
  } catch (const std::exception &) {
    GetIndexesFromCatalog(schema, table, info);
    return;
  }
  for (int i = 0; i < primary.IndexKinds.Count(); ++i)
    info.IndexKinds.SetValue(primary.IndexKinds.Name(i), primary.IndexKinds.ValueFromIndex(i));
  for (int i = 0; i < primary.IndexColumns.Count(); ++i)
    info.IndexColumns.SetValue(primary.IndexColumns.Name(i), primary.IndexColumns.ValueFromIndex(i));
}

void TDB2DBDictionary::GetIndexesFromCatalog(const QString &schema, const QString &table, TTableInfo &info) {
  try {
    std::unique_ptr<TUniQuery> query = CreateQuery();
    query->SetSQL(IndexesSql(schema, table));
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const QString index = TrimControl(query->AsString(QStringLiteral("INDNAME")));
      const QString rule = query->AsString(QStringLiteral("UNIQUERULE")).trimmed();
      // UNIQUERULE 'P' (primary key) and 'U' (unique) both count as UNIQUE; every other rule is
      // NON_UNIQUE.
      info.IndexKinds.SetValue(index, rule == QLatin1String("P") || rule == QLatin1String("U")
                                          ? QStringLiteral("UNIQUE")
                                          : QStringLiteral("NON_UNIQUE"));
      const QString colnames = query->AsString(QStringLiteral("COLNAMES")).trimmed();
      // For "+ID+NAME" the first '+' is at 0, mid(1) gives "ID+NAME" and the replace gives
      // "ID,NAME"; text without any '+' gives an empty column list.
      const qsizetype plus = colnames.indexOf(QLatin1Char('+'));
      QString columns = plus < 0 ? QString() : colnames.mid(plus + 1);
      columns.replace(QLatin1Char('+'), QLatin1Char(','));
      info.IndexColumns.SetValue(index, columns);
    }
  } catch (const std::exception &) {
    // The read ends with what was gathered.
  }
}

void TDB2DBDictionary::GetConstraints(const QString &schema, const QString &table, TTableInfo &info) {
  // Logged before the query; there is no try block, so an error from the query reaches the caller
  // after this line.
  TLog::Global()->Info(QStringLiteral("TDB2DBDictionary.GetConstraints: ") + schema + QLatin1Char('.') +
                       table);
  std::unique_ptr<TUniQuery> query = CreateQuery();
  query->SetSQL(ConstraintsSql(schema, table));
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QString name = TrimControl(query->AsString(QStringLiteral("COLNAME")));
    // A missing, empty or non-numeric KEYSEQ counts as 0, so the column is not marked as part of
    // the primary key.
    const int keyseq = StrToIntDef(query->AsString(QStringLiteral("KEYSEQ")), 0);
    info.PrimaryKeys.SetValue(name, keyseq > 0 ? QStringLiteral("-1") : QStringLiteral("0"));
    // GENERATED 'D' is stored as an auto-increment ("-1"); every other value, blank included,
    // gives "0".
    info.AutoIncrements.SetValue(name,
                                 query->AsString(QStringLiteral("GENERATED")).trimmed() == QLatin1String("D")
                                     ? QStringLiteral("-1")
                                     : QStringLiteral("0"));
  }
}

TNameValueList TDB2DBDictionary::GetDBFieldTypes(const QString &schema, const QString &table) {
  TLog::Global()->Info(QStringLiteral("TDBDictionary.GetDBFieldTypes: ") + FormatObjectName(schema) +
                       QLatin1Char('.') + FormatObjectName(table));
  TTableInfo primary;
  try {
    // On success the metadata path's types are returned, in its form.
    TUniDBDictionary::GetFields(schema, table, primary);
    return primary.FieldTypes;
  } catch (const std::exception &) {
  }
  // The fallback statement has no ORDER BY; the list is keyed by column name, and an error returns
  // whatever was read.
  TNameValueList types;
  try {
    std::unique_ptr<TUniQuery> query = CreateQuery();
    query->SetSQL(FieldTypesSql(schema, table));
    query->Open();
    for (; !query->Eof(); query->Next())
      types.SetValue(TrimControl(query->AsString(QStringLiteral("COLNAME"))),
                     ColumnTypeText(query->AsString(QStringLiteral("TYPENAME")),
                                    query->AsString(QStringLiteral("LENGTH")), QString(),
                                    query->AsString(QStringLiteral("SCALE")), false));
  } catch (const std::exception &) {
  }
  return types;
}
