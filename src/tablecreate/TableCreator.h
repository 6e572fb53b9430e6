#pragma once

#include "tablecreate/NameRules.h"
#include "tablecreate/RandomSource.h"
#include "util/RttiObject.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDBHelper;
class TFieldInfo;
class TSqlExecutor;
class TTableInfo;

// Turns a table description into the statements that create the table and its
// indexes, cleans and checks names, and runs the statements through an SQL
// executor. What depends on the database kind comes from the virtual operations;
// a kind's creator is made by the class registry and must call Initialize() at the
// end of its constructor (the steps need its overrides).
class TTableCreator : public TObject {
public:
  TTableCreator();
  ~TTableCreator() override;

  void SetTableInfo(TTableInfo *info) { FTableInfo = info; }
  TTableInfo *TableInfo() const { return FTableInfo; }
  // Builds the create statement and the index statements for info.
  void GenerateSql(TTableInfo *info);
  // The create statement and the index statements, one per line block. With index
  // statements every statement ends with ";", so a script runs them one by one.
  QString GetSql() const;
  const QString &SqlText() const { return FSql; }
  const QStringList &IndexSqls() const { return FIndexSqls; }
  // Runs sql statement by statement; false when the executor reports a failure. A
  // database error raises with the database's message.
  bool Execute(const QString &sql);

  QString NormalizeTableName(const QString &name) const;
  QString NormalizeFieldName(const QString &name) const;
  // A message for an unacceptable name (the caller trims it first), else empty.
  QString CheckTableName(const QString &name) const;
  QString CheckFieldName(const QString &name) const;
  QString CheckIndexName(const QString &name) const;

  // The type of a column that has none: the kind's own, or "DefaultFieldType" of
  // "config.ini" when set.
  const QString &DefaultFieldType() const { return FDefaultFieldType; }
  // The column types offered to the user, in order.
  const QStringList &FieldTypes() const { return FFieldTypes; }
  // The types a field-type mode can force on every column (lower case).
  const QStringList &TypeModeChoices() const { return FTypeModeChoices; }
  const QStringList &LobTypes() const { return FLobTypes; }
  // Whether type is a large-object type (letter case ignored).
  bool IsLobType(const QString &type) const;
  const TNameRules &NameRules() const { return FNameRules; }
  TDBHelper *DBHelper() const { return FDBHelper.get(); }
  // The names of the columns as the last generation wrote them.
  const QStringList &UniqueFieldNames() const { return FUniqueFieldNames; }

  // Where the suffix of a clashing index name comes from; the creator owns it.
  void SetRandomSource(std::unique_ptr<TRandomSource> source);

  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual QString GetTableFullName() const;
  virtual QString GetFieldTypeSql(const QString &fieldType) const { return fieldType; }
  // The default clause of a column of fieldType whose default value is value.
  virtual QString GetDefaultValueSql(const QString &fieldType, const QString &value) const = 0;
  virtual QString GetIdentitySql() const = 0;
  virtual QString GetTableOptionsSql() const { return QString(); }
  // Whether an index name needs to be new only within its table.
  virtual bool IndexNameIsTableScoped() const { return true; }
  virtual void SetSqlExecutor(TSqlExecutor *executor) { FSqlExecutor = executor; }
  virtual int GetMaxTableNameLength() const { return 255; }
  // Also the limit of index and key names.
  virtual int GetMaxFieldNameLength() const { return 255; }
  virtual QString NormalizeNameCase(const QString &name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefaultValue() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

protected:
  virtual std::unique_ptr<TDBHelper> CreateDBHelper() const = 0;
  // The kind's column types, the first that of a column without one.
  virtual void InitFieldTypes(QStringList &types, QString &defaultType) const = 0;
  virtual void InitLobTypes(QStringList &types) const = 0;
  // The construction steps that need the kind's overrides.
  void Initialize();

private:
  void DeriveNotNulls();
  void BuildCreateSql();
  void BuildIndexSqls();
  void BuildUniqueFieldNames();
  void LoadField(const QString &sourceName, const QString &uniqueName);
  QString IndexName(const QString &indexName) const;
  // The table's name without the quotes a user may have put around it.
  QString BareTableName() const;
  // A name the creator makes (key constraint, index) in the kind's letter case and
  // quoted as table and column names are, whatever characters it holds.
  QString QuoteGeneratedName(const QString &name) const;
  QString NewIndexName(const QString &name, const QStringList &used);

  QString FSql;
  QStringList FIndexSqls;
  TNameRules FNameRules;
  TTableInfo *FTableInfo = nullptr; // not owned
  std::unique_ptr<TFieldInfo> FField;
  TSqlExecutor *FSqlExecutor = nullptr; // not owned
  std::unique_ptr<TDBHelper> FDBHelper;
  QStringList FUniqueFieldNames;
  QString FDefaultFieldType;
  QStringList FFieldTypes;
  QStringList FTypeModeChoices;
  QStringList FLobTypes;
  // The columns written "not null": primary-key columns and single-column unique
  // index columns of the description being generated.
  QStringList FNotNulls;
  std::unique_ptr<TRandomSource> FRandom;
};
