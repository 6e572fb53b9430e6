#pragma once

#include <QString>

// The modal windows the main window opens that live in their own modules (the
// transfer dialogs, the start-a-task dialog, the batch-file dialog, the scheduled
// task list). The main window and its form manager reach them through their window
// services.
class TWorkspaceDialogs {
public:
  virtual ~TWorkspaceDialogs() = default;
  virtual void ShowImportForm(const QString &schema, const QString &table) = 0;
  virtual void ShowExportForm(const QString &schema, const QString &table) = 0;
  virtual void ShowMergeForm() = 0;
  virtual void OpenImportTask(const QString &fileName) = 0;
  virtual void OpenExportTask(const QString &fileName) = 0;
  // The start-a-task dialog.
  virtual void ShowLaunchDialog() = 0;
  virtual void ShowBatchFileDialog() = 0;
  // The scheduled-task list.
  virtual void ShowTaskList() = 0;
};
