#include "tablecreate/TableCreator.h"

#include "dataaccess/Script.h"
#include "db/DBHelper.h"
#include "db/DBImportSettings.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "tablecreate/UniqueName.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QRegularExpression>

namespace {

const QString CRLF = QStringLiteral("\r\n");

bool ReadsTrue(const QString &text) { return StrToBoolDef(text, false); }

// The table a "create table" statement makes, as the statement names it; empty for
// any other statement.
QString CreatedTableName(const QString &statement) {
  static const QRegularExpression create(QStringLiteral("^\\s*create\\s+table\\s+([^(]+?)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = create.match(statement);
  return match.hasMatch() ? match.captured(1) : QString();
}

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

// The statements run one by one, so that a failure after the create statement can
// say which statement failed and that the table exists already (the statements
// before a failing one stay executed).
bool TTableCreator::Execute(const QString &sql) {
  if (!FSqlExecutor)
    throw EGravelin(QStringLiteral("No SQL executor is set for the table creator."));
  BeforeExecute();
  bool ok = true;
  QString createdTable;
  for (const QString &statement : TUniScript::SplitStatements(sql)) {
    try {
      ok = FSqlExecutor->Execute(statement);
    } catch (const std::exception &e) {
      if (createdTable.isEmpty())
        throw;
      std::throw_with_nested(EGravelin(QStringLiteral("Table ") + createdTable +
                                       QStringLiteral(" was created, but the statement \"") + statement +
                                       QStringLiteral("\" failed: ") + ExceptionMessage(e)));
    }
    if (!ok)
      break;
    if (createdTable.isEmpty())
      createdTable = CreatedTableName(statement);
  }
  AfterExecute();
  return ok;
}

// Primary-key columns and the column of every single-column unique index must not
// take nulls; the columns the description marks as not null keep that mark. Columns
// are held under their exact names; an index column typed in another letter case
// means the table's column of that name.
void TTableCreator::DeriveNotNulls() {
  FNotNulls.clear();
  for (const QString &name : FTableInfo->FieldNames)
    if (ReadsTrue(FTableInfo->ColumnValue(FTableInfo->NotNulls, name)) ||
        ReadsTrue(FTableInfo->ColumnValue(FTableInfo->PrimaryKeys, name)))
      FNotNulls << name;
  for (const QString &index : FTableInfo->IndexKinds.Names()) {
    if (FTableInfo->IndexKinds.Value(index) != QLatin1String("UNIQUE"))
      continue;
    const QString columns = FTableInfo->IndexColumns.Value(index).trimmed();
    if (!columns.isEmpty() && !columns.contains(QLatin1Char(',')))
      FNotNulls << FTableInfo->ResolveColumn(columns);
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

// The column's values are those the description holds under its own exact name: a
// column renamed to stay unique keeps its type, flags and default, and never takes
// those of a column whose name differs only in case.
void TTableCreator::LoadField(const QString &sourceName, const QString &uniqueName) {
  const TTableInfo &info = *FTableInfo;
  FField->Name = uniqueName;
  FField->FieldType = info.ColumnValue(info.FieldTypes, sourceName).trimmed();
  if (FField->FieldType.isEmpty())
    FField->FieldType = FDefaultFieldType;
  FField->NotNull = FNotNulls.contains(sourceName);
  FField->PrimaryKey = ReadsTrue(info.ColumnValue(info.PrimaryKeys, sourceName));
  FField->AutoIncrement = ReadsTrue(info.ColumnValue(info.AutoIncrements, sourceName));
  FField->DefaultValue = info.ColumnValue(info.DefaultValues, sourceName).trimmed();
}

QString TTableCreator::QuoteGeneratedName(const QString &name) const {
  return FDBHelper->QuoteName(NormalizeNameCase(name));
}

void TTableCreator::BuildCreateSql() {
  BuildUniqueFieldNames();
  const QStringList sourceNames = FTableInfo->FieldNames;
  QString sql = QStringLiteral("create table ") + GetTableFullName() + QStringLiteral(" (") + CRLF;
  QString keys;
  // Whether a column's type or identity clause makes it the key itself; the names
  // do not count, a column may well be called "primary key".
  bool keyInline = false;
  const auto makesKey = [](const QString &clause) {
    return clause.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive);
  };
  for (qsizetype i = 0; i < sourceNames.size(); ++i) {
    LoadField(sourceNames[i], FUniqueFieldNames[i]);
    const QString quoted = FDBHelper->QuoteName(FField->Name);
    const QString type = GetFieldTypeSql(FField->FieldType);
    keyInline = keyInline || makesKey(type);
    sql += quoted + QLatin1Char(' ') + type;
    if (!FField->DefaultValue.isEmpty())
      sql += GetDefaultValueSql(FField->FieldType, FField->DefaultValue);
    if (FField->NotNull)
      sql += QStringLiteral(" not null ");
    if (FField->AutoIncrement) {
      const QString identity = GetIdentitySql();
      keyInline = keyInline || makesKey(identity);
      sql += identity;
    }
    sql += QLatin1Char(',') + CRLF;
    if (FField->PrimaryKey)
      keys += quoted + QLatin1Char(',');
  }
  if (!keys.isEmpty() && !keyInline) {
    keys.chop(1);
    QString keyName = QStringLiteral("pk_") + BareTableName();
    keyName.remove(QLatin1Char(' '));
    keyName.replace(QLatin1Char('-'), QLatin1Char('_'));
    keyName.truncate(GetMaxFieldNameLength());
    sql += QStringLiteral("CONSTRAINT ") + QuoteGeneratedName(keyName) + QStringLiteral(" PRIMARY KEY(") +
           keys + QLatin1Char(')');
  } else {
    sql = sql.trimmed();
    if (sql.endsWith(QLatin1Char(',')))
      sql.chop(1);
  }
  FSql = sql + CRLF + QLatin1Char(')') + GetTableOptionsSql();
}

QString TTableCreator::BareTableName() const {
  return TDBHelper::UnquoteIdentifier(TrimControl(FTableInfo->TableName));
}

QString TTableCreator::IndexName(const QString &indexName) const {
  QString name = indexName;
  const QString table = BareTableName();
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
      if (ReadsTrue(FTableInfo->ColumnValue(FTableInfo->PrimaryKeys, FTableInfo->ResolveColumn(column))))
        hasKeyColumn = true;
    }
    if (hasKeyColumn)
      continue;
    const QString name = NewIndexName(IndexName(index), used);
    used << name;
    // A column is named as the create statement wrote it: an index column typed in
    // another letter case, or one renamed to stay unique, is still that column.
    QStringList quoted;
    for (const QString &column : columns) {
      const qsizetype at = FTableInfo->FieldNames.indexOf(FTableInfo->ResolveColumn(column));
      quoted << FDBHelper->QuoteName(at >= 0 ? FUniqueFieldNames.value(at, column) : column);
    }
    const bool unique = FTableInfo->IndexKinds.Value(index) == QLatin1String("UNIQUE");
    FIndexSqls << QStringLiteral("create ") + (unique ? QStringLiteral("unique ") : QString()) +
                      QStringLiteral("index ") + QuoteGeneratedName(name) + QStringLiteral(" on ") +
                      GetTableFullName() + QStringLiteral(" (") + quoted.join(QLatin1Char(',')) +
                      QLatin1Char(')');
  }
}
