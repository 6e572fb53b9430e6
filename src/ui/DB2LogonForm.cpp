/*
 * Builds and runs the DB2 logon page, which moves a DB2 logon option into the controls and back.
 * The constructor builds every control and then calls ProtocolChanged and SSHChanged by hand, so
 * the shown and enabled states match the defaults: TCPIP is selected and the tunnel is off. The
 * base form's Connect first calls CheckInput, which checks the fields and then the tunnel
 * (CheckSSHInput) when it is on, and then calls FormToOption. TestTunnel reads the form into a
 * throwaway option and opens a tunnel built from it, apart from the logon. OptionToForm shows
 * every value first and raises its collected errors at the end.
 */
#include "ui/DB2LogonForm.h"

#include "dataaccess/DataSources.h"
#include "db/DB2DBLogonOption.h"
#include "db/LogonOption.h"
#include "db/SSHConnection.h"
#include "db/SSHUserConfig.h"
#include "ui/ConfigCliDlg.h"
#include "uikit/GuardedSlot.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/StrUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Each protocol's index here is also its button id in FProtocol. ProtocolText and SelectProtocol
// map between the two through that id, and CheckSSHInput treats index 1 as the protocol the tunnel
// refuses.
const QStringList kProtocols = {QStringLiteral("TCPIP"), QStringLiteral("Standard")};
// Each method's enum value becomes its radio button's id in FSSHAuth, so SSHAuthMethod,
// SelectSSHAuthMethod and the tab order can find a button by method.
const QList<QPair<TSSHAuthMethod, QString>> kSSHAuthMethods = {{samPassword, QStringLiteral("Password")},
                                                               {samKeyFile, QStringLiteral("Key file")},
                                                               {samAgent, QStringLiteral("SSH agent")}};
const QString kTunnelNeedsTcpip = QStringLiteral("The SSH tunnel needs TCPIP: Standard is refused with it.");

// The buddy ties the label to its control, and the object name lets the label be found by name
// like the other controls.
QLabel *BuddyLabel(const QString &name, const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setBuddy(buddy);
  return label;
}
} // namespace

TDB2LogonForm::TDB2LogonForm(QWidget *parent) : TDBLogonForm(parent) {
  setObjectName(QStringLiteral("DB2LogonForm"));
  BuildControls();
  // ProtocolChanged and SSHChanged come after BuildControls because they touch the host, port,
  // note and tunnel controls that it creates.
  FConfigCliDlg = new TConfigCliDlg(this);
  ProtocolChanged();
  SSHChanged();
}

TDB2LogonForm::~TDB2LogonForm() = default;

void TDB2LogonForm::BuildControls() {
  FServer = new QComboBox(this);
  FServer->setObjectName(QStringLiteral("edtServer"));
  FServer->setEditable(true);
  FServer->setInsertPolicy(QComboBox::NoInsert);
  // The configured data sources are the databases "Standard" reaches.
  FServer->addItems(OdbcDataSourceNames());
  // With NoInsert, text the user types is never added to the data-source list. The default text is
  // only shown and is not added as an item.
  FServer->setEditText(QStringLiteral("sample"));

  FProtocolBox = new QGroupBox(QStringLiteral("Protocol"), this);
  FProtocolBox->setObjectName(QStringLiteral("rgProtocol"));
  FProtocol = new QButtonGroup(FProtocolBox);
  auto *protocolLayout = new QGridLayout(FProtocolBox);
  for (int i = 0; i < kProtocols.size(); ++i) {
    auto *radio = new QRadioButton(kProtocols[i], FProtocolBox);
    radio->setObjectName(QStringLiteral("rbProtocol") + kProtocols[i]);
    // The id is the index i, for example 0 for "TCPIP" and 1 for "Standard", so that
    // kProtocols.value(checkedId) gives the text back.
    FProtocol->addButton(radio, i);
    protocolLayout->addWidget(radio, 0, i);
  }
  FProtocolNote = new QLabel(kTunnelNeedsTcpip, FProtocolBox);
  FProtocolNote->setObjectName(QStringLiteral("lblSSHProtocol"));
  // The note keeps its room while the tunnel is off, so that switching the tunnel
  // on does not move every control below under the mouse.
  QSizePolicy keepRoom = FProtocolNote->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  FProtocolNote->setSizePolicy(keepRoom);
  // The note takes row 1 and spans all protocol columns, under the radio buttons.
  protocolLayout->addWidget(FProtocolNote, 1, 0, 1, kProtocols.size());
  // The first button is checked before the signal is connected, so that no ProtocolChanged runs
  // before FHostname and its label exist. For the same reason the constructor calls it afterwards.
  FProtocol->button(0)->setChecked(true);
  // Only the button that turns on reacts. Switching protocol then runs ProtocolChanged once, and
  // not once more for the button that turns off.
  connect(FProtocol, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on)
      ProtocolChanged();
  });

  FHostname = new QLineEdit(QStringLiteral("127.0.0.1"), this);
  FHostname->setObjectName(QStringLiteral("edtHostname"));
  FPort = new QLineEdit(QStringLiteral("50000"), this);
  FPort->setObjectName(QStringLiteral("edtPort"));
  // The database port accepts 0 to 65535, while the tunnel's port starts at 1.
  FPort->setValidator(new QIntValidator(0, 65535, FPort));
  FUsername = new QLineEdit(this);
  FUsername->setObjectName(QStringLiteral("edtUsername"));
  FPassword = new QLineEdit(this);
  FPassword->setObjectName(QStringLiteral("edtPassword"));
  FPassword->setEchoMode(QLineEdit::Password);
  FSavePassword = new QCheckBox(QStringLiteral("Save Password"), this);
  FSavePassword->setObjectName(QStringLiteral("chkSavePassword"));
  FUseUnicode = new QCheckBox(QStringLiteral("Use Unicode"), this);
  FUseUnicode->setObjectName(QStringLiteral("chkUseUnicode"));
  FUseUnicode->setChecked(true);
  // These base-class helpers give the recent list, the status label and the two buttons the object
  // names that SetFormUseMode and LoadRecentDatabases later look up.
  QComboBox *recent = NewRecentCombo();
  QLabel *status = NewStatusLabel();
  QPushButton *connectButton = NewConnectButton();
  QPushButton *helpButton = NewHelpButton();
  auto *link = new QLabel(QStringLiteral("<a href=\"configure\">Configure DB2 CLI Driver</a>"), this);
  link->setObjectName(QStringLiteral("JvLinkLabel1"));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The link's href is not looked at: activating it always opens the CLI configuration dialog.
  connect(link, &QLabel::linkActivated, this, &TDB2LogonForm::ConfigureCliDriver);

  FHostnameLabel = BuddyLabel(QStringLiteral("lblHostname"), QStringLiteral("Hostname"), FHostname, this);
  FPortLabel = BuddyLabel(QStringLiteral("lblPort"), QStringLiteral("Port"), FPort, this);

  auto *grid = new QGridLayout;
  int row = 0;
  grid->addWidget(BuddyLabel(QStringLiteral("lblDatabase"), QStringLiteral("Database"), FServer, this), row,
                  0);
  grid->addWidget(FServer, row++, 1);
  grid->addWidget(FProtocolBox, row++, 0, 1, 2);
  grid->addWidget(FHostnameLabel, row, 0);
  grid->addWidget(FHostname, row++, 1);
  grid->addWidget(FPortLabel, row, 0);
  grid->addWidget(FPort, row++, 1);
  grid->addWidget(BuddyLabel(QStringLiteral("lblUsername"), QStringLiteral("Username"), FUsername, this), row,
                  0);
  grid->addWidget(FUsername, row++, 1);
  grid->addWidget(BuddyLabel(QStringLiteral("lblPassword"), QStringLiteral("Password"), FPassword, this), row,
                  0);
  grid->addWidget(FPassword, row++, 1);
  auto *checks = new QHBoxLayout;
  checks->addWidget(FSavePassword);
  checks->addWidget(FUseUnicode);
  checks->addStretch();
  grid->addLayout(checks, row++, 1);
  grid->addWidget(
      BuddyLabel(QStringLiteral("lblRecentDatabases"), QStringLiteral("Recent Databases"), recent, this), row,
      0);
  grid->addWidget(recent, row++, 1);
  grid->setColumnStretch(1, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(status, 1);
  buttons->addWidget(connectButton);
  buttons->addWidget(helpButton);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  // BuildSSHGroup must run before the tab order below, which uses the tunnel controls it creates.
  layout->addWidget(BuildSSHGroup());
  layout->addWidget(link, 0, Qt::AlignLeft);
  layout->addStretch();
  layout->addLayout(buttons);

  // The order in which Tab visits the controls.
  QWidget::setTabOrder(FServer, FProtocol->button(0));
  QWidget::setTabOrder(FProtocol->button(0), FProtocol->button(1));
  QWidget::setTabOrder(FProtocol->button(1), FHostname);
  QWidget::setTabOrder(FHostname, FPort);
  QWidget::setTabOrder(FPort, FUsername);
  QWidget::setTabOrder(FUsername, FPassword);
  QWidget::setTabOrder(FPassword, FSavePassword);
  QWidget::setTabOrder(FSavePassword, connectButton);
  QWidget::setTabOrder(connectButton, helpButton);
  QWidget::setTabOrder(helpButton, FUseUnicode);
  QWidget::setTabOrder(FUseUnicode, recent);
  QWidget::setTabOrder(recent, FUseSSH);
  // Each control in the list follows the one before it. For example FUseSSH comes before FSSHHost
  // and FSSHHost before FSSHPort, and the chain ends at the link.
  QWidget *previous = FUseSSH;
  for (QWidget *next : std::initializer_list<QWidget *>{
           FSSHHost, FSSHPort, FSSHUser, FSSHAuth->button(samPassword), FSSHAuth->button(samKeyFile),
           FSSHAuth->button(samAgent), FSSHPassword, FSSHKeyFile, FSSHKeyFileButton, FSSHPassphrase, FSSHTest,
           link}) {
    QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

// Every tunnel control is made a child of FSSHBox, because SSHChanged switches them on and off by
// searching that box's children.
QGroupBox *TDB2LogonForm::BuildSSHGroup() {
  FSSHBox = new QGroupBox(QStringLiteral("SSH Tunnel"), this);
  FSSHBox->setObjectName(QStringLiteral("grpSSH"));
  FUseSSH = new QCheckBox(QStringLiteral("Connect through an SSH tunnel"), FSSHBox);
  FUseSSH->setObjectName(QStringLiteral("chkUseSSH"));
  FSSHHost = new QLineEdit(FSSHBox);
  FSSHHost->setObjectName(QStringLiteral("edtSSHHost"));
  FSSHHost->setPlaceholderText(QStringLiteral("host or ~/.ssh/config alias"));
  // The tunnel port starts at the SSH option's default port.
  FSSHPort = new QLineEdit(QString::number(TSSHConnectionOption::DefaultPort), FSSHBox);
  FSSHPort->setObjectName(QStringLiteral("edtSSHPort"));
  FSSHPort->setValidator(new QIntValidator(1, 65535, FSSHPort));
  FSSHPort->setMaximumWidth(70);
  FSSHUser = new QLineEdit(FSSHBox);
  FSSHUser->setObjectName(QStringLiteral("edtSSHUser"));
  FSSHAuth = new QButtonGroup(FSSHBox);
  auto *authRow = new QHBoxLayout;
  for (const auto &[method, text] : kSSHAuthMethods) {
    auto *radio = new QRadioButton(text, FSSHBox);
    radio->setObjectName(QStringLiteral("rbSSHAuth") + SSHAuthMethodName(method));
    FSSHAuth->addButton(radio, method);
    authRow->addWidget(radio);
  }
  authRow->addStretch();
  FSSHAuth->button(samPassword)->setChecked(true);
  FSSHPassword = new QLineEdit(FSSHBox);
  FSSHPassword->setObjectName(QStringLiteral("edtSSHPassword"));
  FSSHPassword->setEchoMode(QLineEdit::Password);
  FSSHKeyFile = new QLineEdit(FSSHBox);
  FSSHKeyFile->setObjectName(QStringLiteral("edtSSHKeyFile"));
  FSSHKeyFile->setPlaceholderText(QStringLiteral("~/.ssh/config or id_*"));
  FSSHKeyFileButton = new QPushButton(QStringLiteral("..."), FSSHBox);
  FSSHKeyFileButton->setObjectName(QStringLiteral("btnSSHKeyFile"));
  // These buttons are not auto-default, so giving them focus does not make them the button that
  // Enter presses.
  FSSHKeyFileButton->setAutoDefault(false);
  FSSHKeyFileButton->setToolTip(QStringLiteral("Choose the private key file"));
  FSSHPassphrase = new QLineEdit(FSSHBox);
  FSSHPassphrase->setObjectName(QStringLiteral("edtSSHPassphrase"));
  FSSHPassphrase->setEchoMode(QLineEdit::Password);
  FSSHTest = new QPushButton(QStringLiteral("Test"), FSSHBox);
  FSSHTest->setObjectName(QStringLiteral("btnSSHTest"));
  FSSHTest->setAutoDefault(false);
  FSSHTest->setToolTip(QStringLiteral("Open the tunnel alone, without logging on to the database"));
  FSSHTestResult = new QLabel(FSSHBox);
  FSSHTestResult->setObjectName(QStringLiteral("lblSSHTest"));
  FSSHTestResult->setWordWrap(true);
  FSSHTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto *grid = new QGridLayout(FSSHBox);
  int row = 0;
  grid->addWidget(FUseSSH, row++, 0, 1, 4);
  grid->addWidget(BuddyLabel(QStringLiteral("lblSSHHost"), QStringLiteral("SSH Host"), FSSHHost, FSSHBox),
                  row, 0);
  grid->addWidget(FSSHHost, row, 1);
  grid->addWidget(BuddyLabel(QStringLiteral("lblSSHPort"), QStringLiteral("Port"), FSSHPort, FSSHBox), row,
                  2);
  grid->addWidget(FSSHPort, row++, 3);
  grid->addWidget(BuddyLabel(QStringLiteral("lblSSHUser"), QStringLiteral("SSH User"), FSSHUser, FSSHBox),
                  row, 0);
  grid->addWidget(FSSHUser, row++, 1, 1, 3);
  auto *authLabel = new QLabel(QStringLiteral("Log on with"), FSSHBox);
  authLabel->setObjectName(QStringLiteral("lblSSHAuth"));
  grid->addWidget(authLabel, row, 0);
  grid->addLayout(authRow, row++, 1, 1, 3);
  grid->addWidget(
      BuddyLabel(QStringLiteral("lblSSHPassword"), QStringLiteral("SSH Password"), FSSHPassword, FSSHBox),
      row, 0);
  grid->addWidget(FSSHPassword, row++, 1, 1, 3);
  grid->addWidget(
      BuddyLabel(QStringLiteral("lblSSHKeyFile"), QStringLiteral("Key File"), FSSHKeyFile, FSSHBox), row, 0);
  grid->addWidget(FSSHKeyFile, row, 1, 1, 2);
  grid->addWidget(FSSHKeyFileButton, row++, 3);
  grid->addWidget(
      BuddyLabel(QStringLiteral("lblSSHPassphrase"), QStringLiteral("Passphrase"), FSSHPassphrase, FSSHBox),
      row, 0);
  grid->addWidget(FSSHPassphrase, row++, 1, 1, 3);
  auto *testRow = new QHBoxLayout;
  testRow->addWidget(FSSHTest, 0, Qt::AlignTop);
  testRow->addWidget(FSSHTestResult, 1);
  grid->addLayout(testRow, row++, 0, 1, 4);
  grid->setColumnStretch(1, 1);

  connect(FUseSSH, &QCheckBox::toggled, this, &TDB2LogonForm::SSHChanged);
  // As with the protocol, only the newly checked method triggers SSHChanged.
  connect(FSSHAuth, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on)
      SSHChanged();
  });
  GuardedConnect(FSSHTest, &QPushButton::clicked, this, [this] { TestTunnel(); });
  GuardedConnect(FSSHKeyFileButton, &QPushButton::clicked, this, [this] { ChooseKeyFile(); });
  return FSSHBox;
}

TSSHAuthMethod TDB2LogonForm::SSHAuthMethod() const {
  // checkedId is -1 when no button is checked. Any id that is not the key file or the agent falls
  // back to the password method.
  const int id = FSSHAuth->checkedId();
  return id == samKeyFile || id == samAgent ? static_cast<TSSHAuthMethod>(id) : samPassword;
}

void TDB2LogonForm::SelectSSHAuthMethod(TSSHAuthMethod method) {
  // method must be one of the three ids added in BuildSSHGroup, or button() finds nothing.
  // SSHChanged is called even when the button was already checked, in which case no toggle signal
  // fires to do it.
  FSSHAuth->button(method)->setChecked(true);
  SSHChanged();
}

void TDB2LogonForm::SSHChanged() {
  const bool on = FUseSSH->isChecked();
  const TSSHAuthMethod method = SSHAuthMethod();
  // First every child except the switch itself, labels included, follows the switch. The lines
  // below then narrow the fields that belong to one method, so this order matters.
  for (QWidget *control : FSSHBox->findChildren<QWidget *>())
    if (control != FUseSSH)
      control->setEnabled(on);
  FSSHPassword->setEnabled(on && method == samPassword);
  FSSHKeyFile->setEnabled(on && method == samKeyFile);
  FSSHKeyFileButton->setEnabled(on && method == samKeyFile);
  FSSHPassphrase->setEnabled(on && method == samKeyFile);
  // The note shows only while the tunnel is on. Its size policy keeps its space when it is hidden.
  FProtocolNote->setVisible(on);
}

void TDB2LogonForm::ChooseKeyFile() {
  // An empty directory argument is passed. An empty result, when the dialog is cancelled, leaves
  // the key file as it was.
  const QString file = UserDialogs().GetOpenFileName(
      window(), QStringLiteral("Private keys (id_* *.pem *.key);;All files (*)"), QString());
  if (!file.isEmpty())
    FSSHKeyFile->setText(file);
}

// The checks run in the order below, and the first failure shows its message, focuses its control
// and returns false.
bool TDB2LogonForm::CheckSSHInput() {
  // kProtocols[1] is "Standard". Selecting it together with the tunnel is refused before any
  // tunnel field is looked at.
  if (ProtocolText() == kProtocols[1])
    return InputError(FProtocol->button(0), kTunnelNeedsTcpip);
  if (FSSHHost->text().trimmed().isEmpty())
    return InputError(FSSHHost, QStringLiteral("Please input SSH Host."));
  if (FSSHPort->text().trimmed().isEmpty())
    return InputError(FSSHPort, QStringLiteral("Please input the SSH Port."));
  // Only the password method needs a password. It is not trimmed, so one blank counts as input.
  if (SSHAuthMethod() == samPassword && FSSHPassword->text().isEmpty())
    return InputError(FSSHPassword, QStringLiteral("Please input SSH Password."));
  return true;
}

bool TDB2LogonForm::TestTunnel() {
  FSSHTestResult->clear();
  if (!FUseSSH->isChecked())
    return InputError(FUseSSH, QStringLiteral("The SSH tunnel is not switched on."));
  if (!CheckSSHInput())
    return false;
  // The database port becomes the tunnel's destination port. It is checked here because the shared
  // checks do not cover it.
  if (FPort->text().trimmed().isEmpty())
    return InputError(FPort, QStringLiteral("Please input Port."));
  TDB2DBLogonOption option;
  FormToOption(option);
  // A tunnel of its own: the logon's may carry the open session.
  TSSHConnection tunnel;
  // The SSH settings are copied onto a local tunnel object, which is closed when this method
  // returns.
  option.SSHConnectionOption.AssignTo(tunnel);
  // option.Port has already been normalized by FormToOption, so for example " 050000" becomes
  // "50000" and then 50000.
  tunnel.DestPort = option.Port.toInt();
  QString result;
  bool reached = false;
  {
    TBusyCursor busy(window());
    FSSHTestResult->setText(QStringLiteral("Testing ..."));
    // The repaint draws "Testing ..." right away, before the test blocks the event loop.
    FSSHTestResult->repaint();
    try {
      result = tunnel.Test();
      // reached is set only when Test returns without throwing. Any std::exception becomes the
      // shown message instead.
      reached = true;
    } catch (const std::exception &e) {
      result = ExceptionMessage(e);
    }
  }
  // The result turns dark green when the destination was reached and red otherwise. The busy
  // cursor is already gone by this point.
  QPalette pal = FSSHTestResult->palette();
  pal.setColor(QPalette::WindowText, reached ? QColor(Qt::darkGreen) : QColor(Qt::red));
  FSSHTestResult->setPalette(pal);
  FSSHTestResult->setText(result);
  return reached;
}

QString TDB2LogonForm::ProtocolText() const {
  const int id = FProtocol->checkedId();
  // When no button is checked, id is -1 and the result is empty. CheckInput reports that as
  // "Please select Protocol."
  return id >= 0 ? kProtocols.value(id) : QString();
}

void TDB2LogonForm::SelectProtocol(const QString &text) {
  // The match is case-sensitive. "tcpip" or an empty text therefore selects no protocol at all.
  const int id = kProtocols.indexOf(text);
  if (id >= 0) {
    FProtocol->button(id)->setChecked(true);
  } else {
    // An exclusive group cannot uncheck its last button.
    FProtocol->setExclusive(false);
    for (QAbstractButton *button : FProtocol->buttons())
      button->setChecked(false);
    FProtocol->setExclusive(true);
  }
  ProtocolChanged();
}

void TDB2LogonForm::ProtocolChanged() {
  // "TCPIP" shows host and port. "Standard" and an empty selection hide them.
  const bool tcp = ProtocolText().contains(QLatin1String("TCP"));
  FHostname->setVisible(tcp);
  FHostnameLabel->setVisible(tcp);
  FPort->setVisible(tcp);
  FPortLabel->setVisible(tcp);
}

void TDB2LogonForm::OptionToForm(TDBLogonOption &option) {
  // The option must be a DB2 option, or the reference cast throws std::bad_cast.
  auto &db2 = dynamic_cast<TDB2DBLogonOption &>(option);
  FUsername->setText(db2.Username);
  FPassword->setText(db2.Password);
  FSavePassword->setChecked(db2.SavePassword);
  FServer->setEditText(db2.Database);
  // The protocol is selected before the host is filled in, and it decides whether host and port
  // are visible.
  SelectProtocol(db2.Protocol);
  FHostname->setText(db2.Hostname);
  const TSSHConnectionOption &ssh = db2.SSHConnectionOption;
  // Checking the box runs SSHChanged through its signal only when the state actually changes.
  // SelectSSHAuthMethod below runs it in every case, after all fields are set.
  FUseSSH->setChecked(db2.UseSSH);
  FSSHHost->setText(ssh.SSHHost);
  FSSHPort->setText(QString::number(ssh.SSHPort));
  FSSHUser->setText(ssh.SSHUserName);
  FSSHPassword->setText(ssh.SSHPassword);
  FSSHKeyFile->setText(ssh.SSHKeyFile);
  FSSHPassphrase->setText(ssh.SSHPassphrase);
  SelectSSHAuthMethod(ssh.SSHAuthMethod);
  FSSHTestResult->clear();
  QStringList errors;
  int port = 0;
  // A blank port clears the control. A number is shown in its plain form. Anything else also
  // clears it and is recorded as an error, but the remaining values are still shown.
  if (TrimControl(db2.Port).isEmpty())
    FPort->clear();
  else if (TryStrToInt(db2.Port, port))
    FPort->setText(QString::number(port));
  else {
    FPort->clear();
    errors << QStringLiteral("'%1' is not a valid integer value").arg(db2.Port);
  }
  bool unicode = false;
  // An unreadable Unicode flag leaves the box as it was and is recorded as well.
  if (TryStrToBool(db2.UseUnicode, unicode))
    FUseUnicode->setChecked(unicode);
  else
    errors << QStringLiteral("'%1' is not a valid boolean value").arg(db2.UseUnicode);
  // All recorded errors are raised together as one message, one per line, after every control has
  // been filled.
  if (!errors.isEmpty())
    throw EGravelin(errors.join(QLatin1Char('\n')));
}

void TDB2LogonForm::FormToOption(TDBLogonOption &option) {
  // Like OptionToForm, this requires a DB2 option.
  auto &db2 = dynamic_cast<TDB2DBLogonOption &>(option);
  db2.Username = FUsername->text().trimmed();
  // Blanks around a password are part of it.
  db2.Password = FPassword->text();
  db2.Database = FServer->currentText().trimmed();
  db2.Hostname = FHostname->text().trimmed();
  db2.SavePassword = FSavePassword->isChecked();
  db2.Protocol = ProtocolText();
  const QString port = FPort->text().trimmed();
  // The port is stored in plain integer form: "0050000" is stored as "50000". Text that is not a
  // number becomes "0", because toInt returns 0 when it fails.
  db2.Port = port.isEmpty() ? QString() : QString::number(port.toInt());
  db2.UseUnicode = FUseUnicode->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
  db2.UseSSH = FUseSSH->isChecked();
  TSSHConnectionOption &ssh = db2.SSHConnectionOption;
  ssh.SSHHost = FSSHHost->text().trimmed();
  const QString sshPort = FSSHPort->text().trimmed();
  // An empty tunnel port is stored as the default port and not as 0.
  ssh.SSHPort = sshPort.isEmpty() ? TSSHConnectionOption::DefaultPort : sshPort.toInt();
  ssh.SSHUserName = FSSHUser->text().trimmed();
  ssh.SSHAuthMethod = SSHAuthMethod();
  // Only the chosen way's secrets are kept: a password typed before the key file
  // was chosen is not saved with it.
  ssh.SSHPassword = ssh.SSHAuthMethod == samPassword ? FSSHPassword->text() : QString();
  ssh.SSHKeyFile = ssh.SSHAuthMethod == samKeyFile ? FSSHKeyFile->text().trimmed() : QString();
  ssh.SSHPassphrase = ssh.SSHAuthMethod == samKeyFile ? FSSHPassphrase->text() : QString();
  // "Save Password" keeps the tunnel's secret as it keeps the database's.
  ssh.SSHSavePassword = FSavePassword->isChecked();
}

// The checks follow the order of the controls on screen. The first failure is shown, its control
// gets focus, and false is returned.
bool TDB2LogonForm::CheckInput() {
  const QString protocol = ProtocolText();
  if (protocol.isEmpty())
    return InputError(FProtocol->button(0), QStringLiteral("Please select Protocol."));
  const bool tcp = protocol.contains(QLatin1String("TCP"));
  // Host and port are required only for a TCP protocol, since otherwise they are hidden.
  if (tcp && FHostname->text().trimmed().isEmpty())
    return InputError(FHostname, QStringLiteral("Please input Hostname."));
  if (tcp && FPort->text().trimmed().isEmpty())
    return InputError(FPort, QStringLiteral("Please input Port."));
  if (FServer->currentText().trimmed().isEmpty())
    return InputError(FServer, QStringLiteral("Please input Database."));
  if (FUsername->text().trimmed().isEmpty())
    return InputError(FUsername, QStringLiteral("Please input Username."));
  // The password is not trimmed, so blanks alone count as a password.
  if (FPassword->text().isEmpty())
    return InputError(FPassword, QStringLiteral("Please input Password."));
  // The tunnel's checks run only when the tunnel is switched on.
  return !FUseSSH->isChecked() || CheckSSHInput();
}

void TDB2LogonForm::ConfigureCliDriver() { FConfigCliDlg->Execute(); }
