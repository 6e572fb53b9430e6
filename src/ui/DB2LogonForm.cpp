#include "ui/DB2LogonForm.h"

#include "dataaccess/DataSources.h"
#include "db/DB2DBLogonOption.h"
#include "db/LogonOption.h"
#include "ui/ConfigCliDlg.h"
#include "uikit/UIUtil.h"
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
const QStringList kProtocols = {QStringLiteral("TCPIP"), QStringLiteral("Standard")};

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
  FConfigCliDlg = new TConfigCliDlg(this);
  ProtocolChanged();
}

TDB2LogonForm::~TDB2LogonForm() = default;

void TDB2LogonForm::BuildControls() {
  FServer = new QComboBox(this);
  FServer->setObjectName(QStringLiteral("edtServer"));
  FServer->setEditable(true);
  FServer->setInsertPolicy(QComboBox::NoInsert);
  // The configured data sources are the databases "Standard" reaches.
  FServer->addItems(OdbcDataSourceNames());
  FServer->setEditText(QStringLiteral("sample"));

  FProtocolBox = new QGroupBox(QStringLiteral("Protocol"), this);
  FProtocolBox->setObjectName(QStringLiteral("rgProtocol"));
  FProtocol = new QButtonGroup(FProtocolBox);
  auto *protocolLayout = new QGridLayout(FProtocolBox);
  for (int i = 0; i < kProtocols.size(); ++i) {
    auto *radio = new QRadioButton(kProtocols[i], FProtocolBox);
    radio->setObjectName(QStringLiteral("rbProtocol") + kProtocols[i]);
    FProtocol->addButton(radio, i);
    protocolLayout->addWidget(radio, 0, i);
  }
  FProtocol->button(0)->setChecked(true);
  connect(FProtocol, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on)
      ProtocolChanged();
  });

  FHostname = new QLineEdit(QStringLiteral("127.0.0.1"), this);
  FHostname->setObjectName(QStringLiteral("edtHostname"));
  FPort = new QLineEdit(QStringLiteral("50000"), this);
  FPort->setObjectName(QStringLiteral("edtPort"));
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
  QComboBox *recent = NewRecentCombo();
  QLabel *status = NewStatusLabel();
  QPushButton *connectButton = NewConnectButton();
  QPushButton *helpButton = NewHelpButton();
  auto *link = new QLabel(QStringLiteral("<a href=\"configure\">Configure DB2 CLI Driver</a>"), this);
  link->setObjectName(QStringLiteral("JvLinkLabel1"));
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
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
  QWidget::setTabOrder(recent, link);
}

QString TDB2LogonForm::ProtocolText() const {
  const int id = FProtocol->checkedId();
  return id >= 0 ? kProtocols.value(id) : QString();
}

void TDB2LogonForm::SelectProtocol(const QString &text) {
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
  const bool tcp = ProtocolText().contains(QLatin1String("TCP"));
  FHostname->setVisible(tcp);
  FHostnameLabel->setVisible(tcp);
  FPort->setVisible(tcp);
  FPortLabel->setVisible(tcp);
}

void TDB2LogonForm::OptionToForm(TDBLogonOption &option) {
  auto &db2 = dynamic_cast<TDB2DBLogonOption &>(option);
  FUsername->setText(db2.Username);
  FPassword->setText(db2.Password);
  FSavePassword->setChecked(db2.SavePassword);
  FServer->setEditText(db2.Database);
  SelectProtocol(db2.Protocol);
  FHostname->setText(db2.Hostname);
  QStringList errors;
  int port = 0;
  if (TrimControl(db2.Port).isEmpty())
    FPort->clear();
  else if (TryStrToInt(db2.Port, port))
    FPort->setText(QString::number(port));
  else {
    FPort->clear();
    errors << QStringLiteral("'%1' is not a valid integer value").arg(db2.Port);
  }
  bool unicode = false;
  if (TryStrToBool(db2.UseUnicode, unicode))
    FUseUnicode->setChecked(unicode);
  else
    errors << QStringLiteral("'%1' is not a valid boolean value").arg(db2.UseUnicode);
  if (!errors.isEmpty())
    throw EGravelin(errors.join(QLatin1Char('\n')));
}

void TDB2LogonForm::FormToOption(TDBLogonOption &option) {
  auto &db2 = dynamic_cast<TDB2DBLogonOption &>(option);
  db2.Username = FUsername->text().trimmed();
  // Blanks around a password are part of it.
  db2.Password = FPassword->text();
  db2.Database = FServer->currentText().trimmed();
  db2.Hostname = FHostname->text().trimmed();
  db2.SavePassword = FSavePassword->isChecked();
  db2.Protocol = ProtocolText();
  const QString port = FPort->text().trimmed();
  db2.Port = port.isEmpty() ? QString() : QString::number(port.toInt());
  db2.UseUnicode = FUseUnicode->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
}

bool TDB2LogonForm::CheckInput() {
  const QString protocol = ProtocolText();
  if (protocol.isEmpty())
    return InputError(FProtocol->button(0), QStringLiteral("Please select Protocol."));
  const bool tcp = protocol.contains(QLatin1String("TCP"));
  if (tcp && FHostname->text().trimmed().isEmpty())
    return InputError(FHostname, QStringLiteral("Please input Hostname."));
  if (tcp && FPort->text().trimmed().isEmpty())
    return InputError(FPort, QStringLiteral("Please input Port."));
  if (FServer->currentText().trimmed().isEmpty())
    return InputError(FServer, QStringLiteral("Please input Database."));
  if (FUsername->text().trimmed().isEmpty())
    return InputError(FUsername, QStringLiteral("Please input Username."));
  if (FPassword->text().isEmpty())
    return InputError(FPassword, QStringLiteral("Please input Password."));
  return true;
}

void TDB2LogonForm::ConfigureCliDriver() { FConfigCliDlg->Execute(); }
