#pragma once

#include <QDialog>

class QCheckBox;

// The user's options: whether the export dialog offers LOB values as names, and
// whether the field editor's first view follows the value's content.
class TGravelinOptionDlg : public QDialog {
  Q_OBJECT
public:
  explicit TGravelinOptionDlg(QWidget *parent = nullptr);
  // "OK": stores the option and closes.
  void Ok();

private:
  QCheckBox *FUseLobValueAsName = nullptr;
  QCheckBox *FFirstViewFromContent = nullptr;
  QCheckBox *FXmlKeepLayout = nullptr;
};
