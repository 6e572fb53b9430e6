#pragma once

#include "db/TableInfo.h"

#include <QString>

#include <memory>

class TCreateTableDialog;
class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;

// Prepares the create-table dialog with a proposed table, shows it and tells
// whether a table was created. The dialog comes from the factory the widget
// library installs (see CreateTableDialog.h) and lives as long as the command.
class TCreateTableCommand {
public:
  TCreateTableCommand();
  ~TCreateTableCommand();

  void SetDictionary(TDBDictionary *dictionary) { FDictionary = dictionary; }
  void SetHelper(TTableCreateHelper *helper) { FHelper = helper; }
  // Remembers the creator and hands it to the dialog.
  void SetTableCreator(TTableCreator *creator);
  // True when the dialog created the table.
  bool Execute();
  // The table name as the dialog holds it after it closed.
  QString GetTableName() const;

  // The columns handed to the dialog (name=type).
  const TNameValueList &Fields() const { return FFields; }
  TCreateTableDialog *Dialog() const { return FDialog.get(); }

private:
  void BuildFields();

  TNameValueList FFields;
  TTableCreateHelper *FHelper = nullptr;  // not owned
  TTableCreator *FTableCreator = nullptr; // not owned
  std::unique_ptr<TCreateTableDialog> FDialog;
  TDBDictionary *FDictionary = nullptr; // not owned
};
