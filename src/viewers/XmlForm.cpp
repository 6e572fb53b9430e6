/*
 * An XML editor widget over TXmlTreeModel: the node tree on the left, and on the right the
 * selected node's attribute rows over its source. Commands and edits in place go to the model,
 * which emits Changed or Refused; ModelChanged then shows the current node again. Signals the form
 * raises itself are held off by counters and flags: FFilling while it fills the attribute list,
 * FSelecting while it moves the tree's current row, FSourceByProgram while it sets the source
 * text, and FApplyingSource while typed source is applied. FRows holds attribute rows with nodes
 * of the model's document and is released before that document changes or goes.
 */
#include "viewers/XmlForm.h"

#include "uikit/Icons.h"
#include "uikit/UserDialogs.h"
#include "viewers/XmlNodes.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {
// In the attribute list: the text an in-place editor starts with (the stored name,
// the whole value), and whether the cell may be edited at all.
constexpr int kEditTextRole = TXmlTreeModel::EditTextRole;
// False in this role makes the delegate refuse an editor, so read-only cells stay uneditable
// although their items carry the editable flag.
constexpr int kEditableRole = Qt::UserRole + 2;
// Longer sources are shown in part, read-only: a widget holding megabytes on one
// line would no longer answer.
constexpr qsizetype kSourceShownChars = 64 * 1024;

// Double click, the edit key, or a click on an already selected row. SetReadOnly swaps these for
// NoEditTriggers.
constexpr QAbstractItemView::EditTriggers kEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked;

// Starts in-place editors on the stored text and refuses cells that cannot change.
class TXmlCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override {
    // Returning no editor leaves the cell as it is.
    if (!index.data(kEditableRole).toBool())
      return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    // Line editors start from the stored text rather than the shown one, so a renamed or shortened
    // display never ends up written back.
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
      line->setText(index.data(kEditTextRole).toString());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
};

// The bold caption at the top of each pane.
QLabel *Heading(const QString &text, const char *name, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setContentsMargins(4, 4, 4, 2);
  return label;
}

// The vertical tool bar beside the tree and beside the attribute list.
QToolBar *VerticalTools(const char *name, QWidget *parent) {
  auto *tools = new QToolBar(parent);
  tools->setObjectName(QString::fromLatin1(name));
  tools->setOrientation(Qt::Vertical);
  tools->setIconSize(QSize(16, 16));
  return tools;
}
} // namespace

// Order matters: the model must exist before BuildOptions reads it, and the actions before
// BuildLayout places them.
TXmlForm::TXmlForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("XmlForm"));
  FModel = new TXmlTreeModel(this);
  BuildCommands();
  BuildOptions();
  BuildLayout();
  connect(FModel, &TXmlTreeModel::Changed, this, &TXmlForm::ModelChanged);
  connect(FModel, &TXmlTreeModel::Refused, this,
          [this](const QString &problem) { UserDialogs().ShowError(this, QStringLiteral("Xml"), problem); });
  UpdateCommands();
}

// The attribute rows hold nodes of the model's document: they go first.
TXmlForm::~TXmlForm() { FRows.clear(); }

void TXmlForm::BuildCommands() {
  // Makes a named action owned by the form.
  const auto action = [this](const char *name, const QString &text, const QIcon &icon = QIcon()) {
    auto *result = new QAction(icon, text, this);
    result->setObjectName(QString::fromLatin1(name));
    return result;
  };
  const QIcon up = ThemeIcon(QStringLiteral("go-up"), QStringLiteral("move-up"));
  const QIcon down = ThemeIcon(QStringLiteral("go-down"), QStringLiteral("move-down"));
  FMoveUp = action("actMoveUp", QStringLiteral("Move Up"), up);
  FMoveDown = action("actMoveDown", QStringLiteral("Move Down"), down);
  FBefore = action("actBeforeNode", QStringLiteral("Before Node"));
  FAfter = action("actAfterNode", QStringLiteral("After Node"));
  FSubNode = action("actAsSubNode", QStringLiteral("As Sub Node"));
  FComment =
      action("actInsertComment", QStringLiteral("Insert Comment"), OwnIcon(QStringLiteral("xml-comment")));
  FDelete = action("actDeleteElement", QStringLiteral("Delete Element"),
                   ThemeIcon(QStringLiteral("edit-delete"), QStringLiteral("xml-delete")));
  // Both delete actions use the Delete key. As widget shortcuts, each acts only in the widget it
  // was added to (the tree, or the attribute list), so the two never clash.
  FDelete->setShortcut(QKeySequence::Delete);
  FDelete->setShortcutContext(Qt::WidgetShortcut);
  connect(FMoveUp, &QAction::triggered, this, &TXmlForm::MoveUp);
  connect(FMoveDown, &QAction::triggered, this, &TXmlForm::MoveDown);
  connect(FBefore, &QAction::triggered, this, &TXmlForm::InsertBefore);
  connect(FAfter, &QAction::triggered, this, &TXmlForm::InsertAfter);
  connect(FSubNode, &QAction::triggered, this, &TXmlForm::InsertAsSubNode);
  connect(FComment, &QAction::triggered, this, &TXmlForm::InsertComment);
  connect(FDelete, &QAction::triggered, this, &TXmlForm::DeleteElement);

  FAddAttribute = action("actAddAttribute", QStringLiteral("Add Attribute"),
                         ThemeIcon(QStringLiteral("list-add"), QStringLiteral("nav-insert")));
  FDeleteAttribute = action("actDeleteAttribute", QStringLiteral("Delete Attribute"),
                            ThemeIcon(QStringLiteral("list-remove"), QStringLiteral("nav-delete")));
  FDeleteAttribute->setShortcut(QKeySequence::Delete);
  FDeleteAttribute->setShortcutContext(Qt::WidgetShortcut);
  FAttributeUp = action("actAttributeUp", QStringLiteral("Move Up"), up);
  FAttributeDown = action("actAttributeDown", QStringLiteral("Move Down"), down);
  connect(FAddAttribute, &QAction::triggered, this, &TXmlForm::AddAttribute);
  connect(FDeleteAttribute, &QAction::triggered, this, &TXmlForm::DeleteAttribute);
  connect(FAttributeUp, &QAction::triggered, this, &TXmlForm::MoveAttributeUp);
  connect(FAttributeDown, &QAction::triggered, this, &TXmlForm::MoveAttributeDown);

  FAddComment = action("actAddComment", QStringLiteral("Add Comment..."));
  FAddStylesheet = action("actAddStylesheet", QStringLiteral("Add Stylesheet..."));
  connect(FAddComment, &QAction::triggered, this, &TXmlForm::AddComment);
  connect(FAddStylesheet, &QAction::triggered, this, &TXmlForm::AddStylesheet);

  FSingleAsAttributes = action("actSingleAsAttributes", QStringLiteral("Single elements as attributes"));
  FHideSingle = action("actHideSingle", QStringLiteral("Hide single elements"));
  FReadableNames = action("actReadableNames", QStringLiteral("Readable names for nodes"));
  FReadableOutput = action("actReadableOutput", QStringLiteral("Output in readable format"));
}

// The options live in the model; their checkable actions set them and show the
// outcome.
void TXmlForm::BuildOptions() {
  for (QAction *option : {FSingleAsAttributes, FHideSingle, FReadableNames, FReadableOutput})
    option->setCheckable(true);
  // Checked before the toggled handlers are connected, so the model is not set again. The other
  // options start unchecked.
  FReadableNames->setChecked(FModel->ReadableNames());
  // Only the attribute list depends on this option, so only it is refilled.
  connect(FSingleAsAttributes, &QAction::toggled, this, [this](bool on) {
    FModel->SetSingleElementsAsAttributes(on);
    FillAttributes();
  });
  connect(FHideSingle, &QAction::toggled, this, [this](bool on) {
    // The rows are made anew: the selection is looked up again.
    const QDomNode keep = SelectedNode();
    FModel->SetHideSingleElements(on);
    // When the kept node cannot be found among the new rows, the selection is cleared.
    if (keep.isNull() || !SelectNode(keep))
      SelectIndex(QModelIndex());
  });
  // Names are shown anew, and no attribute row stays chosen.
  connect(FReadableNames, &QAction::toggled, this, [this](bool on) {
    FModel->SetReadableNames(on);
    FSelectedAttribute = -1;
    ShowSelected();
  });
  // Only the source pane shows the output format.
  connect(FReadableOutput, &QAction::toggled, this, [this](bool on) {
    FModel->SetReadableOutput(on);
    FillSource();
  });
}

void TXmlForm::BuildLayout() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *menus = new QMenuBar(this);
  menus->setObjectName(QStringLiteral("XmlMenu"));
  QMenu *edit = menus->addMenu(QStringLiteral("&Edit"));
  edit->addAction(FAddComment);
  edit->addAction(FAddStylesheet);
  QMenu *options = menus->addMenu(QStringLiteral("&Options"));
  options->addAction(FSingleAsAttributes);
  options->addAction(FHideSingle);
  options->addAction(FReadableNames);
  options->addSeparator();
  options->addAction(FReadableOutput);
  layout->setMenuBar(menus);

  // Tree and right side split 3 to 2; on the right, attributes over source split 2 to 3. Panes
  // cannot be collapsed to nothing.
  auto *split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("splXml"));
  split->setChildrenCollapsible(false);
  layout->addWidget(split, 1);
  split->addWidget(BuildTreePane(split));
  // Right: the attribute list over the element source.
  auto *right = new QSplitter(Qt::Vertical, split);
  right->setChildrenCollapsible(false);
  right->addWidget(BuildAttributePane(right));
  right->addWidget(BuildSourcePane(right));
  right->setStretchFactor(0, 2);
  right->setStretchFactor(1, 3);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
}

// The node tree with its vertical tool bar.
QWidget *TXmlForm::BuildTreePane(QWidget *parent) {
  auto *pane = new QWidget(parent);
  auto *paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(0);
  paneLayout->addWidget(Heading(QStringLiteral("Elements"), "lblElements", pane));
  auto *row = new QHBoxLayout;
  row->setSpacing(0);
  paneLayout->addLayout(row, 1);
  FTree = new QTreeView(pane);
  FTree->setObjectName(QStringLiteral("stXmlTree"));
  // The tree shares the form's model; its tag column is where the current row always rests.
  FTree->setModel(FModel);
  FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  FTree->setSelectionMode(QAbstractItemView::SingleSelection);
  FTree->header()->setStretchLastSection(true);
  FTree->setColumnWidth(TXmlTreeModel::TagColumn, 200);
  FTree->setUniformRowHeights(true);
  FTree->setEditTriggers(kEditTriggers);
  FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
  FInsertMenu = new QMenu(QStringLiteral("Insert Element..."), this);
  FInsertMenu->setObjectName(QStringLiteral("mnuInsertElement"));
  FInsertMenu->setIcon(OwnIcon(QStringLiteral("xml-add-element")));
  FInsertMenu->addAction(FBefore);
  FInsertMenu->addAction(FAfter);
  FInsertMenu->addAction(FSubNode);
  // The context menu offers the same commands as the tool bar, Insert Element as a submenu.
  FTree->addActions({FMoveUp, FMoveDown, FInsertMenu->menuAction(), FComment, FDelete});
  row->addWidget(FTree, 1);
  QToolBar *tools = VerticalTools("tbElements", pane);
  tools->addAction(FMoveUp);
  tools->addAction(FMoveDown);
  auto *addElement = new QToolButton(tools);
  addElement->setObjectName(QStringLiteral("btnAddElement"));
  addElement->setIcon(OwnIcon(QStringLiteral("xml-add-element")));
  addElement->setToolTip(QStringLiteral("Add Element"));
  // InstantPopup opens the insert menu on any click, since the button has no action of its own.
  addElement->setMenu(FInsertMenu);
  addElement->setPopupMode(QToolButton::InstantPopup);
  addElement->setAutoRaise(true);
  tools->addWidget(addElement);
  tools->addAction(FComment);
  tools->addAction(FDelete);
  row->addWidget(tools);
  // Moves made by the user reach CurrentChanged; those made through SelectIndex are skipped there.
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TXmlForm::CurrentChanged);
  // A row's children are made as it expands, also while the view waits to lay out.
  connect(FTree, &QTreeView::expanded, FModel, [this](const QModelIndex &index) {
    // Children are made lazily: asking for them on expansion makes them exist before the view lays
    // out the expanded row.
    if (FModel->canFetchMore(index))
      FModel->fetchMore(index);
  });
  return pane;
}

// The selected element's attributes with their vertical tool bar.
QWidget *TXmlForm::BuildAttributePane(QWidget *parent) {
  auto *pane = new QWidget(parent);
  auto *paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(0);
  paneLayout->addWidget(Heading(QStringLiteral("Attributes"), "lblAttributes", pane));
  auto *row = new QHBoxLayout;
  row->setSpacing(0);
  paneLayout->addLayout(row, 1);
  FAttributes = new QTreeWidget(pane);
  FAttributes->setObjectName(QStringLiteral("stAttributes"));
  FAttributes->setColumnCount(2);
  FAttributes->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  FAttributes->setRootIsDecorated(false);
  FAttributes->setUniformRowHeights(true);
  FAttributes->setColumnWidth(0, 140);
  // The delegate enforces kEditableRole and starts editors from kEditTextRole.
  FAttributes->setItemDelegate(new TXmlCellDelegate(FAttributes));
  FAttributes->setEditTriggers(kEditTriggers);
  FAttributes->setContextMenuPolicy(Qt::ActionsContextMenu);
  const QList<QAction *> commands{FAddAttribute, FDeleteAttribute, FAttributeUp, FAttributeDown};
  FAttributes->addActions(commands);
  row->addWidget(FAttributes, 1);
  QToolBar *tools = VerticalTools("tbAttributes", pane);
  tools->addActions(commands);
  row->addWidget(tools);
  // itemChanged also fires as FillAttributes sets texts; AttributeItemChanged ignores those
  // through FFilling.
  connect(FAttributes, &QTreeWidget::itemChanged, this, &TXmlForm::AttributeItemChanged);
  // Only the new current item matters; the previous one is dropped.
  connect(FAttributes, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *current) { AttributeCurrentChanged(current); });
  return pane;
}

// The selected node's source, and under it why a typed text was not taken.
QWidget *TXmlForm::BuildSourcePane(QWidget *parent) {
  auto *pane = new QWidget(parent);
  auto *paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(0);
  paneLayout->addWidget(Heading(QStringLiteral("Element Source"), "lblElementSource", pane));
  FSource = new QPlainTextEdit(pane);
  FSource->setObjectName(QStringLiteral("mmXMLSource"));
  FSource->setLineWrapMode(QPlainTextEdit::NoWrap);
  // No wrapping, with scroll bars always shown, keeps long lines whole and the layout from jumping
  // as text changes.
  FSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  paneLayout->addWidget(FSource, 1);
  FSourceError = new QLabel(pane);
  FSourceError->setObjectName(QStringLiteral("lblSourceError"));
  FSourceError->setWordWrap(true);
  FSourceError->setContentsMargins(4, 2, 4, 2);
  FSourceError->setVisible(false);
  paneLayout->addWidget(FSourceError);
  // Every change to the text, typed or set, reaches SourceEdited, which tells the two apart by
  // FSourceByProgram.
  connect(FSource, &QPlainTextEdit::textChanged, this, &TXmlForm::SourceEdited);
  return pane;
}

// ---------------------------------------------------------------- document

void TXmlForm::ReleaseRows() {
  // The attribute rows hold nodes of the document that goes.
  const QScopedValueRollback filling(FFilling, FFilling + 1);
  // Emptying the list raises currentItemChanged; with FFilling raised it is ignored. The rows go
  // after the items that show them.
  FAttributes->clear();
  FRows.clear();
}

// Rows are released before the model replaces its document. After loading, nothing is selected; a
// failed load shows the model's error in parentheses in the source box, set as the program's text
// so it is never applied as typed source.
template <class TSource> bool TXmlForm::Load(const TSource &source) {
  ReleaseRows();
  const bool ok = FModel->Load(source);
  SelectIndex(QModelIndex());
  if (!ok) {
    const QScopedValueRollback byProgram(FSourceByProgram, true);
    FSource->setPlainText(QLatin1Char('(') + FModel->LastError() + QLatin1Char(')'));
  }
  return ok;
}

bool TXmlForm::LoadXml(const QByteArray &bytes) { return Load(bytes); }

bool TXmlForm::LoadXml(const QString &text) { return Load(text); }

// Same order as Load: rows first, then the document, then the empty selection.
void TXmlForm::Clear() {
  ReleaseRows();
  FModel->Clear();
  SelectIndex(QModelIndex());
}

// The model, both views' edit triggers and every command follow the one read-only state.
void TXmlForm::SetReadOnly(bool readOnly) {
  FModel->SetReadOnly(readOnly);
  const auto triggers = readOnly ? QAbstractItemView::NoEditTriggers : kEditTriggers;
  FTree->setEditTriggers(triggers);
  FAttributes->setEditTriggers(triggers);
  UpdateCommands();
}

// Any change, by a command or an edit in place: the attribute list and the source
// show the selected node anew, the chosen attribute row stays chosen.
void TXmlForm::ModelChanged() {
  // The chosen row is taken back only while it still exists: with row 2 chosen and only two rows
  // left after the change, nothing is chosen.
  const int attribute = FSelectedAttribute;
  ShowSelected();
  if (attribute >= 0 && attribute < FRows.size())
    SelectAttributeRow(attribute);
  Q_EMIT Changed();
}

// ---------------------------------------------------------------- tree

bool TXmlForm::SelectNode(const QDomNode &node) {
  // An invalid index means the model cannot show the node, and nothing changes.
  const QModelIndex index = FModel->Reveal(node);
  if (!index.isValid())
    return false;
  // From the top down: each expansion then lays out one level, where expanding the
  // top last would lay out the whole way at once, by a call per level.
  std::vector<QModelIndex> way;
  for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
    way.push_back(above);
  for (auto above = way.rbegin(); above != way.rend(); ++above)
    FTree->expand(*above);
  SelectIndex(index);
  return true;
}

void TXmlForm::SelectIndex(const QModelIndex &index) {
  // The selection always rests on the tag column, whatever column the given index is in.
  const QModelIndex row = index.siblingAtColumn(TXmlTreeModel::TagColumn);
  {
    // FSelecting is raised so CurrentChanged skips the signal this causes; this method then sets
    // FCurrent and shows the node just once.
    const QScopedValueRollback selecting(FSelecting, FSelecting + 1);
    if (row.isValid()) {
      FTree->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
      FTree->scrollTo(row);
    } else {
      // An invalid index leaves the tree with no current row.
      FTree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
  }
  FCurrent = row;
  FSelectedAttribute = -1;
  ShowSelected();
}

// A move by the user: a new node means no attribute row chosen.
void TXmlForm::CurrentChanged(const QModelIndex &current) {
  if (FSelecting != 0)
    return;
  FCurrent = current.siblingAtColumn(TXmlTreeModel::TagColumn);
  FSelectedAttribute = -1;
  ShowSelected();
}

// While typed source is applied, the box is not refilled, so it keeps the text as typed, even text
// the model reformats.
void TXmlForm::ShowSelected() {
  FillAttributes();
  if (!FApplyingSource)
    FillSource();
  UpdateCommands();
}

// A document type node counts as no selection: element commands and source edits are refused on
// it.
bool TXmlForm::HasSelection() const {
  const QDomNode node = SelectedNode();
  return !node.isNull() && !node.isDocumentType();
}

bool TXmlForm::CheckedElement() const { return !ReadOnly() && HasSelection(); }

// Node commands need an editable selection; As Sub Node and the attribute commands need an
// element; deleting and moving an attribute need a chosen attribute row; the document commands
// need a root element.
void TXmlForm::UpdateCommands() {
  const QDomNode selected = SelectedNode();
  const bool node = CheckedElement();
  for (QAction *command : {FMoveUp, FMoveDown, FBefore, FAfter, FComment, FDelete})
    command->setEnabled(node);
  FSubNode->setEnabled(node && selected.isElement());
  const bool element = !ReadOnly() && selected.isElement();
  FAddAttribute->setEnabled(element);
  const bool attribute = element && FSelectedAttribute >= 0;
  FDeleteAttribute->setEnabled(attribute);
  FAttributeUp->setEnabled(attribute);
  FAttributeDown->setEnabled(attribute);
  const bool document = !ReadOnly() && !Document().documentElement().isNull();
  FAddComment->setEnabled(document);
  FAddStylesheet->setEnabled(document);
}

// ---------------------------------------------------------------- element commands

void TXmlForm::DeleteElement() {
  // A deleted node leaves no selection.
  if (CheckedElement() && FModel->DeleteNode(SelectedNode()))
    SelectIndex(QModelIndex());
}

void TXmlForm::InsertElement(TXmlTreeModel::TInsertPlace place) {
  if (!CheckedElement())
    return;
  const QDomNode node = SelectedNode();
  // Inserting inside the node is always offered; beside it only when the model allows a sibling,
  // and a refusal is told as a second root element not being allowed.
  if (place != TXmlTreeModel::TInsertPlace::AsFirstChild && !FModel->CanInsertSibling(node)) {
    UserDialogs().ShowMessage(this, QStringLiteral("You cannot insert another root element!"));
    return;
  }
  const QDomNode added = FModel->InsertElement(node, place);
  // The new node is selected; if it cannot be revealed, the selection is cleared.
  if (!added.isNull() && !SelectNode(added))
    SelectIndex(QModelIndex());
}

void TXmlForm::InsertBefore() { InsertElement(TXmlTreeModel::TInsertPlace::Before); }

void TXmlForm::InsertAfter() { InsertElement(TXmlTreeModel::TInsertPlace::After); }

void TXmlForm::InsertAsSubNode() { InsertElement(TXmlTreeModel::TInsertPlace::AsFirstChild); }

void TXmlForm::InsertComment() {
  if (!CheckedElement())
    return;
  // As with elements, the new comment is selected, or the selection cleared if it cannot be
  // revealed.
  const QDomNode added = FModel->InsertComment(SelectedNode());
  if (!added.isNull() && !SelectNode(added))
    SelectIndex(QModelIndex());
}

void TXmlForm::MoveNode(bool up) {
  if (!CheckedElement())
    return;
  const QDomNode node = SelectedNode();
  // The node keeps its identity while its index changes, so it is found and selected again.
  if (FModel->MoveNode(node, up))
    SelectNode(node);
}

void TXmlForm::MoveUp() { MoveNode(true); }

void TXmlForm::MoveDown() { MoveNode(false); }

// ---------------------------------------------------------------- attribute list

void TXmlForm::FillAttributes() {
  // FFilling is raised so the item changes made here are not taken as edits.
  const QScopedValueRollback filling(FFilling, FFilling + 1);
  const QDomNode node = SelectedNode();
  FRows = FModel->AttributeRows(node);
  // A list of as many rows keeps its items: an edit in place may still hold one.
  if (FAttributes->topLevelItemCount() != FRows.size()) {
    FAttributes->clear();
    QList<QTreeWidgetItem *> items;
    for (qsizetype i = 0; i < FRows.size(); ++i)
      items << new QTreeWidgetItem;
    FAttributes->addTopLevelItems(items);
  }
  const QDomElement element = node.toElement();
  // A row with an attribute name is an attribute; any other row stands for a child node, shown by
  // its node name and value with the element picture.
  for (int i = 0; i < FRows.size(); ++i) {
    const TXmlAttributeRow &row = FRows[i];
    const bool attribute = !row.Attribute.isEmpty();
    const QString name = attribute ? row.Attribute : NodeName(row.Child);
    const QString value = attribute ? element.attribute(row.Attribute) : NodeValue(row.Child);
    QTreeWidgetItem *item = FAttributes->topLevelItem(i);
    item->setText(0, FModel->ShownName(name));
    item->setText(1, ShownValue(value));
    item->setIcon(0, XmlPicture(attribute ? 0 : XmlPictureIndex(xkElement)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The stored name and whole value go into kEditTextRole, for the delegate's editors.
    item->setData(0, kEditTextRole, name);
    item->setData(1, kEditTextRole, value);
    item->setData(0, kEditableRole, !ReadOnly());
    item->setData(1, kEditableRole, !ReadOnly());
  }
  // The row being edited stays current until its editor closes.
  const QModelIndex current = FAttributes->currentIndex();
  if (!FAttributes->indexWidget(current.siblingAtColumn(0)) &&
      !FAttributes->indexWidget(current.siblingAtColumn(1)))
    FAttributes->setCurrentItem(nullptr);
  // No attribute row stays chosen; ModelChanged chooses it again when it still exists.
  FSelectedAttribute = -1;
  UpdateCommands();
}

// Makes a row current without AttributeCurrentChanged running. Only attribute rows count as
// chosen: a child node's row, or a row past the end (no item), gives -1.
void TXmlForm::SelectAttributeRow(int row) {
  QTreeWidgetItem *item = FAttributes->topLevelItem(row);
  {
    const QScopedValueRollback filling(FFilling, FFilling + 1);
    if (FAttributes->currentItem() != item)
      FAttributes->setCurrentItem(item);
  }
  FSelectedAttribute = item && !FRows[row].Attribute.isEmpty() ? row : -1;
  UpdateCommands();
}

// A choice by the user: as in SelectAttributeRow, only an attribute row counts, and anything else
// gives -1.
void TXmlForm::AttributeCurrentChanged(QTreeWidgetItem *current) {
  if (FFilling != 0)
    return;
  const int row = current ? FAttributes->indexOfTopLevelItem(current) : -1;
  FSelectedAttribute = row >= 0 && row < FRows.size() && !FRows[row].Attribute.isEmpty() ? row : -1;
  UpdateCommands();
}

// An edit in place finished. When the model refuses it, the list is filled from the document
// again, so the cell loses the refused text, and the row stays current.
void TXmlForm::AttributeItemChanged(QTreeWidgetItem *item, int column) {
  if (FFilling != 0)
    return;
  const int row = FAttributes->indexOfTopLevelItem(item);
  if (!EditAttributeRow(row, column, item->text(column))) {
    // The list shows the document again.
    FillAttributes();
    SelectAttributeRow(row);
  }
}

bool TXmlForm::EditAttributeRow(int row, int column, const QString &text) {
  // The model checks and applies the edit; on success it emits Changed, and the row is chosen
  // again.
  if (ReadOnly() || !FModel->EditAttributeRow(SelectedNode(), row, column, text))
    return false;
  SelectAttributeRow(row);
  return true;
}

void TXmlForm::AddAttribute() {
  if (ReadOnly())
    return;
  // The model answers the new row's index, or a negative one when nothing was added.
  const int row = FModel->AddAttribute(SelectedNode());
  if (row >= 0)
    SelectAttributeRow(row);
}

void TXmlForm::DeleteAttribute() {
  // After a deletion the list is refilled, and no row stays chosen.
  if (!ReadOnly() && FSelectedAttribute >= 0 && FModel->DeleteAttribute(SelectedNode(), FSelectedAttribute))
    FillAttributes();
}

void TXmlForm::MoveAttribute(bool up) {
  if (ReadOnly() || FSelectedAttribute < 0)
    return;
  // The moved attribute's new row is chosen, so repeated moves keep working on it.
  const int row = FModel->MoveAttribute(SelectedNode(), FSelectedAttribute, up);
  if (row >= 0)
    SelectAttributeRow(row);
}

void TXmlForm::MoveAttributeUp() { MoveAttribute(true); }

void TXmlForm::MoveAttributeDown() { MoveAttribute(false); }

// ---------------------------------------------------------------- document commands

void TXmlForm::AddComment() {
  if (ReadOnly() || Document().documentElement().isNull())
    return;
  // The dialog proposes the current top comment, and the model is only set when the answer differs
  // from it.
  const QString proposed = FModel->TopComment();
  const QString answer =
      UserDialogs().GetText(this, QStringLiteral("Add a comment"), QStringLiteral("Comment:"), proposed);
  if (answer != proposed)
    FModel->SetTopComment(answer);
}

void TXmlForm::AddStylesheet() {
  if (ReadOnly() || Document().documentElement().isNull())
    return;
  bool exists = false;
  const QString href = FModel->StylesheetHref(&exists);
  // Proposes the existing stylesheet reference, or a default file name when there is none.
  const QString proposed = href.isEmpty() ? QStringLiteral("mystylesheet.xsl") : href;
  const QString answer = UserDialogs().GetText(this, QStringLiteral("Add stylesheet string"),
                                               QStringLiteral("Stylesheet string:"), proposed);
  // Without a stylesheet even an untouched default is added; an existing one changes only when the
  // answer differs.
  if (!exists || answer != href)
    FModel->SetStylesheetHref(answer);
}

// ---------------------------------------------------------------- options

void TXmlForm::SetSingleElementsAsAttributes(bool on) { FSingleAsAttributes->setChecked(on); }

// Setting the action runs its toggled handler, as a menu click would; setting the state it already
// has emits nothing and changes nothing.
void TXmlForm::SetHideSingleElements(bool on) { FHideSingle->setChecked(on); }

void TXmlForm::SetReadableNames(bool on) { FReadableNames->setChecked(on); }

void TXmlForm::SetReadableOutput(bool on) { FReadableOutput->setChecked(on); }

// ---------------------------------------------------------------- element source

void TXmlForm::FillSource() {
  QString text;
  bool cut = false;
  const QDomNode node = SelectedNode();
  if (!node.isNull()) {
    // The NodeText limit aside, Windows line ends become single newlines, and text still longer is
    // cut: a 70000-character node shows its first 65536 characters with a 64 KiB notice.
    text = NodeText(node, kSourceShownChars);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.size() > kSourceShownChars) {
      text.truncate(kSourceShownChars);
      cut = true;
    }
  }
  {
    // Marked as the program's text, so SourceEdited does not apply it back to the model.
    const QScopedValueRollback byProgram(FSourceByProgram, true);
    FSource->setPlainText(text);
  }
  // Typing is refused when the form is read-only, when there is no node or only a document type,
  // or when the text was cut, as a cut text would replace the whole node.
  FSource->setReadOnly(ReadOnly() || !HasSelection() || cut);
  // An empty notice hides the label; a cut text states the limit in KiB.
  ShowSourceError(cut ? QStringLiteral("The element's source is longer than %1 KiB: only its beginning is "
                                       "shown, read-only.")
                            .arg(kSourceShownChars / 1024)
                      : QString());
}

void TXmlForm::ShowSourceError(const QString &text) {
  FSourceError->setText(text);
  FSourceError->setVisible(!text.isEmpty());
}

QString TXmlForm::SourceError() const { return FSourceError->text(); }

// Each typed change is applied at once; the error label tells why a text was not taken.
void TXmlForm::SourceEdited() {
  if (!FSourceByProgram)
    ApplySource(FSource->toPlainText());
}

// Replaces the selected node with the parsed text. The model's problem is shown, and an empty one
// hides the label; the result tells whether a node was made.
bool TXmlForm::ApplySource(const QString &text) {
  if (!CheckedElement())
    return false;
  QString problem;
  QDomNode node;
  {
    // The box keeps the text as typed.
    const QScopedValueRollback applying(FApplyingSource, true);
    node = FModel->ReplaceNode(SelectedNode(), text, problem);
  }
  ShowSourceError(problem);
  return !node.isNull();
}
