/*
 * Builds the window that merges one LOB column of a table's rows into a single file, and runs the
 * merge. Choosing a table refills the LOB field list from that table's field types. Save validates
 * the inputs, sets up a TLobMerger from the widgets and runs it, with the output area pointed at
 * the merger's status for the length of the run. While the merge runs, its address is kept in
 * FMerger so Stop can reach it, and it is cleared on every way out of the run.
 */
#include "ui/LobMergeForm.h"

#include "transfer/FieldTypesInfo.h"
#include "transfer/LobMerger.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLobMergeForm::TLobMergeForm(QWidget *parent) : TTransferForm(parent) {
  setObjectName(QStringLiteral("LobMergeForm"));
  setWindowTitle(QStringLiteral("Merge LOBs to a file"));
  BuildSchemaTable(true);
  FLobField = new QComboBox(this);
  FLobField->setObjectName(QStringLiteral("cbLobField"));
  FLobField->setEditable(true);
  FWhere = new QPlainTextEdit(this);
  FWhere->setObjectName(QStringLiteral("memWhere"));
  FWhere->setToolTip(QStringLiteral("For example: where rownum<=100, \r\nor: where filetype='pdf'"));
  // Three lines of the current font plus 12 pixels, enough for a short clause without a scroll
  // bar.
  FWhere->setFixedHeight(FWhere->fontMetrics().lineSpacing() * 3 + 12);
  FSaveFile = new QLineEdit(this);
  FSaveFile->setObjectName(QStringLiteral("edtSaveFile"));

  auto *grid = new QGridLayout;
  AddRow(grid, 0, QStringLiteral("Schema"), FSchema, QStringLiteral("lblSchema"));
  AddRow(grid, 1, QStringLiteral("Table: "), FTable, QStringLiteral("lblTable"));
  AddRow(grid, 2, QStringLiteral("Lob Field: "), FLobField, QStringLiteral("lblLobField"));
  AddRow(grid, 3, QStringLiteral("Where clause:"), FWhere, QStringLiteral("lblWhere"));
  AddRow(grid, 4, QStringLiteral("Save to file: "),
         PathRow(FSaveFile, QStringLiteral("btnSaveFile"), [this] { BrowseSaveFile(); }),
         QStringLiteral("lblSaveFile"));
  grid->setColumnMinimumWidth(1, 380);

  FSave = new QPushButton(QStringLiteral("Save"), this);
  FSave->setObjectName(QStringLiteral("btnSave"));
  FSave->setDefault(true);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(BuildButtons({FSave}));
  layout->addWidget(BuildOutputArea(QStringLiteral("Output")));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(FSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
}

TLobMergeForm::~TLobMergeForm() = default;

void TLobMergeForm::cbTableChange() {
  if (TableText().isEmpty())
    return;
  TTableFieldTypesInfo info;
  // When reading the field types fails, Guarded answers false and the LOB list keeps its old
  // entries.
  if (!Guarded([&] {
        info.UseObjectFactory(ObjectFactory());
        info.Load(SchemaText(), TableText());
      }))
    return;
  // The list is filled from info's BlobFieldNames; the combo is editable, so another name can
  // still be typed.
  FillList(FLobField, info.BlobFieldNames, true);
}

void TLobMergeForm::BrowseSaveFile() {
  const QString file = UserDialogs().GetSaveFileName(this, QStringLiteral("All files (*)"), QString());
  if (!file.isEmpty())
    FSaveFile->setText(file);
}

// Checks the table, the LOB field and the file in that order, and stops at the first one that is
// empty.
bool TLobMergeForm::ValidateInput() {
  if (TableText().isEmpty())
    return Fail(QStringLiteral("select a table"), FTable);
  if (FLobField->currentText().isEmpty())
    return Fail(QStringLiteral("select a lob field"), FLobField);
  if (FSaveFile->text().isEmpty())
    return Fail(QStringLiteral("select a file"), FSaveFile);
  return true;
}

void TLobMergeForm::btnSaveClick() {
  // A second click while a merge is running is ignored.
  if (Running() || !ValidateInput())
    return;
  // Cleared first, so a run that fails or throws leaves LastRunResult false.
  FLastResult = false;
  Guarded([this] {
    TLobMerger merger(ObjectFactory());
    merger.SetSchema(SchemaText());
    merger.SetTable(TableText());
    merger.SetWhere(FWhere->toPlainText());
    merger.SetLobField(FLobField->currentText());
    merger.SetOutputFile(FSaveFile->text());
    FOutputer.Clear();
    FOutputer.Status = &merger.Status();
    FOutputer.Attach();
    // Its destructor runs on every exit from this block, normal or thrown. Because forget is
    // declared after merger, it runs before merger is destroyed, so neither Stop nor the output
    // area ever holds the address of a merger that is gone.
    struct TForget {
      TLobMergeForm *form;
      ~TForget() {
        form->FMerger = nullptr;
        form->FOutputer.Status = nullptr;
      }
    } forget{this};
    FMerger = &merger;
    RunGuarded([&] { FLastResult = merger.Execute(); });
  });
}

// Reaches only a merge in progress; at any other time FMerger is null and the click does nothing.
void TLobMergeForm::btnStopClick() {
  if (FMerger)
    FMerger->Stop();
}
