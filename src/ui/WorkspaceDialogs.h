#pragma once

#include <QString>

// The modal windows the main window opens that live in their own modules (the
// transfer dialogs, the start-a-task dialog, the batch-file dialog, the scheduled
// task list). Each module installs its part at start-up; the form manager calls
// them through here.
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

// Installs the dialogs (not owned); nullptr removes them.
void SetWorkspaceDialogs(TWorkspaceDialogs *dialogs);
bool HasWorkspaceDialogs();
// The installed dialogs; raises "The <what> window is not part of this build."
// when none are installed.
TWorkspaceDialogs &WorkspaceDialogs(const QString &what);
