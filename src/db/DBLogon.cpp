/*
 * Runs a database logon over a connection it does not own, using an SSH tunnel and a logon option
 * it creates for the kind. Each logon path first copies the option into the connection and the
 * tunnel. It then opens the tunnel if asked, which must come before the connection because it
 * points the connection at the tunnel's local end, and finally opens the connection. The ini and
 * command-line paths wrap each failure in an EGravelin that keeps the original as a nested
 * exception.
 */
#include "db/DBLogon.h"

#include "dataaccess/Connection.h"
#include "dataaccess/UniProvider.h"
#include "db/DBLogonOption.h"
#include "db/DBUtil.h"
#include "db/RttiUtil.h"
#include "db/SSHConnection.h"
#include "db/UniConnectionParams.h"
#include "util/Exception.h"

#include <exception>

namespace {
// One runner is shared by all logon objects; it is empty until a TFormRunnerScope installs one.
TDBLogon::TFormRunner &FormRunner() {
  static TDBLogon::TFormRunner runner;
  return runner;
}
} // namespace

TDBLogon::TFormRunnerScope::TFormRunnerScope(TFormRunner runner)
    : THookScope(FormRunner(), std::move(runner)) {}

TDBLogon::TDBLogon(const QString &kind, TUniConnection *connection)
    : FKind(kind), FConnection(connection), FTunnel(std::make_unique<TSSHConnection>()) {
  FOption = TRttiUtil::CreateObjectAs<TDBLogonOption>(GetDBClassName(kind, QStringLiteral("DBLogonOption")),
                                                      QStringLiteral("TDBLogonOption"));
  // A tunnel that broke (a refused forward, a lost or silent server) says why next
  // to the driver's "connection closed".
  FConnection->LinkDiagnosis = [tunnel = FTunnel.get()] { return tunnel->ForwardError(); };
}

TDBLogon::~TDBLogon() {
  // Cleared first, because the hook holds a raw pointer to the tunnel, which this object owns.
  FConnection->LinkDiagnosis = nullptr;
  FOption.reset();
  FTunnel->Disconnect();
}

bool TDBLogon::LogonByForm() {
  if (!FormRunner())
    return IsConnected();
  return FormRunner()(*this);
}

void TDBLogon::AssignOption() {
  TUniConnectionParams params(*FConnection);
  FOption->AssignTo(params, *FTunnel);
}

void TDBLogon::OpenTunnel() {
  FTunnel->DestPort = FConnection->Port;
  FTunnel->Connect();
  FConnection->Server = QStringLiteral("127.0.0.1");
  FConnection->Port = FTunnel->LocalPort;
}

void TDBLogon::ConnectDatabase() {
  if (FOption->UseSSH)
    OpenTunnel();
  OpenConnection();
}

void TDBLogon::OpenConnection() {
  // The provider's check runs before connecting and its database check only after. A failed
  // database check closes the connection and rethrows the same exception.
  FConnection->Provider().CheckBeforeLogon(*FConnection);
  FConnection->Connect();
  try {
    FConnection->Provider().CheckDatabase(*FConnection);
  } catch (...) {
    FConnection->Disconnect();
    throw;
  }
}

void TDBLogon::ConnectAndSave() {
  AssignOption();
  ConnectDatabase();
  // Saved only on success; a failure inside ConnectDatabase raises past this point and saves
  // nothing.
  if (FConnection->Connected()) {
    const QString name = FOption->GetDescription();
    FOption->SaveToRegistry(name);
    FOption->SetLastServer(name);
  }
}

bool TDBLogon::LogonFromIni(const QString &fileName, const QString &section, const QString &password) {
  const QString prefix = QStringLiteral("Can not via ini login database ");
  FOption->LoadFromIni(fileName, section);
  if (FOption->Password.isEmpty())
    FOption->Password = password;
  AssignOption();
  if (FOption->UseSSH) {
    try {
      OpenTunnel();
    } catch (const std::exception &e) {
      std::throw_with_nested(EGravelin(prefix + FConnection->Database + QStringLiteral(". At SSH connect: ") +
                                       ExceptionMessage(e)));
    }
  }
  try {
    OpenConnection();
  } catch (const std::exception &e) {
    std::throw_with_nested(
        EGravelin(prefix + FConnection->Database + QStringLiteral(". ") + ExceptionMessage(e)));
  }
  return FConnection->Connected();
}

bool TDBLogon::LogonFromCmd(const QStringList &parameters) {
  const QString prefix = QStringLiteral("Can not via cmd login database ");
  FOption->LoadFromCmdLine(parameters);
  AssignOption();
  // Only the arguments' own tunnel counts: a stored one is not the command line's.
  if (FOption->CmdLineUsesTunnel(parameters)) {
    try {
      OpenTunnel();
    } catch (const std::exception &e) {
      std::throw_with_nested(EGravelin(prefix + FConnection->Database + QStringLiteral(". At SSH connect: ") +
                                       ExceptionMessage(e)));
    }
  }
  try {
    OpenConnection();
  } catch (const std::exception &e) {
    std::throw_with_nested(
        EGravelin(prefix + FConnection->Database + QStringLiteral(". ") + ExceptionMessage(e)));
  }
  return FConnection->Connected();
}

// The connection is closed first, since it runs over the tunnel.
void TDBLogon::Logoff() {
  FConnection->Disconnect();
  FTunnel->Disconnect();
}

bool TDBLogon::IsConnected() const { return FConnection->Connected(); }
