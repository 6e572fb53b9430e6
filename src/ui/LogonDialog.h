#pragma once

#include "ui/DBLogonForm.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QStackedWidget;

// The logon window: the database kind above one page per kind. Choosing another
// kind asks the application for that kind's session (its logon object) and shows
// that kind's page; the last kind that connected is the one shown next time.
class TLogonDialog : public QDialog {
  Q_OBJECT
public:
  // Answers the logon object of a session of the kind, replacing the current one.
  using TKindSwitcher = std::function<TDBLogon *(const QString &kind)>;

  explicit TLogonDialog(QWidget *parent = nullptr);

  void SetKindSwitcher(TKindSwitcher switcher) { FSwitcher = std::move(switcher); }
  // Shows the page of the logon's kind, bound to it.
  void SetConnection(TDBLogon *logon);
  void SetFormUseMode(TFormUseMode mode);
  // Moves to the kind's page (a session of that kind replaces the current one).
  void SelectKind(const QString &kind);
  TDBLogonForm *CurrentForm() const;
  TDBLogonForm *Form(const QString &kind) const;
  bool IsConnected() const;

  static QStringList Kinds();
  // The kind of the last logon that connected; empty before the first.
  static QString LastKind();

private:
  void KindChosen(int index);
  void FormConnected();

  QComboBox *FKind = nullptr;
  QStackedWidget *FPages = nullptr;
  QList<TDBLogonForm *> FForms;
  TKindSwitcher FSwitcher;
};

// Runs the logon window modally for logon (the logon object's dialog runner).
bool RunLogonDialog(TDBLogon &logon, const TLogonDialog::TKindSwitcher &switcher);
