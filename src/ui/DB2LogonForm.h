#pragma once

#include "db/SSHConnectionOption.h"
#include "ui/DBLogonForm.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class TConfigCliDlg;

// The DB2 logon page: a catalogued database ("Standard") or a database at a host
// and port ("TCPIP"), the user and password, the driver-folder link, and the SSH
// tunnel the database may be reached through, with its "Test".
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
  // The tunnel's controls are usable exactly when it is switched on, and each way
  // of logging on shows only its own fields' values as usable.
  void SSHChanged();
  // The chosen way of logging on to the SSH server.
  TSSHAuthMethod SSHAuthMethod() const;
  void SelectSSHAuthMethod(TSSHAuthMethod method);
  // The "Test" button: opens the tunnel alone (host key question as on connect),
  // never the database, closes it again and shows the outcome beside the button.
  // True when the destination was reached.
  bool TestTunnel();
  // The "..." button beside the key file: a file dialog in ~/.ssh.
  void ChooseKeyFile();
  // The "Configure DB2 CLI Driver" link.
  void ConfigureCliDriver();
  TConfigCliDlg *ConfigCliDlg() const { return FConfigCliDlg; }

private:
  void BuildControls();
  QGroupBox *BuildSSHGroup();
  // Shows a check failure of the tunnel's controls; false when there is one.
  bool CheckSSHInput();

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
  QLabel *FProtocolNote = nullptr;
  QGroupBox *FSSHBox = nullptr;
  QCheckBox *FUseSSH = nullptr;
  QLineEdit *FSSHHost = nullptr;
  QLineEdit *FSSHPort = nullptr;
  QLineEdit *FSSHUser = nullptr;
  QButtonGroup *FSSHAuth = nullptr;
  QLineEdit *FSSHPassword = nullptr;
  QLineEdit *FSSHKeyFile = nullptr;
  QPushButton *FSSHKeyFileButton = nullptr;
  QLineEdit *FSSHPassphrase = nullptr;
  QPushButton *FSSHTest = nullptr;
  QLabel *FSSHTestResult = nullptr;
  TConfigCliDlg *FConfigCliDlg = nullptr; // owned through the Qt parent
};
