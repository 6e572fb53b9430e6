/*
 * Opens the transfer dialogs, the start dialog and the scheduled task list as modal dialogs on the
 * stack. Each is parented to the main form when one exists, else to the active window. The start
 * dialog's new-task and file-dialog choices trigger the main window's named actions, so they
 * behave as the menu commands do. Its recent-task choices open the task directly.
 */
#include "ui/TransferDialogs.h"

#include "app/Gravelin.h"
#include "tasks/LogonBatchFileCreator.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/LobExportForm.h"
#include "ui/LobImportForm.h"
#include "ui/LobMergeForm.h"
#include "ui/MainForm.h"
#include "ui/ScheduleTaskDlg.h"
#include "ui/StartTaskDlg.h"
#include "uikit/UIUtil.h"

#include <QAction>
#include <QApplication>

namespace {
// Loads a task into form; a file that does not load is reported and the dialog
// opens with what it shows.
template <class TForm> void LoadTaskInto(TForm &form, const QString &fileName) {
  try {
    form.LoadTask(fileName);
  } catch (const std::exception &e) {
    ShowAppError(e);
  }
}

// The action is looked up by object name among the main window's descendants; with no window or no
// such action, nothing happens.
void Trigger(const char *action) {
  if (QWidget *main = TTransferDialogs::MainWindow())
    if (auto *found = main->findChild<QAction *>(QLatin1String(action)))
      found->trigger();
}

// The first top-level widget that is a TMainForm, or null when there is none.
TMainForm *FindMainForm() {
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *form = qobject_cast<TMainForm *>(widget))
      return form;
  return nullptr;
}
} // namespace

QWidget *TTransferDialogs::MainWindow() {
  if (TMainForm *form = FindMainForm())
    return form;
  // activeWindow can be null, and then the dialogs open without a parent.
  return QApplication::activeWindow();
}

void TTransferDialogs::ShowImportForm(const QString &schema, const QString &table) {
  TLobImportForm form(MainWindow());
  form.InitLists();
  form.SelectTable(schema, table);
  form.exec();
}

void TTransferDialogs::ShowExportForm(const QString &schema, const QString &table) {
  TLobExportForm form(MainWindow());
  form.InitLists();
  form.SelectTable(schema, table);
  form.exec();
}

void TTransferDialogs::ShowMergeForm() {
  TLobMergeForm form(MainWindow());
  form.InitLists();
  form.exec();
}

void TTransferDialogs::OpenImportTask(const QString &fileName) {
  TLobImportForm form(MainWindow());
  form.InitLists();
  LoadTaskInto(form, fileName);
  form.exec();
}

void TTransferDialogs::OpenExportTask(const QString &fileName) {
  TLobExportForm form(MainWindow());
  form.InitLists();
  LoadTaskInto(form, fileName);
  form.exec();
}

void TTransferDialogs::ShowLaunchDialog() {
  TStartTaskDlg::TCommands commands;
  // Each choice triggers the same action as its menu command, by name.
  commands.ImportLob = [] { Trigger("actImportLob"); };
  commands.ExportLob = [] { Trigger("actExportLob"); };
  commands.OpenImportTaskFile = [] { Trigger("actOpenImportTask"); };
  commands.OpenExportTaskFile = [] { Trigger("actOpenExportTask"); };
  // Capturing this is sound because the dialog runs and closes inside this call.
  commands.OpenImportTask = [this](const QString &file) { OpenImportTask(file); };
  commands.OpenExportTask = [this](const QString &file) { OpenExportTask(file); };
  TStartTaskDlg dialog(std::move(commands), MainWindow());
  dialog.exec();
}

void TTransferDialogs::ShowBatchFileDialog() {
  TGravelin *app = TGravelin::FindInstance();
  // The dialog needs the application instance and its batch file creator; without either, an
  // EGravelin is thrown.
  if (!app || !app->BatchFileCreator)
    throw EGravelin(QStringLiteral("TGravelin not create."));
  ::ShowBatchFileDialog(*app->BatchFileCreator, MainWindow());
}

void TTransferDialogs::ShowTaskList() {
  TScheduledTasksForm list(MainWindow());
  // The task list is reloaded before it is shown.
  list.Reload();
  list.exec();
}
