#pragma once

#include "util/HookScope.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;

// Everything a database session needs besides the catalog: the SSH tunnel and the
// logon option, over the factory's one connection. Logs on through the logon
// dialog, from a task file's section or from command-line parameters, and off.
class TDBLogon {
public:
  // connection: the factory's, not owned. Raises when the kind has no logon option.
  TDBLogon(const QString &kind, TUniConnection *connection);
  ~TDBLogon();
  TDBLogon(const TDBLogon &) = delete;
  TDBLogon &operator=(const TDBLogon &) = delete;

  // The logon dialog, supplied by the widget library; without one nothing happens.
  using TFormRunner = std::function<bool(TDBLogon &logon)>;
  // Installs runner for the life of the object.
  class TFormRunnerScope : public THookScope<TFormRunner> {
  public:
    explicit TFormRunnerScope(TFormRunner runner);
  };
  // Shows the logon dialog; true when the connection is open afterwards.
  bool LogonByForm();
  // Raise "Can not via ini login database <db>. [At SSH connect: ]<message>".
  // password: used when the section holds none (a logon saved without its password).
  bool LogonFromIni(const QString &fileName, const QString &section, const QString &password = QString());
  // Opens the tunnel only when the parameters name one (db2_ssh_host). Raises
  // "Can not via cmd login database <db>. [At SSH connect: ]<message>".
  bool LogonFromCmd(const QStringList &parameters);
  // Closes the connection, then the tunnel.
  void Logoff();
  bool IsConnected() const;

  // The dialog's connect: option to connection and tunnel, connect, and on success
  // save the logon under its description and remember it as the last one.
  void ConnectAndSave();
  // Opens the tunnel when the option asks for one (the connection then goes to its
  // local end), then the connection.
  void ConnectDatabase();
  void OpenTunnel();
  // Opens the connection and checks that it reached a database of its kind; a
  // connection that did not is closed again and the reason raised.
  void OpenConnection();

  const QString &Kind() const { return FKind; }
  TDBLogonOption *GetDBLogonOption() const { return FOption.get(); }
  TSSHConnection *GetTunnel() const { return FTunnel.get(); }
  TUniConnection *GetConnection() const { return FConnection; }

private:
  void AssignOption();

  QString FKind;
  TUniConnection *FConnection; // not owned
  std::unique_ptr<TSSHConnection> FTunnel;
  std::unique_ptr<TDBLogonOption> FOption;
};
