/*
 * A cell editor opens one field of the current row in a modal form whose tabs are views chosen by
 * a selector. It owns the link, and on first use it builds the selector (picked by the subclass)
 * and the form, both wired to that same link. Edit leaves a row with no modifications back in
 * browse state, refreshes the link and shows the row. It then runs the dialog and, once the dialog
 * closes, finishes editing through the save question and unloads the view. MakeFieldEditor maps a
 * kind to one of three subclasses, which differ only in their selector.
 */
#include "viewers/FieldEditor.h"

#include "dataaccess/RowSet.h"
#include "viewers/DBViewForm.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldLink.h"

TFieldEditor::TFieldEditor(QWidget *owner) : FOwner(owner), FLink(std::make_unique<TFieldLink>()) {}

TFieldEditor::~TFieldEditor() {
  // The views go with the window; the selector only points at them.
  FEditForm.reset();
  FSelector.reset();
}

void TFieldEditor::SetDataSource(TRowSet *rows) { FLink->SetDataSource(rows); }

TRowSet *TFieldEditor::DataSource() const { return FLink->DataSource(); }

void TFieldEditor::SetDataField(const QString &name) { FLink->SetFieldName(name); }

QString TFieldEditor::DataField() const { return FLink->FieldName(); }

void TFieldEditor::SetReadOnly(bool readOnly) {
  FLink->SetReadOnly(readOnly);
  // Setting the link again refreshes whether the form offers Load.
  if (FEditForm)
    FEditForm->SetLink(FLink.get());
}

bool TFieldEditor::ReadOnly() const { return FLink->ReadOnly(); }

std::unique_ptr<TFieldEditForm> TFieldEditor::CreateEditForm(QWidget *) {
  return std::make_unique<TCommonFieldEditForm>();
}

void TFieldEditor::Construct() {
  // Construct builds things once; later calls reuse the same form and selector for every cell and
  // row.
  if (FEditForm)
    return;
  // The selector is made before the form, because SetSelector hands it the form's tab control.
  FSelector = CreateSelector();
  FSelector->SetLink(FLink.get());
  FEditForm = CreateEditForm(FOwner);
  FEditForm->SetLink(FLink.get());
  FEditForm->SetSelector(FSelector.get());
}

TFieldEditForm *TFieldEditor::EditForm() {
  Construct();
  return FEditForm.get();
}

TDBViewFormSelector *TFieldEditor::Selector() {
  Construct();
  return FSelector.get();
}

bool TFieldEditor::Edit() {
  TRowSet *rows = FLink->DataSource();
  // Without a data source, nothing is built or shown.
  if (!rows)
    return false;
  Construct();
  // A row that only stands in edit state goes back to browsing; one with changes
  // (typed in the grid, or a new row) keeps them: the save question covers them.
  if (!rows->Modified())
    rows->Cancel();
  FLink->DataChange();
  FEditForm->ShowRow();
  FEditForm->setWindowTitle(QStringLiteral("Column: ") + FLink->FieldName() +
                            (FLink->ReadOnly() ? QStringLiteral("  (ReadOnly)") : QString()));
  FEditForm->UpdateRowCommands();
  // exec blocks until the dialog closes, e.g. through Close.
  FEditForm->exec();
  // Edits still pending when the window closes get the same save question as a row move.
  FEditForm->FinishEditing();
  if (TDBViewForm *view = FSelector->CurrentView())
    view->UnloadView();
  return true;
}

std::unique_ptr<TDBViewFormSelector> TStringEditor::CreateSelector() {
  return std::make_unique<TStringDBViewFormSelector>();
}

std::unique_ptr<TDBViewFormSelector> TBinaryEditor::CreateSelector() {
  return std::make_unique<TBinaryDBViewFormSelector>();
}

std::unique_ptr<TDBViewFormSelector> TBlobFieldEditor::CreateSelector() {
  return std::make_unique<TX64BlobDBViewFormSelector>();
}

std::unique_ptr<TCellEditor> MakeFieldEditor(TCellEditorKind kind, QWidget *owner) {
  switch (kind) {
  case TCellEditorKind::String:
    return std::make_unique<TStringEditor>(owner);
  case TCellEditorKind::Binary:
    return std::make_unique<TBinaryEditor>(owner);
  case TCellEditorKind::Blob:
    return std::make_unique<TBlobFieldEditor>(owner);
  }
  // A kind not listed gives nullptr.
  return nullptr;
}
