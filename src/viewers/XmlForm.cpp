#include "viewers/XmlForm.h"

#include "uikit/Icons.h"
#include "uikit/UserDialogs.h"
#include "viewers/XmlNodes.h"
#include "viewers/XmlParser.h"
#include "viewers/XmlWriter.h"

#include <QAction>
#include <QDomDocumentType>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <unordered_map>

namespace {
// The text an in-place editor starts with (the stored name, the whole value), and
// whether the cell may be edited at all.
constexpr int kEditTextRole = Qt::UserRole + 1;
constexpr int kEditableRole = Qt::UserRole + 2;
// Longer values are shortened in the lists (the source box shows them whole).
constexpr int kShownValueChars = 256;
// Longer sources are shown in part, read-only: a widget holding megabytes on one
// line would no longer answer.
constexpr qsizetype kSourceShownChars = 64 * 1024;

class TXmlTreeItem : public QTreeWidgetItem {
public:
  explicit TXmlTreeItem(const QDomNode &node) : Node(node) {}
  QDomNode Node;
  bool Filled = false;
};

// Starts in-place editors on the stored text and refuses cells that cannot change.
class TXmlCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override {
    if (!index.data(kEditableRole).toBool())
      return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
      line->setText(index.data(kEditTextRole).toString());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
};

QString ShownValue(const QString &value) {
  QString shown = value.left(kShownValueChars);
  for (QChar &c : shown)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
      c = QLatin1Char(' ');
  if (value.size() > kShownValueChars)
    shown += QChar(0x2026);
  return shown;
}

bool IsDeclaration(const QDomNode &node) { return XmlNodeKind(node) == xkDeclaration; }

QLabel *Heading(const QString &text, const char *name, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setContentsMargins(4, 4, 4, 2);
  return label;
}

QString EscapedPseudoAttribute(const QString &value) {
  QString result = value;
  result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  return result;
}

QString UnescapedPseudoAttribute(QString value) {
  value.replace(QLatin1String("&quot;"), QLatin1String("\""));
  value.replace(QLatin1String("&apos;"), QLatin1String("'"));
  value.replace(QLatin1String("&lt;"), QLatin1String("<"));
  value.replace(QLatin1String("&gt;"), QLatin1String(">"));
  value.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return value;
}

const QRegularExpression &HrefPattern() {
  static const QRegularExpression pattern(QStringLiteral("\\bhref\\s*=\\s*([\"'])(.*?)\\1"));
  return pattern;
}
} // namespace

TXmlForm::TXmlForm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("XmlForm"));
  BuildCommands();
  BuildLayout();
  UpdateCommands();
}

TXmlForm::~TXmlForm() { ReleaseNodes(); }

void TXmlForm::BuildCommands() {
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
  for (QAction *option : {FSingleAsAttributes, FHideSingle, FReadableNames, FReadableOutput})
    option->setCheckable(true);
  FReadableNames->setChecked(true);
  connect(FSingleAsAttributes, &QAction::toggled, this, [this] {
    if (FOptionUpdate == 0)
      FillAttributes();
  });
  const auto rebuild = [this] {
    if (FOptionUpdate != 0)
      return;
    const QDomNode keep = FSelected;
    RebuildTree();
    if (!keep.isNull())
      SelectNode(keep);
  };
  connect(FHideSingle, &QAction::toggled, this, rebuild);
  connect(FReadableNames, &QAction::toggled, this, rebuild);
  connect(FReadableOutput, &QAction::toggled, this, [this] {
    if (FOptionUpdate != 0)
      return;
    FillSource();
    NotifyChange();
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

  auto *split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("splXml"));
  split->setChildrenCollapsible(false);
  layout->addWidget(split, 1);

  // Left: the element tree with its vertical tool bar.
  auto *left = new QWidget(split);
  auto *leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->setSpacing(0);
  leftLayout->addWidget(Heading(QStringLiteral("Elements"), "lblElements", left));
  auto *treeRow = new QHBoxLayout;
  treeRow->setSpacing(0);
  leftLayout->addLayout(treeRow, 1);
  FTree = new QTreeWidget(left);
  FTree->setObjectName(QStringLiteral("stXmlTree"));
  FTree->setColumnCount(2);
  FTree->setHeaderLabels({QStringLiteral("Tag"), QStringLiteral("Value")});
  FTree->header()->setStretchLastSection(true);
  FTree->setColumnWidth(0, 200);
  FTree->setUniformRowHeights(true);
  FTree->setItemDelegate(new TXmlCellDelegate(FTree));
  FTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  FTree->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto *insertMenu = new QMenu(QStringLiteral("Insert Element..."), this);
  insertMenu->setObjectName(QStringLiteral("mnuInsertElement"));
  insertMenu->setIcon(OwnIcon(QStringLiteral("xml-add-element")));
  insertMenu->addAction(FBefore);
  insertMenu->addAction(FAfter);
  insertMenu->addAction(FSubNode);
  FTree->addAction(FMoveUp);
  FTree->addAction(FMoveDown);
  FTree->addAction(insertMenu->menuAction());
  FTree->addAction(FComment);
  FTree->addAction(FDelete);
  treeRow->addWidget(FTree, 1);
  auto *treeTools = new QToolBar(left);
  treeTools->setObjectName(QStringLiteral("tbElements"));
  treeTools->setOrientation(Qt::Vertical);
  treeTools->setIconSize(QSize(16, 16));
  treeTools->addAction(FMoveUp);
  treeTools->addAction(FMoveDown);
  auto *addElement = new QToolButton(treeTools);
  addElement->setObjectName(QStringLiteral("btnAddElement"));
  addElement->setIcon(OwnIcon(QStringLiteral("xml-add-element")));
  addElement->setToolTip(QStringLiteral("Add Element"));
  addElement->setMenu(insertMenu);
  addElement->setPopupMode(QToolButton::InstantPopup);
  addElement->setAutoRaise(true);
  treeTools->addWidget(addElement);
  treeTools->addAction(FComment);
  treeTools->addAction(FDelete);
  treeRow->addWidget(treeTools);

  // Right: the attribute list over the element source.
  auto *right = new QSplitter(Qt::Vertical, split);
  right->setChildrenCollapsible(false);
  auto *top = new QWidget(right);
  auto *topLayout = new QVBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  topLayout->setSpacing(0);
  topLayout->addWidget(Heading(QStringLiteral("Attributes"), "lblAttributes", top));
  auto *listRow = new QHBoxLayout;
  listRow->setSpacing(0);
  topLayout->addLayout(listRow, 1);
  FAttributes = new QTreeWidget(top);
  FAttributes->setObjectName(QStringLiteral("stAttributes"));
  FAttributes->setColumnCount(2);
  FAttributes->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  FAttributes->setRootIsDecorated(false);
  FAttributes->setUniformRowHeights(true);
  FAttributes->setColumnWidth(0, 140);
  FAttributes->setItemDelegate(new TXmlCellDelegate(FAttributes));
  FAttributes->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
  FAttributes->setContextMenuPolicy(Qt::ActionsContextMenu);
  FAttributes->addAction(FAddAttribute);
  FAttributes->addAction(FDeleteAttribute);
  FAttributes->addAction(FAttributeUp);
  FAttributes->addAction(FAttributeDown);
  listRow->addWidget(FAttributes, 1);
  auto *listTools = new QToolBar(top);
  listTools->setObjectName(QStringLiteral("tbAttributes"));
  listTools->setOrientation(Qt::Vertical);
  listTools->setIconSize(QSize(16, 16));
  listTools->addAction(FAddAttribute);
  listTools->addAction(FDeleteAttribute);
  listTools->addAction(FAttributeUp);
  listTools->addAction(FAttributeDown);
  listRow->addWidget(listTools);

  auto *bottom = new QWidget(right);
  auto *bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  bottomLayout->addWidget(Heading(QStringLiteral("Element Source"), "lblElementSource", bottom));
  FSource = new QPlainTextEdit(bottom);
  FSource->setObjectName(QStringLiteral("mmXMLSource"));
  FSource->setLineWrapMode(QPlainTextEdit::NoWrap);
  FSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FSource->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  bottomLayout->addWidget(FSource, 1);
  FSourceError = new QLabel(bottom);
  FSourceError->setObjectName(QStringLiteral("lblSourceError"));
  FSourceError->setWordWrap(true);
  FSourceError->setContentsMargins(4, 2, 4, 2);
  FSourceError->setVisible(false);
  bottomLayout->addWidget(FSourceError);
  right->setStretchFactor(0, 2);
  right->setStretchFactor(1, 3);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  connect(FTree, &QTreeWidget::itemExpanded, this, &TXmlForm::FillChildren);
  connect(FTree, &QTreeWidget::itemChanged, this, &TXmlForm::ItemChanged);
  connect(FTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *current) { CurrentItemChanged(current); });
  connect(FAttributes, &QTreeWidget::itemChanged, this, &TXmlForm::AttributeItemChanged);
  connect(FAttributes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
    if (FFilling != 0)
      return;
    const int row = current ? FAttributes->indexOfTopLevelItem(current) : -1;
    FSelectedAttribute = row >= 0 && row < FRows.size() && !FRows[row].Attribute.isEmpty() ? row : -1;
    UpdateCommands();
  });
  connect(FSource, &QPlainTextEdit::textChanged, this, &TXmlForm::SourceEdited);
}

// ---------------------------------------------------------------- document

template <class TSource> bool TXmlForm::Load(const TSource &source) {
  ReleaseNodes();
  FDocument = QDomDocument();
  FOrder.Clear();
  TXmlParser parser(FOrder);
  QDomDocument parsed;
  const bool ok = parser.Parse(source, parsed);
  FDocument = parsed;
  FError = parser.Error();
  RebuildTree();
  if (!ok) {
    FSourceByProgram = true;
    FSource->setPlainText(QLatin1Char('(') + FError + QLatin1Char(')'));
    FSourceByProgram = false;
  }
  return ok;
}

bool TXmlForm::LoadXml(const QByteArray &bytes) { return Load(bytes); }

bool TXmlForm::LoadXml(const QString &text) { return Load(text); }

void TXmlForm::Clear() {
  ReleaseNodes();
  FDocument = QDomDocument();
  FOrder.Clear();
  FError.clear();
  RebuildTree();
}

void TXmlForm::ReleaseNodes() {
  // Node handles must go before their document: QDom frees a document's nodes
  // with it.
  ++FFilling;
  FTree->clear();
  FAttributes->clear();
  --FFilling;
  FRows.clear();
  FSelected = QDomNode();
  FSelectedAttribute = -1;
}

QString TXmlForm::DocumentText() const { return TXmlWriter(FOrder, ReadableOutput()).Document(FDocument); }

QString TXmlForm::NodeText(const QDomNode &node, qsizetype limit) const {
  TXmlWriter writer(FOrder, ReadableOutput());
  writer.SetLimit(limit);
  return writer.Node(node);
}

void TXmlForm::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  const auto triggers = readOnly ? QAbstractItemView::NoEditTriggers
                                 : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::SelectedClicked;
  FTree->setEditTriggers(triggers);
  FAttributes->setEditTriggers(triggers);
  UpdateCommands();
}

void TXmlForm::NotifyChange() {
  if (!FReadOnly)
    Q_EMIT Changed();
}

QString TXmlForm::ShownName(const QString &name) const { return ReadableNames() ? ReadableName(name) : name; }

bool TXmlForm::RefuseValue(const QDomNode &node, const QString &value) {
  const QString problem = ValueProblem(node, value);
  if (problem.isEmpty())
    return false;
  UserDialogs().ShowError(this, QStringLiteral("Xml"), problem);
  return true;
}

bool TXmlForm::RefuseName(const QString &name) {
  if (IsValidXmlName(name))
    return false;
  UserDialogs().ShowError(this, QStringLiteral("Xml"),
                          QStringLiteral("\"%1\" is not a valid XML name.").arg(name));
  return true;
}

// ---------------------------------------------------------------- tree

QTreeWidgetItem *TXmlForm::MakeItem(const QDomNode &node) {
  auto *item = new TXmlTreeItem(node);
  item->setIcon(0, XmlPicture(XmlPictureIndex(XmlNodeKind(node))));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setChildIndicatorPolicy(HasShownChildren(node, HideSingleElements())
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  ShowItemText(item);
  return item;
}

void TXmlForm::ShowItemText(QTreeWidgetItem *item) {
  ++FFilling;
  const QDomNode node = NodeOf(item);
  const QString value = NodeValue(node);
  item->setText(0, ShownName(NodeName(node)));
  item->setText(1, ShownValue(value));
  item->setData(0, kEditTextRole, NodeName(node));
  item->setData(1, kEditTextRole, value);
  item->setData(0, kEditableRole, CanRename(node));
  item->setData(1, kEditableRole, CanSetValue(node));
  item->setToolTip(1, value.size() > kShownValueChars ? QString() : value);
  --FFilling;
}

QDomNode TXmlForm::NodeOf(const QTreeWidgetItem *item) const {
  const auto *own = static_cast<const TXmlTreeItem *>(item);
  return own ? own->Node : QDomNode();
}

QTreeWidgetItem *TXmlForm::ItemOf(const QDomNode &node) const {
  if (node.isNull())
    return nullptr;
  for (QTreeWidgetItemIterator it(FTree); *it; ++it)
    if (NodeOf(*it) == node)
      return *it;
  return nullptr;
}

void TXmlForm::FillChildren(QTreeWidgetItem *item) {
  auto *own = static_cast<TXmlTreeItem *>(item);
  if (!own || own->Filled)
    return;
  own->Filled = true;
  ++FFilling;
  QList<QTreeWidgetItem *> children;
  for (const QDomNode &child : ShownChildren(own->Node, HideSingleElements()))
    children << MakeItem(child);
  own->addChildren(children);
  --FFilling;
}

void TXmlForm::RebuildTree() {
  ++FFilling;
  FTree->clear();
  QList<QTreeWidgetItem *> items;
  const QDomDocumentType type = FDocument.doctype();
  bool typeShown = type.isNull() || type.name().isEmpty();
  for (QDomNode node = FDocument.firstChild(); !node.isNull(); node = node.nextSibling()) {
    if (!typeShown && !IsDeclaration(node)) {
      items << MakeItem(type);
      typeShown = true;
    }
    items << MakeItem(node);
  }
  if (!typeShown)
    items << MakeItem(type);
  FTree->addTopLevelItems(items);
  --FFilling;
  FSelected = QDomNode();
  FSelectedAttribute = -1;
  FillAttributes();
  FillSource();
  UpdateCommands();
}

bool TXmlForm::SelectNode(const QDomNode &node) {
  if (node.isNull())
    return false;
  QList<QDomNode> path;
  for (QDomNode step = node; !step.isNull() && !step.isDocument(); step = step.parentNode())
    path.prepend(step);
  QTreeWidgetItem *item = nullptr;
  for (const QDomNode &step : std::as_const(path)) {
    if (item) {
      FillChildren(item);
      item->setExpanded(true);
    }
    const int count = item ? item->childCount() : FTree->topLevelItemCount();
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
      QTreeWidgetItem *candidate = item ? item->child(i) : FTree->topLevelItem(i);
      if (NodeOf(candidate) == step)
        found = candidate;
    }
    if (!found)
      return false;
    item = found;
  }
  SelectItem(item);
  return item != nullptr;
}

void TXmlForm::SelectItem(QTreeWidgetItem *item) {
  FTree->setCurrentItem(item);
  if (item)
    FTree->scrollToItem(item);
  CurrentItemChanged(item);
}

void TXmlForm::CurrentItemChanged(QTreeWidgetItem *current) {
  if (FFilling != 0)
    return;
  FSelected = current ? NodeOf(current) : QDomNode();
  FSelectedAttribute = -1;
  FillAttributes();
  FillSource();
  UpdateCommands();
}

void TXmlForm::ItemChanged(QTreeWidgetItem *item, int column) {
  if (FFilling != 0)
    return;
  const QString text = item->text(column);
  if (!EditNode(item, column, text))
    ShowItemText(item);
}

bool TXmlForm::EditNode(QTreeWidgetItem *item, int column, const QString &text) {
  auto *own = static_cast<TXmlTreeItem *>(item);
  if (FReadOnly || !own)
    return false;
  QDomNode node = own->Node;
  if (column == 0) {
    if (!CanRename(node))
      return false;
    if (text == NodeName(node)) {
      ShowItemText(item);
      return true;
    }
    if (RefuseName(text))
      return false;
    if (node.isElement()) {
      node.toElement().setTagName(text);
    } else {
      QDomNode renamed = FDocument.createProcessingInstruction(text, node.nodeValue());
      node.parentNode().replaceChild(renamed, node);
      if (FSelected == node)
        FSelected = renamed;
      own->Node = renamed;
    }
  } else {
    if (!CanSetValue(node))
      return false;
    if (text == NodeValue(node)) {
      ShowItemText(item);
      return true;
    }
    if (RefuseValue(node, text))
      return false;
    SetNodeValue(node, text);
  }
  ShowItemText(item);
  if (own->Node == FSelected) {
    FillSource();
    FillAttributes();
  }
  NotifyChange();
  return true;
}

void TXmlForm::RefreshAround(const QDomNode &parent, const QDomNode &select) {
  auto *item = static_cast<TXmlTreeItem *>(parent.isNull() || parent.isDocument() ? nullptr : ItemOf(parent));
  if (!item) {
    RebuildTree();
  } else {
    ++FFilling;
    if (item->Filled) {
      // Only the children between the unchanged head and tail of the list are
      // taken out and put back in the document's order: items of nodes that stay
      // are kept (with what they show and whether they were expanded), the others
      // made or freed. A parent of many thousand children changes in a moment.
      const QList<QDomNode> shown = ShownChildren(parent, HideSingleElements());
      const int count = item->childCount();
      const int wanted = int(shown.size());
      int head = 0;
      while (head < count && head < wanted && NodeOf(item->child(head)) == shown[head])
        ++head;
      int tail = 0;
      while (tail < count - head && tail < wanted - head &&
             NodeOf(item->child(count - 1 - tail)) == shown[wanted - 1 - tail])
        ++tail;
      std::unordered_map<const void *, QTreeWidgetItem *> kept;
      QList<QTreeWidgetItem *> expanded;
      for (int i = head; i < count - tail; ++i) {
        QTreeWidgetItem *child = item->child(i);
        kept.emplace(NodeIdentity(NodeOf(child)), child);
        if (child->isExpanded())
          expanded << child;
      }
      for (int i = head; i < count - tail; ++i)
        item->takeChild(head);
      QList<QTreeWidgetItem *> children;
      for (int i = head; i < wanted - tail; ++i) {
        const auto found = kept.find(NodeIdentity(shown[i]));
        if (found != kept.end()) {
          children << found->second;
          kept.erase(found);
        } else {
          children << MakeItem(shown[i]);
        }
      }
      for (const auto &[identity, gone] : kept)
        delete gone;
      item->insertChildren(head, children);
      for (QTreeWidgetItem *child : std::as_const(expanded))
        if (child->parent() == item)
          child->setExpanded(true);
    }
    item->setChildIndicatorPolicy(HasShownChildren(parent, HideSingleElements())
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    --FFilling;
    ShowItemText(item);
    FillChildren(item);
    item->setExpanded(true);
  }
  if (select.isNull() || !SelectNode(select)) {
    ++FFilling;
    FTree->setCurrentItem(nullptr);
    --FFilling;
    CurrentItemChanged(nullptr);
  }
}

bool TXmlForm::HasSelection() const { return !FSelected.isNull() && !FSelected.isDocumentType(); }

bool TXmlForm::CheckedElement() const { return !FReadOnly && HasSelection(); }

void TXmlForm::UpdateCommands() {
  const bool node = CheckedElement();
  for (QAction *command : {FMoveUp, FMoveDown, FBefore, FAfter, FComment, FDelete})
    command->setEnabled(node);
  FSubNode->setEnabled(node && FSelected.isElement());
  const bool element = !FReadOnly && FSelected.isElement();
  FAddAttribute->setEnabled(element);
  const bool attribute = element && FSelectedAttribute >= 0;
  FDeleteAttribute->setEnabled(attribute);
  FAttributeUp->setEnabled(attribute);
  FAttributeDown->setEnabled(attribute);
  const bool document = !FReadOnly && !FDocument.documentElement().isNull();
  FAddComment->setEnabled(document);
  FAddStylesheet->setEnabled(document);
}

// ---------------------------------------------------------------- element commands

void TXmlForm::DeleteElement() {
  if (!CheckedElement() || FSelected == FDocument.documentElement())
    return;
  QDomNode node = FSelected;
  QDomNode parent = node.parentNode();
  if (parent.isNull())
    return;
  if (node.isElement())
    FOrder.Forget(node.toElement());
  parent.removeChild(node);
  FSelected = QDomNode();
  RefreshAround(parent);
  NotifyChange();
}

void TXmlForm::InsertElement(int where) {
  if (!CheckedElement())
    return;
  QDomNode node = FSelected;
  QDomNode parent = node.parentNode();
  if (where < 2 && (parent.isNull() || parent.isDocument())) {
    UserDialogs().ShowMessage(this, QStringLiteral("You cannot insert another root element!"));
    return;
  }
  const QDomElement element = FDocument.createElement(QStringLiteral("element"));
  if (where == 0) {
    parent.insertBefore(element, node);
  } else if (where == 1) {
    parent.insertAfter(element, node);
  } else {
    if (!node.isElement())
      return;
    node.insertBefore(element, node.firstChild());
    parent = node;
  }
  RefreshAround(parent, element);
  NotifyChange();
}

void TXmlForm::InsertBefore() { InsertElement(0); }

void TXmlForm::InsertAfter() { InsertElement(1); }

void TXmlForm::InsertAsSubNode() { InsertElement(2); }

void TXmlForm::InsertComment() {
  if (!CheckedElement())
    return;
  QDomNode node = FSelected;
  QDomNode parent = node.parentNode();
  if (parent.isNull())
    return;
  const QDomComment comment = FDocument.createComment(QStringLiteral("comment"));
  parent.insertBefore(comment, node);
  RefreshAround(parent, comment);
  NotifyChange();
}

void TXmlForm::MoveNode(bool up) {
  if (!CheckedElement() || IsDeclaration(FSelected))
    return;
  QDomNode node = FSelected;
  QDomNode parent = node.parentNode();
  const QDomNode other = up ? node.previousSibling() : node.nextSibling();
  // The declaration stays the first node.
  if (parent.isNull() || other.isNull() || IsDeclaration(other))
    return;
  if (up)
    parent.insertBefore(node, other);
  else
    parent.insertAfter(node, other);
  RefreshAround(parent, node);
  NotifyChange();
}

void TXmlForm::MoveUp() { MoveNode(true); }

void TXmlForm::MoveDown() { MoveNode(false); }

// ---------------------------------------------------------------- attribute list

void TXmlForm::FillAttributes() {
  ++FFilling;
  FAttributes->clear();
  FRows.clear();
  if (FSelected.isElement()) {
    const QDomElement element = FSelected.toElement();
    for (const QString &name : FOrder.Names(element))
      FRows << TAttributeRow{name, QDomNode()};
    if (SingleElementsAsAttributes())
      for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.isElement() && IsSingle(child))
          FRows << TAttributeRow{QString(), child};
    QList<QTreeWidgetItem *> items;
    for (const TAttributeRow &row : std::as_const(FRows)) {
      const bool attribute = !row.Attribute.isEmpty();
      const QString name = attribute ? row.Attribute : NodeName(row.Child);
      const QString value = attribute ? element.attribute(row.Attribute) : NodeValue(row.Child);
      auto *item = new QTreeWidgetItem({ShownName(name), ShownValue(value)});
      item->setIcon(0, XmlPicture(attribute ? 0 : XmlPictureIndex(xkElement)));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      item->setData(0, kEditTextRole, name);
      item->setData(1, kEditTextRole, value);
      item->setData(0, kEditableRole, !FReadOnly);
      item->setData(1, kEditableRole, !FReadOnly);
      items << item;
    }
    FAttributes->addTopLevelItems(items);
  }
  FSelectedAttribute = -1;
  --FFilling;
  UpdateCommands();
}

int TXmlForm::AttributeRowCount() const { return int(FRows.size()); }

void TXmlForm::SelectAttributeRow(int row) {
  QTreeWidgetItem *item = FAttributes->topLevelItem(row);
  FAttributes->setCurrentItem(item);
  FSelectedAttribute = item && !FRows[row].Attribute.isEmpty() ? row : -1;
  UpdateCommands();
}

void TXmlForm::AttributeItemChanged(QTreeWidgetItem *item, int column) {
  if (FFilling != 0)
    return;
  const int row = FAttributes->indexOfTopLevelItem(item);
  const QString text = item->text(column);
  if (!EditAttributeRow(row, column, text)) {
    const int keep = row;
    FillAttributes();
    SelectAttributeRow(keep);
  }
}

bool TXmlForm::EditAttributeRow(int row, int column, const QString &text) {
  if (FReadOnly || !FSelected.isElement() || row < 0 || row >= FRows.size())
    return false;
  QDomElement element = FSelected.toElement();
  const TAttributeRow target = FRows[row];
  if (!target.Attribute.isEmpty()) {
    const QString name = target.Attribute;
    if (column == 0) {
      if (text == name)
        return false;
      if (RefuseName(text))
        return false;
      if (element.hasAttribute(text)) {
        UserDialogs().ShowError(this, QStringLiteral("Xml"),
                                QStringLiteral("The element already has an attribute \"%1\".").arg(text));
        return false;
      }
      QStringList names = FOrder.Names(element);
      const QString value = element.attribute(name);
      element.removeAttribute(name);
      element.setAttribute(text, value);
      names[names.indexOf(name)] = text;
      FOrder.SetNames(element, names);
    } else {
      if (text == element.attribute(name))
        return false;
      if (!IsValidXmlText(text)) {
        RefuseValue(element, text);
        return false;
      }
      element.setAttribute(name, text);
    }
  } else {
    QDomNode child = target.Child;
    if (column == 0) {
      if (text == NodeName(child) || RefuseName(text))
        return false;
      child.toElement().setTagName(text);
    } else {
      if (text == NodeValue(child) || RefuseValue(child, text))
        return false;
      SetNodeValue(child, text);
    }
    if (QTreeWidgetItem *item = ItemOf(child))
      ShowItemText(item);
  }
  FillAttributes();
  SelectAttributeRow(row);
  FillSource();
  NotifyChange();
  return true;
}

void TXmlForm::AddAttribute() {
  if (FReadOnly || !FSelected.isElement())
    return;
  QDomElement element = FSelected.toElement();
  QString name = QStringLiteral("attribute");
  for (int n = 2; element.hasAttribute(name); ++n)
    name = QStringLiteral("attribute%1").arg(n);
  const QStringList names = FOrder.Names(element) << name;
  element.setAttribute(name, QString());
  FOrder.SetNames(element, names);
  FillAttributes();
  SelectAttributeRow(int(names.size()) - 1);
  FillSource();
  NotifyChange();
}

void TXmlForm::DeleteAttribute() {
  if (FReadOnly || !FSelected.isElement() || FSelectedAttribute < 0)
    return;
  FSelected.toElement().removeAttribute(FRows[FSelectedAttribute].Attribute);
  FillAttributes();
  FillSource();
  NotifyChange();
}

void TXmlForm::MoveAttribute(bool up) {
  if (FReadOnly || !FSelected.isElement() || FSelectedAttribute < 0)
    return;
  const QDomElement element = FSelected.toElement();
  QStringList names = FOrder.Names(element);
  const int from = int(names.indexOf(FRows[FSelectedAttribute].Attribute));
  const int to = up ? from - 1 : from + 1;
  if (from < 0 || to < 0 || to >= names.size())
    return;
  names.swapItemsAt(from, to);
  FOrder.SetNames(element, names);
  FillAttributes();
  SelectAttributeRow(to);
  FillSource();
  NotifyChange();
}

void TXmlForm::MoveAttributeUp() { MoveAttribute(true); }

void TXmlForm::MoveAttributeDown() { MoveAttribute(false); }

// ---------------------------------------------------------------- document commands

void TXmlForm::AddComment() {
  if (FReadOnly || FDocument.documentElement().isNull())
    return;
  QDomNode comment;
  for (QDomNode node = FDocument.firstChild(); !node.isNull() && comment.isNull(); node = node.nextSibling())
    if (node.isComment())
      comment = node;
  const QString proposed = comment.isNull() ? QString() : comment.nodeValue();
  const QString answer =
      UserDialogs().GetText(this, QStringLiteral("Add a comment"), QStringLiteral("Comment:"), proposed);
  if (answer == proposed)
    return;
  if (RefuseValue(FDocument.createComment(QString()), answer))
    return;
  if (comment.isNull()) {
    comment = FDocument.createComment(answer);
    FDocument.insertAfter(comment, FDocument.firstChild());
  } else {
    comment.setNodeValue(answer);
  }
  const QDomNode keep = FSelected;
  RebuildTree();
  SelectNode(keep);
  NotifyChange();
}

void TXmlForm::AddStylesheet() {
  if (FReadOnly || FDocument.documentElement().isNull())
    return;
  QDomNode sheet;
  for (QDomNode node = FDocument.firstChild(); !node.isNull() && sheet.isNull(); node = node.nextSibling())
    if (XmlNodeKind(node) == xkStylesheet)
      sheet = node;
  QString href;
  if (!sheet.isNull()) {
    const QRegularExpressionMatch match = HrefPattern().match(sheet.nodeValue());
    if (match.hasMatch())
      href = UnescapedPseudoAttribute(match.captured(2));
  }
  const QString proposed = href.isEmpty() ? QStringLiteral("mystylesheet.xsl") : href;
  const QString answer = UserDialogs().GetText(this, QStringLiteral("Add stylesheet string"),
                                               QStringLiteral("Stylesheet string:"), proposed);
  if (!sheet.isNull() && answer == href)
    return;
  if (!IsValidXmlText(answer)) {
    RefuseValue(FDocument.createTextNode(QString()), answer);
    return;
  }
  const QString hrefText = QStringLiteral("href=\"") + EscapedPseudoAttribute(answer) + QLatin1Char('"');
  if (sheet.isNull()) {
    sheet = FDocument.createProcessingInstruction(QStringLiteral("xml-stylesheet"),
                                                  QStringLiteral("type=\"text/xsl\" ") + hrefText);
    const QDomNode first = FDocument.firstChild();
    if (IsDeclaration(first))
      FDocument.insertAfter(sheet, first);
    else
      FDocument.insertBefore(sheet, first);
  } else {
    QString data = sheet.nodeValue();
    const QRegularExpressionMatch match = HrefPattern().match(data);
    if (match.hasMatch())
      data.replace(match.capturedStart(), match.capturedLength(), hrefText);
    else
      data = data.isEmpty() ? hrefText : data + QLatin1Char(' ') + hrefText;
    sheet.setNodeValue(data);
  }
  const QDomNode keep = FSelected;
  RebuildTree();
  SelectNode(keep);
  NotifyChange();
}

// ---------------------------------------------------------------- options

void TXmlForm::SetSingleElementsAsAttributes(bool on) { FSingleAsAttributes->setChecked(on); }

void TXmlForm::SetHideSingleElements(bool on) { FHideSingle->setChecked(on); }

void TXmlForm::SetReadableNames(bool on) { FReadableNames->setChecked(on); }

void TXmlForm::SetReadableOutput(bool on) { FReadableOutput->setChecked(on); }

bool TXmlForm::SingleElementsAsAttributes() const { return FSingleAsAttributes->isChecked(); }

bool TXmlForm::HideSingleElements() const { return FHideSingle->isChecked(); }

bool TXmlForm::ReadableNames() const { return FReadableNames->isChecked(); }

bool TXmlForm::ReadableOutput() const { return FReadableOutput->isChecked(); }

// ---------------------------------------------------------------- element source

void TXmlForm::FillSource() {
  QString text;
  bool cut = false;
  if (!FSelected.isNull()) {
    text = NodeText(FSelected, kSourceShownChars);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.size() > kSourceShownChars) {
      text.truncate(kSourceShownChars);
      cut = true;
    }
  }
  FSourceByProgram = true;
  FSource->setPlainText(text);
  FSourceByProgram = false;
  FSource->setReadOnly(FReadOnly || !HasSelection() || cut);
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

void TXmlForm::SourceEdited() {
  if (FSourceByProgram)
    return;
  ApplySource(FSource->toPlainText());
}

bool TXmlForm::ApplySource(const QString &text) {
  if (!CheckedElement())
    return false;
  TXmlParser parser(FOrder);
  QDomNode node = parser.ParseNode(text, FDocument);
  if (node.isNull()) {
    ShowSourceError(parser.Error());
    return false;
  }
  QDomNode old = FSelected;
  QDomNode parent = old.parentNode();
  const bool top = parent.isDocument();
  QString problem;
  if (IsDeclaration(node) && !IsDeclaration(old))
    problem = QStringLiteral("A declaration can only begin the document.");
  else if (IsDeclaration(old) && !IsDeclaration(node))
    problem = QStringLiteral("The declaration can only be replaced by a declaration.");
  else if (top && old.isElement() != node.isElement())
    problem = QStringLiteral("The root element can only be replaced by one element.");
  else if (top && (node.isText() || node.isCDATASection() || node.isEntityReference()))
    problem = QStringLiteral("Text cannot stand outside the root element.");
  if (!problem.isEmpty()) {
    ShowSourceError(problem);
    return false;
  }
  parent.replaceChild(node, old);
  if (old.isElement())
    FOrder.Forget(old.toElement());
  FSelected = node;
  if (auto *item = static_cast<TXmlTreeItem *>(ItemOf(old))) {
    ++FFilling;
    qDeleteAll(item->takeChildren());
    item->Node = node;
    item->Filled = false;
    item->setIcon(0, XmlPicture(XmlPictureIndex(XmlNodeKind(node))));
    item->setChildIndicatorPolicy(HasShownChildren(node, HideSingleElements())
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    --FFilling;
    ShowItemText(item);
    if (QTreeWidgetItem *parentItem = item->parent())
      ShowItemText(parentItem);
  }
  FillAttributes();
  ShowSourceError(QString());
  NotifyChange();
  return true;
}
