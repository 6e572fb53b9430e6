#pragma once

#include "tablecreate/TableCreator.h"

// DB2's column types, default and identity clauses and name rules: names in upper
// case, index names unique in the schema (so they carry the table's name).
class TDB2TableCreator final : public TTableCreator {
public:
  TDB2TableCreator();

  QString GetDefaultValueSql(const QString &fieldType, const QString &value) const override;
  QString GetIdentitySql() const override;
  bool IndexNameIsTableScoped() const override { return false; }
  QString NormalizeNameCase(const QString &name) const override { return name.toUpper(); }
  bool SupportsAutoIncrement() const override { return true; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void InitFieldTypes(QStringList &types, QString &defaultType) const override;
  void InitLobTypes(QStringList &types) const override;
};
