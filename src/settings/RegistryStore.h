#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The per-user key-value store that stands in for the registry: one INI-format
// file, ~/.config/Tallowmark/registry.ini (mode 0600 in a 0700 folder). Sections
// are key paths ("Software\Tallowmark\DB2List\..."), entries are value names;
// key paths and value names compare without regard to case like the registry's,
// and any name or value round-trips (unsafe characters are %-escaped in the file).
// Every operation reads the file as it is on disk, so several processes may share it.
// Each change is a read-modify-write under an exclusive lock (flock on the store's
// folder), so a cron run and the window never lose each other's updates; TUpdate
// holds the lock over several calls that belong together. An unreadable store reads
// as empty and refuses writes, so a file it could not read is never overwritten.
class TRegistryStore {
public:
  static QString FilePath();

  // Holds the store's lock for its life: other processes' and threads' changes wait.
  // Nested in one thread, the inner one shares the outer one's lock.
  class TUpdate {
  public:
    TUpdate();
    ~TUpdate();
    TUpdate(const TUpdate &) = delete;
    TUpdate &operator=(const TUpdate &) = delete;
    bool Locked() const { return FLocked; }
    // Why the lock could not be taken.
    const QString &Error() const { return FError; }

  private:
    int FFd = -1;
    bool FOuter = false;
    bool FLocked = false;
    QString FError;
  };

  bool ReadString(const QString &keyPath, const QString &valueName, QString &value) const;
  bool WriteString(const QString &keyPath, const QString &valueName, const QString &value);
  bool ValueExists(const QString &keyPath, const QString &valueName) const;
  bool DeleteValue(const QString &keyPath, const QString &valueName);
  bool KeyExists(const QString &keyPath) const;
  bool CreateKey(const QString &keyPath);
  // Removes the key with all its sub keys and values.
  bool DeleteKey(const QString &keyPath);
  // Names of the direct sub keys, in alphabetical order without regard to case.
  QStringList SubKeyNames(const QString &keyPath) const;
  QStringList ValueNames(const QString &keyPath) const;

  const QString &LastError() const { return FLastError; }

  static QString Escape(const QString &name, const QString &special, bool edgeBlanks);
  static QString Unescape(const QString &text);

private:
  struct TKey {
    QString path;
    QList<QPair<QString, QString>> values;
  };
  bool Load(QList<TKey> &keys) const;
  // Whether update holds the lock; if not, the reason is the last error.
  bool Locked(const TUpdate &update) const;
  bool Save(const QList<TKey> &keys);
  static int FindKey(const QList<TKey> &keys, const QString &path);
  static QString NormalizePath(const QString &path);

  mutable QString FLastError;
};

// Per-user registry values (HKEY_CURRENT_USER).
// A missing value is created empty and read as empty; an unreadable store reads empty.
QString RegReadString(const QString &keyPath, const QString &valueName);
// Creates the key when missing; does nothing when the store cannot be written.
void RegWriteString(const QString &keyPath, const QString &valueName, const QString &text);
