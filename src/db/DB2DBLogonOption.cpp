/*
 * Holds a DB2 logon and moves it between the registry, an ini file, the command line and a
 * connection. Protocol picks the addressing: "Standard" treats Database as a catalogued alias, and
 * any other value passes Hostname and Port to the connection. Every load and save calls the base
 * class first and then handles the DB2 fields. Tunnel settings on the command line are read only
 * when db2_ssh_host is given, and both Validate and AssignToConnection refuse a tunnel with the
 * Standard protocol.
 */
#include "db/DB2DBLogonOption.h"

#include "settings/TaskKeys.h"

#include "db/ConnectionParams.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QFileInfo>

namespace {
// Compared case-sensitively in Validate, GetDescription and the tunnel check, and
// case-insensitively in AssignToConnection's choice of server and port.
const QString kStandard = QStringLiteral("Standard");
// A catalogued alias names its own host, so a tunnel could not redirect it.
const QString kTunnelNeedsTcpip = QStringLiteral("An SSH tunnel needs the TCPIP protocol");
} // namespace

// The checks run in this order: the first failure sets ErrorMessage and returns false, and success
// leaves ErrorMessage as it was.
bool TDB2DBLogonOption::Validate() {
  if (Username.isEmpty()) {
    ErrorMessage = QStringLiteral("Please enter Username.");
    return false;
  }
  if (Password.isEmpty()) {
    ErrorMessage = QStringLiteral("Please enter Password.");
    return false;
  }
  if (Database.isEmpty()) {
    // Database is the value the command line calls server, hence the wording.
    ErrorMessage = QStringLiteral("Please choose/enter Server.");
    return false;
  }
  if (UseSSH && Protocol == kStandard) {
    ErrorMessage = kTunnelNeedsTcpip;
    return false;
  }
  return true;
}

QString TDB2DBLogonOption::GetDBTypeName() const { return QStringLiteral("DB2"); }

QString TDB2DBLogonOption::GetDBType() const { return QStringLiteral("DB2"); }

QString TDB2DBLogonOption::GetDescription() const {
  // With "Standard" this gives "u@SAMPLE", otherwise "u@host:50000:SAMPLE".
  if (Protocol == kStandard)
    return Username + QLatin1Char('@') + Database;
  return Username + QLatin1Char('@') + Hostname + QLatin1Char(':') + Port + QLatin1Char(':') + Database;
}

void TDB2DBLogonOption::LoadFromRegistry(const QString &name) {
  TDBLogonOption::LoadFromRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  // When the key cannot be opened, the DB2 fields keep the values they had before the call.
  if (!OpenKey(store, key))
    return;
  Hostname = LogonStore::ReadString(store, key, TaskKeys::kHostname);
  Port = LogonStore::ReadString(store, key, TaskKeys::kPort);
  Username = LogonStore::ReadString(store, key, TaskKeys::kUsername);
  Database = LogonStore::ReadString(store, key, TaskKeys::kDatabase);
  // An empty kDatabase entry falls back on the kServer entry; SaveToRegistry writes only
  // kDatabase.
  if (Database.isEmpty())
    Database = LogonStore::ReadString(store, key, TaskKeys::kServer);
  Protocol = LogonStore::ReadString(store, key, TaskKeys::kProtocol);
}

void TDB2DBLogonOption::SaveToRegistry(const QString &name) {
  TDBLogonOption::SaveToRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  store.WriteString(key, TaskKeys::kHostname, Hostname);
  store.WriteString(key, TaskKeys::kPort, Port);
  store.WriteString(key, TaskKeys::kUsername, Username);
  store.WriteString(key, TaskKeys::kDatabase, Database);
  store.WriteString(key, TaskKeys::kProtocol, Protocol);
}

void TDB2DBLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  // The file is opened by its absolute path, so a relative name resolves against the current
  // directory.
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  Hostname = ini.ReadString(section, TaskKeys::kHostname, QString());
  Port = ini.ReadString(section, TaskKeys::kPort, QStringLiteral("3306"));
  Username = ini.ReadString(section, TaskKeys::kUsername, QString());
  Database = ini.ReadString(section, TaskKeys::kDatabase, QString());
  Protocol = ini.ReadString(section, TaskKeys::kProtocol, QString());
}

void TDB2DBLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  ini.WriteString(section, TaskKeys::kHostname, Hostname);
  ini.WriteString(section, TaskKeys::kPort, Port);
  ini.WriteString(section, TaskKeys::kUsername, Username);
  ini.WriteString(section, TaskKeys::kDatabase, Database);
  ini.WriteString(section, TaskKeys::kProtocol, Protocol);
}

QStringList TDB2DBLogonOption::CmdLineNames() {
  // Each option is accepted with and without the db2_ prefix, except db2_unicode; the tunnel names
  // are appended.
  return QStringList{
             QStringLiteral("db2_username"), QStringLiteral("username"),   QStringLiteral("db2_password"),
             QStringLiteral("password"),     QStringLiteral("db2_server"), QStringLiteral("server"),
             QStringLiteral("db2_protocol"), QStringLiteral("protocol"),   QStringLiteral("db2_hostname"),
             QStringLiteral("hostname"),     QStringLiteral("db2_port"),   QStringLiteral("port"),
             QStringLiteral("db2_unicode")} +
         SSHCmdLineNames();
}

QStringList TDB2DBLogonOption::SSHCmdLineNames() {
  return {QStringLiteral("db2_ssh_host"),      QStringLiteral("db2_ssh_port"),
          QStringLiteral("db2_ssh_user"),      QStringLiteral("db2_ssh_password"),
          QStringLiteral("db2_ssh_auth"),      QStringLiteral("db2_ssh_key_file"),
          QStringLiteral("db2_ssh_passphrase")};
}

bool TDB2DBLogonOption::CmdLineUsesTunnel(const QStringList &parameters) const {
  // An empty or absent value means no tunnel.
  return !CmdLineValue(parameters, QStringLiteral("db2_ssh_host")).isEmpty();
}

void TDB2DBLogonOption::LoadSSHFromCmdLine(const QStringList &parameters) {
  TSSHConnectionOption &ssh = SSHConnectionOption;
  UseSSH = true;
  // Resetting first keeps values from an earlier logon out of this one.
  ssh = TSSHConnectionOption();
  ssh.SSHHost = CmdLineValue(parameters, QStringLiteral("db2_ssh_host"));
  const QString port = CmdLineValue(parameters, QStringLiteral("db2_ssh_port"));
  // An empty port takes the default; any other text must be a whole number, or StrToIntOrFail
  // raises.
  ssh.SSHPort = port.isEmpty() ? TSSHConnectionOption::DefaultPort : StrToIntOrFail(port);
  ssh.SSHUserName = CmdLineValue(parameters, QStringLiteral("db2_ssh_user"));
  // Secrets keep their outer blanks, as the window keeps them.
  ssh.SSHPassword = RawCmdLineValue(parameters, QStringLiteral("db2_ssh_password"));
  ssh.SSHKeyFile = CmdLineValue(parameters, QStringLiteral("db2_ssh_key_file"));
  ssh.SSHPassphrase = RawCmdLineValue(parameters, QStringLiteral("db2_ssh_passphrase"));
  const QString method = CmdLineValue(parameters, QStringLiteral("db2_ssh_auth"));
  if (!method.isEmpty()) {
    ssh.SSHAuthMethod = SSHAuthMethodFromName(method);
    // SSHAuthMethodFromName gives samPassword for text other than "Password" too, so that result
    // with any other text is taken as an unknown name and refused.
    if (ssh.SSHAuthMethod == samPassword &&
        method.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
      throw EGravelin(
          QStringLiteral("db2_ssh_auth=%1 names no way to log on to the SSH server: give Password, "
                         "KeyFile or Agent.")
              .arg(method));
  } else if (!ssh.SSHKeyFile.isEmpty()) {
    ssh.SSHAuthMethod = samKeyFile;
  } else if (!ssh.SSHPassword.isEmpty()) {
    ssh.SSHAuthMethod = samPassword;
  } else {
    ssh.SSHAuthMethod = samAgent;
  }
}

void TDB2DBLogonOption::LoadFromCmdLine(const QStringList &parameters) {
  // Each field reads either its db2_ name or its plain name.
  Username = CmdLineValue(parameters, QStringLiteral("db2_username"), QStringLiteral("username"));
  Password = CmdLineValue(parameters, QStringLiteral("db2_password"), QStringLiteral("password"));
  Database = CmdLineValue(parameters, QStringLiteral("db2_server"), QStringLiteral("server"));
  Protocol = CmdLineValue(parameters, QStringLiteral("db2_protocol"), QStringLiteral("protocol"));
  Hostname = CmdLineValue(parameters, QStringLiteral("db2_hostname"), QStringLiteral("hostname"));
  Port = CmdLineValue(parameters, QStringLiteral("db2_port"), QStringLiteral("port"));
  // A given value is lowercased ("TRUE" becomes "true"); an absent one becomes "False".
  UseUnicode = CmdLineValue(parameters, QStringLiteral("db2_unicode")).toLower();
  if (UseUnicode.isEmpty())
    UseUnicode = QStringLiteral("False");
  // An absent protocol means a catalogued alias.
  if (Protocol.isEmpty())
    Protocol = kStandard;
  // Without db2_ssh_host the tunnel settings are left as they were; only the
  // arguments decide whether this logon uses them (TDBLogon::LogonFromCmd).
  if (CmdLineUsesTunnel(parameters))
    LoadSSHFromCmdLine(parameters);
}

QString TDB2DBLogonOption::GetCmdLine() const {
  // The tunnel settings are not part of this text.
  const QList<QPair<QString, QString>> pairs = {
      {QStringLiteral("db2_username"), Username}, {QStringLiteral("db2_password"), Password},
      {QStringLiteral("db2_server"), Database},   {QStringLiteral("db2_protocol"), Protocol},
      {QStringLiteral("db2_hostname"), Hostname}, {QStringLiteral("db2_port"), Port},
      {QStringLiteral("db2_unicode"), UseUnicode}};
  QString text;
  for (const auto &pair : pairs)
    text += QLatin1Char(' ') + pair.first + QStringLiteral("=\"") + pair.second + QLatin1Char('"');
  return text;
}

void TDB2DBLogonOption::AssignToConnection(IConnectionParams &connection) {
  // The check runs before the connection is touched, so a refused logon changes none of its
  // settings.
  if (UseSSH && Protocol == kStandard)
    throw EGravelin(kTunnelNeedsTcpip);
  // A catalogued alias names its own host and port: the dialog's hidden host and
  // port boxes are not the connection's, and would show in its description.
  if (Protocol.compare(kStandard, Qt::CaseInsensitive) == 0) {
    connection.SetServer(QString());
    connection.SetPort(0);
  } else {
    connection.SetServer(Hostname);
    // A port text that is not a whole number raises here, after the server is already set.
    connection.SetPort(StrToIntOrFail(Port));
  }
  connection.SetDatabase(Database);
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  // UseUnicode and Protocol go to the driver as provider options.
  connection.SetProviderOption(QStringLiteral("UseUnicode"), UseUnicode);
  // The driver is reached through a catalogued alias (DSN) with "Standard" and by
  // host and port otherwise, so the connection must know which.
  connection.SetProviderOption(QStringLiteral("Protocol"), Protocol);
}
