#pragma once

#include "ui/WorkspaceDialogs.h"

class QWidget;

// The transfer dialogs, the start-a-task dialog, the batch-file dialog and the
// scheduled-task list, each shown modally over the main window.
class TTransferDialogs : public TWorkspaceDialogs {
public:
  void ShowImportForm(const QString &schema, const QString &table) override;
  void ShowExportForm(const QString &schema, const QString &table) override;
  void ShowMergeForm() override;
  void OpenImportTask(const QString &fileName) override;
  void OpenExportTask(const QString &fileName) override;
  void ShowLaunchDialog() override;
  void ShowBatchFileDialog() override;
  void ShowTaskList() override;

  // The main window, or the active window when there is none.
  static QWidget *MainWindow();
};
