/*
 * Reads and writes a logon's settings in three places: the per-user store under GetListKey(), a
 * section of an INI task file, and name=value command-line parameters. The password is deciphered
 * on reading when the store marks it as enciphered, and is always written enciphered or empty. The
 * recent-logon list is kept as sub keys of the list key, with escaped names, beside the
 * last-server value. The LogonStore helpers and the command-line readers give the defaults,
 * trimming and errors that the derived logon classes rely on.
 */
#include "db/LogonOption.h"

#include "settings/TaskKeys.h"

#include "db/CryptUtil.h"
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QFileInfo>

namespace {
const QString kLastServer = QStringLiteral("Last") + QStringLiteral("Server");
// A sub key name under the list key that is not a saved logon, so LoadRecentList leaves it out.
const QString kLastTime = QStringLiteral("LastTime");
} // namespace

namespace LogonStore {
QString ReadString(const TRegistryStore &store, const QString &keyPath, const QString &name,
                   const QString &def) {
  QString value;
  // A value that exists but is empty comes back empty, not as def.
  return store.ReadString(keyPath, name, value) ? value : def;
}

bool ReadBool(const TRegistryStore &store, const QString &keyPath, const QString &name, bool def) {
  QString value;
  if (!store.ReadString(keyPath, name, value))
    return def;
  // A value that is present but not a boolean also gives def.
  return StrToBoolDef(value, def);
}

int ReadIntegerStrict(const TRegistryStore &store, const QString &keyPath, const QString &name) {
  QString value;
  if (!store.ReadString(keyPath, name, value))
    throw EGravelin(QStringLiteral("Failed to get data for '%1'").arg(name));
  int number = 0;
  if (!TryStrToInt(value, number))
    throw EGravelin(QStringLiteral("Invalid data type for '%1'").arg(name));
  return number;
}

bool ReadBoolStrict(const TRegistryStore &store, const QString &keyPath, const QString &name) {
  QString value;
  if (!store.ReadString(keyPath, name, value))
    throw EGravelin(QStringLiteral("Failed to get data for '%1'").arg(name));
  bool flag = false;
  if (!TryStrToBool(value, flag))
    throw EGravelin(QStringLiteral("Invalid data type for '%1'").arg(name));
  return flag;
}

void WriteBool(TRegistryStore &store, const QString &keyPath, const QString &name, bool value) {
  store.WriteString(keyPath, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}
} // namespace LogonStore

// The first match wins, and a parameter with no "=" is skipped. Only the text before the first "="
// is the name, so for name "a" the parameter "a=b=c" gives "b=c".
QString CmdLineValue(const QStringList &parameters, const QString &name) {
  for (const QString &param : parameters) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    if (eq >= 0 && param.left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return TrimControl(param.mid(eq + 1));
  }
  return QString();
}

QString RawCmdLineValue(const QStringList &parameters, const QString &name) {
  for (const QString &param : parameters) {
    const qsizetype eq = param.indexOf(QLatin1Char('='));
    if (eq >= 0 && param.left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return param.mid(eq + 1);
  }
  return QString();
}

QString CmdLineValue(const QStringList &parameters, const QString &key, const QString &fallback) {
  const QString value = CmdLineValue(parameters, key);
  // The fallback is read only when the key's value is empty and a fallback name is given.
  return value.isEmpty() && !fallback.isEmpty() ? CmdLineValue(parameters, fallback) : value;
}

int StrToIntOrFail(const QString &text) {
  int value = 0;
  if (!TryStrToInt(text, value))
    throw EGravelin(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return value;
}

QString TLogonOption::EscapeKeyName(const QString &name) {
  QString text = name;
  // A name "a\b" is stored as "a//b", and UnescapeKeyName turns it back into "a\b". A name that
  // already held "//" also comes back with "\" there.
  return text.replace(QLatin1Char('\\'), QStringLiteral("//"));
}

QString TLogonOption::UnescapeKeyName(const QString &text) {
  QString name = text;
  name.replace(QStringLiteral("//"), QStringLiteral("\\"));
  // "_$slash$_" is only accepted on reading, since EscapeKeyName never writes it.
  return name.replace(QStringLiteral("_$slash$_"), QStringLiteral("\\"));
}

QString TLogonOption::GetKeyPath(const QString &name) const {
  return GetListKey() + QLatin1Char('\\') + EscapeKeyName(name);
}

bool TLogonOption::OpenKey(TRegistryStore &store, const QString &keyPath) {
  // True when the key could be created, or when it already exists.
  return store.CreateKey(keyPath) || store.KeyExists(keyPath);
}

void TLogonOption::LoadRecentList(QStringList &list) const {
  list.clear();
  TRegistryStore store;
  if (!OpenKey(store, GetListKey()))
    return;
  // Names are compared without regard to case, and each name is unescaped back into the logon's
  // display form.
  for (const QString &name : store.SubKeyNames(GetListKey()))
    if (name.compare(kLastTime, Qt::CaseInsensitive) != 0)
      list.append(UnescapeKeyName(name));
}

QString TLogonOption::GetLastServer() const {
  TRegistryStore store;
  return LogonStore::ReadString(store, GetListKey(), kLastServer);
}

void TLogonOption::SetLastServer(const QString &name) {
  TRegistryStore store;
  if (OpenKey(store, GetListKey()))
    store.WriteString(GetListKey(), kLastServer, name);
}

void TLogonOption::LoadFromRegistry(const QString &name) {
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  SavePassword = LogonStore::ReadBool(store, key, TaskKeys::kStoreSavePassword, false);
  PasswordEncrypted = LogonStore::ReadBool(store, key, TaskKeys::kPasswordEncrypted, false);
  const QString stored = LogonStore::ReadString(store, key, TaskKeys::kPassword);
  // The stored text is taken as clear text when the flag is unset or nothing is stored.
  Password = PasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
  QString unicode;
  // The three results let a caller tell an absent value ("0") from one saved as false ("False").
  if (store.ReadString(key, TaskKeys::kUseUnicode, unicode))
    UseUnicode = StrToBoolDef(unicode, false) ? QStringLiteral("True") : QStringLiteral("False");
  else
    UseUnicode = QStringLiteral("0");
}

void TLogonOption::SaveToRegistry(const QString &name) {
  TRegistryStore store;
  const QString key = GetKeyPath(name);
  if (!OpenKey(store, key))
    return;
  LogonStore::WriteBool(store, key, TaskKeys::kStoreSavePassword, SavePassword);
  // The password written below is either enciphered or empty, so the flag can always be set.
  LogonStore::WriteBool(store, key, TaskKeys::kPasswordEncrypted, true);
  store.WriteString(key, TaskKeys::kPassword,
                    SavePassword && !Password.isEmpty() ? EncryptPassword(Password) : QString());
  LogonStore::WriteBool(store, key, TaskKeys::kUseUnicode, StrToBoolDef(UseUnicode, false));
}

void TLogonOption::LoadFromIni(const QString &fileName, const QString &section) {
  const TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  // The INI file uses the key kSavePassword, while the store uses kStoreSavePassword.
  SavePassword = ini.ReadBool(section, TaskKeys::kSavePassword, false);
  PasswordEncrypted = ini.ReadBool(section, TaskKeys::kPasswordEncrypted, false);
  const QString stored = ini.ReadString(section, TaskKeys::kPassword, QString());
  Password = PasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
  // When the INI value is absent this gives "False", whereas the store gives "0".
  UseUnicode =
      ini.ReadBool(section, TaskKeys::kUseUnicode, false) ? QStringLiteral("True") : QStringLiteral("False");
}

void TLogonOption::SaveToIni(const QString &fileName, const QString &section) {
  TIniFile ini(fileName);
  // The task file carries a password the program can decipher: keep it private.
  if (!Password.isEmpty())
    ini.SetFilePermissions(0600);
  ini.WriteBool(section, TaskKeys::kSavePassword, SavePassword);
  ini.WriteBool(section, TaskKeys::kPasswordEncrypted, true);
  // The password is written whenever it is set, whatever SavePassword holds.
  ini.WriteString(section, TaskKeys::kPassword, Password.isEmpty() ? QString() : EncryptPassword(Password));
  // Any text StrToBoolDef does not read as true, including "0", is written as false.
  ini.WriteBool(section, TaskKeys::kUseUnicode, StrToBoolDef(UseUnicode, false));
}
