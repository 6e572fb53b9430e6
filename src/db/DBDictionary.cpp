/*
 * Implements the database-neutral catalog reader and the metadata-based TUniDBDictionary.
 * TDBDictionary holds the connection and a provider helper for quoting and qualifying names,
 * builds simple statements, counts rows and turns catalog column parts into type text.
 * GetTableInfo composes the virtual field, index and constraint reads. TUniDBDictionary answers
 * those reads from TUniMetaData kinds, and every open goes through OpenMetaData. SetConnection
 * must run before any call that formats or qualifies a name, because those calls dereference the
 * helper.
 */
#include "db/DBDictionary.h"

#include "dataaccess/Connection.h"
#include "dataaccess/MetaData.h"
#include "dataaccess/Query.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/DBUtil.h"
#include "log/Logger.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

TDBDictionary::TDBDictionary() = default;

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection *connection) {
  FConnection = connection;
  // The helper is chosen by provider name, so a null connection makes the provider name empty.
  FHelper = TDBObjectFactory::CreateDBHelper(GetProviderName());
}

// A null connection gives an empty name instead of failing.
QString TDBDictionary::GetProviderName() const { return FConnection ? FConnection->ProviderName : QString(); }

QString TDBDictionary::GetDatabaseName() const { return FConnection ? FConnection->Database : QString(); }

QString TDBDictionary::FormatObjectName(const QString &name) const { return FHelper->QuoteName(name); }

QString TDBDictionary::GetQualifiedTableName(const QString &schema, const QString &table) const {
  return FHelper->GetQualifiedName(schema, table);
}

QString TDBDictionary::QuoteName(const QString &name) const { return FHelper->QuoteName(name); }

QString TDBDictionary::GetSelectSql(const QString &schema, const QString &table) const {
  return QStringLiteral("select * from ") + GetQualifiedTableName(schema, table);
}

QString TDBDictionary::GetDropTableSql(const QString &schema, const QString &table) const {
  // The names come from the catalog as they are: delimited and escaped, never
  // trimmed or passed through because they hold a quotation mark.
  return QStringLiteral("drop table ") + TDBHelper::GetExactQualifiedName(schema, table);
}

// Any error, from building the query to reading the count, returns 0, so 0 can also mean failure.
qint64 TDBDictionary::GetRecordCount(const QString &sql) const {
  try {
    TUniQuery query(FConnection);
    query.UniDirectional = true;
    query.FetchRows = 1;
    query.QueryRecCount = false;
    // The statement is wrapped as a derived table: "select * from T" becomes "select count(1) from
    // (select * from T) a".
    query.SetSQL(QStringLiteral("select count(1) from (") + sql + QStringLiteral(") a"));
    query.Open();
    // No result row gives 0.
    return query.Eof() ? 0 : query.AsLargeInt(0);
  } catch (const std::exception &) {
    return 0;
  }
}

QString TDBDictionary::ColumnTypeText(const QString &typeName, const QString &length,
                                      const QString &precision, const QString &scale, bool metadataForm) {
  // The result is always lowercase: "INTEGER" gives "integer".
  const QString t = typeName.trimmed().toLower();
  // Metadata form takes precision and catalog form takes length as the digits: catalog
  // ("DECIMAL","10","","2") gives "decimal(10,2)".
  if (t == QLatin1String("decimal") || t == QLatin1String("numeric"))
    return t + QLatin1Char('(') + (metadataForm ? precision : length) + QLatin1Char(',') + scale +
           QLatin1Char(')');
  static const QStringList metadataVar = {"varchar",   "nvarchar",   "varchar2",
                                          "nvarchar2", "vargraphic", "varbinary"};
  static const QStringList catalogSized = {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"};
  if (metadataForm) {
    // A metadata length of -1 stands for unbounded: ("varchar","-1") gives "varchar(MAX)".
    if (metadataVar.contains(t))
      return t + QLatin1Char('(') +
             (length.trimmed() == QLatin1String("-1") ? QStringLiteral("MAX") : length) + QLatin1Char(')');
    if (t == QLatin1String("char") || t == QLatin1String("nchar"))
      return t + QLatin1Char('(') + length + QLatin1Char(')');
    return t;
  }
  // In catalog form varchar2 and nvarchar2 stay bare, and char and nchar get a length as in
  // metadata form.
  if (catalogSized.contains(t))
    return t + QLatin1Char('(') + length + QLatin1Char(')');
  return t;
}

TNameValueList TDBDictionary::GetDBFieldTypes(const QString &schema, const QString &table) {
  TLog::Global()->Info(QStringLiteral("TDBDictionary.GetDBFieldTypes: ") + FormatObjectName(schema) +
                       QLatin1Char('.') + FormatObjectName(table));
  TTableInfo info;
  // Goes through the virtual GetFields, so a subclass's field read and its fallbacks decide the
  // types.
  GetFields(schema, table, info);
  return info.FieldTypes;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const QString &schema, const QString &table) {
  TLog::Global()->Info(QStringLiteral("TDBDictionary.GetTableInfo: ") + FormatObjectName(schema) +
                       QLatin1Char('.') + FormatObjectName(table));
  auto info = std::make_unique<TTableInfo>();
  info->SchemaName = schema;
  info->TableName = table;
  // Fields, indexes and constraints are read in this order into the same object, and an exception
  // from any of them abandons the whole result.
  GetFields(schema, table, *info);
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

QStringList TDBDictionary::GetUniqueKeyColumns(const QString &schema, const QString &table) {
  TTableInfo scratch;
  // A scratch table is used because only the index kinds and columns are needed.
  GetIndexes(schema, table, scratch);
  QStringList columns;
  for (int i = 0; i < scratch.IndexKinds.Count(); ++i) {
    if (scratch.IndexKinds.ValueFromIndex(i) != QLatin1String("UNIQUE"))
      continue;
    const QString list = scratch.IndexColumns.Value(scratch.IndexKinds.Name(i));
    // Only single-column unique indexes count: "ID" is kept and "A,B" is skipped; two unique
    // indexes on one column list it twice.
    if (!list.isEmpty() && !list.contains(QLatin1Char(',')))
      columns << list;
  }
  return columns;
}

// ---------------------------------------------------------------- TUniDBDictionary

std::unique_ptr<TUniQuery> TUniDBDictionary::CreateQuery() const {
  // The query uses FConnection as set at the time of the call.
  return std::make_unique<TUniQuery>(FConnection);
}

void TUniDBDictionary::OpenMetaData(TUniMetaData &meta) { meta.Open(); }

// Each row contributes its first column with control characters trimmed; an error stops the read
// and leaves the rows already added.
void TUniDBDictionary::CollectColumn(const QString &sql, QStringList &list) const {
  try {
    std::unique_ptr<TUniQuery> query = CreateQuery();
    query->SetSQL(sql);
    query->Open();
    for (; !query->Eof(); query->Next())
      list << TrimControl(query->AsString(0));
  } catch (const std::exception &) {
    // The read ends with what was gathered.
  }
}

QString TUniDBDictionary::GetDatabaseDescription() const {
  return FConnection ? GetConnectionDescription(*FConnection) : QString();
}

QStringList TUniDBDictionary::GetTables(const QString &schema) {
  return GetObjectNames(schema, QStringLiteral("TABLE"));
}

QStringList TUniDBDictionary::GetViews(const QString &schema) {
  return GetObjectNames(schema, QStringLiteral("VIEW"));
}

QStringList TUniDBDictionary::GetObjectNames(const QString &schema, const QString &type) {
  QStringList names;
  TUniMetaData meta(FConnection);
  meta.MetaDataKind = QStringLiteral("Tables");
  // The catalog restriction is the connection's database name, empty when there is no connection.
  meta.Restrictions[QStringLiteral("TABLE_CATALOG")] = GetDatabaseName();
  if (!schema.isEmpty())
    meta.Restrictions[QStringLiteral("TABLE_SCHEMA")] = FormatObjectName(schema);
  meta.Restrictions[QStringLiteral("TABLE_TYPE")] = type;
  try {
    OpenMetaData(meta);
    for (; !meta.Eof(); meta.Next())
      names << meta.FieldByName(QStringLiteral("TABLE_NAME"));
  } catch (const std::exception &e) {
    // The error is rethrown as EGravelin with the original nested, so callers can fall back on
    // their own queries.
    std::throw_with_nested(EGravelin(ExceptionMessage(e)));
  }
  return names;
}

void TUniDBDictionary::GetFields(const QString &schema, const QString &table, TTableInfo &info) {
  TUniMetaData meta(FConnection);
  meta.MetaDataKind = QStringLiteral("Columns");
  if (!schema.isEmpty())
    meta.Restrictions[QStringLiteral("TABLE_SCHEMA")] = FormatObjectName(schema);
  meta.Restrictions[QStringLiteral("TABLE_NAME")] = FormatObjectName(table);
  OpenMetaData(meta);
  for (; !meta.Eof(); meta.Next()) {
    const QString name = meta.FieldByName(QStringLiteral("COLUMN_NAME"));
    info.FieldNames << name;
    info.FieldTypes.SetValue(name, ColumnTypeText(meta.FieldByName(QStringLiteral("DATA_TYPE")),
                                                  meta.FieldByName(QStringLiteral("DATA_LENGTH")),
                                                  meta.FieldByName(QStringLiteral("DATA_PRECISION")),
                                                  meta.FieldByName(QStringLiteral("DATA_SCALE")), true));
    // NULLABLE "0" marks a not-null column ("-1"); any other value gives "0".
    info.NotNulls.SetValue(name, meta.FieldByName(QStringLiteral("NULLABLE")) == QLatin1String("0")
                                     ? QStringLiteral("-1")
                                     : QStringLiteral("0"));
    // The catalog names a column whose default is null with the word NULL: it has
    // no default (taken as text it would become the default 'NULL').
    const QString defaultValue = meta.FieldByName(QStringLiteral("DEFAULT_VALUE"));
    info.DefaultValues.SetValue(
        name, defaultValue.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 ? QString()
                                                                                              : defaultValue);
  }
}

void TUniDBDictionary::GetIndexes(const QString &schema, const QString &table, TTableInfo &info) {
  TUniMetaData meta(FConnection);
  meta.MetaDataKind = QStringLiteral("Indexes");
  if (!schema.isEmpty())
    meta.Restrictions[QStringLiteral("TABLE_SCHEMA")] = FormatObjectName(schema);
  meta.Restrictions[QStringLiteral("TABLE_NAME")] = FormatObjectName(table);
  OpenMetaData(meta);
  for (; !meta.Eof(); meta.Next())
    info.IndexKinds.SetValue(meta.FieldByName(QStringLiteral("INDEX_NAME")),
                             StrToBoolDef(meta.FieldByName(QStringLiteral("UNIQUE")), false)
                                 ? QStringLiteral("UNIQUE")
                                 : QStringLiteral("NON_UNIQUE"));
  // The same metadata object is reused for the second kind; clearing the restrictions keeps the
  // Indexes filters from carrying over.
  meta.MetaDataKind = QStringLiteral("IndexColumns");
  meta.Restrictions.clear();
  if (!schema.isEmpty())
    meta.Restrictions[QStringLiteral("TABLE_SCHEMA")] = schema;
  meta.Restrictions[QStringLiteral("TABLE_NAME")] = table;
  OpenMetaData(meta);
  for (; !meta.Eof(); meta.Next()) {
    const QString index = meta.FieldByName(QStringLiteral("INDEX_NAME"));
    const QString column = meta.FieldByName(QStringLiteral("COLUMN_NAME"));
    const QString columns = info.IndexColumns.Value(index);
    // Columns are joined in row order: rows (IX,A) then (IX,B) give "A,B".
    info.IndexColumns.SetValue(index, columns.isEmpty() ? column : columns + QLatin1Char(',') + column);
  }
}
