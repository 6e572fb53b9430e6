/*
 * Builds and runs the main window: an object tree with a schema selector on one side, and a tab
 * strip above the child window area on the other, with menus and a toolbar assembled from actions
 * that are looked up by object name. Children are created through the form manager, which keeps
 * their tabs; query windows opened from a file go straight into the area without a tab. Logging on
 * and off switches the session commands through SetLoggedOn. The first show starts a logon once
 * the window is on screen. Closing asks every child first, then stores the window geometry and
 * splitter state in the settings store.
 */
#include "ui/MainForm.h"
#include "ui/WindowServices.h"

#include "uikit/GuardedSlot.h"

#include "app/Gravelin.h"
#include "dataaccess/Connection.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "settings/AppSettings.h"
#include "settings/RegistryStore.h"
#include "ui/AboutDlg.h"
#include "ui/DBObjectView.h"
#include "ui/FormManager.h"
#include "ui/GravelinOptionDlg.h"
#include "ui/QueryForm.h"
#include "ui/WorkspaceDialogs.h"
#include "uikit/Icons.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/FileUtils.h"
#include "util/Folders.h"
#include "util/TextCodec.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
const QString kTitle = QStringLiteral("DB2Gravelin");
const QString kSqlFilter = QStringLiteral("Sql file (*.sql);;All (*)");
const QString kImportTaskFilter = QStringLiteral("Import Lob Task (*.ilt)");
const QString kExportTaskFilter = QStringLiteral("Export Lob Task (*.elt)");
const QString kGeometry = QStringLiteral("MainFormGeometry");
const QString kSplitter = QStringLiteral("MainFormSplitter");
} // namespace

TMainForm::TMainForm(const TWindowServices &services, QWidget *parent)
    : QMainWindow(parent), FServices(services), FDialogFactory(services) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(kTitle);
  setWindowIcon(AppIcon());
  // Order matters here: the workspace supplies the tree menu, strip and area that the menus, form
  // manager and object view use, and SetLoggedOn needs the Load Task menu and the task button made
  // by BuildMenus and BuildToolBar.
  BuildWorkspace();
  BuildActions();
  BuildMenus();
  BuildToolBar();
  FFormManager = std::make_unique<TGravelinFormManager>(FWorkspace, FTabStrip, FServices);
  FObjectView =
      new TDBObjectView(FTree, FSchemaLabel, FSchemaList,
                        {ThemeIcon(QStringLiteral("server-database"), QStringLiteral("database")),
                         OwnIcon(QStringLiteral("folder-tables")), OwnIcon(QStringLiteral("folder-views")),
                         ThemeIcon(QStringLiteral("x-office-spreadsheet"), QStringLiteral("table")),
                         OwnIcon(QStringLiteral("view"))},
                        FTreeMenu, this);
  GuardedConnect(FObjectView, &TDBObjectView::EditData, this, &TMainForm::EditData);
  SetLoggedOn(false);
  resize(1000, 700);
  // Restored after the default size, so a stored geometry wins; with none stored, the window stays
  // at 1000 by 700.
  RestoreLayout();
}

TMainForm::~TMainForm() {
  // Children first: their closing reaches the form manager.
  FFormManager->CloseAll();
}

TDBObjectFactory *TMainForm::DBObjectFactory() const {
  // Null when there is no application instance, which FirstShown checks before going on.
  TGravelin *app = TGravelin::FindInstance();
  return app ? app->DBObjectFactory.get() : nullptr;
}

void TMainForm::BuildWorkspace() {
  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlBg"));
  FSchemaLabel = new QLabel(QStringLiteral("Schema"), panel);
  FSchemaLabel->setObjectName(QStringLiteral("lblSchema"));
  FSchemaList = new QComboBox(panel);
  FSchemaList->setObjectName(QStringLiteral("cbbSchema"));
  // Starts disabled, and SetLoggedOn(false) disables it again on logoff.
  FSchemaList->setEnabled(false);
  FSchemaLabel->setBuddy(FSchemaList);
  FTree = new QTreeWidget(panel);
  FTree->setObjectName(QStringLiteral("tvDB"));
  FTree->setHeaderHidden(true);
  FTree->setColumnCount(1);
  // The single column takes the width of its content and is not stretched to the view.
  FTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  FTree->header()->setStretchLastSection(false);
  FTreeMenu = new QMenu(this);
  FTreeMenu->setObjectName(QStringLiteral("pmTree"));
  connect(FTreeMenu, &QMenu::aboutToShow, this, &TMainForm::TreePopupShowing);
  auto *panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(4, 4, 0, 4);
  panelLayout->addWidget(FSchemaLabel);
  panelLayout->addWidget(FSchemaList);
  panelLayout->addWidget(FTree, 1);

  auto *childArea = new QWidget(this);
  childArea->setObjectName(QStringLiteral("pnlChild"));
  FTabStrip = new QTabBar(childArea);
  FTabStrip->setObjectName(QStringLiteral("pgcChild"));
  FTabStrip->setExpanding(false);
  FTabStrip->setDocumentMode(true);
  FTabStrip->setElideMode(Qt::ElideRight);
  FWorkspace = new QMdiArea(childArea);
  FWorkspace->setObjectName(QStringLiteral("MDIArea"));
  FWorkspace->setViewMode(QMdiArea::SubWindowView);
  FWorkspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FWorkspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto *childLayout = new QVBoxLayout(childArea);
  childLayout->setContentsMargins(0, 4, 4, 4);
  childLayout->setSpacing(0);
  childLayout->addWidget(FTabStrip);
  childLayout->addWidget(FWorkspace, 1);

  FSplitter = new QSplitter(Qt::Horizontal, this);
  FSplitter->setObjectName(QStringLiteral("splMain"));
  FSplitter->addWidget(panel);
  FSplitter->addWidget(childArea);
  // Only the right side takes extra width; 233 and 767 split the default 1000-pixel width until a
  // stored splitter state replaces them.
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({233, 767});
  setCentralWidget(FSplitter);
}

QAction *TMainForm::NewAction(const QString &name, const QString &caption, const QIcon &icon,
                              void (TMainForm::*command)(), bool enabled) {
  // Each command is a QAction owned by the window and connected through GuardedConnect; its object
  // name is how the menus, the toolbar and SetLoggedOn find it again.
  auto *action = new QAction(icon, caption, this);
  action->setObjectName(name);
  action->setEnabled(enabled);
  GuardedConnect(action, &QAction::triggered, this, command);
  return action;
}

void TMainForm::BuildActions() {
  NewAction(QStringLiteral("actLogon"), QStringLiteral("Log On"),
            ThemeIcon(QStringLiteral("network-connect"), QStringLiteral("logon")), &TMainForm::Logon, true);
  NewAction(QStringLiteral("actLogoff"), QStringLiteral("Log Off"),
            ThemeIcon(QStringLiteral("network-disconnect"), QStringLiteral("logoff")), &TMainForm::Logoff,
            false);
  struct TSessionCommand {
    const char *name, *caption, *theme, *own;
    void (TMainForm::*command)();
  };
  // These session commands start disabled and are collected in FSessionActions, which SetLoggedOn
  // enables or disables together.
  const TSessionCommand commands[] = {
      {"actNewSql", "Query", "document-new", "query", &TMainForm::NewSql},
      {"actOpen", "Open Sql", "document-open", "open-sql", &TMainForm::OpenSql},
      {"actSave", "Save Sql", "document-save", "save-sql", &TMainForm::SaveSql},
      {"actEditData", "View/Edit Data", "document-edit", "edit-data", &TMainForm::EditData},
      {"actImportLob", "Import LOB", "document-import", "import-lob", &TMainForm::ImportLob},
      {"actExportLob", "Export LOB", "document-export", "export-lob", &TMainForm::ExportLob},
      {"actMergeLOBs", "Merge LOBs to a file", "", "export-lob", &TMainForm::MergeLobs},
      {"actOpenImportTask", "Import Lob Task", "", "import-lob", &TMainForm::OpenImportTaskFile},
      {"actOpenExportTask", "Export Lob Task", "", "export-lob", &TMainForm::OpenExportTaskFile},
      {"actCreateBatchFile", "Create Batch File", "", "task-list", &TMainForm::CreateBatchFile},
  };
  for (const TSessionCommand &c : commands)
    FSessionActions.append(NewAction(QString::fromLatin1(c.name), QString::fromLatin1(c.caption),
                                     ThemeIcon(QString::fromLatin1(c.theme), QString::fromLatin1(c.own)),
                                     c.command, false));
  // The lookup is by object name, so these names must match the ones in the table above.
  findChild<QAction *>(QStringLiteral("actOpen"))->setToolTip(QStringLiteral("Open Sql File"));
  findChild<QAction *>(QStringLiteral("actSave"))->setToolTip(QStringLiteral("Save Sql File"));
  NewAction(QStringLiteral("actExit"), QStringLiteral("Exit"), QIcon(), &TMainForm::Exit, true);
  // The usual keys of a desktop program.
  const std::pair<const char *, QKeySequence> keys[] = {
      {"actNewSql", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"actOpen", QKeySequence::Open},
      {"actSave", QKeySequence::Save},
      {"actExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"actEditData", QKeySequence(Qt::CTRL | Qt::Key_E)},
  };
  for (const auto &[name, key] : keys)
    findChild<QAction *>(QString::fromLatin1(name))->setShortcut(key);
}

void TMainForm::BuildMenus() {
  const auto action = [this](const char *name) { return findChild<QAction *>(QString::fromLatin1(name)); };
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("mniFile"));
  file->addAction(action("actNewSql"));
  file->addAction(action("actOpen"));
  file->addAction(action("actSave"));
  // SetLoggedOn enables the Load Task submenu as a whole, in addition to its two actions.
  FLoadTaskMenu = file->addMenu(QStringLiteral("Load Task"));
  FLoadTaskMenu->setObjectName(QStringLiteral("mniLoadTask"));
  FLoadTaskMenu->addAction(action("actOpenImportTask"));
  FLoadTaskMenu->addAction(action("actOpenExportTask"));
  file->addSeparator();
  file->addAction(action("actExit"));

  QMenu *database = menuBar()->addMenu(QStringLiteral("&Database"));
  database->setObjectName(QStringLiteral("mniDatabase"));
  database->addAction(action("actLogon"));
  database->addAction(action("actLogoff"));

  QMenu *table = menuBar()->addMenu(QStringLiteral("&Table"));
  table->setObjectName(QStringLiteral("mniTable"));
  table->addAction(action("actEditData"));

  QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("mniTools"));
  tools->addAction(action("actImportLob"));
  tools->addAction(action("actExportLob"));
  tools->addAction(action("actMergeLOBs"));
  tools->addAction(action("actCreateBatchFile"));
  tools->addSeparator();
  // Made here instead of in BuildActions, these stay enabled whether or not a session is open.
  tools->addAction(NewAction(QStringLiteral("mniScheduledTasks"), QStringLiteral("Scheduled Tasks"), QIcon(),
                             &TMainForm::ShowScheduledTasks, true));
  tools->addAction(NewAction(QStringLiteral("mniOptions"), QStringLiteral("Options"), QIcon(),
                             &TMainForm::ShowOptions, true));

  FWindowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
  FWindowMenu->setObjectName(QStringLiteral("mniWindow"));
  struct TWindowCommand {
    QString Caption;
    QString Name;
    std::function<void()> Command;
  };
  const QList<TWindowCommand> windowCommands = {
      {QStringLiteral("C&lose"), QStringLiteral("mniWindowClose"),
       [this] { FWorkspace->closeActiveSubWindow(); }},
      {QStringLiteral("&Cascade"), QStringLiteral("mniWindowCascade"),
       [this] { FWorkspace->cascadeSubWindows(); }},
      {QStringLiteral("Tile &Horizontally"), QStringLiteral("mniWindowTileHorizontally"),
       [this] {
         const QList<QMdiSubWindow *> windows = FWorkspace->subWindowList();
         // Example: three children in a viewport 600 pixels high get 200 pixels each, at y 0, 200
         // and 400; any remainder of the division is left unused, and an empty list gives a height
         // of 0 and no loop.
         const int height = windows.isEmpty() ? 0 : FWorkspace->viewport()->height() / int(windows.size());
         for (int i = 0; i < windows.size(); ++i) {
           // Shown normal first, so the window takes the geometry set next instead of staying
           // maximised or minimised.
           windows[i]->showNormal();
           windows[i]->setGeometry(0, i * height, FWorkspace->viewport()->width(), height);
         }
       }},
      {QStringLiteral("&Tile Vertically"), QStringLiteral("mniWindowTileVertically"),
       [this] {
         const QList<QMdiSubWindow *> windows = FWorkspace->subWindowList();
         // The same split across the width: four children in a viewport 800 pixels wide get 200
         // pixels each, at x 0, 200, 400 and 600.
         const int width = windows.isEmpty() ? 0 : FWorkspace->viewport()->width() / int(windows.size());
         for (int i = 0; i < windows.size(); ++i) {
           windows[i]->showNormal();
           windows[i]->setGeometry(i * width, 0, width, FWorkspace->viewport()->height());
         }
       }},
      {QStringLiteral("&Minimize All"), QStringLiteral("mniWindowMinimizeAll"),
       [this] {
         // A minimised child makes the next one active, which is maximised while a
         // maximised child was active: none stays maximised first.
         const QList<QMdiSubWindow *> windows = FWorkspace->subWindowList();
         for (QMdiSubWindow *window : windows)
           window->showNormal();
         for (QMdiSubWindow *window : windows)
           window->showMinimized();
       }},
      {QStringLiteral("&Arrange"), QStringLiteral("mniWindowArrange"),
       [this] { FWorkspace->tileSubWindows(); }},
  };
  for (const TWindowCommand &command : windowCommands) {
    QAction *windowAction = FWindowMenu->addAction(command.Caption);
    windowAction->setObjectName(command.Name);
    connect(windowAction, &QAction::triggered, this, command.Command);
    // FWindowActions marks where the fixed commands end; UpdateWindowMenu rebuilds everything
    // after them.
    FWindowActions.append(windowAction);
  }
  // Rebuilt each time the menu opens, so the list shows the children as they are then.
  connect(FWindowMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateWindowMenu);

  QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("mniHelp"));
  help->addAction(NewAction(QStringLiteral("mniContent"), QStringLiteral("Content"), QIcon(),
                            &TMainForm::ShowHelpContent, true));
  help->addAction(NewAction(QStringLiteral("mniShowLog"), QStringLiteral("Show Log"), QIcon(),
                            &TMainForm::ShowLog, true));
  help->addAction(NewAction(QStringLiteral("mniOpenExceptionFile"), QStringLiteral("Open Exception File"),
                            QIcon(), &TMainForm::OpenExceptionFile, true));
  help->addSeparator();
  help->addAction(NewAction(QStringLiteral("mniAbout"), QStringLiteral("About DB2Gravelin"), QIcon(),
                            &TMainForm::ShowAbout, true));

  // The tree's own entries come first; the object tree inserts them above these.
  FTreeEditData = FTreeMenu->addAction(action("actEditData")->icon(), QStringLiteral("View/Edit Data"));
  FTreeEditData->setObjectName(QStringLiteral("mniTreeEditData"));
  // A separate action that forwards to actEditData, so TreePopupShowing can hide this entry
  // without hiding the shared action in the Table menu and the toolbar.
  connect(FTreeEditData, &QAction::triggered, action("actEditData"), &QAction::trigger);
  FTreeMenu->addAction(action("actImportLob"));
  FTreeMenu->addAction(action("actExportLob"));
}

void TMainForm::BuildToolBar() {
  const auto action = [this](const char *name) { return findChild<QAction *>(QString::fromLatin1(name)); };
  QToolBar *bar = addToolBar(QStringLiteral("Tools"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setMovable(false);
  bar->setIconSize(QSize(24, 24));
  bar->addAction(action("actLogon"));
  bar->addAction(action("actLogoff"));
  bar->addSeparator();
  bar->addAction(action("actOpen"));
  bar->addAction(action("actEditData"));
  bar->addAction(action("actNewSql"));
  bar->addAction(action("actImportLob"));
  bar->addAction(action("actExportLob"));
  bar->addSeparator();
  // A tool button rather than an action, so SetLoggedOn enables it on its own.
  FTaskListButton = new QToolButton(bar);
  FTaskListButton->setObjectName(QStringLiteral("btnTaskList"));
  FTaskListButton->setText(QStringLiteral("Task List"));
  FTaskListButton->setToolTip(QStringLiteral("Select Task"));
  FTaskListButton->setIcon(OwnIcon(QStringLiteral("task-list")));
  FTaskListButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  FTaskListButton->setAutoRaise(true);
  FTaskListButton->setEnabled(false);
  GuardedConnect(FTaskListButton, &QToolButton::clicked, this, &TMainForm::ShowTaskList);
  bar->addWidget(FTaskListButton);
}

void TMainForm::SetLoggedOn(bool on) {
  for (QAction *action : std::as_const(FSessionActions))
    action->setEnabled(on);
  FLoadTaskMenu->setEnabled(on);
  FTaskListButton->setEnabled(on);
  findChild<QAction *>(QStringLiteral("actLogoff"))->setEnabled(on);
  // Log On and Log Off are always in opposite states.
  findChild<QAction *>(QStringLiteral("actLogon"))->setEnabled(!on);
  // The schema list is only ever disabled here; logging on does not enable it.
  if (!on)
    FSchemaList->setEnabled(false);
}

void TMainForm::UpdateWindowMenu() {
  const QList<QMdiSubWindow *> windows = FWorkspace->subWindowList();
  // The fixed commands are enabled only while at least one child exists.
  for (QAction *action : std::as_const(FWindowActions))
    action->setEnabled(!windows.isEmpty());
  // The window list follows the commands.
  const QList<QAction *> all = FWindowMenu->actions();
  // Removes the separator and the window entries left from the previous opening, everything after
  // the fixed commands.
  for (qsizetype i = FWindowActions.size(); i < all.size(); ++i) {
    FWindowMenu->removeAction(all[i]);
    all[i]->deleteLater();
  }
  if (windows.isEmpty())
    return;
  FWindowMenu->addSeparator();
  for (qsizetype i = 0; i < windows.size(); ++i) {
    QMdiSubWindow *window = windows[i];
    // Example: a second child titled Query becomes "&2 Query", so 2 is its key in the menu; the
    // active child's entry is checked.
    QAction *entry = FWindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(window->windowTitle()));
    entry->setCheckable(true);
    entry->setChecked(window == FWorkspace->activeSubWindow());
    // Using the window as the connection's context ends the connection when that child is
    // destroyed.
    connect(entry, &QAction::triggered, window, [this, window] { FWorkspace->setActiveSubWindow(window); });
  }
}

// The tree's View/Edit Data entry shows only while an object is selected.
void TMainForm::TreePopupShowing() { FTreeEditData->setVisible(!FObjectView->GetSelectedObject().isEmpty()); }

void TMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  // Only the first show starts the logon; later shows, such as after minimising, do nothing here.
  if (FShown)
    return;
  FShown = true;
  // After the window is on screen, so that the logon dialog opens over it.
  QTimer::singleShot(0, this, [this] { RunGuarded([this] { FirstShown(); }); });
}

void TMainForm::FirstShown() {
  TDBObjectFactory *factory = DBObjectFactory();
  if (!factory)
    return;
  // Triggers Log On through its action's connection when no session is connected yet.
  if (!factory->GetConnection()->Connected())
    findChild<QAction *>(QStringLiteral("actLogon"))->trigger();
  // Read again because the logon can replace the session with one of another kind.
  factory = DBObjectFactory();
  // A cancelled logon ends here, with no task file opened and no start dialog shown; std::exchange
  // below empties FFileToOpen as it reads it, so that file opens only once.
  if (!factory->GetConnection()->Connected())
    return;
  // A task file the desktop asked to open takes the place of the start-a-task dialog.
  if (!FFileToOpen.isEmpty())
    FFormManager->OpenFile(std::exchange(FFileToOpen, QString()));
  else
    FDialogFactory.ShowLaunchDialogOnce();
}

void TMainForm::Logon() {
  TGravelin *app = TGravelin::FindInstance();
  // A failed or cancelled logon leaves the window as it was.
  if (!app || !app->Logon())
    return;
  TDBObjectFactory *factory = app->DBObjectFactory.get();
  FFacade.UseDBObjectFactory(factory);
  // FDictionary then supplies EditData's select statements until Logoff clears it.
  FDictionary = factory->GetDBDictionary();
  SetLoggedOn(true);
  // The title gains the provider's name, followed by the database description in parentheses.
  setWindowTitle(kTitle + QStringLiteral(" -- ") + factory->GetConnection()->ProviderName +
                 QStringLiteral(" (") + FDictionary->GetDatabaseDescription() + QLatin1Char(')'));
  FObjectView->ShowDatabase(factory);
}

void TMainForm::Logoff() {
  // Unsaved rows are settled while their connection is still open.
  if (!FFormManager->CloseAll())
    return;
  // The facade is rebound to the current factory, which may have been replaced since Logon.
  FFacade.UseDBObjectFactory(DBObjectFactory());
  // A failed logoff leaves the window logged on, with its children already closed.
  if (!FFacade.Logoff())
    return;
  FObjectView->Clear();
  SetLoggedOn(false);
  setWindowTitle(kTitle + QStringLiteral(" -- Not Logged On"));
  FFormManager->CloseAll();
  FDictionary = nullptr;
}

// Expects a factory; the session commands that call it are enabled only after a logon.
void TMainForm::Bind(TQueryForm *form) const { form->SetConnection(DBObjectFactory()->GetConnection()); }

void TMainForm::NewSql() {
  // When the form manager makes no form, nothing is bound or shown.
  if (TQueryForm *form = FFormManager->CreateQueryForm(QStringLiteral("Query"))) {
    Bind(form);
    form->Widget()->show();
  }
}

void TMainForm::EditData() {
  const QString name = FObjectView->GetSelectedObject();
  // With nothing selected in the tree, the user gets a message and no window opens.
  if (name.isEmpty()) {
    FServices.Dialogs().ShowMessage(this, QStringLiteral("Please select a table or view."));
    return;
  }
  TQueryForm *form = FFormManager->CreateQueryForm(QStringLiteral("Edit ") + name);
  if (!form)
    return;
  Bind(form);
  form->Widget()->show();
  // The statement comes from the dictionary for the tree's schema and the selected object, and it
  // runs at once, so the data shows as the window opens.
  form->SetSqlText(FDictionary->GetSelectSql(FObjectView->GetSchema(), name));
  form->RunSql();
  form->FocusResult();
}

void TMainForm::OpenSql() {
  const QString fileName = FServices.Dialogs().GetOpenFileName(this, kSqlFilter, QStringLiteral("sql"));
  if (fileName.isEmpty())
    return;
  QFile file(fileName);
  // The thrown error carries both the file name and the system's reason.
  if (!file.open(QIODevice::ReadOnly))
    throw EGravelin(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  const QString text = DecodeText(file.readAll());
  // A window of its own, without a tab.
  TQueryForm *form = FServices.MakeQueryForm(nullptr);
  Bind(form);
  form->SetSqlText(text);
  // Added straight to the area instead of through the form manager; the pager's CloseAll closes
  // such windows in its second pass.
  QMdiSubWindow *window = FWorkspace->addSubWindow(form->Widget());
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The title is set on the subwindow and is the file's name without its folder.
  window->setWindowTitle(QFileInfo(fileName).fileName());
  window->show();
}

void TMainForm::SaveSql() {
  // With no children there is nothing to save, and the file dialog is not shown.
  if (FWorkspace->subWindowList().isEmpty())
    return;
  const QString fileName = FServices.Dialogs().GetSaveFileName(this, kSqlFilter, QStringLiteral("sql"));
  if (fileName.isEmpty())
    return;
  // Nothing is saved when the active child is not a query form.
  TQueryForm *form = AsQueryForm(FWorkspace->activeSubWindow());
  if (!form)
    return;
  WriteWholeFile(fileName, EncodeText(form->SqlText()));
}

void TMainForm::ImportLob() {
  // The tree's current schema and selected table are handed to the import form.
  FFormManager->ShowImportForm(FObjectView->GetSchema(), FObjectView->GetSelectedTable());
}

void TMainForm::ExportLob() {
  FFormManager->ShowExportForm(FObjectView->GetSchema(), FObjectView->GetSelectedTable());
}

void TMainForm::MergeLobs() { FFormManager->ShowMergeForm(); }

void TMainForm::OpenImportTaskFile() {
  // "ilt" is the default extension for the import task filter, as "elt" is for the export task
  // filter below.
  const QString fileName =
      FServices.Dialogs().GetOpenFileName(this, kImportTaskFilter, QStringLiteral("ilt"));
  if (!fileName.isEmpty())
    OpenImportTask(fileName);
}

void TMainForm::OpenExportTaskFile() {
  const QString fileName =
      FServices.Dialogs().GetOpenFileName(this, kExportTaskFilter, QStringLiteral("elt"));
  if (!fileName.isEmpty())
    OpenExportTask(fileName);
}

void TMainForm::OpenImportTask(const QString &fileName) { FFormManager->OpenImportTask(fileName); }

void TMainForm::OpenExportTask(const QString &fileName) { FFormManager->OpenExportTask(fileName); }

void TMainForm::CreateBatchFile() {
  FServices.Workspace(QStringLiteral("Create Batch File")).ShowBatchFileDialog();
}

// The toolbar's Task List opens the start-a-task dialog, while Scheduled Tasks in the Tools menu
// shows the form manager's task list.
void TMainForm::ShowTaskList() { FServices.Workspace(QStringLiteral("Start a Task")).ShowLaunchDialog(); }

void TMainForm::ShowScheduledTasks() { FFormManager->ShowTaskList(); }

void TMainForm::ShowOptions() {
  TGravelinOptionDlg dialog(this);
  dialog.exec();
}

void TMainForm::ShowLog() { FFormManager->ShowLogViewer(); }

void TMainForm::ShowHelpContent() { FServices.Dialogs().OpenUrl(HelpPageUrl(QStringLiteral("index.html"))); }

void TMainForm::ShowAbout() {
  TAboutDlg dialog(this);
  dialog.exec();
}

void TMainForm::OpenExceptionFile() {
  FServices.Dialogs().OpenUrl(QUrl::fromLocalFile(GetExceptionLogPath(QStringLiteral("DB2Gravelin"))));
}

// Goes through closeEvent, so the children are asked first.
void TMainForm::Exit() { close(); }

void TMainForm::closeEvent(QCloseEvent *event) {
  // Children with unsaved work ask their user first; one kept open keeps the
  // program running.
  if (!FFormManager->CloseAll()) {
    event->ignore();
    return;
  }
  // The layout is stored only when the close goes ahead.
  SaveLayout();
  QMainWindow::closeEvent(event);
}

void TMainForm::RestoreLayout() {
  // Stored as Base64 text; an empty or missing value keeps the current size and splitter widths.
  const QByteArray geometry =
      QByteArray::fromBase64(RegReadString(TAppSettings::KeyPath, kGeometry).toLatin1());
  if (!geometry.isEmpty())
    restoreGeometry(geometry);
  const QByteArray splitter =
      QByteArray::fromBase64(RegReadString(TAppSettings::KeyPath, kSplitter).toLatin1());
  if (!splitter.isEmpty())
    FSplitter->restoreState(splitter);
}

void TMainForm::SaveLayout() const {
  // Base64 lets the binary geometry and splitter state be stored as strings.
  RegWriteString(TAppSettings::KeyPath, kGeometry, QString::fromLatin1(saveGeometry().toBase64()));
  RegWriteString(TAppSettings::KeyPath, kSplitter, QString::fromLatin1(FSplitter->saveState().toBase64()));
}
