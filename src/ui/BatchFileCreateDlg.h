#pragma once

class QShowEvent;

#include "tasks/LogonBatchOptions.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class TLogonBatchFileCreator;

// Asks for a task file, its log file and the script to write, then writes the
// shell script that runs the task unattended.
class TBatchFileCreateDlg : public QDialog {
public:
  explicit TBatchFileCreateDlg(QWidget *parent = nullptr);

  // "task" (any letter case) names the task file "Task File" and uses the key "task".
  void SetSessionParamKey(const QString &key);
  // The task file, with the log file and the script named after it.
  void SetSessionFile(const QString &fileName);
  // Shows the dialog modally; true after OK or scheduling.
  virtual bool Execute();

  // Copies the edits into the options and writes the script; false (message shown,
  // nothing written) when the options are incomplete.
  bool WriteBatch();
  void btnOKClick();
  void btnScheduleTaskClick();

  bool Result = false;
  TLogonBatchOptions Options;

protected:
  // A button's work; an error it raises reaches the application's error display.
  void Guarded(const std::function<void()> &code);

  QLabel *FSessionLabel;
  QLineEdit *FSessionFile;
  QLineEdit *FLogFile;
  QLineEdit *FBatchFile;
  QWidget *FPanels; // the connection panels above the files

protected:
  // The controls take Tab in reading order once they are laid out.
  void showEvent(QShowEvent *event) override;
};

// The batch-file dialog with the source and target connections shown above the files.
class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
public:
  explicit TLogonBatchFileCreateDlg(QWidget *parent = nullptr);
  bool Execute() override;
  // Fills the two panels from the options' logon options, passwords hidden.
  void ShowLogonOptions();

private:
  QLabel *FSourceType, *FSourceOptions, *FDestType, *FDestOptions;
};

// The dialog of creator: empty, or preset for a task file.
void ShowBatchFileDialog(const TLogonBatchFileCreator &creator, QWidget *parent);
void ShowBatchFileDialogForSession(const TLogonBatchFileCreator &creator, const QString &fileName,
                                   QWidget *parent);
std::unique_ptr<TLogonBatchFileCreateDlg> CreateBatchFileDialog(const TLogonBatchFileCreator &creator,
                                                                QWidget *parent);
