#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for a new tab name, showing the current one.
class TTabRenameDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTabRenameDlg(QWidget *parent = nullptr);

  // Shows current in the label and the edit box, clears the result flag, runs the
  // dialog modally; answers the flag.
  bool Execute(const QString &current);
  QString NewName() const;
  bool Result() const { return FResult; }

private:
  void Ok();
  void Cancel();

  QLabel *FCurrentName = nullptr;
  QLineEdit *FNewName = nullptr;
  bool FResult = false;
};
