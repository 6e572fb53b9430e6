#pragma once

#include "util/HookScope.h"

#include <QString>

#include <functional>
#include <memory>

class TDBDictionary;
class TNameValueList;
class TTableCreator;
class TTableInfo;

// What the create-table command needs of the create-table dialog. The widget
// library supplies the dialog in window mode through TCreateTableDialogFactoryScope; the
// core never depends on widgets.
class TCreateTableDialog {
public:
  virtual ~TCreateTableDialog() = default;
  // Takes the creator's type list, feature flags and type-mode choices.
  virtual void SetTableCreator(TTableCreator *creator) = 0;
  // Fills the schema list from the dictionary.
  virtual void SetDictionary(TDBDictionary *dictionary) = 0;
  virtual void SetTableName(const QString &name) = 0;
  // The proposed columns as name=type entries (not owned; kept until LoadFields).
  virtual void SetFields(const TNameValueList *fields) = 0;
  virtual void LoadFields() = 0;
  // Display mode ("View Table Struct"): the insert and delete buttons are hidden and
  // "OK" closes without any check.
  virtual void SetDisplayMode() = 0;
  // Shows an existing table's columns, keys and indexes (not owned; read at once).
  virtual void ShowTableInfo(const TTableInfo &info) = 0;
  // Shows the dialog modally; true when it created the table.
  virtual bool ShowModal() = 0;
  virtual QString GetTableName() const = 0;
};

using TCreateTableDialogFactory = std::function<std::unique_ptr<TCreateTableDialog>()>;
// Installs factory for the life of the object: the widget library's dialog in
// window mode, scripted dialogs in tests.
class TCreateTableDialogFactoryScope : public THookScope<TCreateTableDialogFactory> {
public:
  explicit TCreateTableDialogFactoryScope(TCreateTableDialogFactory factory);
};
// A new dialog from the installed factory; raises when there is none (command-line
// mode has no windows).
std::unique_ptr<TCreateTableDialog> CreateCreateTableDialog();
