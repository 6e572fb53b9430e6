/*
 * Holds the SQLite logon (a database file, a user name and a UseUnicode flag) and moves it between
 * the registry, ini task files, the command line and connection parameters. Each load and save
 * runs the TDBLogonOption base first and then handles the SQLite keys; no password is stored, and
 * AssignToConnection clears server, port and password.
 */
#include "db/SQLiteDBLogonOption.h"
#include "util/FileUtils.h"

#include "settings/TaskKeys.h"

#include "db/ConnectionParams.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"

#include <QFileInfo>

bool TSQLiteDBLogonOption::Validate() {
  // Only the database file is required; an empty user name passes.
  if (Database.isEmpty()) {
    ErrorMessage = QStringLiteral("Please choose/enter Database file.");
    return false;
  }
  return true;
}

QString TSQLiteDBLogonOption::GetDBTypeName() const { return QStringLiteral("SQLite"); }

QString TSQLiteDBLogonOption::GetDBType() const { return QStringLiteral("SQLite"); }

QString TSQLiteDBLogonOption::GetDescription() const { return Database; }

void TSQLiteDBLogonOption::LoadFromRegistry(const QString &name) {
  TDBLogonOption::LoadFromRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  // When the key can not be opened, the values left by the base load and any earlier ones stay as
  // they were.
  if (!OpenKey(store, key))
    return;
  Username = LogonStore::ReadString(store, key, TaskKeys::kUsername);
  Database = LogonStore::ReadString(store, key, TaskKeys::kDatabase);
}

void TSQLiteDBLogonOption::SaveToRegistry(const QString &name) {
  TDBLogonOption::SaveToRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  store.WriteString(key, TaskKeys::kUsername, Username);
  store.WriteString(key, TaskKeys::kDatabase, Database);
}

void TSQLiteDBLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  // The ini is read by its absolute path, while the database value is resolved against the task
  // file name as it was passed in.
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  Username = ini.ReadString(section, TaskKeys::kUsername, QString());
  // A run from cron or another folder finds the database next to its task file.
  Database = ResolveAgainstFile(ini.ReadString(section, TaskKeys::kDatabase, QString()), fileName);
}

void TSQLiteDBLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  ini.WriteString(section, TaskKeys::kUsername, Username);
  ini.WriteString(section, TaskKeys::kDatabase, Database);
}

QStringList TSQLiteDBLogonOption::CmdLineNames() {
  return {QStringLiteral("sqlite_database"), QStringLiteral("database"), QStringLiteral("sqlite_unicode")};
}

void TSQLiteDBLogonOption::LoadFromCmdLine(const QStringList &parameters) {
  // sqlite_database wins over database when both are given; the user name is not taken from the
  // command line.
  Database = CmdLineValue(parameters, QStringLiteral("sqlite_database"), QStringLiteral("database"));
  UseUnicode = CmdLineValue(parameters, QStringLiteral("sqlite_unicode")).toLower();
  // A missing or empty sqlite_unicode becomes "True"; given values are lowercased, so "TRUE"
  // arrives as "true".
  if (UseUnicode.isEmpty())
    UseUnicode = QStringLiteral("True");
}

QString TSQLiteDBLogonOption::GetCmdLine() const {
  // Example: Database /d/a.db and UseUnicode true give  sqlite_database="/d/a.db"
  // sqlite_unicode="true" with a leading space, ready to append to other arguments.
  return QStringLiteral(" sqlite_database=\"") + Database + QStringLiteral("\" sqlite_unicode=\"") +
         UseUnicode + QLatin1Char('"');
}

void TSQLiteDBLogonOption::AssignToConnection(IConnectionParams &connection) {
  connection.SetServer(QString());
  connection.SetPort(0);
  connection.SetDatabase(Database);
  connection.SetUsername(Username);
  connection.SetPassword(QString());
  connection.SetProviderOption(QStringLiteral("UseUnicode"), UseUnicode);
}
