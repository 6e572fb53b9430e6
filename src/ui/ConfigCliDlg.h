#pragma once

#include <QDialog>

class QLineEdit;

// Records the folder of the DB2 CLI driver ("CLIDriverFolder" of the saved DB2
// logons); the connection finds the driver library there.
class TConfigCliDlg : public QDialog {
  Q_OBJECT
public:
  explicit TConfigCliDlg(QWidget *parent = nullptr);

  // Shows the stored folder, runs the dialog modally; true when a folder was stored.
  bool Execute();
  // "OK": stores the folder and closes, or asks for one and stays open.
  void Save();
  void Cancel();
  void BrowseFolder();
  void OpenDownloadPage();
  bool Result() const { return FResult; }

  static QString StoredFolder();
  static const QString DownloadUrl;

private:
  QLineEdit *FFolder = nullptr;
  bool FResult = false;
};
