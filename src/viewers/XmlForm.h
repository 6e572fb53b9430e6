#pragma once

#include "viewers/XmlAttributeOrder.h"
#include "viewers/XmlTreeModel.h"

#include <QDomDocument>
#include <QPersistentModelIndex>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

// Shows an XML document held by a TXmlTreeModel: the tree of nodes (rows made on
// expanding), the selected element's attributes and its source, with menus and
// tool bars whose actions call the model's commands. Every change of the document
// ends with Changed(); selecting and browsing never do. Edits the model refuses are
// shown in an error box.
class TXmlForm : public QWidget {
  Q_OBJECT
public:
  explicit TXmlForm(QWidget *parent = nullptr);
  ~TXmlForm() override;

  TXmlTreeModel *Model() const { return FModel; }

  // Replaces the document with the parsed text; on a parse error the document and
  // tree are emptied and the source box shows "(" + error + ")". Answers whether it
  // parsed.
  bool LoadXml(const QByteArray &bytes);
  bool LoadXml(const QString &text);
  // An empty document and tree.
  void Clear();
  const QDomDocument &Document() const { return FModel->Document(); }
  // The whole document in the output format.
  QString DocumentText() const { return FModel->DocumentText(); }
  // One node as the element source box shows it; with a limit, writing stops soon
  // after that many characters.
  QString NodeText(const QDomNode &node, qsizetype limit = -1) const { return FModel->NodeText(node, limit); }
  const TXmlAttributeOrder &AttributeOrder() const { return FModel->AttributeOrder(); }
  QString LastError() const { return FModel->LastError(); }

  // No command, in-place edit or source edit changes the document.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return FModel->ReadOnly(); }

  QDomNode SelectedNode() const { return FModel->NodeOf(FCurrent); }
  // Expands the way to the node and selects it; false when the tree does not show it.
  bool SelectNode(const QDomNode &node);
  // Selects the row (nothing for an invalid index).
  void SelectIndex(const QModelIndex &index);
  // The row showing the node, when it was made.
  QModelIndex IndexOf(const QDomNode &node) const { return FModel->IndexOf(node); }

  // Element commands; each needs a selected node.
  void DeleteElement();
  void InsertBefore();
  void InsertAfter();
  void InsertAsSubNode();
  void InsertComment();
  void MoveUp();
  void MoveDown();

  // Attribute list: a row index, -1 for none.
  int AttributeRowCount() const { return int(FRows.size()); }
  int SelectedAttribute() const { return FSelectedAttribute; }
  void SelectAttributeRow(int row);
  void AddAttribute();
  void DeleteAttribute();
  void MoveAttributeUp();
  void MoveAttributeDown();
  // An in-place edit of the list (column 0 the name, 1 the value); false (and
  // nothing changes) when the document cannot take the text.
  bool EditAttributeRow(int row, int column, const QString &text);

  // Document commands: ask for the text, then change the top level.
  void AddComment();
  void AddStylesheet();

  // Options (the checkable actions of the Options menu).
  void SetSingleElementsAsAttributes(bool on);
  void SetHideSingleElements(bool on);
  void SetReadableNames(bool on);
  void SetReadableOutput(bool on);
  bool SingleElementsAsAttributes() const { return FModel->SingleElementsAsAttributes(); }
  bool HideSingleElements() const { return FModel->HideSingleElements(); }
  bool ReadableNames() const { return FModel->ReadableNames(); }
  bool ReadableOutput() const { return FModel->ReadableOutput(); }

  // Text typed into the element source box: replaces the selected node when it is
  // one well-formed node of a kind that may stand there; else the reason is shown
  // under the box and nothing changes.
  bool ApplySource(const QString &text);
  QString SourceError() const;

  QTreeView *Tree() const { return FTree; }
  QTreeWidget *Attributes() const { return FAttributes; }
  QPlainTextEdit *Source() const { return FSource; }

Q_SIGNALS:
  // The document changed.
  void Changed();

private:
  template <class TSource> bool Load(const TSource &source);
  void ReleaseRows();
  void BuildCommands();
  void BuildOptions();
  void BuildLayout();
  QWidget *BuildTreePane(QWidget *parent);
  QWidget *BuildAttributePane(QWidget *parent);
  QWidget *BuildSourcePane(QWidget *parent);
  void CurrentChanged(const QModelIndex &current);
  // The attribute list, source box and commands for the selected node.
  void ShowSelected();
  void ModelChanged();
  void AttributeItemChanged(QTreeWidgetItem *item, int column);
  void AttributeCurrentChanged(QTreeWidgetItem *current);
  void FillAttributes();
  void FillSource();
  void SourceEdited();
  void ShowSourceError(const QString &text);
  bool HasSelection() const;
  bool CheckedElement() const;
  void InsertElement(TXmlTreeModel::TInsertPlace place);
  void MoveNode(bool up);
  void MoveAttribute(bool up);
  void UpdateCommands();

  TXmlTreeModel *FModel = nullptr;
  QPersistentModelIndex FCurrent;
  QList<TXmlAttributeRow> FRows;
  int FSelectedAttribute = -1;
  int FSelecting = 0;
  int FFilling = 0;
  bool FSourceByProgram = false;
  bool FApplyingSource = false;

  QTreeView *FTree = nullptr;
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
  QMenu *FInsertMenu = nullptr;
};
