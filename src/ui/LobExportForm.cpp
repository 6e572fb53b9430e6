/*
 * Lays out the Export Lob form and moves its settings to and from the export session that the base
 * form owns. Choosing a table runs cbTableChange, which loads the table's columns and fills the
 * LOB, name, extension and sub-folder lists through FillLists. In query mode the lists stay empty
 * until Show Lob Field reads the columns of the statement. ValidateInput checks the choices in
 * form order, FillTask copies them into FTask, and ShowTask puts a loaded task back on the form,
 * refilling the lists before selecting items in them.
 */
#include "ui/LobExportForm.h"

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "settings/GravelinSettings.h"
#include "tasks/SessionExecutor.h"
#include "transfer/ExportVerifier.h"
#include "transfer/FieldTypesInfo.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "ui/RadioGroup.h"
#include "ui/SqlKeywordHighlighter.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString kWhereHint = QStringLiteral("For example: where rownum<=100, \r\nor: where filetype='pdf'");

// Line breaks (CR LF or LF) become one blank each.
QString OneLine(QString text) {
  // CR LF is replaced before LF so that each such break becomes one blank rather than two:
  // "a\r\nb" becomes "a b".
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

QPlainTextEdit *TextBox(QWidget *parent, const QString &name, int lines) {
  auto *edit = new QPlainTextEdit(parent);
  edit->setObjectName(name);
  // The height fits the given number of lines plus 12 pixels; with a line spacing of 16, two lines
  // give 44.
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 12);
  return edit;
}

QComboBox *PickList(QWidget *parent, const QString &name) {
  auto *list = new QComboBox(parent);
  list->setObjectName(name);
  // The combo keeps room for 16 characters however short its items are.
  list->setMinimumContentsLength(16);
  return list;
}
} // namespace

// The base is constructed first and takes ownership of the session and the executor. FTask is then
// a typed pointer to that same session and stays valid as long as the base does.
TLobExportForm::TLobExportForm(QWidget *parent)
    : TTaskTransferForm(parent, std::make_unique<TLobExportSession>(),
                        std::make_unique<TLobExportSessionExecutor>()),
      FTask(static_cast<TLobExportSession *>(&TaskSession())) {
  setObjectName(QStringLiteral("LobExportForm"));
  setWindowTitle(QStringLiteral("Export Lob"));

  FFromType = new TRadioGroup(QStringLiteral("rgFromType"), QStringLiteral("From"),
                              {QStringLiteral("Table"), QStringLiteral("Query")}, this);
  FFromType->SetItemIndex(0);

  BuildSchemaTable(false);
  FTableRows = new QWidget(this);
  auto *tableGrid = new QGridLayout(FTableRows);
  tableGrid->setContentsMargins(0, 0, 0, 0);
  FWhere = TextBox(FTableRows, QStringLiteral("memWhere"), 2);
  FWhere->setToolTip(kWhereHint);
  // FSchema and FTable exist once BuildSchemaTable has run. They are moved into FTableRows so that
  // hiding that widget in query mode hides them too.
  FSchema->setParent(FTableRows);
  FTable->setParent(FTableRows);
  AddRow(tableGrid, 0, QStringLiteral("Schema"), FSchema, QStringLiteral("lblSchema"));
  AddRow(tableGrid, 1, QStringLiteral("Table: "), FTable, QStringLiteral("lblTable"));
  AddRow(tableGrid, 2, QStringLiteral("Where clause:"), FWhere, QStringLiteral("lblWhere"));

  FQueryRows = new QWidget(this);
  auto *queryGrid = new QGridLayout(FQueryRows);
  queryGrid->setContentsMargins(0, 0, 0, 0);
  FQuery = TextBox(FQueryRows, QStringLiteral("edtQuery"), 6);
  new TSqlKeywordHighlighter(FQuery->document());
  AddRow(queryGrid, 0, QStringLiteral("Query"), FQuery, QStringLiteral("lblQuery"));
  // Table mode is the initial choice, so the query rows start hidden.
  FQueryRows->hide();

  FLobField = PickList(this, QStringLiteral("cbLobField"));
  auto *showLob = new QPushButton(QStringLiteral("Show Lob Field"), this);
  showLob->setObjectName(QStringLiteral("btnShowLob"));
  auto *lobRow = new QWidget(this);
  auto *lobLayout = new QHBoxLayout(lobRow);
  lobLayout->setContentsMargins(0, 0, 0, 0);
  FLobField->setParent(lobRow);
  showLob->setParent(lobRow);
  lobLayout->addWidget(FLobField, 1);
  lobLayout->addWidget(showLob);

  FNameType = new TRadioGroup(QStringLiteral("rgName"), QStringLiteral("File Name:"),
                              {QStringLiteral("By Field"), QStringLiteral("By Serial")}, this);
  // The indexes of this group are compared with ntFromField and ntSerialNumber, and those of rgExt
  // with eetFromField and eetFixed, so the order of the items must keep matching those values.
  FNameType->SetItemIndex(ntSerialNumber);
  FNameField = PickList(this, QStringLiteral("cbNameField"));
  FNameType->InsertAfter(0, FNameField);
  auto *serialHint = new QLabel(QStringLiteral("1, 2, 3 ..."), this);
  serialHint->setObjectName(QStringLiteral("lblSerialHint"));
  FNameType->InsertAfter(1, serialHint);

  FExtType = new TRadioGroup(QStringLiteral("rgExt"), QStringLiteral("File Extension:"),
                             {QStringLiteral("By Field"), QStringLiteral("Custom")}, this);
  FExtType->SetItemIndex(eetFixed);
  FExtField = PickList(this, QStringLiteral("cbExtField"));
  FExtType->InsertAfter(0, FExtField);
  FExt = new QLineEdit(QStringLiteral("dat"), this);
  FExt->setObjectName(QStringLiteral("edtExt"));
  FExt->setMaximumWidth(90);
  FExtType->InsertAfter(1, FExt);

  FSaveTo = new QLineEdit(TLobExportSession::SelectDirectoryText, this);
  FSaveTo->setObjectName(QStringLiteral("deSaveTo"));

  FSubFolders = new TRadioGroup(
      QStringLiteral("rgSubFolders"), QStringLiteral("Sub Folders:"),
      {QStringLiteral("Do Not Create"), QStringLiteral("Create Per"), QStringLiteral("Create By Field")},
      this);
  FSubFolders->SetItemIndex(sfcDoNotCreate);
  FSubCount = new QSpinBox(this);
  FSubCount->setObjectName(QStringLiteral("seSubCount"));
  // ShowTask accepts a saved count only if it is at least 1, the minimum set here.
  FSubCount->setRange(1, 10000);
  FSubCount->setValue(100);
  FSubFolders->InsertAfter(1, FSubCount);
  auto *files = new QLabel(QStringLiteral("Files"), this);
  files->setObjectName(QStringLiteral("lblFiles"));
  // The Files label is inserted right after the spin box, so the option reads Create Per, then the
  // count, then Files.
  static_cast<QHBoxLayout *>(FSubFolders->layout())
      ->insertWidget(FSubFolders->layout()->indexOf(FSubCount) + 1, files);
  FSubField = PickList(this, QStringLiteral("cbSubFolderField"));
  FSubFolders->InsertAfter(2, FSubField);

  FManifest = new QCheckBox(QStringLiteral("Write SHA256SUMS"), this);
  FManifest->setObjectName(QStringLiteral("chkManifest"));
  FManifest->setToolTip(QStringLiteral("A manifest of every file with its SHA-256, which \"sha256sum -c "
                                       "SHA256SUMS\" and the Verify button check"));
  FSkipExisting = new QCheckBox(QStringLiteral("Skip Existing Files"), this);
  FSkipExisting->setObjectName(QStringLiteral("chkSkipExisting"));
  FSkipExisting->setToolTip(
      QStringLiteral("Keep a file that is already there with the value's length, as after "
                     "an interrupted run"));
  auto *optionsRow = new QWidget(this);
  auto *optionsLayout = new QHBoxLayout(optionsRow);
  optionsLayout->setContentsMargins(0, 0, 0, 0);
  FManifest->setParent(optionsRow);
  FSkipExisting->setParent(optionsRow);
  optionsLayout->addWidget(FManifest);
  optionsLayout->addWidget(FSkipExisting);
  optionsLayout->addStretch();

  auto *grid = new QGridLayout;
  grid->addWidget(FFromType, 0, 0, 1, 2);
  grid->addWidget(FTableRows, 1, 0, 1, 2);
  grid->addWidget(FQueryRows, 2, 0, 1, 2);
  AddRow(grid, 3, QStringLiteral("Lob Field: "), lobRow, QStringLiteral("lblLobField"));
  grid->addWidget(FNameType, 4, 0, 1, 2);
  grid->addWidget(FExtType, 5, 0, 1, 2);
  AddRow(grid, 6, QStringLiteral("Save To: "),
         PathRow(FSaveTo, QStringLiteral("btnSaveTo"), [this] { BrowseSaveTo(); }),
         QStringLiteral("lblSaveTo"));
  grid->addWidget(FSubFolders, 7, 0, 1, 2);
  // The options sit in the field column, under the fields rather than under the labels.
  grid->addWidget(optionsRow, 8, 1);
  grid->setColumnMinimumWidth(1, 420);
  // The labels of the table rows line up with the others.
  const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("Where clause:")) + 8;
  tableGrid->setColumnMinimumWidth(0, labelWidth);
  queryGrid->setColumnMinimumWidth(0, labelWidth);
  grid->setColumnMinimumWidth(0, labelWidth);

  FExport = new QPushButton(QStringLiteral("Export"), this);
  FExport->setObjectName(QStringLiteral("btnExport"));
  FExport->setDefault(true);
  FSave = new QPushButton(QStringLiteral("Save Task"), this);
  FSave->setObjectName(QStringLiteral("btnSave"));
  FVerify = new QPushButton(QStringLiteral("Verify"), this);
  FVerify->setObjectName(QStringLiteral("btnVerify"));
  FVerify->setToolTip(QStringLiteral("Check the folder's files against its SHA256SUMS and the values against "
                                     "the files"));

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(BuildButtons({FExport, FVerify, FSave}));
  layout->addWidget(BuildOutputArea(QStringLiteral("Log")));
  // With a fixed size constraint the window follows its contents, so it resizes when the table
  // rows and the query rows swap.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(FExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(FVerify, &QPushButton::clicked, this, [this] { btnVerifyClick(); });
  connect(FSave, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveClick(); }); });
  connect(showLob, &QPushButton::clicked, this, [this] { btnShowLobClick(); });
  // idClicked comes from clicks on the buttons, so ShowTask calls rgFromTypeClick and rgExtClick
  // itself after setting the indexes.
  connect(FFromType->Buttons(), &QButtonGroup::idClicked, this, [this] { rgFromTypeClick(); });
  connect(FExtType->Buttons(), &QButtonGroup::idClicked, this, [this] { rgExtClick(); });
}

TLobExportForm::~TLobExportForm() = default;

void TLobExportForm::SelectTable(const QString &schema, const QString &table) {
  // The schema is selected and its change handler run before the table is looked up. A name that
  // findText cannot find gives index -1, which leaves the combo with no current item.
  if (!schema.isEmpty() && FSchema->count() > 0) {
    FSchema->setCurrentIndex(FSchema->findText(schema));
    cbbSchemaChange();
  }
  if (!table.isEmpty() && FTable->count() > 0)
    FTable->setCurrentIndex(FTable->findText(table));
  // cbTableChange returns at once when no table text is left.
  cbTableChange();
}

void TLobExportForm::FillLists(const TFieldTypesInfo &info) {
  const QStringList &names = TGravelinSettings::UseLobValueAsName ? info.FieldNames : info.OtherFieldNames;
  // The name, extension and sub-folder lists all offer the same set of columns.
  FillList(FLobField, info.BlobFieldNames, true);
  FillList(FNameField, names, true);
  FillList(FExtField, names, true);
  FillList(FSubField, names, true);
}

void TLobExportForm::FillListsFromSql(const QString &sql) {
  TQueryFieldTypesInfo info;
  // When Guarded reports failure, the lists keep what they held before.
  if (!Guarded([&] {
        info.SetConnection(ObjectFactory()->GetConnection());
        info.Load(sql);
      }))
    return;
  FLobField->clear();
  FNameField->clear();
  FExtField->clear();
  FillLists(info);
}

void TLobExportForm::cbTableChange() {
  const QString table = TableText().trimmed();
  if (table.isEmpty())
    return;
  TTableFieldTypesInfo info;
  if (!Guarded([&] {
        info.UseObjectFactory(ObjectFactory());
        info.Load(SchemaText(), table);
      }))
    return;
  FillLists(info);
  // When the table's own info yields no columns to name files by, the columns of the dictionary's
  // select statement for the table are tried instead.
  if (FNameField->count() == 0) {
    QString sql;
    if (Guarded([&] { sql = Dictionary()->GetSelectSql(SchemaText(), table); }))
      FillListsFromSql(sql);
  }
}

void TLobExportForm::rgFromTypeClick() {
  const bool table = FFromType->ItemIndex() == 0;
  FTableRows->setVisible(table);
  FQueryRows->setVisible(!table);
  if (table) {
    cbTableChange();
    return;
  }
  // In query mode the lists are emptied until Show Lob Field reads the statement's columns, so no
  // column of the previous table stays selectable.
  FLobField->clear();
  FNameField->clear();
  FExtField->clear();
  FSubField->clear();
}

QString TLobExportForm::QueryText() const {
  QString query = FQuery->toPlainText().trimmed();
  // Only one final semicolon is removed: "select 1;;" becomes "select 1;".
  if (query.endsWith(QLatin1Char(';')))
    query.chop(1);
  return query;
}

void TLobExportForm::rgExtClick() { FExt->setEnabled(FExtType->ItemIndex() == eetFixed); }

void TLobExportForm::btnShowLobClick() {
  if (FFromType->ItemIndex() == 0) {
    cbTableChange();
    return;
  }
  // An empty query leaves the lists as they are.
  if (!QueryText().trimmed().isEmpty())
    FillListsFromSql(QueryText());
}

void TLobExportForm::BrowseSaveTo() {
  // The placeholder text means no folder has been chosen, so the dialog opens without a start
  // folder. A cancelled dialog returns an empty name and the field keeps its text.
  const QString current =
      FSaveTo->text() == TLobExportSession::SelectDirectoryText ? QString() : FSaveTo->text().trimmed();
  const QString folder = UserDialogs().GetExistingDirectory(this, current);
  if (!folder.isEmpty())
    FSaveTo->setText(folder);
}

bool TLobExportForm::ValidateInput() {
  const bool fromTable = FFromType->ItemIndex() == 0;
  // The checks run in form order and stop at the first failure, whose message and widget are
  // passed to Fail.
  if (fromTable && TableText().isEmpty())
    return Fail(QStringLiteral("select a table"), FTable);
  if (!fromTable && FQuery->toPlainText().trimmed().isEmpty())
    return Fail(QStringLiteral("input a query"), FQuery);
  if (FLobField->currentText().isEmpty())
    return Fail(QStringLiteral("select a lob field"), FLobField);
  if (FNameType->ItemIndex() == ntFromField && FNameField->currentText().isEmpty())
    return Fail(QStringLiteral("select a field as name"), FNameField);
  if (FExtType->ItemIndex() == eetFromField && FExtField->currentText().isEmpty())
    return Fail(QStringLiteral("select a field as file extension"), FExtField);
  // The untrimmed text is compared with the placeholder, while the existence check trims it, as
  // FillTask does.
  const QString folder = FSaveTo->text();
  if (folder.isEmpty() || folder == TLobExportSession::SelectDirectoryText)
    return Fail(QStringLiteral("select a directory"), FSaveTo);
  if (!QFileInfo(folder.trimmed()).isDir())
    return Fail(QStringLiteral("The \"Save To\" folder is not exists."), FSaveTo);
  // A sub-folder field is required only for Create By Field; Create Per always has a count from
  // the spin box.
  if (FSubFolders->ItemIndex() == sfcCreateByField && FSubField->currentText().isEmpty())
    return Fail(QStringLiteral("select a field as sub folder"), FSubField);
  return true;
}

void TLobExportForm::FillTask() {
  const bool fromTable = FFromType->ItemIndex() == 0;
  // FromType is 0 for a table and 1 for a query.
  FTask->FromType = fromTable ? 0 : 1;
  FTask->Schema = SchemaText();
  FTask->Table = TableText();
  FTask->Where = OneLine(FWhere->toPlainText());
  // A query the task holds is the statement that runs whatever the mode, so in
  // table mode the text left in the hidden query editor stays out of the task: the
  // run and the saved file then read the table with its condition, as shown.
  FTask->Query = fromTable ? QString() : OneLine(QueryText());
  FTask->LobField = FLobField->currentText();
  // Any index other than the from-field one, including -1 when no button is checked, is stored as
  // the serial or fixed choice.
  FTask->NameType = FNameType->ItemIndex() == ntFromField ? ntFromField : ntSerialNumber;
  FTask->NameField = FNameField->currentText();
  FTask->ExtType = FExtType->ItemIndex() == eetFromField ? eetFromField : eetFixed;
  FTask->ExtField = FExtField->currentText();
  // The fields of the options that were not chosen are stored too, so a saved task keeps them.
  FTask->Ext = FExt->text();
  // The existence check trims the folder; the run uses the folder it checked.
  FTask->UnloadFolder = FSaveTo->text().trimmed();
  FTask->SetSubFolderCreateType(FSubFolders->ItemIndex());
  FTask->SubCount = FSubCount->value();
  FTask->SubField = FSubField->currentText();
  FTask->Manifest = FManifest->isChecked();
  FTask->SkipExisting = FSkipExisting->isChecked();
}

void TLobExportForm::ShowTask() {
  // Any FromType other than 1 shows table mode. rgFromTypeClick runs first so that the right rows
  // show and, in table mode, the lists are refilled.
  FFromType->SetItemIndex(FTask->FromType == 1 ? 1 : 0);
  rgFromTypeClick();
  if (FTask->FromType == 1) {
    FQuery->setPlainText(FTask->Query);
    if (!FTask->Query.trimmed().isEmpty())
      FillListsFromSql(QueryText());
  } else {
    // The schema and then the table are selected, each followed by its change handler, so the
    // field lists are filled from the saved table before the saved columns are selected in them.
    if (!FTask->Schema.isEmpty()) {
      SelectComboItem(FSchema, FTask->Schema);
      cbbSchemaChange();
    }
    if (!FTask->Table.isEmpty()) {
      SelectComboItem(FTable, FTask->Table);
      cbTableChange();
    }
    FWhere->setPlainText(FTask->Where);
  }
  SelectComboItem(FLobField, FTask->LobField);
  FNameType->SetItemIndex(FTask->NameType);
  SelectComboItem(FNameField, FTask->NameField);
  FExtType->SetItemIndex(FTask->ExtType);
  SelectComboItem(FExtField, FTask->ExtField);
  // rgExtClick makes the enabled state of the custom extension box match the restored choice.
  rgExtClick();
  FExt->setText(FTask->Ext);
  FSaveTo->setText(FTask->UnloadFolder);
  FSubFolders->SetItemIndex(FTask->SubFolderCreateType);
  // A count below the spin box minimum of 1 keeps the current value, which is 100 on a new form.
  if (FTask->SubCount >= FSubCount->minimum())
    FSubCount->setValue(FTask->SubCount);
  SelectComboItem(FSubField, FTask->SubField);
  FManifest->setChecked(FTask->Manifest);
  FSkipExisting->setChecked(FTask->SkipExisting);
}

void TLobExportForm::btnExportClick() { RunTask(); }

void TLobExportForm::btnVerifyClick() {
  // The lambda reads the folder and the settings from FTask rather than from the widgets.
  RunReport([this] { return CheckExport(FTask->UnloadFolder, FTask, ObjectFactory()).Lines(); });
}
