/*
 * Lays out the Import Lob form, which loads files from a folder into a LOB column of a table, and
 * moves its settings to and from the import session that the base form owns. Picking a table runs
 * cbTableChange to fill the LOB, file name and folder-field lists. ValidateInput checks the
 * choices, FillTask copies them into FTask, and ShowTask puts a loaded task back, refilling the
 * lists before selecting items in them. Preview reports, without writing anything, what an import
 * of FTask would do for each file.
 */
#include "ui/LobImportForm.h"

#include "tasks/SessionExecutor.h"
#include "transfer/FieldTypesInfo.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "ui/RadioGroup.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// FTask points at the session handed to the base, which owns it.
TLobImportForm::TLobImportForm(QWidget *parent)
    : TTaskTransferForm(parent, std::make_unique<TLobImportSession>(),
                        std::make_unique<TLobImportSessionExecutor>()),
      FTask(static_cast<TLobImportSession *>(&TaskSession())) {
  setObjectName(QStringLiteral("LobImportForm"));
  setWindowTitle(QStringLiteral("Import Lob"));

  BuildSchemaTable(false);
  FLobField = new QComboBox(this);
  FLobField->setObjectName(QStringLiteral("cbLobField"));
  FLoadFolder = new QLineEdit(TLobImportSession::SelectDirectoryText, this);
  FLoadFolder->setObjectName(QStringLiteral("edtLoadFolder"));
  FIncludeSubFolder = new QCheckBox(QStringLiteral("Recursive Folders"), this);
  FIncludeSubFolder->setObjectName(QStringLiteral("chkIncludeSubFolder"));
  FNameField = new QComboBox(this);
  FNameField->setObjectName(QStringLiteral("cbNameField"));
  FIncludeNameExt = new QCheckBox(QStringLiteral("Include File Extension"), this);
  FIncludeNameExt->setObjectName(QStringLiteral("chkIncludeNameExt"));
  FHasFolderField = new QCheckBox(QStringLiteral("Folder Field: "), this);
  FHasFolderField->setObjectName(QStringLiteral("chkFolderField"));
  FFolderField = new QComboBox(this);
  FFolderField->setObjectName(QStringLiteral("cbbFolderField"));
  // The folder-field list starts disabled to match the unchecked box, and chkFolderFieldClick
  // keeps the two in step.
  FFolderField->setEnabled(false);
  FFolderField->setToolTip(QStringLiteral("Enable it will save the folder location to a field"));
  FImportType = new TRadioGroup(QStringLiteral("rgImportType"), QStringLiteral("Import Type"),
                                {QStringLiteral("Insert"), QStringLiteral("Update")}, this);
  FImportType->SetItemIndex(0);
  FExtType = new TRadioGroup(QStringLiteral("rgExt"), QStringLiteral("File Extension:"),
                             {QStringLiteral("All"), QStringLiteral("Custom")}, this);
  FExtType->SetItemIndex(0);
  // The extension box starts disabled because All, index 0, is the initial choice; rgExtClick
  // enables it for Custom.
  FExt = new QLineEdit(QStringLiteral("dat"), FExtType);
  FExt->setObjectName(QStringLiteral("edtExt"));
  FExt->setEnabled(false);
  FExt->setMaximumWidth(90);
  FExtType->InsertAfter(1, FExt);

  auto *grid = new QGridLayout;
  AddRow(grid, 0, QStringLiteral("Schema"), FSchema, QStringLiteral("lblSchema"));
  AddRow(grid, 1, QStringLiteral("Table: "), FTable, QStringLiteral("lblTable"));
  AddRow(grid, 2, QStringLiteral("Lob Field: "), FLobField, QStringLiteral("lblLobField"));
  AddRow(grid, 3, QStringLiteral("Load From: "),
         PathRow(FLoadFolder, QStringLiteral("btnLoadFolder"), [this] { BrowseLoadFolder(); }),
         QStringLiteral("lblLoadFolder"));
  grid->addWidget(FIncludeSubFolder, 4, 1);
  AddRow(grid, 5, QStringLiteral("Filename Field:"), FNameField, QStringLiteral("lblNameField"));
  grid->addWidget(FIncludeNameExt, 6, 1);
  grid->addWidget(FHasFolderField, 7, 0);
  grid->addWidget(FFolderField, 7, 1);
  grid->addWidget(FImportType, 8, 0, 1, 2);
  grid->addWidget(FExtType, 9, 0, 1, 2);
  grid->setColumnMinimumWidth(1, 340);

  FImport = new QPushButton(QStringLiteral("Import"), this);
  FImport->setObjectName(QStringLiteral("btnImport"));
  FImport->setDefault(true);
  FSave = new QPushButton(QStringLiteral("Save Task"), this);
  FSave->setObjectName(QStringLiteral("btnSave"));
  FPreview = new QPushButton(QStringLiteral("Preview"), this);
  FPreview->setObjectName(QStringLiteral("btnPreview"));
  FPreview->setToolTip(QStringLiteral("Show per file the key and whether the import would insert, update or "
                                      "fail, without writing anything"));

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(BuildButtons({FPreview, FImport, FSave}));
  layout->addWidget(BuildOutputArea(QStringLiteral("Log")));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(FImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
  connect(FPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
  connect(FSave, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveClick(); }); });
  connect(FExtType->Buttons(), &QButtonGroup::idClicked, this, [this] { rgExtClick(); });
  // setChecked emits no clicked signal, so ShowTask calls chkFolderFieldClick and rgExtClick
  // itself after restoring the boxes.
  connect(FHasFolderField, &QCheckBox::clicked, this, [this] { chkFolderFieldClick(); });
}

TLobImportForm::~TLobImportForm() = default;

void TLobImportForm::SelectTable(const QString &schema, const QString &table) {
  // A name that findText cannot find sets index -1, which leaves that combo with no current item.
  if (!schema.isEmpty() && FSchema->count() > 0) {
    FSchema->setCurrentIndex(FSchema->findText(schema));
    cbbSchemaChange();
  }
  if (!table.isEmpty() && FTable->count() > 0)
    FTable->setCurrentIndex(FTable->findText(table));
  cbTableChange();
}

void TLobImportForm::cbTableChange() {
  const QString table = TableText().trimmed();
  if (table.isEmpty())
    return;
  TTableFieldTypesInfo info;
  if (!Guarded([&] {
        info.UseObjectFactory(ObjectFactory());
        info.Load(SchemaText(), table);
      }))
    return;
  // LOB columns fill only the LOB list; the file name and folder field are chosen among the other
  // columns.
  FillList(FLobField, info.BlobFieldNames, true);
  FillList(FNameField, info.OtherFieldNames, true);
  FillList(FFolderField, info.OtherFieldNames, false);
}

void TLobImportForm::rgExtClick() { FExt->setEnabled(FExtType->ItemIndex() == ietOnlyExt); }

void TLobImportForm::chkFolderFieldClick() { FFolderField->setEnabled(FHasFolderField->isChecked()); }

// The placeholder text means no start folder, and the empty result of a cancelled dialog keeps the
// field as it is.
void TLobImportForm::BrowseLoadFolder() {
  const QString current =
      FLoadFolder->text() == TLobImportSession::SelectDirectoryText ? QString() : FLoadFolder->text();
  const QString folder = UserDialogs().GetExistingDirectory(this, current);
  if (!folder.isEmpty())
    FLoadFolder->setText(folder);
}

bool TLobImportForm::ValidateInput() {
  // The checks stop at the first failure, in form order. The folder is only tested for being empty
  // or the placeholder, not for existing.
  if (TableText().isEmpty())
    return Fail(QStringLiteral("select a table"), FTable);
  if (FLobField->currentText().isEmpty())
    return Fail(QStringLiteral("select a lob field"), FLobField);
  if (FNameField->currentText().isEmpty())
    return Fail(QStringLiteral("select a field as name"), FNameField);
  if (FHasFolderField->isChecked() && FFolderField->currentText().isEmpty())
    return Fail(QStringLiteral("select a folder field "), FFolderField);
  if (FExtType->ItemIndex() == ietOnlyExt && FExt->text().isEmpty())
    return Fail(QStringLiteral("input file extension"), FExt);
  if (FLoadFolder->text().isEmpty() || FLoadFolder->text() == TLobImportSession::SelectDirectoryText)
    return Fail(QStringLiteral("select a directory"), FLoadFolder);
  return true;
}

void TLobImportForm::FillTask() {
  FTask->Schema = SchemaText();
  FTask->Table = TableText();
  FTask->LobField = FLobField->currentText();
  FTask->NameField = FNameField->currentText();
  FTask->LoadFolder = FLoadFolder->text();
  FTask->IncludeSubFolder = FIncludeSubFolder->isChecked();
  FTask->IncludeNameExt = FIncludeNameExt->isChecked();
  FTask->HasFolderField = FHasFolderField->isChecked();
  // Hidden choices are cleared: FolderField is empty when the box is off, and Ext is empty when
  // all files are chosen, so the task carries only what applies.
  FTask->FolderField = FTask->HasFolderField ? FFolderField->currentText() : QString();
  // Any index other than the Update one, including -1, is stored as an insert. Because ShowTask
  // feeds these values back to SetItemIndex, the radio order must match itInsert, itUpdate,
  // ietAllFiles and ietOnlyExt.
  FTask->ImportType = FImportType->ItemIndex() == itUpdate ? itUpdate : itInsert;
  FTask->ExtType = FExtType->ItemIndex() == ietOnlyExt ? ietOnlyExt : ietAllFiles;
  FTask->Ext = FTask->ExtType == ietAllFiles ? QString() : FExt->text();
}

void TLobImportForm::ShowTask() {
  // The schema and then the table are selected, each with its change handler, so the lists hold
  // the saved table's columns before the saved names are selected in them.
  if (!FTask->Schema.isEmpty()) {
    SelectComboItem(FSchema, FTask->Schema);
    cbbSchemaChange();
  }
  if (!FTask->Table.isEmpty()) {
    SelectComboItem(FTable, FTask->Table);
    cbTableChange();
  }
  SelectComboItem(FLobField, FTask->LobField);
  SelectComboItem(FNameField, FTask->NameField);
  SelectComboItem(FFolderField, FTask->FolderField);
  FLoadFolder->setText(FTask->LoadFolder);
  // rgExtClick, run after the index is set, decides whether the extension box is enabled; the
  // saved Ext, which is empty for All, then fills it.
  FExtType->SetItemIndex(FTask->ExtType);
  rgExtClick();
  FExt->setText(FTask->Ext);
  FImportType->SetItemIndex(FTask->ImportType);
  FIncludeSubFolder->setChecked(FTask->IncludeSubFolder);
  FIncludeNameExt->setChecked(FTask->IncludeNameExt);
  FHasFolderField->setChecked(FTask->HasFolderField);
  // The folder list's enabled state follows the restored check box.
  chkFolderFieldClick();
}

void TLobImportForm::btnImportClick() { RunTask(); }

void TLobImportForm::btnPreviewClick() {
  // Runs the importer's preview on FTask. The report lists the importer's warnings first, then one
  // line per file, then a summary.
  RunReport([this] {
    TLobImporter importer(ObjectFactory());
    importer.ImportSession = FTask;
    const QList<TImportPreviewEntry> entries = importer.Preview();
    QStringList lines = importer.PreviewWarnings;
    // There is one counter per action, indexed by each entry's Action value just as paInsert,
    // paUpdate and paFail index it. For example, five files with three inserts, one update and one
    // failure give "Preview: 5 files, 3 to insert, 1 to update, 1 would fail".
    int counts[3] = {0, 0, 0};
    for (const TImportPreviewEntry &entry : entries) {
      ++counts[entry.Action];
      lines << entry.Line();
    }
    lines << QStringLiteral(
                 "Preview: %1 files, %2 to insert, %3 to update, %4 would fail; nothing was written.")
                 .arg(entries.size())
                 .arg(counts[TImportPreviewEntry::paInsert])
                 .arg(counts[TImportPreviewEntry::paUpdate])
                 .arg(counts[TImportPreviewEntry::paFail]);
    return lines;
  });
}
