#pragma once

#include "viewers/XmlAttributeOrder.h"

#include <QDomDocument>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// An XML document as a tree of nodes (lazily filled), the selected element's
// attributes and its source, with the element, attribute and document commands.
// Every change ends with Changed(); selecting and browsing never do.
class TXmlForm : public QWidget {
  Q_OBJECT
public:
  explicit TXmlForm(QWidget *parent = nullptr);
  ~TXmlForm() override;

  // Replaces the document with the parsed text and rebuilds the tree; on a parse
  // error the document and tree are emptied and the source box shows
  // "(" + error + ")". Answers whether it parsed.
  bool LoadXml(const QByteArray &bytes);
  bool LoadXml(const QString &text);
  // An empty document and tree.
  void Clear();
  const QDomDocument &Document() const { return FDocument; }
  // The whole document in the output format.
  QString DocumentText() const;
  // One node as the element source box shows it; with a limit, writing stops soon
  // after that many characters.
  QString NodeText(const QDomNode &node, qsizetype limit = -1) const;
  const TXmlAttributeOrder &AttributeOrder() const { return FOrder; }
  QString LastError() const { return FError; }

  // No command, in-place edit or source edit changes the document.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FReadOnly; }

  // The tree: cleared, the document's top-level nodes, the attribute list refilled.
  void RebuildTree();
  QDomNode SelectedNode() const { return FSelected; }
  // Expands the way to the node and selects it; false when the tree does not show it.
  bool SelectNode(const QDomNode &node);
  void SelectItem(QTreeWidgetItem *item);
  // The item showing the node, when it was created.
  QTreeWidgetItem *ItemOf(const QDomNode &node) const;
  QDomNode NodeOf(const QTreeWidgetItem *item) const;
  // Creates the item's children now (as expanding it does).
  void FillChildren(QTreeWidgetItem *item);

  // Element commands; each needs a selected element.
  void DeleteElement();
  void InsertBefore();
  void InsertAfter();
  void InsertAsSubNode();
  void InsertComment();
  void MoveUp();
  void MoveDown();
  // In-place edits of the tree ("Tag": column 0, "Value": column 1); false (and
  // nothing changes) when the node cannot take the text.
  bool EditNode(QTreeWidgetItem *item, int column, const QString &text);

  // Attribute list: a row index, -1 for none.
  int AttributeRowCount() const;
  int SelectedAttribute() const { return FSelectedAttribute; }
  void SelectAttributeRow(int row);
  void AddAttribute();
  void DeleteAttribute();
  void MoveAttributeUp();
  void MoveAttributeDown();
  bool EditAttributeRow(int row, int column, const QString &text);

  // Document commands.
  void AddComment();
  void AddStylesheet();

  // Options.
  void SetSingleElementsAsAttributes(bool on);
  void SetHideSingleElements(bool on);
  void SetReadableNames(bool on);
  void SetReadableOutput(bool on);
  bool SingleElementsAsAttributes() const;
  bool HideSingleElements() const;
  bool ReadableNames() const;
  bool ReadableOutput() const;

  // Text typed into the element source box: replaces the selected node when it is
  // one well-formed node of a kind that may stand there; else the reason is shown
  // under the box and nothing changes.
  bool ApplySource(const QString &text);
  QString SourceError() const;

  QTreeWidget *Tree() const { return FTree; }
  QTreeWidget *Attributes() const { return FAttributes; }
  QPlainTextEdit *Source() const { return FSource; }

Q_SIGNALS:
  // The document changed (NotifyChange).
  void Changed();

private:
  struct TAttributeRow {
    QString Attribute; // the attribute's name; empty for a single child element
    QDomNode Child;
  };

  template <class TSource> bool Load(const TSource &source);
  void ReleaseNodes();
  void BuildLayout();
  void BuildCommands();
  QTreeWidgetItem *MakeItem(const QDomNode &node);
  void ShowItemText(QTreeWidgetItem *item);
  void ItemChanged(QTreeWidgetItem *item, int column);
  void CurrentItemChanged(QTreeWidgetItem *current);
  void AttributeItemChanged(QTreeWidgetItem *item, int column);
  void FillAttributes();
  void FillSource();
  void SourceEdited();
  void ShowSourceError(const QString &text);
  // Re-creates the parent's children (or the whole tree when it has no item) and
  // selects node when given.
  void RefreshAround(const QDomNode &parent, const QDomNode &select = QDomNode());
  bool HasSelection() const;
  bool CheckedElement() const;
  void InsertElement(int where);
  void MoveNode(bool up);
  void MoveAttribute(bool up);
  void UpdateCommands();
  void NotifyChange();
  QString ShownName(const QString &name) const;
  bool RefuseValue(const QDomNode &node, const QString &value);
  bool RefuseName(const QString &name);

  QDomDocument FDocument;
  TXmlAttributeOrder FOrder;
  QDomNode FSelected;
  int FSelectedAttribute = -1;
  int FOptionUpdate = 0;
  bool FSourceByProgram = false;
  int FFilling = 0;
  bool FReadOnly = false;
  QString FError;
  QList<TAttributeRow> FRows;

  QTreeWidget *FTree = nullptr;
  QTreeWidget *FAttributes = nullptr;
  QPlainTextEdit *FSource = nullptr;
  QLabel *FSourceError = nullptr;
  QAction *FMoveUp = nullptr;
  QAction *FMoveDown = nullptr;
  QAction *FBefore = nullptr;
  QAction *FAfter = nullptr;
  QAction *FSubNode = nullptr;
  QAction *FComment = nullptr;
  QAction *FDelete = nullptr;
  QAction *FAddAttribute = nullptr;
  QAction *FDeleteAttribute = nullptr;
  QAction *FAttributeUp = nullptr;
  QAction *FAttributeDown = nullptr;
  QAction *FAddComment = nullptr;
  QAction *FAddStylesheet = nullptr;
  QAction *FSingleAsAttributes = nullptr;
  QAction *FHideSingle = nullptr;
  QAction *FReadableNames = nullptr;
  QAction *FReadableOutput = nullptr;
};
