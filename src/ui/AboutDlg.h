#pragma once

#include <QDialog>

// Help > About DB2Gravelin: the program's name and version, the versions of the
// libraries it runs on, and its licence.
class TAboutDlg : public QDialog {
  Q_OBJECT
public:
  explicit TAboutDlg(QWidget *parent = nullptr);
};
