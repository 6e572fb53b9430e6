#pragma once

#include "viewers/XmlAttributeOrder.h"
#include "viewers/XmlLayout.h"

#include <QAbstractItemModel>
#include <QDomDocument>

#include <memory>
#include <unordered_map>
#include <vector>

// A row of an element's attribute list: an attribute, or (with single elements as
// attributes) a child element whose only content is its value.
struct TXmlAttributeRow {
  QString Attribute; // the attribute's name; empty for a single child element
  QDomNode Child;
};

// An XML document as a tree model: its nodes in two columns (Tag, Value), rows
// made when a view first expands their parent, with the view options and the
// commands that change the document. Every change ends with Changed(); an edit the
// document cannot take changes nothing and says why through Refused().
// A node's row is found through a table keyed by the node, so looking a node up
// costs nothing and revealing it costs the depth of the way to it.
class TXmlTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TColumn { TagColumn = 0, ValueColumn = 1 };
  // The text an in-place editor starts with: the stored name, the whole value.
  static constexpr int EditTextRole = Qt::UserRole + 1;
  enum class TInsertPlace { Before, After, AsFirstChild };

  explicit TXmlTreeModel(QObject *parent = nullptr);
  ~TXmlTreeModel() override;

  // Replaces the document with the parsed text; on a parse error the document is
  // empty and LastError() says why. Answers whether it parsed.
  bool Load(const QByteArray &bytes);
  bool Load(const QString &text);
  void Clear();
  const QDomDocument &Document() const { return FDocument; }
  const TXmlAttributeOrder &AttributeOrder() const { return FOrder; }
  QString LastError() const { return FError; }
  // The whole document, or one node, in the output format; with a limit, writing
  // stops soon after that many characters.
  QString DocumentText() const;
  QString NodeText(const QDomNode &node, qsizetype limit = -1) const;

  // No command or edit changes the document.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FReadOnly; }

  // Options. Hiding single elements remakes the rows; readable output changes the
  // document's text and so reports a change.
  bool SingleElementsAsAttributes() const { return FSingleAsAttributes; }
  void SetSingleElementsAsAttributes(bool on) { FSingleAsAttributes = on; }
  bool HideSingleElements() const { return FHideSingle; }
  void SetHideSingleElements(bool on);
  bool ReadableNames() const { return FReadableNames; }
  void SetReadableNames(bool on);
  bool ReadableOutput() const { return FReadableOutput; }
  void SetReadableOutput(bool on);
  // The document is written back with the layout it was read with (unless the
  // output is readable); off, compact.
  bool KeepLayout() const { return FKeepLayout; }
  void SetKeepLayout(bool on) { FKeepLayout = on; }
  // How the document was written when read, and its bytes' encoding.
  const TXmlLayout &Layout() const { return FLayout; }
  // A name as the options show it.
  QString ShownName(const QString &name) const;

  // Node and row.
  QDomNode NodeOf(const QModelIndex &index) const;
  // The row of the node when it was made already; invalid otherwise.
  QModelIndex IndexOf(const QDomNode &node, int column = TagColumn) const;
  // Makes the rows on the way to the node; invalid when the tree does not show it.
  QModelIndex Reveal(const QDomNode &node);

  // Node commands: each answers what it changed (nothing when the node does not
  // allow it). The document's root element gets no sibling and is not deleted;
  // the declaration stays the first node.
  bool CanInsertSibling(const QDomNode &at) const;
  bool DeleteNode(const QDomNode &node);
  QDomNode InsertElement(const QDomNode &at, TInsertPlace place);
  QDomNode InsertComment(const QDomNode &at);
  bool MoveNode(const QDomNode &node, bool up);
  // In-place edits (the Tag and Value columns); also through setData.
  bool Rename(const QDomNode &node, const QString &name);
  bool SetValue(const QDomNode &node, const QString &value);
  // Replaces the node with the one node the text holds, when it is well-formed and
  // may stand there; else null and problem says why.
  QDomNode ReplaceNode(const QDomNode &old, const QString &text, QString &problem);

  // The element's attribute list and its commands (row indexes into that list).
  QList<TXmlAttributeRow> AttributeRows(const QDomNode &element) const;
  bool EditAttributeRow(const QDomNode &element, int row, int column, const QString &text);
  // Answers the new row, -1 when nothing was added.
  int AddAttribute(const QDomNode &element);
  bool DeleteAttribute(const QDomNode &element, int row);
  // Answers the row the attribute moved to, -1 when it did not move.
  int MoveAttribute(const QDomNode &element, int row, bool up);

  // Document commands: the first top-level comment and the stylesheet's href.
  QString TopComment(bool *exists = nullptr) const;
  bool SetTopComment(const QString &text);
  QString StylesheetHref(bool *exists = nullptr) const;
  bool SetStylesheetHref(const QString &href);

  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex &parent) const override;
  void fetchMore(const QModelIndex &parent) override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
  void Changed();
  void Refused(const QString &problem);

private:
  struct TEntry {
    ~TEntry();
    QDomNode Node;
    TEntry *Parent = nullptr;
    std::vector<std::unique_ptr<TEntry>> Children;
    int Row = 0;
    bool Filled = false;
  };

  template <class TSource> bool LoadSource(const TSource &source);
  // The rows, the document (taken apart) and the attribute orders go.
  void DropDocument();
  void Rebuild();
  TEntry *EntryOf(const QModelIndex &index) const;
  TEntry *EntryOfNode(const QDomNode &node) const;
  QModelIndex IndexOfEntry(const TEntry *entry, int column = TagColumn) const;
  QList<QDomNode> ShownRows(const TEntry *entry) const;
  std::unique_ptr<TEntry> MakeEntry(const QDomNode &node, TEntry *parent, int row);
  void Forget(TEntry *entry);
  void Fill(TEntry *entry);
  void Renumber(TEntry *entry, int from);
  // Brings the parent's rows in line with the document after a change below it;
  // rows of nodes that stay are moved, not made again.
  void Sync(TEntry *entry);
  void RowChanged(TEntry *entry);
  void NotifyChange();
  bool RefuseValue(const QDomNode &node, const QString &value);
  bool RefuseName(const QString &name);

  QDomDocument FDocument;
  TXmlAttributeOrder FOrder;
  TXmlLayout FLayout;
  QString FError;
  TEntry FRoot;
  std::unordered_map<const void *, TEntry *> FEntries; // key: NodeIdentity
  bool FReadOnly = false;
  bool FSingleAsAttributes = false;
  bool FHideSingle = false;
  bool FReadableNames = true;
  bool FReadableOutput = false;
  bool FKeepLayout = false;
};
