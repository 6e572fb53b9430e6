#include "db/DBLogonOption.h"

#include "db/CryptUtil.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"

#include <QFileInfo>

QString TDBLogonOption::GetListKey() const {
  return QStringLiteral("Software\\Tallowmark\\") + GetDBType() + QStringLiteral("List");
}

void TDBLogonOption::AssignTo(IConnectionParams &connection, TSSHConnection &tunnel) {
  SSHConnectionOption.AssignTo(tunnel);
  AssignToConnection(connection);
}

void TDBLogonOption::LoadFromRegistry(const QString &name) {
  TLogonOption::LoadFromRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  UseSSH = LogonStore::ReadBool(store, key, QStringLiteral("UseSSH"), false);
  if (!UseSSH)
    return;
  TSSHConnectionOption &ssh = SSHConnectionOption;
  ssh.SSHHost = LogonStore::ReadString(store, key, QStringLiteral("SSHHost"));
  ssh.SSHPort = LogonStore::ReadIntegerStrict(store, key, QStringLiteral("SSHPort"));
  ssh.SSHUserName = LogonStore::ReadString(store, key, QStringLiteral("SSHUserName"));
  ssh.SSHSavePassword = LogonStore::ReadBoolStrict(store, key, QStringLiteral("SSHSavePassword"));
  ssh.SSHPasswordEncrypted = LogonStore::ReadBool(store, key, QStringLiteral("SSHPasswordEncrypted"), false);
  const QString stored = LogonStore::ReadString(store, key, QStringLiteral("SSHPassword"));
  ssh.SSHPassword = ssh.SSHPasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

void TDBLogonOption::SaveToRegistry(const QString &name) {
  TLogonOption::SaveToRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  LogonStore::WriteBool(store, key, QStringLiteral("UseSSH"), UseSSH);
  if (!UseSSH)
    return;
  const TSSHConnectionOption &ssh = SSHConnectionOption;
  store.WriteString(key, QStringLiteral("SSHHost"), ssh.SSHHost);
  store.WriteString(key, QStringLiteral("SSHPort"), QString::number(ssh.SSHPort));
  store.WriteString(key, QStringLiteral("SSHUserName"), ssh.SSHUserName);
  LogonStore::WriteBool(store, key, QStringLiteral("SSHSavePassword"), ssh.SSHSavePassword);
  LogonStore::WriteBool(store, key, QStringLiteral("SSHPasswordEncrypted"), true);
  store.WriteString(key, QStringLiteral("SSHPassword"),
                    ssh.SSHSavePassword && !ssh.SSHPassword.isEmpty() ? EncryptPassword(ssh.SSHPassword)
                                                                      : QString());
}

void TDBLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  TLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  UseSSH = ini.ReadBool(section, QStringLiteral("UseSSH"), false);
  if (!UseSSH)
    return;
  TSSHConnectionOption &ssh = SSHConnectionOption;
  ssh.SSHHost = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
  ssh.SSHPort = ini.ReadInteger(section, QStringLiteral("SSHPort"), TSSHConnectionOption::DefaultPort);
  ssh.SSHUserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
  ssh.SSHSavePassword = ini.ReadBool(section, QStringLiteral("SSHSavePassword"), false);
  ssh.SSHPasswordEncrypted = ini.ReadBool(section, QStringLiteral("SSHPasswordEncrypted"), false);
  const QString stored = ini.ReadString(section, QStringLiteral("SSHPassword"), QString());
  ssh.SSHPassword = ssh.SSHPasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

void TDBLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  const TSSHConnectionOption &ssh = SSHConnectionOption;
  if (UseSSH && !ssh.SSHPassword.isEmpty())
    ini.SetFilePermissions(0600);
  ini.WriteBool(section, QStringLiteral("UseSSH"), UseSSH);
  ini.WriteString(section, QStringLiteral("DBType"), GetDBType());
  if (!UseSSH)
    return;
  ini.WriteString(section, QStringLiteral("SSHHost"), ssh.SSHHost);
  ini.WriteInteger(section, QStringLiteral("SSHPort"), ssh.SSHPort);
  ini.WriteString(section, QStringLiteral("SSHUserName"), ssh.SSHUserName);
  ini.WriteBool(section, QStringLiteral("SSHSavePassword"), ssh.SSHSavePassword);
  ini.WriteBool(section, QStringLiteral("SSHPasswordEncrypted"), true);
  ini.WriteString(section, QStringLiteral("SSHPassword"),
                  ssh.SSHPassword.isEmpty() ? QString() : EncryptPassword(ssh.SSHPassword));
}
