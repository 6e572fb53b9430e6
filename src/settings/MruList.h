#pragma once

#include <QString>
#include <QStringList>

// A most-recently-used list of texts, kept in the per-user store under one key in
// the layout of the system's MRU lists: the values "a", "b", ... hold the entries
// and the value "MRUList" holds their letters, most recent first. The store is read
// and written on every call, so two lists on the same key (or two processes) see
// each other's entries.
class TMruList {
public:
  explicit TMruList(const QString &subKey = QString(), int maxItems = 10);

  // The key path in the per-user store, e.g. "Software\Tallowmark\DB2Gravelin\ImportLobTasks".
  QString SubKey;
  // At most this many entries are kept (1 to 26).
  int MaxItems;

  // The entries, most recent first. Letters without a value, repeated letters and
  // repeated entries are skipped.
  QStringList Items() const;
  // Puts item in front; an entry equal to it (exactly, letter case included, as
  // file names on this platform) moves instead of being repeated, and the least
  // recent entry gives way when the list is full. A store that cannot be written
  // raises EGravelin with the store's message.
  void Add(const QString &item);
  // Removes every entry.
  void Clear();

private:
  struct TEntry {
    QChar letter;
    QString item;
  };
  QList<TEntry> ReadEntries() const;
  void Write(const QString &valueName, const QString &value) const;
};
