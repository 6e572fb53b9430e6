/*
 * Holds the parts every database logon page shares: helpers that create the status label, the
 * Connect and Help buttons and the recent list under fixed object names, and the code that finds
 * those controls again by name. SetConnection must come before LoadRecentDatabases,
 * ShowSavedLogon, ConnectAndSave and Connect, because each of them uses FLogon. Connect runs the
 * subclass's CheckInput, then FormToOption and ConnectAndSave, and reports the outcome in the
 * status label. In single-logon mode it also emits Connected.
 */
#include "ui/DBLogonForm.h"

#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TDBLogonForm::TDBLogonForm(QWidget *parent) : QWidget(parent) {}

QLabel *TDBLogonForm::NewStatusLabel() {
  auto *label = new QLabel(QStringLiteral("Not Connected"), this);
  label->setObjectName(QStringLiteral("lblConnect"));
  return label;
}

QPushButton *TDBLogonForm::NewConnectButton() {
  auto *button = new QPushButton(QStringLiteral("Connect"), this);
  button->setObjectName(QStringLiteral("btnConnect"));
  // This is the default button, so Enter presses Connect.
  button->setDefault(true);
  button->setAutoDefault(true);
  return button;
}

QPushButton *TDBLogonForm::NewHelpButton() {
  auto *button = new QPushButton(QStringLiteral("&Help"), this);
  button->setObjectName(QStringLiteral("btnHelp"));
  button->setAutoDefault(false);
  return button;
}

QComboBox *TDBLogonForm::NewRecentCombo() {
  auto *combo = new QComboBox(this);
  combo->setObjectName(QStringLiteral("cbbRecentDatabases"));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(20);
  return combo;
}

void TDBLogonForm::SetConnection(TDBLogon *logon) {
  FLogon = logon;
  AfterSetConnection();
  repaint();
}

void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
  FUseMode = mode;
  // In any other mode the title, the status and the button wiring are left as they are.
  if (mode != fumSingleLogon)
    return;
  FStatus = FindComponentOrFail<QLabel>(this, QStringLiteral("lblConnect"));
  auto *connectButton = FindComponentOrFail<QPushButton>(this, QStringLiteral("btnConnect"));
  auto *helpButton = FindComponentOrFail<QPushButton>(this, QStringLiteral("btnHelp"));
  // Comparing against the stored pointer keeps repeated calls from connecting the same button
  // twice.
  if (connectButton != FConnect) {
    FConnect = connectButton;
    connect(FConnect, &QPushButton::clicked, this, &TDBLogonForm::Connect);
  }
  if (helpButton != FHelp) {
    FHelp = helpButton;
    connect(FHelp, &QPushButton::clicked, this, &TDBLogonForm::ShowHelp);
  }
  window()->setWindowTitle(QStringLiteral("Logon - DB2Gravelin"));
  SetStatus(QStringLiteral("Not Connected."), palette().color(QPalette::WindowText));
  FConnect->setText(QStringLiteral("Connect"));
}

void TDBLogonForm::SetStatus(const QString &text, const QColor &colour) {
  // The label is looked up lazily, so SetStatus also works before SetFormUseMode has been called.
  if (!FStatus)
    FStatus = FindComponentOrFail<QLabel>(this, QStringLiteral("lblConnect"));
  QPalette pal = FStatus->palette();
  pal.setColor(QPalette::WindowText, colour);
  FStatus->setPalette(pal);
  FStatus->setText(text);
}

void TDBLogonForm::LoadRecentDatabases() {
  auto *recent = FindComponentOrFail<QComboBox>(this, QStringLiteral("cbbRecentDatabases"));
  if (recent != FRecent) {
    FRecent = recent;
    connect(FRecent, &QComboBox::activated, this, &TDBLogonForm::RecentChosen);
  }
  TDBLogonOption *option = FLogon->GetDBLogonOption();
  QStringList names;
  option->LoadRecentList(names);
  {
    // Signals are blocked while the list is refilled, so clearing and adding items emit nothing.
    const QSignalBlocker block(FRecent);
    FRecent->clear();
    FRecent->addItems(names);
  }
  if (names.isEmpty())
    return;
  const int last = names.indexOf(option->GetLastServer());
  // The last server used is selected if it is in the list, and the first item otherwise. Its saved
  // logon is then shown.
  FRecent->setCurrentIndex(last >= 0 ? last : 0);
  ShowSavedLogon(FRecent->currentText());
}

void TDBLogonForm::RecentChosen(int index) {
  // An index of -1 means nothing was chosen, so it is ignored.
  if (index >= 0)
    ShowSavedLogon(FRecent->itemText(index));
}

void TDBLogonForm::ShowSavedLogon(const QString &name) {
  TDBLogonOption *option = FLogon->GetDBLogonOption();
  try {
    option->LoadFromRegistry(name);
    OptionToForm(*option);
  } catch (const std::exception &e) {
    // A damaged saved logon still shows what could be read; the user corrects it.
    ShowAppError(e);
  }
}

bool TDBLogonForm::InputError(QWidget *control, const QString &message) {
  UserDialogs().ShowMessage(window(), message);
  FocusIfPossible(control);
  return false;
}

void TDBLogonForm::ConnectAndSave() {
  FormToOption(*FLogon->GetDBLogonOption());
  FLogon->ConnectAndSave();
}

bool TDBLogonForm::Connect() {
  if (!CheckInput())
    return false;
  SetStatus(QStringLiteral("Connecting ..."), palette().color(QPalette::WindowText));
  repaint();
  QString error;
  {
    TBusyCursor busy(window());
    BeforeConnect();
    try {
      ConnectAndSave();
      SetStatus(QStringLiteral("Connected."), QColor(Qt::darkGreen));
    } catch (const std::exception &e) {
      // A tunnel opened for a connection that then failed is closed again.
      FLogon->Logoff();
      SetStatus(QStringLiteral("Cannot Connect."), QColor(Qt::red));
      error = ExceptionMessage(e) + ExtraErrorText();
    }
  }
  // The error is shown only after the busy cursor has been restored.
  if (!error.isEmpty()) {
    ShowAppError(error);
    return false;
  }
  const bool connected = FLogon->IsConnected();
  // The signal fires only in single-logon mode and only when the logon reports that it is
  // connected.
  if (FUseMode == fumSingleLogon && connected)
    Q_EMIT Connected();
  return connected;
}

void TDBLogonForm::ShowHelp() { UserDialogs().OpenUrl(HelpPageUrl(HelpPage())); }
