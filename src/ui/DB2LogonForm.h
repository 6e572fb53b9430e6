#pragma once

#include "ui/DBLogonForm.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class TConfigCliDlg;

// The DB2 logon page: a catalogued database ("Standard") or a database at a host
// and port ("TCPIP"), the user and password, and the driver-folder link.
class TDB2LogonForm : public TDBLogonForm {
  Q_OBJECT
public:
  explicit TDB2LogonForm(QWidget *parent = nullptr);
  ~TDB2LogonForm() override;

  QString Kind() const override { return QStringLiteral("DB2"); }
  // A port or Unicode text that is not a number or boolean leaves that control
  // empty (unchanged) and raises after every other value is shown.
  void OptionToForm(TDBLogonOption &option) override;
  void FormToOption(TDBLogonOption &option) override;
  bool CheckInput() override;

  // The selected protocol's text; empty when none is selected.
  QString ProtocolText() const;
  // Selects the protocol of that text; none when it is not one of the items.
  void SelectProtocol(const QString &text);
  // Host and port show exactly when the protocol goes over TCP.
  void ProtocolChanged();
  // The "Configure DB2 CLI Driver" link.
  void ConfigureCliDriver();
  TConfigCliDlg *ConfigCliDlg() const { return FConfigCliDlg; }

private:
  void BuildControls();

  QComboBox *FServer = nullptr;
  QGroupBox *FProtocolBox = nullptr;
  QButtonGroup *FProtocol = nullptr;
  QLineEdit *FHostname = nullptr;
  QLineEdit *FPort = nullptr;
  QLabel *FHostnameLabel = nullptr;
  QLabel *FPortLabel = nullptr;
  QLineEdit *FUsername = nullptr;
  QLineEdit *FPassword = nullptr;
  QCheckBox *FSavePassword = nullptr;
  QCheckBox *FUseUnicode = nullptr;
  TConfigCliDlg *FConfigCliDlg = nullptr; // owned through the Qt parent
};
