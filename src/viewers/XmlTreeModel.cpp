/*
 * Presents a QDomDocument as a two-column Qt tree model and carries the commands that edit it.
 * Each row is a TEntry that holds a node handle, its parent and its cached row number. FEntries
 * maps a node's identity to its entry, so a node finds its row without a search. Top-level rows
 * are made by Rebuild, and deeper rows are made only when a view calls fetchMore. Each command
 * changes the DOM first, then calls Sync on the affected parent entry so the views get precise
 * insert, move and remove signals, and then calls NotifyChange, which emits Changed unless the
 * model is read-only.
 */
#include "viewers/XmlTreeModel.h"

#include "viewers/XmlNodes.h"
#include "viewers/XmlParser.h"
#include "viewers/XmlWriter.h"

#include <QDomDocumentType>
#include <QRegularExpression>

#include <algorithm>

namespace {
bool IsDeclaration(const QDomNode &node) { return XmlNodeKind(node) == xkDeclaration; }

// '&' is replaced first so that the ampersands added by the later replacements are not escaped a
// second time; for example, a"b becomes a&quot;b and not a&amp;quot;b.
QString EscapedPseudoAttribute(const QString &value) {
  QString result = value;
  result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  return result;
}

// "&amp;" is replaced last so that "&amp;lt;" becomes the literal "&lt;" rather than "<". Earlier
// steps cannot match it, because its '&' is followed by "amp;".
QString UnescapedPseudoAttribute(QString value) {
  value.replace(QLatin1String("&quot;"), QLatin1String("\""));
  value.replace(QLatin1String("&apos;"), QLatin1String("'"));
  value.replace(QLatin1String("&lt;"), QLatin1String("<"));
  value.replace(QLatin1String("&gt;"), QLatin1String(">"));
  value.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return value;
}

const QRegularExpression &HrefPattern() {
  // Group 1 captures the opening quote, and the backreference \1 makes the lazy group 2 stop at
  // the same kind of quote. For type="text/xsl" href='a.xsl', group 2 is a.xsl. The \b keeps a
  // name such as "xhref" from matching. The pattern is static, so it is compiled only once.
  static const QRegularExpression pattern(QStringLiteral("\\bhref\\s*=\\s*([\"'])(.*?)\\1"));
  return pattern;
}

// Looks only at the document's direct children, in document order, and returns the first match or
// a null node.
QDomNode FirstTopLevel(const QDomDocument &document, bool (*match)(const QDomNode &)) {
  for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
    if (match(node))
      return node;
  return QDomNode();
}

bool IsStylesheet(const QDomNode &node) { return XmlNodeKind(node) == xkStylesheet; }
bool IsCommentNode(const QDomNode &node) { return node.isComment(); }
} // namespace

// The root entry is marked filled, so Fill never runs on it; its rows come from Rebuild and Sync.
TXmlTreeModel::TXmlTreeModel(QObject *parent) : QAbstractItemModel(parent) {
  FRoot.Filled = true;
  Rebuild();
}

// Node handles go before their document: QDom frees a document's nodes with it.
TXmlTreeModel::~TXmlTreeModel() { DropDocument(); }

// The row table and every entry's node handle are cleared before the document is released, and
// FRoot.Node is cleared so that no handle outlives the tree.
void TXmlTreeModel::DropDocument() {
  FEntries.clear();
  FRoot.Children.clear();
  FRoot.Node = QDomNode();
  ReleaseTree(FDocument);
  FDocument = QDomDocument();
  FOrder.Clear();
  FLayout.Clear();
}

// ---------------------------------------------------------------- document

template <class TSource> bool TXmlTreeModel::LoadSource(const TSource &source) {
  // The reset brackets the drop and the parse so that no view reads rows whose nodes are gone.
  // FDocument takes whatever the parser produced, and FOrder and FLayout are filled by the parser
  // as it reads.
  beginResetModel();
  DropDocument();
  TXmlParser parser(FOrder, &FLayout);
  QDomDocument parsed;
  const bool ok = parser.Parse(source, parsed);
  FDocument = parsed;
  FError = parser.Error();
  endResetModel();
  Rebuild();
  return ok;
}

bool TXmlTreeModel::Load(const QByteArray &bytes) { return LoadSource(bytes); }

bool TXmlTreeModel::Load(const QString &text) { return LoadSource(text); }

void TXmlTreeModel::Clear() {
  beginResetModel();
  DropDocument();
  FError.clear();
  endResetModel();
  Rebuild();
}

QString TXmlTreeModel::DocumentText() const {
  // The read layout is passed only when KeepLayout is on; otherwise the writer uses its own
  // format.
  return TXmlWriter(FOrder, FReadableOutput, FKeepLayout ? &FLayout : nullptr).Document(FDocument);
}

QString TXmlTreeModel::NodeText(const QDomNode &node, qsizetype limit) const {
  // Single nodes are always written without the read layout; a limit of -1 means the whole node.
  TXmlWriter writer(FOrder, FReadableOutput);
  writer.SetLimit(limit);
  return writer.Node(node);
}

// Editability comes from flags(), so the top-level rows in both columns are announced as changed
// so that views query it again.
void TXmlTreeModel::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  if (!FRoot.Children.empty())
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 1));
}

// Commands already refuse to run when read-only; this also keeps option changes such as readable
// output from reporting an edit.
void TXmlTreeModel::NotifyChange() {
  if (!FReadOnly)
    Q_EMIT Changed();
}

// Answers true when the value is refused, after emitting Refused with ValueProblem's text; an
// empty problem means the value is accepted.
bool TXmlTreeModel::RefuseValue(const QDomNode &node, const QString &value) {
  const QString problem = ValueProblem(node, value);
  if (problem.isEmpty())
    return false;
  Q_EMIT Refused(problem);
  return true;
}

bool TXmlTreeModel::RefuseName(const QString &name) {
  if (IsValidXmlName(name))
    return false;
  Q_EMIT Refused(QStringLiteral("\"%1\" is not a valid XML name.").arg(name));
  return true;
}

// ---------------------------------------------------------------- options

void TXmlTreeModel::SetHideSingleElements(bool on) {
  if (FHideSingle == on)
    return;
  FHideSingle = on;
  Rebuild();
}

void TXmlTreeModel::SetReadableNames(bool on) {
  if (FReadableNames == on)
    return;
  FReadableNames = on;
  // Every made row shows its name anew.
  Q_EMIT layoutAboutToBeChanged();
  Q_EMIT layoutChanged();
}

void TXmlTreeModel::SetReadableOutput(bool on) {
  if (FReadableOutput == on)
    return;
  FReadableOutput = on;
  NotifyChange();
}

QString TXmlTreeModel::ShownName(const QString &name) const {
  return FReadableNames ? ReadableName(name) : name;
}

// ---------------------------------------------------------------- rows

std::unique_ptr<TXmlTreeModel::TEntry> TXmlTreeModel::MakeEntry(const QDomNode &node, TEntry *parent,
                                                                int row) {
  // The map keeps a raw pointer while the returned unique_ptr, once stored in the parent's
  // Children, owns the entry. A node that is registered again replaces its earlier map slot.
  auto entry = std::make_unique<TEntry>();
  entry->Node = node;
  entry->Parent = parent;
  entry->Row = row;
  FEntries[NodeIdentity(node)] = entry.get();
  return entry;
}

// Walks the subtree with a stack and unregisters each entry without freeing any. A map slot is
// erased only when it still points at this entry, so a newer entry registered for the same node
// keeps its slot.
void TXmlTreeModel::Forget(TEntry *entry) {
  std::vector<TEntry *> pending{entry};
  while (!pending.empty()) {
    TEntry *next = pending.back();
    pending.pop_back();
    for (const auto &child : next->Children)
      pending.push_back(child.get());
    const auto found = FEntries.find(NodeIdentity(next->Node));
    if (found != FEntries.end() && found->second == next)
      FEntries.erase(found);
  }
}

// The rows below go one by one: a chain of rows as deep as the document would
// otherwise be freed by a call per level.
TXmlTreeModel::TEntry::~TEntry() {
  // Each popped entry hands its children to the stack before it dies, so it is destroyed with an
  // empty Children vector and no destructor recurses.
  std::vector<std::unique_ptr<TEntry>> pending = std::move(Children);
  while (!pending.empty()) {
    std::unique_ptr<TEntry> entry = std::move(pending.back());
    pending.pop_back();
    for (auto &child : entry->Children)
      pending.push_back(std::move(child));
    entry->Children.clear();
  }
}

// For children [declaration, comment, root] with a named doctype, the rows become [declaration,
// doctype, comment, root]: the type goes before the first node that is not a declaration, and its
// own DOM position is skipped. A missing or unnamed doctype starts typeShown as true, so it is
// never added.
QList<QDomNode> TXmlTreeModel::ShownRows(const TEntry *entry) const {
  if (entry != &FRoot)
    return ShownChildren(entry->Node, FHideSingle);
  // The top level: the document's nodes, its type right after the declaration.
  QList<QDomNode> rows;
  const QDomDocumentType type = FDocument.doctype();
  bool typeShown = type.isNull() || type.name().isEmpty();
  for (QDomNode node = FDocument.firstChild(); !node.isNull(); node = node.nextSibling()) {
    if (!typeShown && !IsDeclaration(node)) {
      rows << type;
      typeShown = true;
    }
    if (!node.isDocumentType())
      rows << node;
  }
  // Reached when only declarations precede the end, so the type row goes last.
  if (!typeShown)
    rows << type;
  return rows;
}

// Only top-level rows are made here. FRoot stays filled from the constructor, and deeper entries
// start unfilled, so they wait for fetchMore.
void TXmlTreeModel::Rebuild() {
  beginResetModel();
  FEntries.clear();
  FRoot.Children.clear();
  FRoot.Node = FDocument;
  const QList<QDomNode> rows = ShownRows(&FRoot);
  for (int i = 0; i < rows.size(); ++i)
    FRoot.Children.push_back(MakeEntry(rows[i], &FRoot, i));
  endResetModel();
}

// Filled is set before the rows are read, so an entry with no shown rows is not asked again.
void TXmlTreeModel::Fill(TEntry *entry) {
  if (entry->Filled)
    return;
  entry->Filled = true;
  const QList<QDomNode> rows = ShownRows(entry);
  if (rows.isEmpty())
    return;
  beginInsertRows(IndexOfEntry(entry), 0, int(rows.size()) - 1);
  for (int i = 0; i < rows.size(); ++i)
    entry->Children.push_back(MakeEntry(rows[i], entry, i));
  endInsertRows();
}

// createIndex uses the cached Row, so every insert, erase or move must renumber from the first
// position it touched.
void TXmlTreeModel::Renumber(TEntry *entry, int from) {
  for (int i = from; i < int(entry->Children.size()); ++i)
    entry->Children[i]->Row = i;
}

// First refreshes the entry's own row, since its shown value may depend on what changed below it.
// An unfilled entry has no rows to reconcile, and the next fetchMore will read the current
// children.
void TXmlTreeModel::Sync(TEntry *entry) {
  if (entry != &FRoot)
    RowChanged(entry);
  if (!entry->Filled)
    return;
  const QModelIndex parent = entry == &FRoot ? QModelIndex() : IndexOfEntry(entry);
  const QList<QDomNode> wanted = ShownRows(entry);
  auto &rows = entry->Children;
  // Rows whose nodes left go first.
  std::unordered_map<const void *, int> stays;
  for (int i = 0; i < wanted.size(); ++i)
    stays.emplace(NodeIdentity(wanted[i]), i);
  // Runs back to front so that erasing a row does not shift the rows that are still to be checked.
  // A row stays only if its node is still wanted, and the handle equality confirms the identity
  // hit.
  for (int i = int(rows.size()) - 1; i >= 0; --i) {
    const auto found = stays.find(NodeIdentity(rows[i]->Node));
    if (found != stays.end() && rows[i]->Node == wanted[found->second])
      continue;
    beginRemoveRows(parent, i, i);
    Forget(rows[i].get());
    rows.erase(rows.begin() + i);
    Renumber(entry, i);
    endRemoveRows();
  }
  // Then, place by place, the row that belongs there is moved up or made.
  for (int i = 0; i < wanted.size(); ++i) {
    if (i < int(rows.size()) && rows[i]->Node == wanted[i])
      continue;
    int from = -1;
    for (int j = i + 1; j < int(rows.size()) && from < 0; ++j)
      if (rows[j]->Node == wanted[i])
        from = j;
    if (from >= 0) {
      // The destination i is always above from, which is the form beginMoveRows accepts for a move
      // within one parent.
      beginMoveRows(parent, from, from, parent, i);
      std::unique_ptr<TEntry> moved = std::move(rows[from]);
      rows.erase(rows.begin() + from);
      rows.insert(rows.begin() + i, std::move(moved));
      Renumber(entry, i);
      endMoveRows();
    } else {
      // A wanted node without a row gets a fresh, unfilled entry, whose own children wait for
      // fetchMore.
      beginInsertRows(parent, i, i);
      rows.insert(rows.begin() + i, MakeEntry(wanted[i], entry, i));
      Renumber(entry, i);
      endInsertRows();
    }
  }
}

void TXmlTreeModel::RowChanged(TEntry *entry) {
  Q_EMIT dataChanged(IndexOfEntry(entry, TagColumn), IndexOfEntry(entry, ValueColumn));
}

// An index's internal pointer is the entry of its own row, as index() stores it; the invalid index
// stands for FRoot.
TXmlTreeModel::TEntry *TXmlTreeModel::EntryOf(const QModelIndex &index) const {
  return index.isValid() ? static_cast<TEntry *>(index.internalPointer()) : const_cast<TEntry *>(&FRoot);
}

// A null result means the node has no row yet. A table hit counts only while the entry still holds
// an equal node, and the document itself maps to FRoot.
TXmlTreeModel::TEntry *TXmlTreeModel::EntryOfNode(const QDomNode &node) const {
  if (node.isNull())
    return nullptr;
  if (node.isDocument())
    return const_cast<TEntry *>(&FRoot);
  const auto found = FEntries.find(NodeIdentity(node));
  return found != FEntries.end() && found->second->Node == node ? found->second : nullptr;
}

// FRoot and null both give the invalid index, which is the form the root takes in Qt models.
QModelIndex TXmlTreeModel::IndexOfEntry(const TEntry *entry, int column) const {
  if (!entry || entry == &FRoot)
    return QModelIndex();
  return createIndex(entry->Row, column, const_cast<TEntry *>(entry));
}

QDomNode TXmlTreeModel::NodeOf(const QModelIndex &index) const {
  return index.isValid() ? EntryOf(index)->Node : QDomNode();
}

QModelIndex TXmlTreeModel::IndexOf(const QDomNode &node, int column) const {
  return node.isDocument() ? QModelIndex() : IndexOfEntry(EntryOfNode(node), column);
}

// For a node D under C under B, where only B has a row, the walk up collects [C] and stops at B.
// Fill(B) then makes C's row, and Fill(C) makes D's row. The result is invalid when the node is
// detached or when a row on the way is not shown, for example a hidden single element.
QModelIndex TXmlTreeModel::Reveal(const QDomNode &node) {
  if (node.isNull() || node.isDocument())
    return QModelIndex();
  if (TEntry *entry = EntryOfNode(node))
    return IndexOfEntry(entry);
  // Up to the nearest row that was made, then its rows are made on the way down.
  std::vector<QDomNode> path;
  TEntry *made = nullptr;
  for (QDomNode step = node.parentNode(); !step.isNull() && !made; step = step.parentNode()) {
    made = EntryOfNode(step);
    if (!made)
      path.push_back(step);
  }
  if (!made)
    return QModelIndex();
  Fill(made);
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    TEntry *entry = EntryOfNode(*step);
    if (!entry)
      return QModelIndex();
    Fill(entry);
  }
  return IndexOfEntry(EntryOfNode(node));
}

// ---------------------------------------------------------------- model interface

QModelIndex TXmlTreeModel::index(int row, int column, const QModelIndex &parent) const {
  const TEntry *entry = EntryOf(parent);
  // Rejects rows outside the made children and columns past ValueColumn.
  if (row < 0 || row >= int(entry->Children.size()) || column < 0 || column > ValueColumn)
    return QModelIndex();
  return createIndex(row, column, entry->Children[row].get());
}

QModelIndex TXmlTreeModel::parent(const QModelIndex &child) const {
  return child.isValid() ? IndexOfEntry(EntryOf(child)->Parent) : QModelIndex();
}

int TXmlTreeModel::rowCount(const QModelIndex &parent) const {
  // Only column 0 carries children. An unfilled entry counts 0 rows until fetchMore makes them.
  if (parent.column() > 0)
    return 0;
  return int(EntryOf(parent)->Children.size());
}

int TXmlTreeModel::columnCount(const QModelIndex &) const { return 2; }

bool TXmlTreeModel::hasChildren(const QModelIndex &parent) const {
  if (parent.column() > 0)
    return false;
  const TEntry *entry = EntryOf(parent);
  // Before filling, HasShownChildren lets the view draw an expand mark without making any rows.
  if (entry == &FRoot || entry->Filled)
    return !entry->Children.empty();
  return HasShownChildren(entry->Node, FHideSingle);
}

bool TXmlTreeModel::canFetchMore(const QModelIndex &parent) const {
  const TEntry *entry = EntryOf(parent);
  // FRoot never needs fetching, because Rebuild always fills it.
  return entry != &FRoot && !entry->Filled && HasShownChildren(entry->Node, FHideSingle);
}

void TXmlTreeModel::fetchMore(const QModelIndex &parent) {
  if (parent.isValid())
    Fill(EntryOf(parent));
}

QVariant TXmlTreeModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return QVariant();
  const QDomNode &node = EntryOf(index)->Node;
  const bool tag = index.column() == TagColumn;
  switch (role) {
  case Qt::DisplayRole:
    // Display text goes through the readable-name and shown-value options, while both edit roles
    // give the stored name and the whole value, so an editor starts from the real text.
    return tag ? ShownName(NodeName(node)) : ShownValue(NodeValue(node));
  case Qt::EditRole:
  case EditTextRole:
    return tag ? NodeName(node) : NodeValue(node);
  case Qt::DecorationRole:
    return tag ? QVariant(XmlPicture(XmlPictureIndex(XmlNodeKind(node)))) : QVariant();
  case Qt::ToolTipRole: {
    if (tag)
      return QVariant();
    const QString value = NodeValue(node);
    // A value longer than kShownValueChars gets an empty tooltip; a shorter one is shown in full.
    return value.size() > kShownValueChars ? QString() : value;
  }
  default:
    return QVariant();
  }
}

bool TXmlTreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // Only EditRole writes. Rename and SetValue do the read-only and validity checks and may emit
  // Refused.
  if (!index.isValid() || role != Qt::EditRole)
    return false;
  const QDomNode node = NodeOf(index);
  return index.column() == TagColumn ? Rename(node, value.toString()) : SetValue(node, value.toString());
}

Qt::ItemFlags TXmlTreeModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const QDomNode &node = EntryOf(index)->Node;
  // A cell is editable only while not read-only and only when the node allows an edit of that
  // column.
  if (!FReadOnly && (index.column() == TagColumn ? CanRename(node) : CanSetValue(node)))
    result |= Qt::ItemIsEditable;
  return result;
}

QVariant TXmlTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QVariant();
  return section == TagColumn ? QStringLiteral("Tag") : QStringLiteral("Value");
}

// ---------------------------------------------------------------- node commands

bool TXmlTreeModel::CanInsertSibling(const QDomNode &at) const {
  // A node at the top level, including the root element, has the document as its parent and so
  // gets no sibling.
  const QDomNode parent = at.parentNode();
  return !parent.isNull() && !parent.isDocument();
}

// The root element and the doctype are never deleted. The DOM removal comes first so that Sync
// drops the rows and their node handles before ReleaseTree takes the detached subtree apart.
bool TXmlTreeModel::DeleteNode(const QDomNode &node) {
  if (FReadOnly || node.isNull() || node.isDocumentType() || node == FDocument.documentElement())
    return false;
  QDomNode parent = node.parentNode();
  if (parent.isNull())
    return false;
  if (node.isElement())
    FOrder.Forget(node.toElement());
  parent.removeChild(node);
  if (TEntry *entry = EntryOfNode(parent))
    Sync(entry);
  ReleaseTree(node);
  NotifyChange();
  return true;
}

// The new element is named "element". Before and After need a sibling-capable position, while
// AsFirstChild needs an element and makes that element the parent whose rows are synced.
QDomNode TXmlTreeModel::InsertElement(const QDomNode &at, TInsertPlace place) {
  if (FReadOnly || at.isNull() || at.isDocumentType())
    return QDomNode();
  QDomNode node = at;
  QDomNode parent = node.parentNode();
  if (place != TInsertPlace::AsFirstChild && !CanInsertSibling(node))
    return QDomNode();
  if (place == TInsertPlace::AsFirstChild && !node.isElement())
    return QDomNode();
  const QDomElement element = FDocument.createElement(QStringLiteral("element"));
  if (place == TInsertPlace::Before) {
    parent.insertBefore(element, node);
  } else if (place == TInsertPlace::After) {
    parent.insertAfter(element, node);
  } else {
    // When the element has no children, firstChild() is null, and QDom's insertBefore with a null
    // reference appends.
    node.insertBefore(element, node.firstChild());
    parent = node;
  }
  if (TEntry *entry = EntryOfNode(parent))
    Sync(entry);
  NotifyChange();
  return element;
}

// Unlike elements, a comment may go at the top level, since only a parent is required; it is
// always placed before the given node.
QDomNode TXmlTreeModel::InsertComment(const QDomNode &at) {
  if (FReadOnly || at.isNull() || at.isDocumentType())
    return QDomNode();
  QDomNode parent = at.parentNode();
  if (parent.isNull())
    return QDomNode();
  const QDomComment comment = FDocument.createComment(QStringLiteral("comment"));
  parent.insertBefore(comment, at);
  if (TEntry *entry = EntryOfNode(parent))
    Sync(entry);
  NotifyChange();
  return comment;
}

// Swaps the node with its neighbour in the given direction. The declaration never moves, and
// nothing moves across it, so it stays first.
bool TXmlTreeModel::MoveNode(const QDomNode &node, bool up) {
  if (FReadOnly || node.isNull() || node.isDocumentType() || IsDeclaration(node))
    return false;
  QDomNode moved = node;
  QDomNode parent = node.parentNode();
  const QDomNode other = up ? node.previousSibling() : node.nextSibling();
  if (parent.isNull() || other.isNull() || IsDeclaration(other))
    return false;
  if (up)
    parent.insertBefore(moved, other);
  else
    parent.insertAfter(moved, other);
  if (TEntry *entry = EntryOfNode(parent))
    Sync(entry);
  NotifyChange();
  return true;
}

bool TXmlTreeModel::Rename(const QDomNode &node, const QString &name) {
  // An unchanged name answers false without emitting Refused; an invalid name is refused with a
  // message.
  if (FReadOnly || !CanRename(node) || name == NodeName(node) || RefuseName(name))
    return false;
  TEntry *entry = EntryOfNode(node);
  if (node.isElement()) {
    node.toElement().setTagName(name);
  } else {
    // An instruction's target cannot change: a new instruction takes its place.
    QDomNode old = node;
    const QDomNode renamed = FDocument.createProcessingInstruction(name, node.nodeValue());
    old.parentNode().replaceChild(renamed, old);
    // The row is kept but moved to the replacing node's key, so views keep its index while the old
    // handle is no longer in the table.
    if (entry) {
      FEntries.erase(NodeIdentity(old));
      entry->Node = renamed;
      FEntries[NodeIdentity(renamed)] = entry;
    }
  }
  if (entry)
    RowChanged(entry);
  NotifyChange();
  return true;
}

bool TXmlTreeModel::SetValue(const QDomNode &node, const QString &value) {
  if (FReadOnly || !CanSetValue(node) || value == NodeValue(node) || RefuseValue(node, value))
    return false;
  // QDomNode copies share their node, so the change made through target is the change to node.
  QDomNode target = node;
  SetNodeValue(target, value);
  // The node's own entry is synced, because a new value can change the node's row and the rows
  // below it.
  if (TEntry *entry = EntryOfNode(node))
    Sync(entry);
  NotifyChange();
  return true;
}

QDomNode TXmlTreeModel::ReplaceNode(const QDomNode &old, const QString &text, QString &problem) {
  problem.clear();
  if (FReadOnly || old.isNull() || old.isDocumentType())
    return QDomNode();
  // The parser receives FOrder, so the new node's attribute order is recorded, and it builds the
  // node inside FDocument.
  TXmlParser parser(FOrder);
  QDomNode node = parser.ParseNode(text, FDocument);
  if (node.isNull()) {
    problem = parser.Error();
    return QDomNode();
  }
  QDomNode parent = old.parentNode();
  const bool top = parent.isDocument();
  // The first failing rule sets the problem. For example, a comment replacing the root element
  // fails the one-element rule, and text at the top level fails the last rule.
  if (IsDeclaration(node) && !IsDeclaration(old))
    problem = QStringLiteral("A declaration can only begin the document.");
  else if (IsDeclaration(old) && !IsDeclaration(node))
    problem = QStringLiteral("The declaration can only be replaced by a declaration.");
  else if (top && old.isElement() != node.isElement())
    problem = QStringLiteral("The root element can only be replaced by one element.");
  else if (top && (node.isText() || node.isCDATASection() || node.isEntityReference()))
    problem = QStringLiteral("Text cannot stand outside the root element.");
  if (!problem.isEmpty())
    return QDomNode();
  parent.replaceChild(node, old);
  if (old.isElement())
    FOrder.Forget(old.toElement());
  // The row stays; it shows the new node and makes its children anew.
  if (TEntry *entry = EntryOfNode(old)) {
    if (!entry->Children.empty()) {
      beginRemoveRows(IndexOfEntry(entry), 0, int(entry->Children.size()) - 1);
      for (const auto &child : entry->Children)
        Forget(child.get());
      entry->Children.clear();
      endRemoveRows();
    }
    FEntries.erase(NodeIdentity(old));
    entry->Node = node;
    entry->Filled = false;
    FEntries[NodeIdentity(node)] = entry;
    RowChanged(entry);
    // The parent's row is refreshed as well, since its shown value may come from the replaced
    // child.
    if (entry->Parent != &FRoot)
      RowChanged(entry->Parent);
  }
  // The old subtree is released only after no entry holds it.
  ReleaseTree(old);
  NotifyChange();
  return node;
}

// ---------------------------------------------------------------- attributes

QList<TXmlAttributeRow> TXmlTreeModel::AttributeRows(const QDomNode &element) const {
  QList<TXmlAttributeRow> rows;
  if (!element.isElement())
    return rows;
  // Attribute rows follow FOrder's order, not the DOM's, and they always come before the
  // child-element rows, so attribute row numbers match positions in the order list.
  for (const QString &name : FOrder.Names(element.toElement()))
    rows << TXmlAttributeRow{name, QDomNode()};
  if (FSingleAsAttributes)
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
      if (child.isElement() && IsSingle(child))
        rows << TXmlAttributeRow{QString(), child};
  return rows;
}

bool TXmlTreeModel::EditAttributeRow(const QDomNode &node, int row, int column, const QString &text) {
  const QList<TXmlAttributeRow> rows = AttributeRows(node);
  if (FReadOnly || row < 0 || row >= rows.size())
    return false;
  QDomElement element = node.toElement();
  const TXmlAttributeRow &target = rows[row];
  // An empty Attribute marks a child-element row: column 0 renames the child and other columns set
  // its value. The element's row is then synced, because the child's state can change what the
  // element shows.
  if (target.Attribute.isEmpty()) {
    const bool done = column == 0 ? Rename(target.Child, text) : SetValue(target.Child, text);
    if (done)
      if (TEntry *entry = EntryOfNode(node))
        Sync(entry);
    return done;
  }
  const QString name = target.Attribute;
  if (column == 0) {
    if (text == name || RefuseName(text))
      return false;
    // An existing name is refused so the rename cannot merge two attributes.
    if (element.hasAttribute(text)) {
      Q_EMIT Refused(QStringLiteral("The element already has an attribute \"%1\".").arg(text));
      return false;
    }
    QStringList names = FOrder.Names(element);
    const QString value = element.attribute(name);
    element.removeAttribute(name);
    element.setAttribute(text, value);
    // With names [id,x,y], renaming x to z gives [id,z,y], so the renamed attribute keeps its
    // place.
    names[names.indexOf(name)] = text;
    FOrder.SetNames(element, names);
  } else {
    if (text == element.attribute(name))
      return false;
    if (!IsValidXmlText(text)) {
      // Called only for its Refused message, because IsValidXmlText has already failed.
      RefuseValue(element, text);
      return false;
    }
    element.setAttribute(name, text);
  }
  // An element with an attribute is no longer single.
  if (TEntry *entry = EntryOfNode(node.parentNode()))
    Sync(entry);
  NotifyChange();
  return true;
}

int TXmlTreeModel::AddAttribute(const QDomNode &node) {
  if (FReadOnly || !node.isElement())
    return -1;
  QDomElement element = node.toElement();
  QString name = QStringLiteral("attribute");
  // With "attribute" and "attribute2" present, the new name is "attribute3".
  for (int n = 2; element.hasAttribute(name); ++n)
    name = QStringLiteral("attribute%1").arg(n);
  const QStringList names = FOrder.Names(element) << name;
  element.setAttribute(name, QString());
  FOrder.SetNames(element, names);
  if (TEntry *entry = EntryOfNode(node.parentNode()))
    Sync(entry);
  NotifyChange();
  // The answer is the position in the order list, which is also the row, since attribute rows come
  // first.
  return int(names.size()) - 1;
}

bool TXmlTreeModel::DeleteAttribute(const QDomNode &node, int row) {
  const QList<TXmlAttributeRow> rows = AttributeRows(node);
  if (FReadOnly || row < 0 || row >= rows.size() || rows[row].Attribute.isEmpty())
    return false;
  node.toElement().removeAttribute(rows[row].Attribute);
  if (TEntry *entry = EntryOfNode(node.parentNode()))
    Sync(entry);
  NotifyChange();
  return true;
}

// Only the order list changes, and the DOM stays as it is. With names [a,b,c], moving row 2 up
// gives [a,c,b] and answers 1; an attribute already at an end answers -1.
int TXmlTreeModel::MoveAttribute(const QDomNode &node, int row, bool up) {
  const QList<TXmlAttributeRow> rows = AttributeRows(node);
  if (FReadOnly || row < 0 || row >= rows.size() || rows[row].Attribute.isEmpty())
    return -1;
  const QDomElement element = node.toElement();
  QStringList names = FOrder.Names(element);
  const int from = int(names.indexOf(rows[row].Attribute));
  const int to = up ? from - 1 : from + 1;
  if (from < 0 || to < 0 || to >= names.size())
    return -1;
  names.swapItemsAt(from, to);
  FOrder.SetNames(element, names);
  NotifyChange();
  return to;
}

// ---------------------------------------------------------------- document commands

QString TXmlTreeModel::TopComment(bool *exists) const {
  const QDomNode comment = FirstTopLevel(FDocument, IsCommentNode);
  if (exists)
    *exists = !comment.isNull();
  return comment.nodeValue();
}

// Needs a root element. An unchanged text answers false, and the text is checked as a comment's
// value on a throwaway node.
bool TXmlTreeModel::SetTopComment(const QString &text) {
  if (FReadOnly || FDocument.documentElement().isNull())
    return false;
  QDomNode comment = FirstTopLevel(FDocument, IsCommentNode);
  if (!comment.isNull() && comment.nodeValue() == text)
    return false;
  if (RefuseValue(FDocument.createComment(QString()), text))
    return false;
  // A new comment goes right after the first top-level node. Sync then adds its row, while an
  // existing comment's row is refreshed below.
  if (comment.isNull())
    FDocument.insertAfter(FDocument.createComment(text), FDocument.firstChild());
  else
    comment.setNodeValue(text);
  Sync(&FRoot);
  if (TEntry *entry = EntryOfNode(comment))
    RowChanged(entry);
  NotifyChange();
  return true;
}

QString TXmlTreeModel::StylesheetHref(bool *exists) const {
  const QDomNode sheet = FirstTopLevel(FDocument, IsStylesheet);
  if (exists)
    *exists = !sheet.isNull();
  const QRegularExpressionMatch match = HrefPattern().match(sheet.nodeValue());
  // The href is returned unescaped, so it can be compared with and fed back into
  // SetStylesheetHref.
  return match.hasMatch() ? UnescapedPseudoAttribute(match.captured(2)) : QString();
}

bool TXmlTreeModel::SetStylesheetHref(const QString &href) {
  if (FReadOnly || FDocument.documentElement().isNull())
    return false;
  QDomNode sheet = FirstTopLevel(FDocument, IsStylesheet);
  // An unchanged href answers false; the comparison uses the unescaped href.
  if (!sheet.isNull() && href == StylesheetHref())
    return false;
  if (!IsValidXmlText(href)) {
    RefuseValue(FDocument.createTextNode(QString()), href);
    return false;
  }
  const QString hrefText = QStringLiteral("href=\"") + EscapedPseudoAttribute(href) + QLatin1Char('"');
  // A new instruction goes right after the declaration, or first when there is none. An existing
  // one keeps its other pseudo-attributes: with href a&b.xsl, 'type="text/xsl" href="old.xsl"'
  // becomes 'type="text/xsl" href="a&amp;b.xsl"'.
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
  Sync(&FRoot);
  if (TEntry *entry = EntryOfNode(sheet))
    RowChanged(entry);
  NotifyChange();
  return true;
}
