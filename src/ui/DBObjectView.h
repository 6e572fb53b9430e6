#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

// Drives the left side of the main window: the schema list and the tree of the
// current schema's tables and views (database, then "Tables" and "Views", then one
// node per name), and the tree's popup items for the tables.
class TDBObjectView : public QObject {
  Q_OBJECT
public:
  // The controls are the main window's; images: database, tables, views, table, view.
  TDBObjectView(QTreeWidget *tree, QLabel *schemaLabel, QComboBox *schemaList, QList<QIcon> images,
                QMenu *popup, QObject *parent = nullptr);
  ~TDBObjectView() override;

  // Attaches to a freshly opened session and fills everything. A dictionary error
  // raises after the normal cursor is back.
  void ShowDatabase(TDBObjectFactory *factory);
  // Empties the schema list and the tree and disables the popup items.
  void Clear();
  // Reloads the tables and views of the current schema.
  void RefreshTree();
  QString GetSchema() const;
  // The selected node's name when it is a table; otherwise empty.
  QString GetSelectedTable() const;
  // The selected node's name when it is a table or a view; otherwise empty.
  QString GetSelectedObject() const;

  // The popup items' commands; errors reach the standard error display.
  void DropTable();
  void CreateTable();
  void ShowTableStruct();
  void RefreshCommand();

  // The five popup items ("Refresh", "Create Table", "Drop Table",
  // "View Table Struct", "View Table Data"), empty before the first ShowDatabase.
  const QList<QAction *> &PopupItems() const { return FItems; }

Q_SIGNALS:
  // "View Table Data" or a double click on a table or view.
  void EditData();

private:
  void FillSchemaList();
  void SchemaChanged(int index);
  void TreeChanged();
  void CreatePopupItems();
  void ReloadGroup(const QString &group, const QStringList &names, int image);
  QTreeWidgetItem *Root() const;
  void ShowPopup(const QPoint &pos);
  void ItemDoubleClicked(QTreeWidgetItem *item);

  QTreeWidget *FTree;
  QLabel *FSchemaLabel;
  QComboBox *FSchemaList;
  QList<QIcon> FImages;
  QMenu *FPopup;
  TDBObjectFactory *FFactory = nullptr; // not owned
  TDBDictionary *FDictionary = nullptr; // not owned
  std::unique_ptr<TUniSqlExecutor> FExecutor;
  QList<QAction *> FItems; // owned by the popup menu
};
