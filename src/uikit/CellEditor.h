#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TRowSet;

// A cell editor as the query window uses it: bound to one field of the current row
// of a row set, it opens its window on that value. The field editors and their
// viewers supply the implementations; the query window only sees this.
class TCellEditor {
public:
  virtual ~TCellEditor() = default;
  // The row set whose current row is edited (not owned); nullptr unbinds.
  virtual void SetDataSource(TRowSet *rows) { FDataSource = rows; }
  virtual TRowSet *DataSource() const { return FDataSource; }
  virtual void SetDataField(const QString &name) { FDataField = name; }
  virtual QString DataField() const { return FDataField; }
  virtual void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  virtual bool ReadOnly() const { return FReadOnly; }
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
enum class TCellEditorKind { String, Binary, Blob };
using TCellEditorMaker = std::function<std::unique_ptr<TCellEditor>(TCellEditorKind kind, QWidget *owner)>;
// Query windows get their maker from the window services they are made with.
