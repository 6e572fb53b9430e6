#include "tablecreate/TableCreator.h"

#include "db/DBHelper.h"
#include "db/DBImportSettings.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "tablecreate/UniqueName.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");

bool ReadsTrue(const QString &text) { return StrToBoolDef(text, false); }

} // namespace

TTableCreator::TTableCreator()
    : FField(std::make_unique<TFieldInfo>()), FRandom(std::make_unique<TSeededRandomSource>()) {}

TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  InitFieldTypes(FFieldTypes, FDefaultFieldType);
  InitLobTypes(FLobTypes);
  FDBHelper = CreateDBHelper();
  const QString wideClob = FDBHelper->GetWideClobTypeName().toLower();
  if (!FLobTypes.contains(wideClob, Qt::CaseInsensitive))
    FLobTypes << wideClob;
  FTypeModeChoices = {FDefaultFieldType.toLower(), FDBHelper->GetClobTypeName().toLower()};
  if (!TDBImportSettings::DefaultFieldType.isEmpty())
    FDefaultFieldType = TDBImportSettings::DefaultFieldType;
}

void TTableCreator::SetRandomSource(std::unique_ptr<TRandomSource> source) {
  if (source)
    FRandom = std::move(source);
}

bool TTableCreator::IsLobType(const QString &type) const {
  return FLobTypes.contains(type.trimmed(), Qt::CaseInsensitive);
}

QString TTableCreator::NormalizeTableName(const QString &name) const {
  return NormalizeNameCase(FNameRules.Clean(name, GetMaxTableNameLength()));
}

QString TTableCreator::NormalizeFieldName(const QString &name) const {
  const QString kept = TNameRules::CollapseDottedName(FNameRules.RemoveUnwanted(name.trimmed()));
  return NormalizeNameCase(FNameRules.ReplaceSeparators(kept).left(GetMaxFieldNameLength()));
}

QString TTableCreator::CheckTableName(const QString &name) const {
  return FNameRules.Check(name, QStringLiteral("Table Name"), GetMaxTableNameLength());
}

QString TTableCreator::CheckFieldName(const QString &name) const {
  return FNameRules.Check(name, QStringLiteral("Field Name"), GetMaxFieldNameLength());
}

QString TTableCreator::CheckIndexName(const QString &name) const {
  return FNameRules.Check(name, QStringLiteral("Index Name"), GetMaxFieldNameLength());
}

QString TTableCreator::GetTableFullName() const {
  return FDBHelper->GetQualifiedName(FTableInfo->SchemaName, FTableInfo->TableName);
}

void TTableCreator::GenerateSql(TTableInfo *info) {
  if (!info)
    throw EGravelin(QStringLiteral("No table description to generate the SQL from."));
  FTableInfo = info;
  DeriveNotNulls();
  BuildCreateSql();
  BuildIndexSqls();
}

QString TTableCreator::GetSql() const {
  // The script runner splits at ";": without one, an index statement would run as
  // part of the create statement.
  const QString end = FIndexSqls.isEmpty() ? QString() : QStringLiteral(";");
  QString sql = FSql + end + CRLF;
  for (const QString &index : FIndexSqls)
    sql += index + end + CRLF;
  return sql;
}

bool TTableCreator::Execute(const QString &sql) {
  if (!FSqlExecutor)
    throw EGravelin(QStringLiteral("No SQL executor is set for the table creator."));
  BeforeExecute();
  const bool ok = FSqlExecutor->Execute(sql);
  AfterExecute();
  return ok;
}

// Primary-key columns and the column of every single-column unique index must not
// take nulls; the columns the description marks as not null keep that mark.
void TTableCreator::DeriveNotNulls() {
  FNotNulls.clear();
  for (const QString &name : FTableInfo->FieldNames)
    if (ReadsTrue(FTableInfo->NotNulls.Value(name)) || ReadsTrue(FTableInfo->PrimaryKeys.Value(name)))
      FNotNulls << name;
  for (const QString &index : FTableInfo->IndexKinds.Names()) {
    if (FTableInfo->IndexKinds.Value(index) != QLatin1String("UNIQUE"))
      continue;
    const QString columns = FTableInfo->IndexColumns.Value(index).trimmed();
    if (!columns.isEmpty() && !columns.contains(QLatin1Char(',')))
      FNotNulls << columns;
  }
}

void TTableCreator::BuildUniqueFieldNames() {
  FUniqueFieldNames.clear();
  const int limit = GetMaxFieldNameLength();
  for (const QString &source : FTableInfo->FieldNames) {
    QString name = source.left(limit);
    if (FUniqueFieldNames.contains(name, Qt::CaseInsensitive)) {
      if (name.size() == limit)
        name.truncate(limit - 2);
      name = NextNumberedName(name, FUniqueFieldNames);
    }
    FUniqueFieldNames << name;
  }
}

// The column's values are those the description holds under its own name: a
// column renamed to stay unique keeps its type, flags and default.
void TTableCreator::LoadField(const QString &sourceName, const QString &uniqueName) {
  FField->Name = uniqueName;
  FField->FieldType = FTableInfo->FieldTypes.Value(sourceName).trimmed();
  if (FField->FieldType.isEmpty())
    FField->FieldType = FDefaultFieldType;
  FField->NotNull = FNotNulls.contains(sourceName, Qt::CaseInsensitive);
  FField->PrimaryKey = ReadsTrue(FTableInfo->PrimaryKeys.Value(sourceName));
  FField->AutoIncrement = ReadsTrue(FTableInfo->AutoIncrements.Value(sourceName));
  FField->DefaultValue = FTableInfo->DefaultValues.Value(sourceName).trimmed();
}

void TTableCreator::BuildCreateSql() {
  BuildUniqueFieldNames();
  const QStringList sourceNames = FTableInfo->FieldNames;
  QString sql = QStringLiteral("create table ") + GetTableFullName() + QStringLiteral(" (") + CRLF;
  QString keys;
  for (qsizetype i = 0; i < sourceNames.size(); ++i) {
    LoadField(sourceNames[i], FUniqueFieldNames[i]);
    const QString quoted = FDBHelper->QuoteName(FField->Name);
    sql += quoted + QLatin1Char(' ') + GetFieldTypeSql(FField->FieldType);
    if (!FField->DefaultValue.isEmpty())
      sql += GetDefaultValueSql(FField->FieldType, FField->DefaultValue);
    if (FField->NotNull)
      sql += QStringLiteral(" not null ");
    if (FField->AutoIncrement)
      sql += GetIdentitySql();
    sql += QLatin1Char(',') + CRLF;
    if (FField->PrimaryKey)
      keys += quoted + QLatin1Char(',');
  }
  if (!keys.isEmpty() && !sql.toUpper().contains(QLatin1String("PRIMARY KEY"))) {
    keys.chop(1);
    QString keyName = QStringLiteral("pk_") + FTableInfo->TableName;
    keyName.remove(QLatin1Char(' '));
    keyName.replace(QLatin1Char('-'), QLatin1Char('_'));
    keyName.truncate(GetMaxFieldNameLength());
    sql +=
        QStringLiteral("CONSTRAINT ") + keyName + QStringLiteral(" PRIMARY KEY(") + keys + QLatin1Char(')');
  } else {
    sql = sql.trimmed();
    if (sql.endsWith(QLatin1Char(',')))
      sql.chop(1);
  }
  FSql = sql + CRLF + QLatin1Char(')') + GetTableOptionsSql();
}

QString TTableCreator::IndexName(const QString &indexName) const {
  QString name = indexName;
  const QString &table = FTableInfo->TableName;
  if (!IndexNameIsTableScoped() && !name.endsWith(table, Qt::CaseInsensitive))
    name += QLatin1Char('_') + table;
  name.remove(QLatin1Char(' '));
  name.truncate(GetMaxFieldNameLength());
  name.replace(QLatin1Char('.'), QLatin1Char('_'));
  return name;
}

// A clashing name gets its last three characters replaced by "_" and a random
// number. After many misses (every short suffix taken) the numbers count on from
// 100, so the search always ends.
QString TTableCreator::NewIndexName(const QString &name, const QStringList &used) {
  if (name.size() <= 3 || !used.contains(name, Qt::CaseInsensitive))
    return name;
  const QString stem = name.left(name.size() - 3) + QLatin1Char('_');
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const QString candidate = stem + QString::number(FRandom->Next(99));
    if (!used.contains(candidate, Qt::CaseInsensitive))
      return candidate;
  }
  for (int n = 100;; ++n) {
    const QString candidate = stem + QString::number(n);
    if (!used.contains(candidate, Qt::CaseInsensitive))
      return candidate;
  }
}

void TTableCreator::BuildIndexSqls() {
  FIndexSqls.clear();
  QStringList used;
  for (const QString &index : FTableInfo->IndexColumns.Names()) {
    QStringList columns = FTableInfo->IndexColumns.Value(index).split(QLatin1Char(','));
    bool hasKeyColumn = false;
    for (QString &column : columns) {
      column = column.trimmed();
      if (ReadsTrue(FTableInfo->PrimaryKeys.Value(column)))
        hasKeyColumn = true;
    }
    if (hasKeyColumn)
      continue;
    const QString name = NewIndexName(IndexName(index), used);
    used << name;
    QStringList quoted;
    for (const QString &column : columns)
      quoted << FDBHelper->QuoteName(column);
    const bool unique = FTableInfo->IndexKinds.Value(index) == QLatin1String("UNIQUE");
    FIndexSqls << QStringLiteral("create ") + (unique ? QStringLiteral("unique ") : QString()) +
                      QStringLiteral("index ") + name + QStringLiteral(" on ") + GetTableFullName() +
                      QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
  }
}
