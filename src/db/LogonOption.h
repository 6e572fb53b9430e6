#pragma once

#include "util/RttiObject.h"

#include <QString>
#include <QStringList>

class TRegistryStore;

// The settings of one logon with their three external forms: the per-user store of
// recent logons, a section of an INI task file, and name=value command-line
// parameters. Each class's load and save handles its own values after its parent's.
class TLogonOption : public TObject {
public:
  virtual ~TLogonOption() = default;

  // "Software\Tallowmark\" + kind + "List".
  virtual QString GetListKey() const = 0;
  // False with ErrorMessage set when a value the logon needs is missing.
  virtual bool Validate() = 0;
  // The sub key GetKeyPath(name); created when absent. A store that cannot be
  // opened is skipped silently.
  virtual void LoadFromRegistry(const QString &name);
  virtual void SaveToRegistry(const QString &name);
  // Reading uses the full path of fileName; writing the name as given.
  virtual void LoadFromIni(const QString &fileName, const QString &section);
  virtual void SaveToIni(const QString &fileName, const QString &section);
  virtual QString GetDBTypeName() const = 0;
  // parameters: "name=value" texts; names compare without regard to case.
  virtual void LoadFromCmdLine(const QStringList &parameters) = 0;
  virtual QString GetCmdLine() const = 0;

  // Every "\" becomes "//", since "\" separates the levels of a key path.
  static QString EscapeKeyName(const QString &name);
  // Every "//", then every "_$slash$_", becomes "\".
  static QString UnescapeKeyName(const QString &text);
  QString GetKeyPath(const QString &name) const;
  // The saved logon names, in the order the store lists its sub keys.
  void LoadRecentList(QStringList &list) const;
  // The name of the last saved logon that connected; empty when there is none.
  QString GetLastServer() const;
  void SetLastServer(const QString &name);

  QString Password; // clear text in memory only
  bool SavePassword = false;
  bool PasswordEncrypted = false; // as read from a store
  QString ErrorMessage;
  // Kept as text ("True", "False", "0", or a command line's lower-case value) and
  // passed to the connection's provider option "UseUnicode" unchanged.
  QString UseUnicode;

protected:
  // Opens (creates) the key of a saved logon; false when the store cannot be used.
  static bool OpenKey(TRegistryStore &store, const QString &keyPath);
};

// Reading values of the per-user store the way the saved logons need them.
namespace LogonStore {
QString ReadString(const TRegistryStore &store, const QString &keyPath, const QString &name,
                   const QString &def = QString());
bool ReadBool(const TRegistryStore &store, const QString &keyPath, const QString &name, bool def);
// Raise EGravelin "Failed to get data for '<name>'" when the value is missing and
// "Invalid data type for '<name>'" when it is not a number or boolean.
int ReadIntegerStrict(const TRegistryStore &store, const QString &keyPath, const QString &name);
bool ReadBoolStrict(const TRegistryStore &store, const QString &keyPath, const QString &name);
// Numbers and booleans are kept as decimal text; booleans as "1" and "0".
void WriteBool(TRegistryStore &store, const QString &keyPath, const QString &name, bool value);
} // namespace LogonStore

// The value of the first parameter named name, trimmed of blanks and control
// characters; empty when absent.
QString CmdLineValue(const QStringList &parameters, const QString &name);
// The value of the first parameter named name exactly as given (a secret's blanks
// are part of it); empty when absent.
QString RawCmdLineValue(const QStringList &parameters, const QString &name);
// The value of key, or of fallback when that is empty.
QString CmdLineValue(const QStringList &parameters, const QString &key, const QString &fallback);
// The text of a number, raising EGravelin "'<text>' is not a valid integer value".
int StrToIntOrFail(const QString &text);
