#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QMenu;
class QToolButton;

// "Start a task": new import or export, a saved task (file dialog or the recent
// lists), or on to viewing and editing LOB data.
class TStartTaskDlg : public QDialog {
public:
  // What the dialog's choices do in the main window.
  struct TCommands {
    std::function<void()> ImportLob, ExportLob, OpenImportTaskFile, OpenExportTaskFile;
    std::function<void(const QString &)> OpenImportTask, OpenExportTask;
  };
  explicit TStartTaskDlg(TCommands commands, QWidget *parent = nullptr);

  QMenu *ImportTasksMenu() const { return FImportTasks; }
  QMenu *ExportTasksMenu() const { return FExportTasks; }
  void chkNotShowClick();

private:
  // A link-style label that runs command, then closes the dialog.
  QWidget *Link(const QString &name, const QString &caption, const std::function<void()> &command);
  QToolButton *RecentButton(const QString &name, QMenu *menu, const std::function<void()> &command);
  void FillRecent(QMenu *menu, const QString &subKey, const std::function<void(const QString &)> &open);
  // Closes the dialog, then runs command (which may open a modal window of its own).
  void Run(const std::function<void()> &command);

  TCommands FCommands;
  QMenu *FImportTasks;
  QMenu *FExportTasks;
  QCheckBox *FNotShow;
};
