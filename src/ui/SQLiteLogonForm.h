#pragma once

#include "ui/DBLogonForm.h"

class QCheckBox;
class QLineEdit;

// The SQLite logon page: a database file and the Unicode switch.
class TSQLiteLogonForm : public TDBLogonForm {
  Q_OBJECT
public:
  explicit TSQLiteLogonForm(QWidget *parent = nullptr);

  QString Kind() const override { return QStringLiteral("SQLite"); }
  void OptionToForm(TDBLogonOption &option) override;
  void FormToOption(TDBLogonOption &option) override;
  // The file must exist: opening a mistyped name would make a new empty database.
  bool CheckInput() override;
  void BrowseFile();

private:
  QLineEdit *FDatabase = nullptr;
  QCheckBox *FUseUnicode = nullptr;
};
