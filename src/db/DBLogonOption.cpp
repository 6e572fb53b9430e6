/*
 * Adds the SSH tunnel part of a logon to what TLogonOption stores, both in the registry store and
 * in task ini files. Each load first resets the tunnel settings to defaults and reads them only
 * when UseSSH is set, so a logon without the tunnel carries none over. Each save writes UseSSH and
 * stops when it is off. Otherwise it always marks secrets as enciphered and deletes the
 * key-related values. It then writes back only what the method uses: nothing more for password,
 * the method name otherwise, plus key file and passphrase for a key file.
 */
#include "db/DBLogonOption.h"

#include "settings/TaskKeys.h"

#include "db/CryptUtil.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"

#include <QFileInfo>

// Each kind keeps its own list: a fixed path, then GetDBType(), then List.
QString TDBLogonOption::GetListKey() const {
  return QStringLiteral("Software\\Tallowmark\\") + GetDBType() + QStringLiteral("List");
}

// The tunnel is filled first, so it holds its values even when AssignToConnection raises.
void TDBLogonOption::AssignTo(IConnectionParams &connection, TSSHConnection &tunnel) {
  SSHConnectionOption.AssignTo(tunnel);
  AssignToConnection(connection);
}

void TDBLogonOption::LoadFromRegistry(const QString &name) {
  TLogonOption::LoadFromRegistry(name);
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  // When the key cannot be opened, only the base values are loaded; UseSSH and the tunnel settings
  // stay as they were.
  if (!OpenKey(store, key))
    return;
  UseSSH = LogonStore::ReadBool(store, key, TaskKeys::kUseSSH, false);
  // A logon without the tunnel shows none of the last one's tunnel settings.
  SSHConnectionOption = TSSHConnectionOption();
  if (!UseSSH)
    return;
  TSSHConnectionOption &ssh = SSHConnectionOption;
  ssh.SSHHost = LogonStore::ReadString(store, key, TaskKeys::kSSHHost);
  ssh.SSHPort = LogonStore::ReadIntegerStrict(store, key, TaskKeys::kSSHPort);
  ssh.SSHUserName = LogonStore::ReadString(store, key, TaskKeys::kSSHUserName);
  ssh.SSHSavePassword = LogonStore::ReadBoolStrict(store, key, TaskKeys::kSSHSavePassword);
  ssh.SSHPasswordEncrypted = LogonStore::ReadBool(store, key, TaskKeys::kSSHPasswordEncrypted, false);
  const QString stored = LogonStore::ReadString(store, key, TaskKeys::kSSHPassword);
  // Deciphered only when marked enciphered and not empty; otherwise the value is taken as stored.
  ssh.SSHPassword = ssh.SSHPasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
  ssh.SSHAuthMethod = SSHAuthMethodFromName(LogonStore::ReadString(store, key, TaskKeys::kSSHAuthentication));
  ssh.SSHKeyFile = LogonStore::ReadString(store, key, TaskKeys::kSSHKeyFile);
  const bool passphraseEncrypted = LogonStore::ReadBool(store, key, TaskKeys::kSSHPassphraseEncrypted, false);
  const QString passphrase = LogonStore::ReadString(store, key, TaskKeys::kSSHPassphrase);
  ssh.SSHPassphrase = passphraseEncrypted && !passphrase.isEmpty() ? DecryptPassword(passphrase) : passphrase;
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
  // The flag is always written as true, which fits a password that is written enciphered or left
  // empty, since loading deciphers only a non-empty value.
  LogonStore::WriteBool(store, key, TaskKeys::kSSHPasswordEncrypted, true);
  // Written only when the password is to be saved; otherwise an empty value replaces any earlier
  // one.
  store.WriteString(key, TaskKeys::kSSHPassword,
                    ssh.SSHSavePassword && !ssh.SSHPassword.isEmpty() ? EncryptPassword(ssh.SSHPassword)
                                                                      : QString());
  // A logon saved again under its name must not keep the key settings it had.
  for (const QLatin1String &name : {TaskKeys::kSSHAuthentication, TaskKeys::kSSHKeyFile,
                                    TaskKeys::kSSHPassphraseEncrypted, TaskKeys::kSSHPassphrase})
    store.DeleteValue(key, name);
  // Password authentication stores no method name, key file or passphrase.
  if (ssh.SSHAuthMethod == samPassword)
    return;
  store.WriteString(key, TaskKeys::kSSHAuthentication, SSHAuthMethodName(ssh.SSHAuthMethod));
  if (ssh.SSHAuthMethod != samKeyFile)
    return;
  store.WriteString(key, TaskKeys::kSSHKeyFile, ssh.SSHKeyFile);
  LogonStore::WriteBool(store, key, TaskKeys::kSSHPassphraseEncrypted, true);
  // The passphrase follows SSHSavePassword, as the password does.
  store.WriteString(key, TaskKeys::kSSHPassphrase,
                    ssh.SSHSavePassword && !ssh.SSHPassphrase.isEmpty() ? EncryptPassword(ssh.SSHPassphrase)
                                                                        : QString());
}

void TDBLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  TLogonOption::LoadFromIni(fileName, section);
  // The file name is made absolute before reading.
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  UseSSH = ini.ReadBool(section, TaskKeys::kUseSSH, false);
  SSHConnectionOption = TSSHConnectionOption();
  if (!UseSSH)
    return;
  TSSHConnectionOption &ssh = SSHConnectionOption;
  ssh.SSHHost = ini.ReadString(section, TaskKeys::kSSHHost, QString());
  // A missing port gives TSSHConnectionOption::DefaultPort.
  ssh.SSHPort = ini.ReadInteger(section, TaskKeys::kSSHPort, TSSHConnectionOption::DefaultPort);
  ssh.SSHUserName = ini.ReadString(section, TaskKeys::kSSHUserName, QString());
  ssh.SSHSavePassword = ini.ReadBool(section, TaskKeys::kSSHSavePassword, false);
  ssh.SSHPasswordEncrypted = ini.ReadBool(section, TaskKeys::kSSHPasswordEncrypted, false);
  const QString stored = ini.ReadString(section, TaskKeys::kSSHPassword, QString());
  ssh.SSHPassword = ssh.SSHPasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
  ssh.SSHAuthMethod = SSHAuthMethodFromName(ini.ReadString(section, TaskKeys::kSSHAuthentication, QString()));
  ssh.SSHKeyFile = ini.ReadString(section, TaskKeys::kSSHKeyFile, QString());
  const bool passphraseEncrypted = ini.ReadBool(section, TaskKeys::kSSHPassphraseEncrypted, false);
  const QString passphrase = ini.ReadString(section, TaskKeys::kSSHPassphrase, QString());
  ssh.SSHPassphrase = passphraseEncrypted && !passphrase.isEmpty() ? DecryptPassword(passphrase) : passphrase;
}

void TDBLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TLogonOption::SaveToIni(fileName, section);
  TIniFile ini(fileName);
  const TSSHConnectionOption &ssh = SSHConnectionOption;
  // Called before any value is written, whenever a tunnel password or passphrase will go into the
  // file.
  if (UseSSH && (!ssh.SSHPassword.isEmpty() || !ssh.SSHPassphrase.isEmpty()))
    ini.SetFilePermissions(0600);
  ini.WriteBool(section, TaskKeys::kUseSSH, UseSSH);
  // The database type is written even without a tunnel.
  ini.WriteString(section, TaskKeys::kDBType, GetDBType());
  if (!UseSSH)
    return;
  ini.WriteString(section, TaskKeys::kSSHHost, ssh.SSHHost);
  ini.WriteInteger(section, TaskKeys::kSSHPort, ssh.SSHPort);
  ini.WriteString(section, TaskKeys::kSSHUserName, ssh.SSHUserName);
  ini.WriteBool(section, TaskKeys::kSSHSavePassword, ssh.SSHSavePassword);
  ini.WriteBool(section, TaskKeys::kSSHPasswordEncrypted, true);
  // Unlike the registry save, the task file gets the password whenever there is one, whatever
  // SSHSavePassword says.
  ini.WriteString(section, TaskKeys::kSSHPassword,
                  ssh.SSHPassword.isEmpty() ? QString() : EncryptPassword(ssh.SSHPassword));
  for (const QLatin1String &name : {TaskKeys::kSSHAuthentication, TaskKeys::kSSHKeyFile,
                                    TaskKeys::kSSHPassphraseEncrypted, TaskKeys::kSSHPassphrase})
    ini.DeleteKey(section, name);
  if (ssh.SSHAuthMethod == samPassword)
    return;
  ini.WriteString(section, TaskKeys::kSSHAuthentication, SSHAuthMethodName(ssh.SSHAuthMethod));
  if (ssh.SSHAuthMethod != samKeyFile)
    return;
  // As the passwords of a task file: enciphered whenever there is one.
  ini.WriteString(section, TaskKeys::kSSHKeyFile, ssh.SSHKeyFile);
  ini.WriteBool(section, TaskKeys::kSSHPassphraseEncrypted, true);
  ini.WriteString(section, TaskKeys::kSSHPassphrase,
                  ssh.SSHPassphrase.isEmpty() ? QString() : EncryptPassword(ssh.SSHPassphrase));
}
