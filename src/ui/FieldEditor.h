#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TRowSet;

// A field editor as the query window uses it: bound to one field of the current row
// of a row set, it opens its window on that value. The field editors and their
// viewers supply the implementations; the query window only sees this.
class TFieldEditor {
public:
  virtual ~TFieldEditor() = default;
  // The row set whose current row is edited (not owned); nullptr unbinds.
  void SetDataSource(TRowSet *rows) { FDataSource = rows; }
  TRowSet *DataSource() const { return FDataSource; }
  void SetDataField(const QString &name) { FDataField = name; }
  const QString &DataField() const { return FDataField; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool ReadOnly() const { return FReadOnly; }
  // Opens the editor modally on the bound field; false at once (showing nothing)
  // without a data source.
  virtual bool Edit() = 0;

private:
  TRowSet *FDataSource = nullptr;
  QString FDataField;
  bool FReadOnly = false;
};

// The three editors a query window owns: character fields, short binary fields and
// large objects.
enum class TFieldEditorKind { String, Binary, Blob };
using TFieldEditorMaker = std::function<std::unique_ptr<TFieldEditor>(TFieldEditorKind kind, QWidget *owner)>;
// Installed by the viewers at start-up (and by tests); nullptr removes it.
void SetFieldEditorMaker(TFieldEditorMaker maker);
// An editor of that kind, or nullptr when none is installed.
std::unique_ptr<TFieldEditor> CreateFieldEditor(TFieldEditorKind kind, QWidget *owner);
