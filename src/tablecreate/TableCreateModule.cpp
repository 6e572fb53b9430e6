/*
 * Registers the DB2 and SQLite creators under class names built by GetDBClassName, and creates a
 * creator by building the same name from a kind.
 */
#include "tablecreate/TableCreateModule.h"

#include "db/DBUtil.h"
#include "db/RttiUtil.h"
#include "tablecreate/DB2TableCreator.h"
#include "tablecreate/SQLiteTableCreator.h"

void InitializeTableCreateModule() {
  TRttiUtil::RegisterClass<TDB2TableCreator>(
      GetDBClassName(QStringLiteral("DB2"), QStringLiteral("TableCreator")));
  TRttiUtil::RegisterClass<TSQLiteTableCreator>(
      GetDBClassName(QStringLiteral("SQLite"), QStringLiteral("TableCreator")));
}

std::unique_ptr<TTableCreator> CreateTableCreator(const QString &kind) {
  // The object is created from the registered name and returned as a TTableCreator, the base type
  // named here.
  return TRttiUtil::CreateObjectAs<TTableCreator>(GetDBClassName(kind, QStringLiteral("TableCreator")),
                                                  QStringLiteral("TTableCreator"));
}
