#pragma once

#include "db/DBFacade.h"
#include "ui/DialogFactory.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class TWindowServices;
class QMdiArea;
class QMenu;
class QSplitter;
class QTabBar;
class QToolButton;
class QTreeWidget;
class TDBDictionary;
class TDBObjectFactory;
class TDBObjectView;
class TGravelinFormManager;
class TQueryForm;

// The main window: menus and tool bar over the database object tree on the left
// and the query windows on the right, one tab each. Its commands are enabled by
// whether a database session is open; it opens every other window.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // services: what it and its children are made with (kept, not owned).
  explicit TMainForm(const TWindowServices &services, QWidget *parent = nullptr);
  ~TMainForm() override;

  QMdiArea *Workspace() const { return FWorkspace; }
  TGravelinFormManager *FormManager() const { return FFormManager.get(); }
  TDBObjectView *ObjectView() const { return FObjectView; }
  // The session of the application object; nullptr without one.
  TDBObjectFactory *DBObjectFactory() const;

  // The commands (also reached through their actions).
  void Logon();
  void Logoff();
  void NewSql();
  void OpenSql();
  void SaveSql();
  void EditData();
  void ImportLob();
  void ExportLob();
  void MergeLobs();
  void OpenImportTaskFile();
  void OpenExportTaskFile();
  void CreateBatchFile();
  void ShowOptions();
  void ShowLog();
  void ShowTaskList();
  void ShowScheduledTasks();
  void ShowHelpContent();
  void ShowAbout();
  void Exit();
  void OpenExceptionFile();
  // For the start-a-task dialog.
  void OpenImportTask(const QString &fileName);
  void OpenExportTask(const QString &fileName);

  // The first showing: log on when no session is open, then the start-a-task dialog,
  // or the task file set here (an ".ilt" or ".elt" the desktop asked to open).
  void FirstShown();
  void SetFileToOpen(const QString &fileName) { FFileToOpen = fileName; }

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  QAction *NewAction(const QString &name, const QString &caption, const QIcon &icon,
                     void (TMainForm::*command)(), bool enabled);
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void BuildWorkspace();
  void SetLoggedOn(bool on);
  void UpdateWindowMenu();
  void TreePopupShowing();
  void RestoreLayout();
  void SaveLayout() const;
  // A query window bound to the session.
  void Bind(TQueryForm *form) const;

  QMdiArea *FWorkspace = nullptr;
  QTabBar *FTabStrip = nullptr;
  QSplitter *FSplitter = nullptr;
  QTreeWidget *FTree = nullptr;
  QComboBox *FSchemaList = nullptr;
  QLabel *FSchemaLabel = nullptr;
  QMenu *FTreeMenu = nullptr;
  QMenu *FLoadTaskMenu = nullptr;
  QMenu *FWindowMenu = nullptr;
  QToolButton *FTaskListButton = nullptr;
  QAction *FTreeEditData = nullptr;
  QList<QAction *> FSessionActions; // enabled while logged on
  QList<QAction *> FWindowActions;  // enabled while children exist

  const TWindowServices &FServices;
  TDialogFactory FDialogFactory;
  TDBFacade FFacade;
  std::unique_ptr<TGravelinFormManager> FFormManager;
  TDBDictionary *FDictionary = nullptr; // the session's, not owned
  TDBObjectView *FObjectView = nullptr; // owned through the Qt parent
  bool FShown = false;
  QString FFileToOpen;
};
