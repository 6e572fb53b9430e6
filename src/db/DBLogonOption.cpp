#include "db/DBLogonOption.h"

#include "settings/TaskKeys.h"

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
  UseSSH = LogonStore::ReadBool(store, key, TaskKeys::kUseSSH, false);
  if (!UseSSH)
    return;
  TSSHConnectionOption &ssh = SSHConnectionOption;
  ssh.SSHHost = LogonStore::ReadString(store, key, TaskKeys::kSSHHost);
  ssh.SSHPort = LogonStore::ReadIntegerStrict(store, key, TaskKeys::kSSHPort);
  ssh.SSHUserName = LogonStore::ReadString(store, key, TaskKeys::kSSHUserName);
  ssh.SSHSavePassword = LogonStore::ReadBoolStrict(store, key, TaskKeys::kSSHSavePassword);
  ssh.SSHPasswordEncrypted = LogonStore::ReadBool(store, key, TaskKeys::kSSHPasswordEncrypted, false);
  const QString stored = LogonStore::ReadString(store, key, TaskKeys::kSSHPassword);
  ssh.SSHPassword = ssh.SSHPasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

void TDBLogonOption::SaveToRegistry(const QString &name) {
  TLogonOption::SaveToRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  LogonStore::WriteBool(store, key, TaskKeys::kUseSSH, UseSSH);
  if (!UseSSH)
    return;
  const TSSHConnectionOption &ssh = SSHConnectionOption;
  store.WriteString(key, TaskKeys::kSSHHost, ssh.SSHHost);
  store.WriteString(key, TaskKeys::kSSHPort, QString::number(ssh.SSHPort));
  store.WriteString(key, TaskKeys::kSSHUserName, ssh.SSHUserName);
  LogonStore::WriteBool(store, key, TaskKeys::kSSHSavePassword, ssh.SSHSavePassword);
  LogonStore::WriteBool(store, key, TaskKeys::kSSHPasswordEncrypted, true);
  store.WriteString(key, TaskKeys::kSSHPassword,
                    ssh.SSHSavePassword && !ssh.SSHPassword.isEmpty() ? EncryptPassword(ssh.SSHPassword)
                                                                      : QString());
}

void TDBLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  TLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  UseSSH = ini.ReadBool(section, TaskKeys::kUseSSH, false);
  if (!UseSSH)
    return;
  TSSHConnectionOption &ssh = SSHConnectionOption;
  ssh.SSHHost = ini.ReadString(section, TaskKeys::kSSHHost, QString());
  ssh.SSHPort = ini.ReadInteger(section, TaskKeys::kSSHPort, TSSHConnectionOption::DefaultPort);
  ssh.SSHUserName = ini.ReadString(section, TaskKeys::kSSHUserName, QString());
  ssh.SSHSavePassword = ini.ReadBool(section, TaskKeys::kSSHSavePassword, false);
  ssh.SSHPasswordEncrypted = ini.ReadBool(section, TaskKeys::kSSHPasswordEncrypted, false);
  const QString stored = ini.ReadString(section, TaskKeys::kSSHPassword, QString());
  ssh.SSHPassword = ssh.SSHPasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

void TDBLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  const TSSHConnectionOption &ssh = SSHConnectionOption;
  if (UseSSH && !ssh.SSHPassword.isEmpty())
    ini.SetFilePermissions(0600);
  ini.WriteBool(section, TaskKeys::kUseSSH, UseSSH);
  ini.WriteString(section, TaskKeys::kDBType, GetDBType());
  if (!UseSSH)
    return;
  ini.WriteString(section, TaskKeys::kSSHHost, ssh.SSHHost);
  ini.WriteInteger(section, TaskKeys::kSSHPort, ssh.SSHPort);
  ini.WriteString(section, TaskKeys::kSSHUserName, ssh.SSHUserName);
  ini.WriteBool(section, TaskKeys::kSSHSavePassword, ssh.SSHSavePassword);
  ini.WriteBool(section, TaskKeys::kSSHPasswordEncrypted, true);
  ini.WriteString(section, TaskKeys::kSSHPassword,
                  ssh.SSHPassword.isEmpty() ? QString() : EncryptPassword(ssh.SSHPassword));
}
