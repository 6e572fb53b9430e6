/*
 * Runs the object tree's create-table flow with an empty proposal, a creator for the session's
 * database type and that session's SQL executor. It then records the name the dialog ended with.
 */
#include "tablecreate/NewTableCreator.h"

#include "db/DBObjectFactory.h"
#include "tablecreate/CreateTableCommand.h"
#include "tablecreate/TableCreateHelper.h"
#include "tablecreate/TableCreateModule.h"
#include "tablecreate/TableCreator.h"

bool TNewTableCreator::Execute(TDBObjectFactory *factory) {
  TCreateTableCommand command;
  TTableCreateHelper helper;
  command.SetDictionary(factory->GetDBDictionary());
  command.SetHelper(&helper);
  // Raises for a type without a registered creator. The factory must not be null.
  std::unique_ptr<TTableCreator> creator = CreateTableCreator(factory->GetDBType());
  creator->SetSqlExecutor(factory->GetSqlExecutor());
  command.SetTableCreator(creator.get());
  helper.TableName.clear();
  const bool created = command.Execute();
  // The name is read even when no table was created.
  FTableName = command.GetTableName();
  return created;
}
