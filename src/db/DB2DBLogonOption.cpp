#include "db/DB2DBLogonOption.h"

#include "db/ConnectionParams.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QFileInfo>

namespace {
const QString kStandard = QStringLiteral("Standard");
// A catalogued alias names its own host, so a tunnel could not redirect it.
const QString kTunnelNeedsTcpip = QStringLiteral("An SSH tunnel needs the TCPIP protocol");
} // namespace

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
  if (Protocol == kStandard)
    return Username + QLatin1Char('@') + Database;
  return Username + QLatin1Char('@') + Hostname + QLatin1Char(':') + Port + QLatin1Char(':') + Database;
}

void TDB2DBLogonOption::LoadFromRegistry(const QString &name) {
  TDBLogonOption::LoadFromRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  Hostname = LogonStore::ReadString(store, key, QStringLiteral("Hostname"));
  Port = LogonStore::ReadString(store, key, QStringLiteral("Port"));
  Username = LogonStore::ReadString(store, key, QStringLiteral("Username"));
  Database = LogonStore::ReadString(store, key, QStringLiteral("Database"));
  if (Database.isEmpty())
    Database = LogonStore::ReadString(store, key, QStringLiteral("Server"));
  Protocol = LogonStore::ReadString(store, key, QStringLiteral("Protocol"));
}

void TDB2DBLogonOption::SaveToRegistry(const QString &name) {
  TDBLogonOption::SaveToRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  store.WriteString(key, QStringLiteral("Hostname"), Hostname);
  store.WriteString(key, QStringLiteral("Port"), Port);
  store.WriteString(key, QStringLiteral("Username"), Username);
  store.WriteString(key, QStringLiteral("Database"), Database);
  store.WriteString(key, QStringLiteral("Protocol"), Protocol);
}

void TDB2DBLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  Hostname = ini.ReadString(section, QStringLiteral("Hostname"), QString());
  Port = ini.ReadString(section, QStringLiteral("Port"), QStringLiteral("3306"));
  Username = ini.ReadString(section, QStringLiteral("Username"), QString());
  Database = ini.ReadString(section, QStringLiteral("Database"), QString());
  Protocol = ini.ReadString(section, QStringLiteral("Protocol"), QString());
}

void TDB2DBLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  ini.WriteString(section, QStringLiteral("Hostname"), Hostname);
  ini.WriteString(section, QStringLiteral("Port"), Port);
  ini.WriteString(section, QStringLiteral("Username"), Username);
  ini.WriteString(section, QStringLiteral("Database"), Database);
  ini.WriteString(section, QStringLiteral("Protocol"), Protocol);
}

QStringList TDB2DBLogonOption::CmdLineNames() {
  return {QStringLiteral("db2_username"), QStringLiteral("username"),   QStringLiteral("db2_password"),
          QStringLiteral("password"),     QStringLiteral("db2_server"), QStringLiteral("server"),
          QStringLiteral("db2_protocol"), QStringLiteral("protocol"),   QStringLiteral("db2_hostname"),
          QStringLiteral("hostname"),     QStringLiteral("db2_port"),   QStringLiteral("port"),
          QStringLiteral("db2_unicode")};
}

void TDB2DBLogonOption::LoadFromCmdLine(const QStringList &parameters) {
  Username = CmdLineValue(parameters, QStringLiteral("db2_username"), QStringLiteral("username"));
  Password = CmdLineValue(parameters, QStringLiteral("db2_password"), QStringLiteral("password"));
  Database = CmdLineValue(parameters, QStringLiteral("db2_server"), QStringLiteral("server"));
  Protocol = CmdLineValue(parameters, QStringLiteral("db2_protocol"), QStringLiteral("protocol"));
  Hostname = CmdLineValue(parameters, QStringLiteral("db2_hostname"), QStringLiteral("hostname"));
  Port = CmdLineValue(parameters, QStringLiteral("db2_port"), QStringLiteral("port"));
  UseUnicode = CmdLineValue(parameters, QStringLiteral("db2_unicode")).toLower();
  if (UseUnicode.isEmpty())
    UseUnicode = QStringLiteral("False");
  if (Protocol.isEmpty())
    Protocol = kStandard;
}

QString TDB2DBLogonOption::GetCmdLine() const {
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
  if (UseSSH && Protocol == kStandard)
    throw EGravelin(kTunnelNeedsTcpip);
  connection.SetServer(Hostname);
  if (Protocol == kStandard && TrimControl(Port).isEmpty())
    connection.SetPort(0);
  else
    connection.SetPort(StrToIntOrFail(Port));
  connection.SetDatabase(Database);
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  connection.SetProviderOption(QStringLiteral("UseUnicode"), UseUnicode);
  // The driver is reached through a catalogued alias (DSN) with "Standard" and by
  // host and port otherwise, so the connection must know which.
  connection.SetProviderOption(QStringLiteral("Protocol"), Protocol);
}
