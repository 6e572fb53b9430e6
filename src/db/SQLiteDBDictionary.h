#pragma once

#include "db/DBDictionary.h"

// SQLite: one database without schemas. The metadata kinds come first; the
// fallback reads sqlite_master and the table-valued pragma functions.
class TSQLiteDBDictionary : public TUniDBDictionary {
public:
  bool SupportsSchemas() const override { return false; }
  void GetFields(const QString &schema, const QString &table, TTableInfo &info) override;
  void GetIndexes(const QString &schema, const QString &table, TTableInfo &info) override;
  void GetConstraints(const QString &schema, const QString &table, TTableInfo &info) override;
  QStringList GetObjectNames(const QString &schema, const QString &type) override;

private:
  QString Text(const QString &name) const;
};
