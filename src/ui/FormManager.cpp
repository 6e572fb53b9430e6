/*
 * Keeps a pager of tabbed child windows for an MDI area and routes this program's windows through
 * it. Children are made by a maker callback handed to the pager. The import, export, merge and
 * task windows come from the workspace that the window services return, each request naming its
 * task. The log viewer is a modal dialog over the frame's window.
 */
#include "ui/FormManager.h"

#include "ui/LogViewerForm.h"
#include "ui/QueryForm.h"
#include "ui/WindowServices.h"
#include "ui/WorkspaceDialogs.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

TMDIFormManager::TMDIFormManager(QMdiArea *frame, QTabBar *strip)
    : FFrame(frame), FPager(std::make_unique<TMDIPager>(frame, strip)) {}

QWidget *TGravelinFormManager::CreateForm(const TMDIPager::TFormMaker &make, const QString &caption) {
  QMdiSubWindow *window = FPager->AddForm(make, caption);
  return window ? window->widget() : nullptr;
}

TQueryForm *TGravelinFormManager::CreateQueryForm(const QString &caption) {
  // Raises here, before a child is made, when there is no query window to make.
  TQueryForm *probe = nullptr;
  // The maker records the query form it made, because the pager hands back only the sub-window.
  QWidget *widget = CreateForm(
      [this, &probe](QWidget *parent) {
        probe = FServices.MakeQueryForm(parent);
        return probe->Widget();
      },
      caption);
  // With no sub-window the answer is nullptr, whatever the maker stored.
  return widget ? probe : nullptr;
}

void TGravelinFormManager::OpenFile(const QString &fileName) {
  // suffix() takes the text after the last dot, so "a.b.ilt" gives "ilt".
  const QString suffix = QFileInfo(fileName).suffix();
  if (suffix == QLatin1String("ilt"))
    OpenImportTask(fileName);
  else if (suffix == QLatin1String("elt"))
    OpenExportTask(fileName);
}

void TGravelinFormManager::ShowImportForm(const QString &schema, const QString &table) {
  FServices.Workspace(QStringLiteral("Import LOB")).ShowImportForm(schema, table);
}

void TGravelinFormManager::ShowExportForm(const QString &schema, const QString &table) {
  FServices.Workspace(QStringLiteral("Export LOB")).ShowExportForm(schema, table);
}

void TGravelinFormManager::ShowMergeForm() {
  FServices.Workspace(QStringLiteral("Merge LOBs")).ShowMergeForm();
}

void TGravelinFormManager::OpenImportTask(const QString &fileName) {
  FServices.Workspace(QStringLiteral("Import LOB")).OpenImportTask(fileName);
}

void TGravelinFormManager::OpenExportTask(const QString &fileName) {
  FServices.Workspace(QStringLiteral("Export LOB")).OpenExportTask(fileName);
}

void TGravelinFormManager::ShowLogViewer() {
  // Lives on the stack: exec blocks until the viewer closes, and it is destroyed when this
  // returns.
  TLogViewerForm viewer(FFrame->window());
  viewer.LoadLog();
  viewer.exec();
}

void TGravelinFormManager::ShowTaskList() {
  FServices.Workspace(QStringLiteral("Scheduled Tasks")).ShowTaskList();
}
