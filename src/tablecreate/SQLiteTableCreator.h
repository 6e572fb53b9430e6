#pragma once

#include "tablecreate/TableCreator.h"

// SQLite, the embedded kind: any declared type is accepted, so the list offers
// the usual ones; index names share the schema's name space with tables.
// Auto-increment is not offered: SQLite numbers an integer primary key by itself.
class TSQLiteTableCreator final : public TTableCreator {
public:
  TSQLiteTableCreator();

  QString GetDefaultValueSql(const QString &fieldType, const QString &value) const override;
  QString GetIdentitySql() const override { return QString(); }
  bool IndexNameIsTableScoped() const override { return false; }

protected:
  std::unique_ptr<TDBHelper> CreateDBHelper() const override;
  void InitFieldTypes(QStringList &types, QString &defaultType) const override;
  void InitLobTypes(QStringList &types) const override;
};
