#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TTaskSession;

// "Save Session": asks for the task file. A bare name goes to the documents
// folder's "DB2Gravelin" folder, blanks turned into "_", and gets the task's
// extension; a new file is probed before the dialog accepts it.
class TSessionSaveDlg : public QDialog {
public:
  explicit TSessionSaveDlg(QWidget *parent = nullptr);

  // Fills the description, the file name and the file dialog's filter from task.
  void SetSession(const TTaskSession &task);
  // Shows the dialog modally; answers Saved.
  bool Execute();
  // Completes and checks the file name; false (message shown) when it is unusable.
  bool ValidateFileName();
  QString FileName() const;
  void SetFileName(const QString &fileName);

  void btnSaveClick();
  void btnBatchClick();

  bool Saved = false;
  bool MakeBatch = false;
  // The file dialog's filter in the task's form ("Import Lob Task (*.ilt)|*.ilt").
  QString FileFilter;
  QString DefaultExt;

private:
  void Browse();

  QLabel *FDesc;
  QLineEdit *FFile;
};
