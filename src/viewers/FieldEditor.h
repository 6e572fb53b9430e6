#pragma once

#include "uikit/CellEditor.h"

#include <memory>

class QWidget;
class TDBViewFormSelector;
class TFieldEditForm;
class TFieldLink;

// Opens the value of one field of the current row in a modal "Field Data Editor"
// window with one tab per view. The link, the window and the selector are made
// once and reused for every cell and row.
class TFieldEditor : public TCellEditor {
public:
  explicit TFieldEditor(QWidget *owner = nullptr);
  ~TFieldEditor() override;

  void SetDataSource(TRowSet *rows) override;
  TRowSet *DataSource() const override;
  void SetDataField(const QString &name) override;
  QString DataField() const override;
  void SetReadOnly(bool readOnly) override;
  bool ReadOnly() const override;

  // False at once (showing nothing) without a data source; true after the window
  // closed.
  bool Edit() override;

  TFieldLink *Link() const { return FLink.get(); }
  // Made on first use (the subclass chooses the window and the views).
  TFieldEditForm *EditForm();
  TDBViewFormSelector *Selector();

protected:
  virtual std::unique_ptr<TFieldEditForm> CreateEditForm(QWidget *owner);
  virtual std::unique_ptr<TDBViewFormSelector> CreateSelector() = 0;

private:
  void Construct();

  QWidget *FOwner = nullptr;
  std::unique_ptr<TFieldLink> FLink;
  std::unique_ptr<TFieldEditForm> FEditForm;
  std::unique_ptr<TDBViewFormSelector> FSelector;
};

// ftString, ftFixedChar, ftWideString.
class TStringEditor : public TFieldEditor {
public:
  using TFieldEditor::TFieldEditor;

protected:
  std::unique_ptr<TDBViewFormSelector> CreateSelector() override;
};

// ftBytes, ftVarBytes.
class TBinaryEditor : public TFieldEditor {
public:
  using TFieldEditor::TFieldEditor;

protected:
  std::unique_ptr<TDBViewFormSelector> CreateSelector() override;
};

// Every large-object field.
class TBlobFieldEditor : public TFieldEditor {
public:
  using TFieldEditor::TFieldEditor;

protected:
  std::unique_ptr<TDBViewFormSelector> CreateSelector() override;
};

// The editor of that kind: the cell editor maker of the program's query windows.
std::unique_ptr<TCellEditor> MakeFieldEditor(TCellEditorKind kind, QWidget *owner);
