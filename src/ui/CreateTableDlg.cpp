/*
 * Dialog that designs a table as two grids, columns and indexes, and either previews the generated
 * SQL or hands the design to the execute form. Rows come from detected fields (LoadFields), from
 * an existing table's catalog info (ShowTableInfo, often after SetDisplayMode), or from the Insert
 * buttons. The table creator set through SetTableCreator supplies the type list, name rules,
 * capabilities and SQL, so LoadFields, CheckDesign, ViewSql and Ok depend on it. Ok runs
 * CheckDesign, copies the grids into a TTableInfo with FillTableInfo and closes only when the
 * execute form reports the table created, while FDetectedTypes ties the Auto Detect mode to the
 * types first loaded.
 */
#include "ui/CreateTableDlg.h"

#include "db/DBDictionary.h"
#include "db/TableInfo.h"
#include "tablecreate/TableCreator.h"
#include "tablecreate/UniqueName.h"
#include "ui/TableCreateExecuteForm.h"
#include "uikit/Icons.h"
#include "uikit/ScintillaHeaders.h"
#include "uikit/SqlEditor.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/StrUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kAutoDetect = QStringLiteral("Auto Detect");
const QString kUnique = QStringLiteral("UNIQUE");
const QString kNonUnique = QStringLiteral("NON_UNIQUE");
const QString kViewSql = QStringLiteral("View SQL");
const QString kViewForm = QStringLiteral("View Form");
// Boolean cells go into the table info as "-1" for true and "0" for false; Flag writes them and
// ReadsTrue parses catalog values back, treating unreadable text as false.
const QString kTrue = QStringLiteral("-1");
const QString kFalse = QStringLiteral("0");

QString Flag(bool value) { return value ? kTrue : kFalse; }
bool ReadsTrue(const QString &text) { return StrToBoolDef(text, false); }
// Messages number rows from one: grid row 0 is reported as "Row: 1".
QString RowText(int row) { return QString::number(row + 1); }

// A grid cell edited with a drop-down: the column types (free text allowed) or the
// index kinds (a fixed list).
class TComboDelegate : public QStyledItemDelegate {
public:
  // editable true lets a type that is not in the list be typed in; FItems starts empty and must be
  // filled through SetItems before editing shows any choices.
  TComboDelegate(bool editable, QObject *parent) : QStyledItemDelegate(parent), FEditable(editable) {}
  void SetItems(const QStringList &items) { FItems = items; }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
    auto *combo = new QComboBox(parent);
    combo->setEditable(FEditable);
    combo->addItems(FItems);
    combo->setMaxVisibleItems(20);
    return combo;
  }
  // An exact match selects that entry; otherwise an editable combo shows the cell text as typed,
  // while a fixed one keeps its first item, so committing an unlisted index kind turns it into the
  // first choice.
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    auto *combo = static_cast<QComboBox *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    const int found = combo->findText(text, Qt::MatchExactly);
    if (found >= 0)
      combo->setCurrentIndex(found);
    else if (FEditable)
      combo->setEditText(text);
  }
  // Writes the combo's current text back, which for the editable type combo is whatever the user
  // typed.
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
  }

private:
  bool FEditable;
  QStringList FItems;
};

QTableWidgetItem *TextItem(const QString &text) { return new QTableWidgetItem(text); }

// Non-editable check cells drop ItemIsUserCheckable, so the box shows its state but the user
// cannot toggle it.
QTableWidgetItem *CheckItem(bool checked, bool editable) {
  auto *item = new QTableWidgetItem;
  item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                          : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

QToolButton *GridButton(QWidget *parent, const QString &name, const QString &hint, const QIcon &icon) {
  auto *button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setIcon(icon);
  button->setAutoRaise(true);
  return button;
}

// Each grid starts with no rows and single-cell selection, and edits on double-click, any key or a
// click on the selected cell; row height is the font height plus 10, e.g. 26 pixels for a 16-pixel
// font.
QTableWidget *Grid(QWidget *parent, const QString &name, const QStringList &headers) {
  auto *grid = new QTableWidget(0, int(headers.size()), parent);
  grid->setObjectName(name);
  grid->setHorizontalHeaderLabels(headers);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 10);
  grid->setAlternatingRowColors(true);
  return grid;
}
} // namespace

// BuildControls creates every control first; the execute form comes after them and must exist
// before SetTableCreator forwards the creator to it.
TCreateTableDlg::TCreateTableDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CreateTableDlg"));
  setWindowTitle(QStringLiteral("Create Table"));
  BuildControls();
  FExecuteForm = new TTableCreateExecuteForm(this);
  ShowPages();
}

TCreateTableDlg::~TCreateTableDlg() = default;

// Returns the header layout for BuildControls to place in the design panel. The mode combo starts
// with only Auto Detect and reacts through activated, that is to user choices, not to index
// changes made in code.
QLayout *TCreateTableDlg::BuildHead() {
  FSchemaLabel = new QLabel(QStringLiteral("Schema"), this);
  FSchemaLabel->setObjectName(QStringLiteral("lblSchema"));
  FSchema = new QComboBox(this);
  FSchema->setObjectName(QStringLiteral("cbbSchema"));
  FSchemaLabel->setBuddy(FSchema);
  auto *tableLabel = new QLabel(QStringLiteral("Table Name"), this);
  tableLabel->setObjectName(QStringLiteral("lblTableName"));
  FTableName = new QLineEdit(this);
  FTableName->setObjectName(QStringLiteral("edtTableName"));
  tableLabel->setBuddy(FTableName);
  auto *modeLabel = new QLabel(QStringLiteral("Field Type "), this);
  modeLabel->setObjectName(QStringLiteral("lblFieldTypeMode"));
  FFieldTypeMode = new QComboBox(this);
  FFieldTypeMode->setObjectName(QStringLiteral("cbbFieldTypeMode"));
  FFieldTypeMode->addItem(kAutoDetect);
  modeLabel->setBuddy(FFieldTypeMode);
  connect(FFieldTypeMode, &QComboBox::activated, this, &TCreateTableDlg::FieldTypeModeChanged);

  auto *head = new QGridLayout;
  head->addWidget(FSchemaLabel, 0, 0);
  head->addWidget(FSchema, 0, 1);
  head->addWidget(tableLabel, 0, 2);
  head->addWidget(FTableName, 0, 3);
  head->addWidget(modeLabel, 0, 4);
  head->addWidget(FFieldTypeMode, 0, 5);
  head->setColumnStretch(1, 2);
  head->setColumnStretch(3, 3);
  head->setColumnStretch(5, 2);
  return head;
}

// "View Form" with a menu of the two views; its own face switches to the other one.
void TCreateTableDlg::BuildChangeViewButton() {
  FChangeView = new QToolButton(this);
  FChangeView->setObjectName(QStringLiteral("btnChangeView"));
  FChangeView->setText(kViewForm);
  FChangeView->setPopupMode(QToolButton::MenuButtonPopup);
  FChangeView->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto *viewMenu = new QMenu(FChangeView);
  QAction *viewSql = viewMenu->addAction(kViewSql);
  viewSql->setObjectName(QStringLiteral("mniViewSql"));
  connect(viewSql, &QAction::triggered, this, &TCreateTableDlg::ViewSql);
  QAction *viewForm = viewMenu->addAction(kViewForm);
  viewForm->setObjectName(QStringLiteral("mniViewForm"));
  connect(viewForm, &QAction::triggered, this, &TCreateTableDlg::ViewForm);
  FChangeView->setMenu(viewMenu);
  connect(FChangeView, &QToolButton::clicked, this, &TCreateTableDlg::SwitchView);
}

// Toggles on the panel showing: from the design panel to the SQL view, from anything else back to
// the form.
void TCreateTableDlg::SwitchView() {
  if (FPanels->currentWidget() == FDesignPanel)
    ViewSql();
  else
    ViewForm();
}

// The stacked FPanels holds the design panel (header plus tab pages) and the SQL panel; the bottom
// row carries the view button, OK and Cancel.
void TCreateTableDlg::BuildControls() {
  QLayout *head = BuildHead();
  FPages = new QTabWidget(this);
  FPages->setObjectName(QStringLiteral("pcTable"));
  FColumnsPage = BuildColumnsPage();
  FIndexesPage = BuildIndexesPage();
  FPages->addTab(FColumnsPage, QStringLiteral("Columns"));
  FPages->addTab(FIndexesPage, QStringLiteral("Indexes"));

  FDesignPanel = new QWidget(this);
  FDesignPanel->setObjectName(QStringLiteral("pnlDesign"));
  auto *design = new QVBoxLayout(FDesignPanel);
  design->setContentsMargins(0, 0, 0, 0);
  design->addLayout(head);
  design->addWidget(FPages, 1);

  FSqlPanel = new QWidget(this);
  FSqlPanel->setObjectName(QStringLiteral("pnlSql"));
  FSqlView = CreateSqlEditor(FSqlPanel, QStringLiteral("synSql"), true);
  auto *sqlLayout = new QVBoxLayout(FSqlPanel);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  sqlLayout->addWidget(FSqlView);

  FPanels = new QStackedWidget(this);
  FPanels->addWidget(FDesignPanel);
  FPanels->addWidget(FSqlPanel);

  BuildChangeViewButton();
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TCreateTableDlg::Ok);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  connect(cancel, &QPushButton::clicked, this, &TCreateTableDlg::Cancel);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(FChangeView);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FPanels, 1);
  layout->addLayout(buttons);

  // Tab order runs through the header, the tabs, the columns grid and its buttons, then the bottom
  // row; the index page's controls are not in this chain.
  setTabOrder(FSchema, FTableName);
  setTabOrder(FTableName, FFieldTypeMode);
  setTabOrder(FFieldTypeMode, FPages);
  setTabOrder(FPages, FColumns);
  setTabOrder(FColumns, FInsertColumn);
  setTabOrder(FInsertColumn, FDeleteColumn);
  setTabOrder(FDeleteColumn, FChangeView);
  setTabOrder(FChangeView, ok);
  setTabOrder(ok, cancel);

  // A fixed border, sized for six grid columns and a dozen rows.
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  // Example: with an 'M' 9 pixels wide the dialog is fixed at 630 by 396 pixels.
  setFixedSize(em * 70, em * 44);
}

QWidget *TCreateTableDlg::BuildColumnsPage() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsColumns"));
  FColumns =
      Grid(page, QStringLiteral("grdColumns"),
           {QStringLiteral("Field Name"), QStringLiteral("Data Type"), QStringLiteral("Default "),
            QStringLiteral("Not Null"), QStringLiteral("Primary Key"), QStringLiteral("Auto Increment")});
  // The type column gets an editable drop-down whose list stays empty until SetTableCreator fills
  // it.
  FColumns->setItemDelegateForColumn(colType, new TComboDelegate(true, FColumns));
  QHeaderView *header = FColumns->horizontalHeader();
  // The name column takes the spare width; type and default start at 12 and 9 em, and the three
  // check columns fit their contents.
  header->setSectionResizeMode(colName, QHeaderView::Stretch);
  header->setSectionResizeMode(colType, QHeaderView::Interactive);
  const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
  FColumns->setColumnWidth(colType, em * 12);
  FColumns->setColumnWidth(colDefault, em * 9);
  for (int column : {int(colNotNull), int(colPrimaryKey), int(colAutoIncrement)})
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  // Every cell edit reaches ColumnItemChanged, so code that fills cells blocks the grid's signals
  // first.
  connect(FColumns, &QTableWidget::cellChanged, this, &TCreateTableDlg::ColumnItemChanged);
  FInsertColumn = GridButton(page, QStringLiteral("btnInsertColumn"), QStringLiteral("Insert Column"),
                             ThemeIcon(QStringLiteral("list-add"), QStringLiteral("row-insert")));
  connect(FInsertColumn, &QToolButton::clicked, this, &TCreateTableDlg::InsertColumn);
  FDeleteColumn = GridButton(page, QStringLiteral("btnDeleteColumn"), QStringLiteral("Delete Column"),
                             ThemeIcon(QStringLiteral("list-remove"), QStringLiteral("row-delete")));
  connect(FDeleteColumn, &QToolButton::clicked, this, &TCreateTableDlg::DeleteColumn);
  auto *tools = new QVBoxLayout;
  tools->addWidget(FInsertColumn);
  tools->addWidget(FDeleteColumn);
  tools->addStretch();
  auto *layout = new QHBoxLayout(page);
  layout->addWidget(FColumns, 1);
  layout->addLayout(tools);
  return page;
}

QWidget *TCreateTableDlg::BuildIndexesPage() {
  auto *page = new QWidget(this);
  page->setObjectName(QStringLiteral("tsIndexes"));
  FIndexes = Grid(page, QStringLiteral("grdIndexes"),
                  {QStringLiteral("Index Name"), QStringLiteral("Columns"), QStringLiteral("Index Type")});
  // The index kind is a fixed choice between UNIQUE and NON_UNIQUE; no other text can be picked in
  // the editor.
  auto *kinds = new TComboDelegate(false, FIndexes);
  kinds->SetItems({kUnique, kNonUnique});
  FIndexes->setItemDelegateForColumn(idxType, kinds);
  QHeaderView *header = FIndexes->horizontalHeader();
  header->setSectionResizeMode(idxName, QHeaderView::Stretch);
  header->setSectionResizeMode(idxColumns, QHeaderView::Stretch);
  header->setSectionResizeMode(idxType, QHeaderView::ResizeToContents);
  // The hints are those of the column buttons: the same two commands on this grid.
  FInsertIndex = GridButton(page, QStringLiteral("btnInsertIndex"), QStringLiteral("Insert Column"),
                            ThemeIcon(QStringLiteral("list-add"), QStringLiteral("row-insert")));
  connect(FInsertIndex, &QToolButton::clicked, this, &TCreateTableDlg::InsertIndex);
  FDeleteIndex = GridButton(page, QStringLiteral("btnDeleteIndex"), QStringLiteral("Delete Column"),
                            ThemeIcon(QStringLiteral("list-remove"), QStringLiteral("row-delete")));
  connect(FDeleteIndex, &QToolButton::clicked, this, &TCreateTableDlg::DeleteIndex);
  auto *tools = new QVBoxLayout;
  tools->addWidget(FInsertIndex);
  tools->addWidget(FDeleteIndex);
  tools->addStretch();
  auto *layout = new QHBoxLayout(page);
  layout->addWidget(FIndexes, 1);
  layout->addLayout(tools);
  return page;
}

// A null creator only clears the pointer and leaves the grids as they were. Otherwise the type
// list, the optional columns, the Indexes tab and the mode choices all follow the creator's
// capabilities, and Auto Detect is re-added first so it stays at index 0, which
// FieldTypeModeChanged relies on.
void TCreateTableDlg::SetTableCreator(TTableCreator *creator) {
  FTableCreator = creator;
  if (!creator)
    return;
  // The cast holds because BuildColumnsPage installs a TComboDelegate on this column.
  static_cast<TComboDelegate *>(FColumns->itemDelegateForColumn(colType))->SetItems(creator->FieldTypes());
  FColumns->setColumnHidden(colAutoIncrement, !creator->SupportsAutoIncrement());
  FColumns->setColumnHidden(colDefault, !creator->SupportsDefaultValue());
  FColumns->setColumnHidden(colNotNull, !creator->SupportsNotNull());
  const int indexesTab = FPages->indexOf(FIndexesPage);
  FPages->setTabVisible(indexesTab, creator->SupportsIndexes());
  FFieldTypeMode->clear();
  FFieldTypeMode->addItem(kAutoDetect);
  FFieldTypeMode->addItems(creator->TypeModeChoices());
  FExecuteForm->SetTableCreator(creator);
}

void TCreateTableDlg::SetDictionary(TDBDictionary *dictionary) {
  // Schemas show only when a dictionary is given and supports them; the list is cleared in every
  // case, and the dictionary's own SchemaName wins over the current schema when it is set.
  const bool schemas = dictionary && dictionary->SupportsSchemas();
  FSchemaLabel->setVisible(schemas);
  FSchema->setVisible(schemas);
  FSchema->clear();
  if (!schemas)
    return;
  FSchema->addItems(dictionary->GetSchemas());
  SetSchema(dictionary->SchemaName.isEmpty() ? dictionary->GetCurrentSchema() : dictionary->SchemaName);
}

void TCreateTableDlg::SetSchema(const QString &schema) {
  // An unknown schema gives findText -1, which leaves the combo with no selection.
  FSchema->setCurrentIndex(FSchema->findText(schema));
}

void TCreateTableDlg::SetTableName(const QString &name) {
  // The name goes through the creator's normalizing when a creator is set; without one the text is
  // kept as given.
  FTableName->setText(FTableCreator ? FTableCreator->NormalizeTableName(name) : name);
}

QString TCreateTableDlg::GetTableName() const { return FTableName->text(); }

void TCreateTableDlg::ClearGrids() {
  FColumns->setRowCount(0);
  FIndexes->setRowCount(0);
}

void TCreateTableDlg::ShowPages() {
  // Selects the Indexes page and then the Columns page, so Columns ends up current.
  FPages->setCurrentWidget(FIndexesPage);
  FPages->setCurrentWidget(FColumnsPage);
}

void TCreateTableDlg::SelectAutoDetect() {
  // Returns to index 0, Auto Detect, with the combo's signals blocked, after the grid has been
  // filled.
  const QSignalBlocker quiet(FFieldTypeMode);
  FFieldTypeMode->setCurrentIndex(0);
}

void TCreateTableDlg::AddColumnRow(int row, const QString &name, const QString &type,
                                   const QString &defaultValue, bool notNull, bool primaryKey,
                                   bool autoIncrement) {
  // Signals are blocked so filling the new row does not run ColumnItemChanged; the check boxes are
  // read-only only if FDisplayMode was set before this row was added.
  const QSignalBlocker quiet(FColumns);
  FColumns->insertRow(row);
  FColumns->setItem(row, colName, TextItem(name));
  FColumns->setItem(row, colType, TextItem(type));
  FColumns->setItem(row, colDefault, TextItem(defaultValue));
  FColumns->setItem(row, colNotNull, CheckItem(notNull, !FDisplayMode));
  FColumns->setItem(row, colPrimaryKey, CheckItem(primaryKey, !FDisplayMode));
  FColumns->setItem(row, colAutoIncrement, CheckItem(autoIncrement, !FDisplayMode));
}

void TCreateTableDlg::AddIndexRow(int row, const QString &name, const QString &columns, const QString &kind) {
  // No signal blocking is needed here: the index grid has no cellChanged handler.
  FIndexes->insertRow(row);
  FIndexes->setItem(row, idxName, TextItem(name));
  FIndexes->setItem(row, idxColumns, TextItem(columns));
  FIndexes->setItem(row, idxType, TextItem(kind));
}

// Without fields or a creator the grids just end up empty. Each field name is normalized and,
// while it clashes with an earlier one, passed through MakeUniqueName bounded by the creator's
// maximum name length, so two fields that normalize alike get different names. An empty detected
// type falls back to the creator's default, and the final name-to-type pairs are kept in
// FDetectedTypes for Auto Detect.
void TCreateTableDlg::LoadFields() {
  ClearGrids();
  FDetectedTypes.clear();
  if (!FFields || FFields->Count() == 0 || !FTableCreator)
    return;
  QStringList used;
  for (int i = 0; i < FFields->Count(); ++i) {
    QString name = FTableCreator->NormalizeFieldName(FFields->Name(i));
    while (used.contains(name))
      name = MakeUniqueName(name, FTableCreator->GetMaxFieldNameLength(), 4);
    used << name;
    QString type = FFields->ValueFromIndex(i);
    if (type.isEmpty())
      type = FTableCreator->DefaultFieldType();
    FDetectedTypes.insert(name, type);
    AddColumnRow(FColumns->rowCount(), name, type, QString(), false, false, false);
  }
  SelectAutoDetect();
  ShowPages();
}

// The columns and indexes are shown under the names the catalog gives: cleaning or
// case-folding them would show a table other than the one that exists.
void TCreateTableDlg::ShowTableInfo(const TTableInfo &info) {
  // Schema and table name are set before the grids are cleared, so they change even when the info
  // has no fields and the method returns early.
  SetSchema(info.SchemaName);
  FTableName->setText(info.TableName);
  ClearGrids();
  FDetectedTypes.clear();
  if (info.FieldNames.isEmpty())
    return;
  for (const QString &name : info.FieldNames) {
    QString type = info.ColumnValue(info.FieldTypes, name);
    // The default type is filled in only when a creator is set; otherwise an untyped column stays
    // empty.
    if (type.isEmpty() && FTableCreator)
      type = FTableCreator->DefaultFieldType();
    FDetectedTypes.insert(name, type);
    AddColumnRow(FColumns->rowCount(), name, type, info.ColumnValue(info.DefaultValues, name),
                 ReadsTrue(info.ColumnValue(info.NotNulls, name)),
                 ReadsTrue(info.ColumnValue(info.PrimaryKeys, name)),
                 ReadsTrue(info.ColumnValue(info.AutoIncrements, name)));
  }
  SelectAutoDetect();
  // Indexes are read by position from IndexColumns, and each kind is looked up by index name in
  // IndexKinds.
  for (int i = 0; i < info.IndexColumns.Count(); ++i) {
    const QString index = info.IndexColumns.Name(i);
    AddIndexRow(FIndexes->rowCount(), index, info.IndexColumns.ValueFromIndex(i),
                info.IndexKinds.Value(index));
  }
  ShowPages();
}

// Turns the dialog into a viewer: the insert and delete buttons are hidden, the name is read-only,
// the mode is disabled and both grids refuse editing, and Ok then only closes. Call it before
// loading rows, since only rows added afterwards get check boxes the user cannot toggle.
void TCreateTableDlg::SetDisplayMode() {
  FDisplayMode = true;
  for (QToolButton *button : {FInsertColumn, FDeleteColumn, FInsertIndex, FDeleteIndex})
    button->hide();
  FTableName->setReadOnly(true);
  FFieldTypeMode->setEnabled(false);
  for (QTableWidget *grid : {FColumns, FIndexes})
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// True only when Ok saw the execute form report the table created; any other way of closing leaves
// false.
bool TCreateTableDlg::ShowModal() {
  FCreated = false;
  exec();
  return FCreated;
}

// A cell that was never created reads as an empty string.
QString TCreateTableDlg::Cell(const QTableWidget *grid, int row, int column) const {
  const QTableWidgetItem *item = grid->item(row, column);
  return item ? item->text() : QString();
}

// Always reads the columns grid; a missing item counts as unchecked.
bool TCreateTableDlg::Checked(int row, int column) const {
  const QTableWidgetItem *item = FColumns->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

// Index 0 is Auto Detect (-1 an empty combo): each row gets the type FDetectedTypes holds for its
// current name, so a row inserted or renamed since loading gets an empty type. Any other choice
// writes that mode text into every row. Signals are blocked so rewriting the types does not
// trigger ColumnItemChanged.
void TCreateTableDlg::FieldTypeModeChanged() {
  const QSignalBlocker quiet(FColumns);
  const bool autoDetect = FFieldTypeMode->currentIndex() <= 0;
  const QString mode = FFieldTypeMode->currentText();
  for (int row = 0; row < FColumns->rowCount(); ++row) {
    const QString type = autoDetect ? FDetectedTypes.value(Cell(FColumns, row, colName)) : mode;
    if (QTableWidgetItem *item = FColumns->item(row, colType))
      item->setText(type);
    else
      FColumns->setItem(row, colType, TextItem(type));
  }
}

void TCreateTableDlg::ColumnItemChanged(int row, int column) {
  // Only unchecking Not Null needs a follow-up; checking it, or editing any other cell, does not.
  if (column == colNotNull && !Checked(row, colNotNull))
    NotNullChanged(row);
}

// A nullable column cannot stay a primary key or auto-increment, so both boxes in that row are
// cleared; blocking signals keeps these changes from coming back through ColumnItemChanged.
void TCreateTableDlg::NotNullChanged(int row) {
  if (Checked(row, colNotNull))
    return;
  const QSignalBlocker quiet(FColumns);
  for (int column : {int(colPrimaryKey), int(colAutoIncrement)})
    if (QTableWidgetItem *item = FColumns->item(row, column))
      item->setCheckState(Qt::Unchecked);
}

// Just after the selected row; at the top when nothing is selected.
int TCreateTableDlg::InsertPosition(QTableWidget *grid) {
  // Example: with 5 rows and row 2 selected the new row goes in at 3; a current row past the end
  // is first pulled back to the last row.
  int row = grid->currentRow();
  if (row >= grid->rowCount())
    row = grid->rowCount() - 1;
  return row < 0 || grid->selectedItems().isEmpty() ? 0 : row + 1;
}

// An empty grid returns false silently; with rows but no selected cell the given message is shown
// and nothing is removed.
bool TCreateTableDlg::DeleteSelectedRow(QTableWidget *grid, const QString &message) {
  if (grid->rowCount() == 0)
    return false;
  int row = grid->currentRow();
  if (row >= grid->rowCount())
    row = grid->rowCount() - 1;
  if (row < 0 || grid->selectedItems().isEmpty()) {
    UserDialogs().ShowMessage(this, message);
    return false;
  }
  grid->removeRow(row);
  return true;
}

void TCreateTableDlg::InsertColumn() {
  const int row = InsertPosition(FColumns);
  // The new row is blank and unchecked; its name cell becomes current so typing starts there.
  AddColumnRow(row, QString(), QString(), QString(), false, false, false);
  FColumns->setCurrentCell(row, colName);
}

void TCreateTableDlg::DeleteColumn() {
  DeleteSelectedRow(FColumns, QStringLiteral("Please select the COLUMN you want to delete."));
}

void TCreateTableDlg::InsertIndex() {
  const int row = InsertPosition(FIndexes);
  // A new index starts as NON_UNIQUE with an empty name and column list.
  AddIndexRow(row, QString(), QString(), kNonUnique);
  FIndexes->setCurrentCell(row, idxName);
}

void TCreateTableDlg::DeleteIndex() {
  DeleteSelectedRow(FIndexes, QStringLiteral("Please select the INDEX you want to delete."));
}

// Copies the grids with names, types and defaults trimmed, check boxes as "-1"/"0", and index
// kinds reduced to UNIQUE or NON_UNIQUE, so any other kind text becomes NON_UNIQUE. Nothing is
// checked here: ViewSql uses it on an unvalidated design, Ok only after Validate.
void TCreateTableDlg::FillTableInfo(TTableInfo &info) const {
  info.SchemaName = FSchema->currentText();
  info.TableName = FTableName->text().trimmed();
  for (int row = 0; row < FColumns->rowCount(); ++row) {
    const QString name = Cell(FColumns, row, colName).trimmed();
    info.FieldNames << name;
    info.FieldTypes.SetValue(name, Cell(FColumns, row, colType).trimmed());
    info.NotNulls.SetValue(name, Flag(Checked(row, colNotNull)));
    info.PrimaryKeys.SetValue(name, Flag(Checked(row, colPrimaryKey)));
    info.AutoIncrements.SetValue(name, Flag(Checked(row, colAutoIncrement)));
    info.DefaultValues.SetValue(name, Cell(FColumns, row, colDefault).trimmed());
  }
  for (int row = 0; row < FIndexes->rowCount(); ++row) {
    const QString name = Cell(FIndexes, row, idxName).trimmed();
    info.IndexColumns.SetValue(name, Cell(FIndexes, row, idxColumns).trimmed());
    info.IndexKinds.SetValue(name, Cell(FIndexes, row, idxType) == kUnique ? kUnique : kNonUnique);
  }
}

// Returns the first problem found, in a fixed order: table name, the column rows top to bottom,
// then the index rows, each with the row and grid column to focus; an empty result means the
// design passes. A creator must be set, as its name checks are called unconditionally.
TCreateTableProblem TCreateTableDlg::CheckDesign() const {
  using P = TCreateTableProblem;
  const QString table = FTableName->text().trimmed();
  if (table.isEmpty())
    return {QStringLiteral("Please input Table Name"), P::TableName};
  if (const QString message = FTableCreator->CheckTableName(table); !message.isEmpty())
    return {message, P::TableName};
  // Row -1 tells ShowProblem to switch to the grid without choosing a cell.
  if (FColumns->rowCount() == 0)
    return {QStringLiteral("No Field, Please add"), P::Columns, -1, colName};
  QStringList names;
  for (int row = 0; row < FColumns->rowCount(); ++row) {
    const QString name = Cell(FColumns, row, colName).trimmed();
    if (name.isEmpty())
      return {QStringLiteral("Please input Field Name, Row: ") + RowText(row), P::Columns, row, colName};
    if (const QString message = FTableCreator->CheckFieldName(name); !message.isEmpty())
      return {message + QStringLiteral(" Row: ") + RowText(row), P::Columns, row, colName};
    const QString type = Cell(FColumns, row, colType).trimmed();
    if (type.isEmpty())
      return {QStringLiteral("Please select Data Type, Row: ") + RowText(row), P::Columns, row, colType};
    // The primary-key rule uses the creator's large-object test on the type as typed.
    if (Checked(row, colPrimaryKey) && FTableCreator->IsLobType(type))
      return {QStringLiteral("can not set primary key to data type ") + type, P::Columns, row, colPrimaryKey};
    // Duplicates compare trimmed names exactly; example: "id" at grid rows 0 and 2 gives "at row 1
    // and row 3".
    if (const int earlier = int(names.indexOf(name)); earlier >= 0)
      return {QStringLiteral("Duplicate column name \"") + name + QStringLiteral("\" at row ") +
                  RowText(earlier) + QStringLiteral(" and row ") + RowText(row),
              P::Columns, row, colName};
    names << name;
  }
  QStringList indexes;
  for (int row = 0; row < FIndexes->rowCount(); ++row) {
    const QString name = Cell(FIndexes, row, idxName).trimmed();
    if (name.isEmpty())
      return {QStringLiteral("Please input Index Name, Row: ") + RowText(row), P::Indexes, row, idxName};
    if (const QString message = FTableCreator->CheckIndexName(name); !message.isEmpty())
      return {message + QStringLiteral(" Row: ") + RowText(row), P::Indexes, row, idxName};
    if (Cell(FIndexes, row, idxColumns).trimmed().isEmpty())
      return {QStringLiteral("Please input Columns, Row: ") + RowText(row), P::Indexes, row, idxColumns};
    if (const int earlier = int(indexes.indexOf(name)); earlier >= 0)
      return {QStringLiteral("Duplicate index name \"") + name + QStringLiteral("\" at row ") +
                  RowText(earlier) + QStringLiteral(" and row ") + RowText(row),
              P::Indexes, row, idxName};
    indexes << name;
  }
  return {};
}

// Shows the message, then brings the faulty place forward: the table-name field, or the matching
// tab page with the reported cell made current when a row is given.
void TCreateTableDlg::ShowProblem(const TCreateTableProblem &problem) {
  UserDialogs().ShowMessage(this, problem.Message);
  switch (problem.Place) {
  case TCreateTableProblem::TableName:
    FocusIfPossible(FTableName);
    break;
  case TCreateTableProblem::Columns:
  case TCreateTableProblem::Indexes: {
    QTableWidget *grid = problem.Place == TCreateTableProblem::Columns ? FColumns : FIndexes;
    FPages->setCurrentWidget(problem.Place == TCreateTableProblem::Columns ? FColumnsPage : FIndexesPage);
    if (problem.Row >= 0)
      grid->setCurrentCell(problem.Row, problem.Column);
    FocusIfPossible(grid);
    break;
  }
  case TCreateTableProblem::None:
    break;
  }
}

// True when CheckDesign finds nothing; otherwise the problem is shown and false returned.
bool TCreateTableDlg::Validate() {
  const TCreateTableProblem problem = CheckDesign();
  if (problem.IsEmpty())
    return true;
  ShowProblem(problem);
  return false;
}

// Switches to the SQL panel and fills it with the creator's SQL for the grids as they stand; the
// button face now reads View SQL.
void TCreateTableDlg::ViewSql() {
  FChangeView->setText(kViewSql);
  FPanels->setCurrentWidget(FSqlPanel);
  TTableInfo info;
  FillTableInfo(info);
  FTableCreator->GenerateSql(&info);
  FSqlView->setText(FTableCreator->GetSql());
}

void TCreateTableDlg::ViewForm() {
  FChangeView->setText(kViewForm);
  FPanels->setCurrentWidget(FDesignPanel);
}

// In display mode OK just closes. Otherwise the design is validated, copied into a TTableInfo and
// passed to the execute form; "created" closes the dialog with FCreated set, "failed" reports and
// keeps it open for changes, and any other status leaves it open without a message.
void TCreateTableDlg::Ok() {
  if (FDisplayMode) {
    accept();
    return;
  }
  FCreated = false;
  if (!Validate())
    return;
  TTableInfo info;
  FillTableInfo(info);
  FExecuteForm->ShowSqlFor(info);
  const QString name = FTableName->text().trimmed();
  if (FExecuteForm->Status() == QLatin1String("created")) {
    UserDialogs().ShowMessage(this, QStringLiteral("Table ") + name + QStringLiteral(" created."));
    FCreated = true;
    accept();
  } else if (FExecuteForm->Status() == QLatin1String("failed")) {
    UserDialogs().ShowMessage(this, QStringLiteral("Table ") + name + QStringLiteral(" create failed."));
  }
}

// Closing through Cancel always reports that no table was created.
void TCreateTableDlg::Cancel() {
  FCreated = false;
  reject();
}
