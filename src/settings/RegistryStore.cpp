/*
 * Implements the store as a list of TKey records parsed from, and written back to, one file. Every
 * read loads the whole file. Every change takes the lock through TUpdate, loads, edits the list in
 * memory and saves the whole file atomically with mode 0600. Key paths lose their outer
 * backslashes, and both paths and value names compare case-insensitively. A failed load leaves the
 * list empty, which reads treat as missing and writes treat as a refusal.
 */
#include "settings/RegistryStore.h"

#include "log/Logger.h"
#include "settings/IniFile.h"
#include "util/Folders.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString kHeader = QStringLiteral("; DB2Gravelin per-user store. Names and values are %-escaped.");

// Whole-string compare without regard to case, used for key paths and value names alike.
bool SamePath(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Only a folder that does not exist yet gets the owner-only mode; parent folders mkpath creates
// keep their default permissions.
void MakePrivateFolder(const QString &folder) {
  if (QFileInfo::exists(folder))
    return;
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The lock of the outermost TUpdate of this thread, shared by the nested ones.
thread_local int tUpdateDepth = 0;
thread_local bool tUpdateLocked = false;
thread_local QString tUpdateError;
} // namespace

TRegistryStore::TUpdate::TUpdate() {
  // Only the first TUpdate of a thread takes the lock, and nested ones copy its result;
  // tUpdateDepth counts the nesting so the destructor knows when the outer one ends.
  if (tUpdateDepth++ > 0) {
    FLocked = tUpdateLocked;
    FError = tUpdateError;
    return;
  }
  FOuter = true;
  // The folder is locked rather than the file: the file is replaced on every write,
  // and no lock file is left beside the store.
  const QString folder = QFileInfo(FilePath()).absolutePath();
  MakePrivateFolder(folder);
  // O_DIRECTORY makes open fail on anything but a folder, and O_CLOEXEC keeps the descriptor from
  // staying open in programs started through exec.
  FFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int rc = -1;
  if (FFd >= 0) {
    // flock blocks until the lock is free and is retried when a signal interrupts it.
    do
      rc = ::flock(FFd, LOCK_EX);
    while (rc < 0 && errno == EINTR);
  }
  // errno is saved before any Qt call can change it; when open failed, flock never ran and errno
  // still holds open's error.
  const int error = errno;
  FLocked = rc == 0;
  if (!FLocked)
    FError =
        QStringLiteral("Cannot lock the per-user store \"%1\": %2").arg(FilePath(), qt_error_string(error));
  tUpdateLocked = FLocked;
  tUpdateError = FError;
}

// Every TUpdate lowers the depth, but only the outer one clears the shared state and closes the
// folder.
TRegistryStore::TUpdate::~TUpdate() {
  --tUpdateDepth;
  if (!FOuter)
    return;
  tUpdateLocked = false;
  tUpdateError.clear();
  // Closing the folder releases the lock.
  if (FFd >= 0)
    ::close(FFd);
}

QString TRegistryStore::FilePath() {
  return GetRoamingAppDataFolder() + QStringLiteral("/Tallowmark/registry.ini");
}

// An escaped character becomes '%' plus four lowercase hex digits of its UTF-16 code, e.g. '='
// gives "%003d" and a tab "%0009". '%' is always escaped so Unescape never misreads a literal one.
// With edgeBlanks, only a first or last blank is escaped: " a b " becomes "%0020a b%0020".
QString TRegistryStore::Escape(const QString &name, const QString &special, bool edgeBlanks) {
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    const bool edgeBlank = edgeBlanks && c == QLatin1Char(' ') && (i == 0 || i == name.size() - 1);
    if (c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7f || edgeBlank ||
        special.contains(c))
      out += QLatin1Char('%') + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

QString TRegistryStore::Unescape(const QString &text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A '%' needs four characters after it; with fewer, or when they are not hex, the '%' is
    // copied unchanged.
    if (text.at(i) == QLatin1Char('%') && i + 4 < text.size()) {
      bool ok = false;
      const ushort code = text.mid(i + 1, 4).toUShort(&ok, 16);
      if (ok) {
        out += QChar(code);
        i += 4;
        continue;
      }
    }
    out += text.at(i);
  }
  return out;
}

// Only outer backslashes go: "\Software\X\" becomes "Software\X", while doubled inner backslashes
// stay and name a different path.
QString TRegistryStore::NormalizePath(const QString &path) {
  QString p = path;
  while (p.startsWith(QLatin1Char('\\')))
    p.remove(0, 1);
  while (p.endsWith(QLatin1Char('\\')))
    p.chop(1);
  return p;
}

// Records and logs the lock failure so that callers can read it through LastError.
bool TRegistryStore::Locked(const TUpdate &update) const {
  if (update.Locked())
    return true;
  FLastError = update.Error();
  TLog::Global()->Error(FLastError);
  return false;
}

int TRegistryStore::FindKey(const QList<TKey> &keys, const QString &path) {
  for (int i = 0; i < keys.size(); ++i)
    if (SamePath(keys[i].path, path))
      return i;
  return -1;
}

// A missing file is an empty store and succeeds. Repeated section headers merge into the key first
// seen, and within a key the first line of a value name wins. Lines before any header or without
// '=' are counted and reported in one warning.
bool TRegistryStore::Load(QList<TKey> &keys) const {
  keys.clear();
  const QString path = FilePath();
  QFile f(path);
  if (!f.exists())
    return true;
  if (!f.open(QIODevice::ReadOnly)) {
    FLastError = QStringLiteral("Cannot read the per-user store \"%1\": %2").arg(path, f.errorString());
    TLog::Global()->Error(FLastError);
    return false;
  }
  const QString text = DecodeText(f.readAll());
  int current = -1;
  int skipped = 0;
  for (const QString &raw : text.split(QLatin1Char('\n'))) {
    QString line = raw;
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
      continue;
    // A value line never looks like a header, because Escape writes '[' in names as "%005b".
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QString keyPath = Unescape(line.mid(1, line.size() - 2));
      current = FindKey(keys, keyPath);
      if (current < 0) {
        keys.append(TKey{keyPath, {}});
        current = static_cast<int>(keys.size()) - 1;
      }
      continue;
    }
    // The first '=' splits name from value, since '=' is escaped in names but may stay raw in
    // values.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (current < 0 || eq < 0) {
      ++skipped;
      continue;
    }
    const QString name = Unescape(line.left(eq));
    const QString value = Unescape(line.mid(eq + 1));
    auto &values = keys[current].values;
    auto it =
        std::find_if(values.begin(), values.end(), [&](const auto &v) { return SamePath(v.first, name); });
    if (it == values.end())
      values.append({name, value});
  }
  if (skipped > 0)
    TLog::Global()->Warn(
        QStringLiteral("The per-user store \"%1\" has %2 unreadable line(s); they are ignored.")
            .arg(path)
            .arg(skipped));
  return true;
}

bool TRegistryStore::Save(const QList<TKey> &keys) {
  const QString path = FilePath();
  MakePrivateFolder(QFileInfo(path).absolutePath());
  QString text = kHeader + QLatin1Char('\n');
  // Escaping ';' in names keeps a value line from being read back as a comment, and escaping '['
  // and ']' in paths keeps each header to one pair of brackets.
  for (const TKey &key : keys) {
    text += QLatin1Char('[') + Escape(key.path, QStringLiteral("[]"), true) + QStringLiteral("]\n");
    for (const auto &v : key.values)
      text += Escape(v.first, QStringLiteral("=[;"), true) + QLatin1Char('=') +
              Escape(v.second, QString(), false) + QLatin1Char('\n');
  }
  QString error;
  // Mode 0600 is set on every save, whatever mode the file had.
  if (!WriteFileAtomically(path, EncodeText(text), 0600, &error)) {
    FLastError = QStringLiteral("Cannot write the per-user store \"%1\": %2").arg(path, error);
    TLog::Global()->Error(FLastError);
    return false;
  }
  return true;
}

bool TRegistryStore::ReadString(const QString &keyPath, const QString &valueName, QString &value) const {
  QList<TKey> keys;
  // A store that cannot be loaded gives an empty list here, so the value reads as missing.
  Load(keys);
  const int k = FindKey(keys, NormalizePath(keyPath));
  if (k < 0)
    return false;
  for (const auto &v : keys[k].values)
    if (SamePath(v.first, valueName)) {
      value = v.second;
      return true;
    }
  return false;
}

bool TRegistryStore::WriteString(const QString &keyPath, const QString &valueName, const QString &value) {
  // This TUpdate nests in any TUpdate the caller holds, so calls grouped under one lock see each
  // other's changes.
  const TUpdate update;
  if (!Locked(update))
    return false;
  QList<TKey> keys;
  // A failed load refuses the write, so a file that could not be read is never replaced.
  if (!Load(keys))
    return false;
  const QString path = NormalizePath(keyPath);
  int k = FindKey(keys, path);
  if (k < 0) {
    keys.append(TKey{path, {}});
    k = static_cast<int>(keys.size()) - 1;
  }
  auto &values = keys[k].values;
  auto it =
      std::find_if(values.begin(), values.end(), [&](const auto &v) { return SamePath(v.first, valueName); });
  // An existing value keeps the name spelling it was stored with; only its value changes.
  if (it != values.end())
    it->second = value;
  else
    values.append({valueName, value});
  return Save(keys);
}

bool TRegistryStore::ValueExists(const QString &keyPath, const QString &valueName) const {
  QString value;
  return ReadString(keyPath, valueName, value);
}

bool TRegistryStore::DeleteValue(const QString &keyPath, const QString &valueName) {
  const TUpdate update;
  if (!Locked(update))
    return false;
  QList<TKey> keys;
  if (!Load(keys))
    return false;
  const int k = FindKey(keys, NormalizePath(keyPath));
  if (k < 0)
    return false;
  auto &values = keys[k].values;
  const auto before = values.size();
  values.removeIf([&](const auto &v) { return SamePath(v.first, valueName); });
  // False without saving when no value matched the name.
  return values.size() != before && Save(keys);
}

bool TRegistryStore::KeyExists(const QString &keyPath) const {
  QList<TKey> keys;
  Load(keys);
  const QString path = NormalizePath(keyPath);
  // The backslash in the prefix keeps "A\BC" from counting as below "A\B"; a key also counts as
  // existing when only a sub key of it is stored.
  const QString prefix = path + QLatin1Char('\\');
  for (const TKey &key : keys)
    if (SamePath(key.path, path) || key.path.startsWith(prefix, Qt::CaseInsensitive))
      return true;
  return false;
}

bool TRegistryStore::CreateKey(const QString &keyPath) {
  const TUpdate update;
  if (!Locked(update))
    return false;
  QList<TKey> keys;
  if (!Load(keys))
    return false;
  const QString path = NormalizePath(keyPath);
  if (FindKey(keys, path) >= 0)
    return true;
  keys.append(TKey{path, {}});
  return Save(keys);
}

bool TRegistryStore::DeleteKey(const QString &keyPath) {
  const TUpdate update;
  if (!Locked(update))
    return false;
  QList<TKey> keys;
  if (!Load(keys))
    return false;
  const QString path = NormalizePath(keyPath);
  const QString prefix = path + QLatin1Char('\\');
  const auto before = keys.size();
  keys.removeIf([&](const TKey &key) {
    return SamePath(key.path, path) || key.path.startsWith(prefix, Qt::CaseInsensitive);
  });
  // False without saving when neither the key nor any path below it was stored.
  return keys.size() != before && Save(keys);
}

QStringList TRegistryStore::SubKeyNames(const QString &keyPath) const {
  QList<TKey> keys;
  Load(keys);
  const QString prefix = NormalizePath(keyPath) + QLatin1Char('\\');
  QStringList names;
  for (const TKey &key : keys) {
    if (!key.path.startsWith(prefix, Qt::CaseInsensitive))
      continue;
    // Only the first segment after the prefix is taken, so "A\B\C" gives "B" under "A" even
    // without an "A\B" section; names that differ only in case appear once, in the first spelling
    // seen.
    const QString name = key.path.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
      names.append(name);
  }
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

QStringList TRegistryStore::ValueNames(const QString &keyPath) const {
  QList<TKey> keys;
  Load(keys);
  QStringList names;
  const int k = FindKey(keys, NormalizePath(keyPath));
  if (k >= 0)
    for (const auto &v : keys[k].values)
      names.append(v.first);
  return names;
}

QString RegReadString(const QString &keyPath, const QString &valueName) {
  // One TUpdate covers the read and the creating write, so no other writer gets between them. Any
  // failed read, whether from a missing value or an unreadable store, leads to writing an empty
  // value, which WriteString refuses when the store cannot be loaded.
  const TRegistryStore::TUpdate update;
  TRegistryStore store;
  QString value;
  if (store.ReadString(keyPath, valueName, value))
    return value;
  store.WriteString(keyPath, valueName, QString());
  return QString();
}

void RegWriteString(const QString &keyPath, const QString &valueName, const QString &text) {
  TRegistryStore store;
  // The result is dropped; every failing path of WriteString has already logged its message.
  store.WriteString(keyPath, valueName, text);
}
