#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class TDBLogon;
class TDBLogonOption;

enum TFormUseMode { fumNone, fumSingleLogon };

// The connect logic shared by the logon pages of every database kind: status
// texts, the help link and the recent-logon list. A kind's page supplies its
// controls, moves values between them and the logon option and checks them; the
// shared controls are found by name ("lblConnect", "btnConnect", "btnHelp",
// "cbbRecentDatabases").
class TDBLogonForm : public QWidget {
  Q_OBJECT
public:
  explicit TDBLogonForm(QWidget *parent = nullptr);

  // The logon object whose connection, tunnel and option the page works on (not
  // owned); reloads the recent list and shows the last logon.
  void SetConnection(TDBLogon *logon);
  TDBLogon *Logon() const { return FLogon; }
  void SetFormUseMode(TFormUseMode mode);
  TFormUseMode FormUseMode() const { return FUseMode; }

  // The connect button: check the input, connect and save; true when connected.
  bool Connect();
  // Form to option, option to connection and tunnel, connect, save on success.
  void ConnectAndSave();
  // Loads the saved logon of that name into the option and shows it.
  void ShowSavedLogon(const QString &name);
  void ShowHelp();

  virtual QString Kind() const = 0;
  virtual void OptionToForm(TDBLogonOption &option) = 0;
  virtual void FormToOption(TDBLogonOption &option) = 0;
  // False after showing what is missing (and focusing its control).
  virtual bool CheckInput() = 0;

Q_SIGNALS:
  // A connect succeeded in single-logon mode: the dialog closes.
  void Connected();

protected:
  virtual void AfterSetConnection() { LoadRecentDatabases(); }
  virtual void BeforeConnect() {}
  virtual QString ExtraErrorText() const { return QString(); }
  virtual QString HelpPage() const { return QStringLiteral("logon.html"); }

  void LoadRecentDatabases();
  // Shows message, focuses control when possible, answers false.
  bool InputError(QWidget *control, const QString &message);
  void SetStatus(const QString &text, const QColor &colour);
  // The shared controls, created by the kind's page with these names.
  QLabel *NewStatusLabel();
  QPushButton *NewConnectButton();
  QPushButton *NewHelpButton();
  QComboBox *NewRecentCombo();

private:
  void RecentChosen(int index);

  TDBLogon *FLogon = nullptr; // not owned
  QLabel *FStatus = nullptr;
  QPushButton *FConnect = nullptr;
  QPushButton *FHelp = nullptr;
  QComboBox *FRecent = nullptr;
  TFormUseMode FUseMode = fumNone;
};
