/*
 * Fills and drives a database tree and schema combo from the dictionary of a session factory.
 * ShowDatabase attaches the factory, builds the database node with its "Tables" and "Views"
 * groups, fills the schema list and loads the names through RefreshTree. The tree has three levels
 * (database 0, group 1, object 2), and every selection answer depends on a level-2 node and its
 * parent group's caption. A selection change copies the chosen table into the dictionary's
 * TableName, and a schema change sets its SchemaName before a refresh. The popup items are made
 * once and kept across sessions; Clear drops the dictionary and factory, so the commands do
 * nothing until the next ShowDatabase.
 */
#include "ui/DBObjectView.h"

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "tablecreate/CreateTableDialog.h"
#include "tablecreate/NewTableCreator.h"
#include "tablecreate/TableCreateModule.h"
#include "tablecreate/TableCreator.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

namespace {
const QString kTables = QStringLiteral("Tables");
const QString kViews = QStringLiteral("Views");
enum { imgDatabase, imgTables, imgViews, imgTable, imgView };
// Indexes into FItems; they must follow the order of the list in CreatePopupItems.
enum { itemRefresh, itemCreateTable, itemDropTable, itemViewTableStruct, itemViewTableData };

// Counts ancestors: 0 for the database node, 1 for a group, 2 for a table or view.
int Level(const QTreeWidgetItem *item) {
  int level = 0;
  for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
    ++level;
  return level;
}
} // namespace

TDBObjectView::TDBObjectView(QTreeWidget *tree, QLabel *schemaLabel, QComboBox *schemaList,
                             QList<QIcon> images, QMenu *popup, QObject *parent)
    : QObject(parent), FTree(tree), FSchemaLabel(schemaLabel), FSchemaList(schemaList),
      FImages(std::move(images)), FPopup(popup), FExecutor(std::make_unique<TUniSqlExecutor>()) {
  // activated fires only on a user choice, so the setCurrentIndex in FillSchemaList does not start
  // a refresh.
  connect(FSchemaList, &QComboBox::activated, this, &TDBObjectView::SchemaChanged);
  connect(FTree, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::TreeChanged);
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, &TDBObjectView::ItemDoubleClicked);
  // A custom policy, so ShowPopup can select the node under the cursor before the menu shows.
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QWidget::customContextMenuRequested, this, &TDBObjectView::ShowPopup);
}

TDBObjectView::~TDBObjectView() = default;

QTreeWidgetItem *TDBObjectView::Root() const { return FTree->topLevelItem(0); }

void TDBObjectView::ShowDatabase(TDBObjectFactory *factory) {
  FFactory = factory;
  FDictionary = factory->GetDBDictionary();
  FExecutor->SetConnection(factory->GetConnection());
  // The items are created on the first session only, and they stay disabled while the tree is
  // rebuilt.
  CreatePopupItems();
  for (QAction *item : std::as_const(FItems))
    item->setEnabled(false);
  FTree->clear();
  auto *root = new QTreeWidgetItem(FTree, {FDictionary->GetDatabaseName()});
  root->setIcon(0, FImages.value(imgDatabase));
  root->setToolTip(0, FDictionary->GetDatabaseName());
  for (const auto &[group, image] : {std::pair{kTables, imgTables}, std::pair{kViews, imgViews}}) {
    auto *node = new QTreeWidgetItem(root, {group});
    node->setIcon(0, FImages.value(image));
    // ShowIndicator keeps the expand mark on a group even before it has children.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  FillSchemaList();
  // Enabled first: after a catalog error "Refresh" is still there to try again.
  for (QAction *item : std::as_const(FItems))
    item->setEnabled(true);
  // Runs after the enable loop, so Drop Table and View Table Struct go back to disabled while
  // nothing is selected in the new tree.
  TreeChanged();
  // Not caught here: a dictionary error reaches the caller.
  RefreshTree();
}

void TDBObjectView::FillSchemaList() {
  FSchemaList->clear();
  const bool schemas = FDictionary->SupportsSchemas();
  FSchemaLabel->setVisible(schemas);
  FSchemaList->setVisible(schemas);
  if (!schemas)
    return;
  FSchemaList->addItems(FDictionary->GetSchemas());
  // MatchFixedString compares without regard to case; when the current schema is not in the list,
  // index -1 leaves no item current and SchemaName becomes empty.
  const int current = FSchemaList->findText(FDictionary->GetCurrentSchema(), Qt::MatchFixedString);
  FSchemaList->setCurrentIndex(current);
  FSchemaList->setEnabled(true);
  FDictionary->SchemaName = FSchemaList->currentText();
}

void TDBObjectView::SchemaChanged(int index) {
  if (!FDictionary || index < 0)
    return;
  const QString schema = FSchemaList->itemText(index);
  if (QTreeWidgetItem *root = Root())
    root->setText(0, schema);
  FDictionary->SchemaName = schema;
  // RefreshCommand rather than RefreshTree, so a catalog error is shown instead of leaving the
  // signal handler.
  RefreshCommand();
}

void TDBObjectView::Clear() {
  FSchemaList->clear();
  FTree->clear();
  for (QAction *item : std::as_const(FItems))
    item->setEnabled(false);
  // The session may be replaced (another database kind) before the next logon.
  FDictionary = nullptr;
  FFactory = nullptr;
  FExecutor->SetConnection(nullptr);
}

QString TDBObjectView::GetSchema() const { return FSchemaList->currentText(); }

// Finds the group node by its caption and replaces its children; an unknown group or a missing
// root changes nothing.
void TDBObjectView::ReloadGroup(const QString &group, const QStringList &names, int image) {
  QTreeWidgetItem *root = Root();
  for (int i = 0; root && i < root->childCount(); ++i) {
    QTreeWidgetItem *node = root->child(i);
    if (node->text(0) != group)
      continue;
    // takeChildren detaches the old nodes, and qDeleteAll then frees them.
    qDeleteAll(node->takeChildren());
    for (const QString &name : names)
      (new QTreeWidgetItem(node, {name}))->setIcon(0, FImages.value(image));
    return;
  }
}

void TDBObjectView::RefreshTree() {
  if (!FDictionary)
    return;
  // The normal cursor comes back when this leaves scope, also when the dictionary throws.
  TBusyCursor busy(FTree);
  const QString schema = GetSchema();
  // Tables are loaded and expanded first, so they are already on screen if the views query then
  // throws.
  ReloadGroup(kTables, FDictionary->GetTables(schema), imgTable);
  if (QTreeWidgetItem *root = Root())
    FTree->expandRecursively(FTree->indexFromItem(root));
  ReloadGroup(kViews, FDictionary->GetViews(schema), imgView);
  if (QTreeWidgetItem *root = Root()) {
    FTree->expandRecursively(FTree->indexFromItem(root));
    // An expanded empty group would lose its expand mark.
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->childCount() == 0)
        root->child(i)->setExpanded(false);
  }
  FTree->scrollToTop();
}

void TDBObjectView::RefreshCommand() {
  try {
    RefreshTree();
  } catch (const std::exception &e) {
    ShowAppError(e);
  }
}

QString TDBObjectView::GetSelectedObject() const {
  const QList<QTreeWidgetItem *> selected = FTree->selectedItems();
  // Only the first selected node counts; nothing selected, or the database or a group node
  // selected, gives an empty name.
  if (selected.isEmpty() || Level(selected.constFirst()) != 2)
    return QString();
  return selected.constFirst()->text(0);
}

QString TDBObjectView::GetSelectedTable() const {
  const QList<QTreeWidgetItem *> selected = FTree->selectedItems();
  if (selected.isEmpty() || Level(selected.constFirst()) != 2 ||
      selected.constFirst()->parent()->text(0) != kTables)
    return QString();
  return selected.constFirst()->text(0);
}

void TDBObjectView::TreeChanged() {
  const QString table = GetSelectedTable();
  // Guards against a call before CreatePopupItems, while the list is still empty; View Table Data
  // is not touched here.
  if (FItems.size() > itemViewTableStruct) {
    FItems[itemDropTable]->setEnabled(!table.isEmpty());
    FItems[itemViewTableStruct]->setEnabled(!table.isEmpty());
  }
  // Keeps the dictionary's TableName in step with the selection, empty when no table is selected.
  if (FDictionary)
    FDictionary->TableName = table;
}

void TDBObjectView::CreatePopupItems() {
  if (!FItems.isEmpty())
    return;
  const QList<std::tuple<QString, QString, QString, void (TDBObjectView::*)()>> items = {
      {QStringLiteral("mniRefresh"), QStringLiteral("Refresh"), QStringLiteral("Refresh Object Tree"),
       &TDBObjectView::RefreshCommand},
      {QStringLiteral("mniCreateTable"), QStringLiteral("Create Table"), QStringLiteral("Create New Table"),
       &TDBObjectView::CreateTable},
      {QStringLiteral("mniDropTable"), QStringLiteral("Drop Table"), QStringLiteral("Drop Table"),
       &TDBObjectView::DropTable},
      {QStringLiteral("mniViewTableStruct"), QStringLiteral("View Table Struct"),
       QStringLiteral("View Table Struct"), &TDBObjectView::ShowTableStruct},
      {QStringLiteral("mniViewTableData"), QStringLiteral("View Table Data"),
       QStringLiteral("View Table Data"), &TDBObjectView::EditData},
  };
  // value(0) is nullptr on an empty menu, and insertAction then appends; otherwise the new items
  // go in list order before the menu's existing first action.
  QAction *before = FPopup->actions().value(0);
  for (const auto &[name, caption, hint, slot] : items) {
    auto *action = new QAction(caption, FPopup);
    action->setObjectName(name);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    // For "View Table Data" the target is the EditData signal, so triggering the item re-emits it.
    connect(action, &QAction::triggered, this, slot);
    FPopup->insertAction(before, action);
    FItems.append(action);
  }
}

void TDBObjectView::ShowPopup(const QPoint &pos) {
  // Selects the node under the cursor so the commands act on it; pos is in viewport coordinates,
  // hence the mapping through the viewport.
  if (QTreeWidgetItem *item = FTree->itemAt(pos))
    FTree->setCurrentItem(item);
  FPopup->popup(FTree->viewport()->mapToGlobal(pos));
}

void TDBObjectView::ItemDoubleClicked(QTreeWidgetItem *item) {
  // A double click on the database or a group node opens or closes it.
  if (item && Level(item) == 2)
    Q_EMIT EditData();
}

void TDBObjectView::DropTable() {
  if (!FDictionary)
    return;
  const QString table = GetSelectedTable();
  if (table.isEmpty()) {
    UserDialogs().ShowMessage(FTree->window(), QStringLiteral("Please select a table."));
    return;
  }
  if (!UserDialogs().Confirm(FTree->window(), QStringLiteral("Drop table ") + table + QLatin1Char('?')))
    return;
  try {
    // On failure the error is shown and the tree is not refreshed.
    FExecutor->Execute(FDictionary->GetDropTableSql(GetSchema(), table));
  } catch (const std::exception &e) {
    ShowAppError(e);
    return;
  }
  RefreshCommand();
}

void TDBObjectView::CreateTable() {
  if (!FDictionary)
    return;
  // The error is held so the refresh runs whether the creator succeeded or failed, and the message
  // comes after it.
  QString error;
  try {
    TNewTableCreator creator;
    creator.Execute(FFactory);
  } catch (const std::exception &e) {
    error = ExceptionMessage(e);
  }
  RefreshCommand();
  if (!error.isEmpty())
    ShowAppError(error);
}

void TDBObjectView::ShowTableStruct() {
  if (!FDictionary)
    return;
  const QString table = GetSelectedTable();
  if (table.isEmpty()) {
    UserDialogs().ShowMessage(FTree->window(), QStringLiteral("Please select a table."));
    return;
  }
  try {
    std::unique_ptr<TTableInfo> info = FDictionary->GetTableInfo(GetSchema(), table);
    // The creator is declared before the dialog, so the dialog, which holds its raw pointer, is
    // destroyed first when the block ends.
    std::unique_ptr<TTableCreator> creator = CreateTableCreator(FFactory->GetDBType());
    std::unique_ptr<TCreateTableDialog> dialog = CreateCreateTableDialog();
    dialog->SetTableCreator(creator.get());
    // Display mode shows the existing table's layout instead of creating one.
    dialog->SetDisplayMode();
    dialog->SetDictionary(FDictionary);
    dialog->ShowTableInfo(*info);
    dialog->ShowModal();
  } catch (const std::exception &e) {
    ShowAppError(e);
  }
}
