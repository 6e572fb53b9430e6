#pragma once

#include "db/TableInfo.h"
#include "util/RttiObject.h"

#include <QString>
#include <QStringList>

#include <memory>

class TUniConnection;
class TUniQuery;
class TUniMetaData;
class TDBHelper;

// Reads the database catalog: schemas, tables and views, the full description of
// one table, and the few SQL texts that need catalog-aware naming. It holds no
// cache: every call asks the server.
class TDBDictionary : public TObject {
public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Stores the connection (not owned) and creates the helper of its provider.
  void SetConnection(TUniConnection *connection);
  TUniConnection *Connection() const { return FConnection; }
  TDBHelper *Helper() const { return FHelper.get(); }

  // Written by the object tree and read by the create-table dialog; never read here.
  QString SchemaName;
  QString TableName;

  QString GetProviderName() const;
  virtual bool SupportsSchemas() const { return true; }
  QString GetDatabaseName() const;
  QString GetQualifiedTableName(const QString &schema, const QString &table) const;
  QString QuoteName(const QString &name) const;
  QString GetSelectSql(const QString &schema, const QString &table) const;
  // The rows the statement yields; 0 on any error.
  qint64 GetRecordCount(const QString &sql) const;

  virtual void GetFields(const QString &schema, const QString &table, TTableInfo &info) = 0;
  virtual void GetIndexes(const QString &schema, const QString &table, TTableInfo &info) = 0;
  virtual void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) = 0;
  virtual QString FormatObjectName(const QString &name) const;
  virtual QString GetDatabaseDescription() const { return QString(); }
  virtual QStringList GetSchemas() { return {}; }
  virtual QString GetCurrentSchema() { return QString(); }
  virtual QStringList GetTables(const QString &schema) { return {}; }
  virtual QStringList GetViews(const QString &schema) { return {}; }
  virtual TNameValueList GetDBFieldTypes(const QString &schema, const QString &table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const QString &schema, const QString &table);
  virtual QStringList GetUniqueKeyColumns(const QString &schema, const QString &table);
  virtual QString GetDropTableSql(const QString &schema, const QString &table) const;
  virtual QStringList GetObjectNames(const QString &schema, const QString &type) { return {}; }

  // The type text of a column from the parts a catalog gives.
  static QString ColumnTypeText(const QString &typeName, const QString &length, const QString &precision,
                                const QString &scale, bool metadataForm);

protected:
  TUniConnection *FConnection = nullptr;
  std::unique_ptr<TDBHelper> FHelper;
};

// The dictionary over the data-access layer's metadata kinds ("Tables",
// "Columns", "Indexes", "IndexColumns").
class TUniDBDictionary : public TDBDictionary {
public:
  // A new query on the connection, owned by the caller.
  std::unique_ptr<TUniQuery> CreateQuery() const;

  void GetFields(const QString &schema, const QString &table, TTableInfo &info) override;
  void GetIndexes(const QString &schema, const QString &table, TTableInfo &info) override;
  void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override {}
  QString GetDatabaseDescription() const override;
  QStringList GetTables(const QString &schema) override;
  QStringList GetViews(const QString &schema) override;
  QStringList GetObjectNames(const QString &schema, const QString &type) override;

protected:
  // Every metadata read goes through here.
  virtual void OpenMetaData(TUniMetaData &meta);
  // A catalog query's first column, trimmed, row by row; errors end the read
  // quietly with what was gathered.
  void CollectColumn(const QString &sql, QStringList &list) const;
};
