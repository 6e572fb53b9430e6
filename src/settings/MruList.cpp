/*
 * Keeps the MRU list in TRegistryStore values. ReadEntries rebuilds the ordered list from the
 * "MRUList" value and the letter values. Add rearranges that list and writes back at most one
 * letter value plus the new order, while Clear deletes the whole key. Add and Clear hold a
 * TRegistryStore::TUpdate so the store calls inside them share one lock.
 */
#include "settings/MruList.h"

#include "settings/RegistryStore.h"
#include "util/Exception.h"

namespace {
const QString kOrderValue = QStringLiteral("MRUList");
}

// MaxItems is clamped, e.g. 0 becomes 1 and 40 becomes 26, so letters stay within 'a' to 'z'.
TMruList::TMruList(const QString &subKey, int maxItems) : SubKey(subKey), MaxItems(qBound(1, maxItems, 26)) {}

QList<TMruList::TEntry> TMruList::ReadEntries() const {
  QList<TEntry> entries;
  TRegistryStore store;
  QString order;
  if (!store.ReadString(SubKey, kOrderValue, order))
    return entries;
  QStringList seen;
  for (const QChar letter : order) {
    // Only letters from 'a' to the MaxItems-th letter count; with MaxItems 10, a 'k' in the order
    // is ignored along with its value. The first occurrence of a letter or of an item wins, and
    // items compare case-sensitively.
    if (letter < QLatin1Char('a') || letter >= QChar(u'a' + MaxItems))
      continue;
    if (std::any_of(entries.cbegin(), entries.cend(), [&](const TEntry &e) { return e.letter == letter; }))
      continue;
    QString item;
    if (!store.ReadString(SubKey, QString(letter), item) || item.isEmpty() || seen.contains(item))
      continue;
    seen.append(item);
    entries.append({letter, item});
  }
  return entries;
}

QStringList TMruList::Items() const {
  QStringList items;
  for (const TEntry &entry : ReadEntries())
    items.append(entry.item);
  return items;
}

void TMruList::Write(const QString &valueName, const QString &value) const {
  TRegistryStore store;
  if (!store.WriteString(SubKey, valueName, value))
    throw EGravelin(store.LastError());
}

void TMruList::Add(const QString &item) {
  if (item.isEmpty())
    return;
  // The entries read and the entry and order written are one change of the store.
  const TRegistryStore::TUpdate update;
  // Without the lock nothing is read or written.
  if (!update.Locked())
    throw EGravelin(update.Error());
  QList<TEntry> entries = ReadEntries();
  auto found = std::find_if(entries.begin(), entries.end(), [&](const TEntry &e) { return e.item == item; });
  TEntry entry;
  if (found != entries.end()) {
    // A moved entry keeps its letter and stored value, so only the order value is rewritten.
    entry = *found;
    entries.erase(found);
  } else {
    if (entries.size() >= MaxItems) {
      // A full list reuses the letter of its least recent entry, so the new item overwrites that
      // value; with order "cab" and MaxItems 3, 'b' is taken and "bca" is written.
      entry.letter = entries.back().letter;
      entries.removeLast();
    } else {
      // The lowest letter no entry uses is taken; one is always free here because the distinct
      // in-range letters number fewer than MaxItems.
      for (int i = 0; i < MaxItems; ++i) {
        const QChar letter(u'a' + i);
        if (std::none_of(entries.cbegin(), entries.cend(),
                         [&](const TEntry &e) { return e.letter == letter; })) {
          entry.letter = letter;
          break;
        }
      }
    }
    entry.item = item;
    Write(QString(entry.letter), item);
  }
  QString order = entry.letter;
  for (const TEntry &e : entries)
    order += e.letter;
  Write(kOrderValue, order);
}

void TMruList::Clear() {
  const TRegistryStore::TUpdate update;
  TRegistryStore store;
  // Deleting the key removes the order and every letter value; a key that is not there is not an
  // error.
  if (store.KeyExists(SubKey) && !store.DeleteKey(SubKey))
    throw EGravelin(store.LastError());
}
