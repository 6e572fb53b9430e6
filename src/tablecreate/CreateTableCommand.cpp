/*
 * Fills the dialog from a proposal (table name plus typed or bare columns) and shows it.
 * SetTableCreator must come before Execute. Execute passes the dictionary, the normalized name and
 * the fields to the dialog, in that order, then returns whether the dialog created a table.
 */
#include "tablecreate/CreateTableCommand.h"

#include "tablecreate/CreateTableDialog.h"
#include "tablecreate/TableCreateHelper.h"
#include "tablecreate/TableCreator.h"
#include "tablecreate/UniqueName.h"
#include "util/Exception.h"

// Throws when no dialog factory is installed, so even constructing a command needs window mode.
TCreateTableCommand::TCreateTableCommand() : FDialog(CreateCreateTableDialog()) {}

TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetTableCreator(TTableCreator *creator) {
  FTableCreator = creator;
  FDialog->SetTableCreator(creator);
}

bool TCreateTableCommand::Execute() {
  if (!FTableCreator)
    throw EGravelin(QStringLiteral("No table creator is set for the create-table command."));
  FDialog->SetDictionary(FDictionary);
  // Without a helper the creator normalizes an empty name.
  FDialog->SetTableName(FTableCreator->NormalizeTableName(FHelper ? FHelper->TableName : QString()));
  BuildFields();
  // The dialog keeps only a pointer to FFields until LoadFields, so FFields must be filled first.
  FDialog->SetFields(&FFields);
  FDialog->LoadFields();
  return FDialog->ShowModal();
}

QString TCreateTableCommand::GetTableName() const { return FDialog->GetTableName(); }

// Typed columns are taken as they are; bare names get the default column type,
// "Field_" + position when empty and a number when repeated.
void TCreateTableCommand::BuildFields() {
  // With no helper, or no columns of either kind, FFields keeps whatever it held before.
  if (!FHelper)
    return;
  if (FHelper->TypedColumns.Count() > 0) {
    FFields = FHelper->TypedColumns;
    return;
  }
  if (FHelper->ColumnNames.isEmpty())
    return;
  FFields.Clear();
  for (qsizetype i = 0; i < FHelper->ColumnNames.size(); ++i) {
    QString name = FHelper->ColumnNames[i];
    if (name.isEmpty())
      name = QStringLiteral("Field_") + QString::number(i);
    FFields.SetValue(NumberedName(name, FFields.Names()), FTableCreator->DefaultFieldType());
  }
}
