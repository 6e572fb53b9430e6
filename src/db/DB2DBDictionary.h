#pragma once

#include "db/DBDictionary.h"

// DB2: every catalog read tries the metadata kinds first and falls back on a
// query against the DB2 catalog views. Names pasted into those queries are
// escaped, so a name with a quotation mark reads like any other.
class TDB2DBDictionary : public TUniDBDictionary {
public:
  void GetFields(const QString &schema, const QString &table, TTableInfo &info) override;
  void GetIndexes(const QString &schema, const QString &table, TTableInfo &info) override;
  // Catalog query only; errors reach the caller.
  void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override;
  QStringList GetSchemas() override;
  QString GetCurrentSchema() override;
  QStringList GetObjectNames(const QString &schema, const QString &type) override;
  TNameValueList GetDBFieldTypes(const QString &schema, const QString &table) override;

  // The catalog statements of the fallback paths.
  QString ObjectNamesSql(const QString &schema, const QString &type) const;
  QString FieldsSql(const QString &schema, const QString &table) const;
  QString IndexesSql(const QString &schema, const QString &table) const;
  QString ConstraintsSql(const QString &schema, const QString &table) const;
  QString FieldTypesSql(const QString &schema, const QString &table) const;

private:
  QString Text(const QString &name) const;
  void GetFieldsFromCatalog(const QString &schema, const QString &table, TTableInfo &info);
  void GetIndexesFromCatalog(const QString &schema, const QString &table, TTableInfo &info);
};
