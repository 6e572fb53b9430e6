/*
 * Builds a lookup from MIME type to the desktop program that opens it, following the XDG
 * desktop-entry and mimeapps.list rules. The constructor first scans each data folder's
 * applications tree into FEntries, and records in FClaimed the types each usable entry lists. It
 * then reads the per-desktop and general mimeapps.list files, config folders before data folders,
 * into FDefaults, FAdded and FRemoved. Every list is appended to, so files read earlier rank
 * higher. Handler asks HandlerOfName about the type and then its ancestors, and OpenCommand turns
 * the chosen id into that entry's Exec line.
 */
#include "viewers/DesktopHandlers.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QMimeType>

namespace {
// Splits a colon-separated path variable and drops empty pieces, so ":/opt/share:" gives just
// "/opt/share"; an unset or all-empty variable gives the fallback instead.
QStringList SplitPaths(const QByteArray &value, const QStringList &fallback) {
  const QStringList paths = QString::fromLocal8Bit(value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  return paths.isEmpty() ? fallback : paths;
}

// An empty variable counts as unset, so the folder under the home path is used.
QString HomeFolder(const char *variable, const QString &underHome) {
  const QString value = qEnvironmentVariable(variable);
  return !value.isEmpty() ? value : QDir::homePath() + QLatin1Char('/') + underHome;
}

// A desktop entry or mimeapps.list file: group -> key -> value; later repeats of a
// key are ignored, comments and blank lines skipped.
using TKeyFile = QHash<QString, QHash<QString, QString>>;

// An unreadable or missing file gives an empty map, which ReadPreferences treats as no file at
// all. Keys that come before the first group header are stored under the empty group name.
TKeyFile ReadKeyFile(const QString &fileName) {
  TKeyFile groups;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return groups;
  QString group;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      group = line.mid(1, line.size() - 2);
      continue;
    }
    // A line without "=", or one starting with "=" (an empty key), is skipped. The value keeps any
    // later "=", so "Exec=a=b" gives "a=b".
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0)
      continue;
    const QString key = line.left(equals).trimmed();
    auto &values = groups[group];
    if (!values.contains(key))
      values.insert(key, line.mid(equals + 1).trimmed());
  }
  return groups;
}

// Desktop lists end with ";" and empty pieces are dropped, so "text/xml;text/plain;" gives two
// names.
QStringList ListValue(const QString &value) { return value.split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// The canonical name of a type (aliases resolved); the name itself when unknown.
QString CanonicalName(const QMimeDatabase &mimes, const QString &name) {
  const QMimeType type = mimes.mimeTypeForName(name);
  return type.isValid() ? type.name() : name;
}
} // namespace

// The home folder comes first, so a user's entries shadow system ones with the same id.
QStringList TDesktopHandlers::DefaultDataFolders() {
  return QStringList{HomeFolder("XDG_DATA_HOME", QStringLiteral(".local/share"))} +
         SplitPaths(qgetenv("XDG_DATA_DIRS"),
                    {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList TDesktopHandlers::DefaultConfigFolders() {
  return QStringList{HomeFolder("XDG_CONFIG_HOME", QStringLiteral(".config"))} +
         SplitPaths(qgetenv("XDG_CONFIG_DIRS"), {QStringLiteral("/etc/xdg")});
}

TDesktopHandlers::TDesktopHandlers() : TDesktopHandlers(DefaultDataFolders(), DefaultConfigFolders()) {}

TDesktopHandlers::TDesktopHandlers(const QStringList &dataFolders, const QStringList &configFolders) {
  for (const QString &folder : dataFolders)
    ReadEntries(folder + QStringLiteral("/applications"), QString());
  // The desktop's own preference files come before the general ones in each folder.
  QStringList desktops;
  // A desktop list such as "KDE:GNOME" gives "kde-mimeapps.list" and "gnome-mimeapps.list", both
  // ahead of "mimeapps.list".
  for (const QString &name :
       qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    desktops << name.toLower() + QStringLiteral("-mimeapps.list");
  desktops << QStringLiteral("mimeapps.list");
  // Config folders are read before data folders, so their ids come first in each appended
  // preference list.
  for (const QString &folder : configFolders)
    for (const QString &name : desktops)
      ReadPreferences(folder + QLatin1Char('/') + name);
  for (const QString &folder : dataFolders)
    for (const QString &name : desktops)
      ReadPreferences(folder + QStringLiteral("/applications/") + name);
}

void TDesktopHandlers::ReadEntries(const QString &folder, const QString &prefix) {
  const QDir dir(folder);
  if (!dir.exists())
    return;
  const QMimeDatabase mimes;
  const QFileInfoList files =
      dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
  for (const QFileInfo &info : files) {
    if (info.isDir()) {
      // Entries in sub folders have ids with the folder names joined by "-".
      ReadEntries(info.filePath(), prefix + info.fileName() + QLatin1Char('-'));
      continue;
    }
    if (info.suffix() != QStringLiteral("desktop"))
      continue;
    const QString id = prefix + info.fileName();
    // An id already read, from an earlier folder or earlier in this one, keeps its first entry.
    if (FEntries.contains(id))
      continue;
    const TKeyFile keys = ReadKeyFile(info.filePath());
    const auto group = keys.value(QStringLiteral("Desktop Entry"));
    TEntry entry;
    // An entry that is not an application or has no Exec is also stored with an empty Exec. It
    // therefore shadows later folders just like a hidden one, and HandlerOfName rejects it by that
    // empty Exec.
    const bool usable = group.value(QStringLiteral("Type")) == QStringLiteral("Application") &&
                        group.value(QStringLiteral("Hidden")) != QStringLiteral("true") &&
                        !group.value(QStringLiteral("Exec")).isEmpty();
    // A hidden entry hides the same id in the folders after this one.
    if (usable) {
      entry.Exec = group.value(QStringLiteral("Exec"));
      for (const QString &type : ListValue(group.value(QStringLiteral("MimeType")))) {
        entry.MimeTypes << CanonicalName(mimes, type);
        // Claimants are listed in the order entries were read: by folder, then by file name.
        FClaimed[entry.MimeTypes.last()] << id;
      }
    }
    FEntries.insert(id, entry);
  }
}

void TDesktopHandlers::ReadPreferences(const QString &fileName) {
  const TKeyFile keys = ReadKeyFile(fileName);
  if (keys.isEmpty())
    return;
  const QMimeDatabase mimes;
  // Type names are made canonical, so an alias in one file and the canonical name in another share
  // one list.
  const auto add = [&](const char *group, QHash<QString, QStringList> &into) {
    const auto values = keys.value(QString::fromLatin1(group));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      into[CanonicalName(mimes, it.key())] << ListValue(it.value());
  };
  add("Default Applications", FDefaults);
  add("Added Associations", FAdded);
  add("Removed Associations", FRemoved);
}

// The search tries defaults, then added associations, then claims. An id is skipped at every stage
// if it has no entry with an Exec, or if the removed list of this same type name holds it.
QString TDesktopHandlers::HandlerOfName(const QString &typeName) const {
  const QStringList removed = FRemoved.value(typeName);
  const auto usable = [&](const QString &id) {
    const auto entry = FEntries.constFind(id);
    return entry != FEntries.cend() && !entry->Exec.isEmpty() && !removed.contains(id);
  };
  for (const QString &id : FDefaults.value(typeName))
    if (usable(id))
      return id;
  for (const QString &id : FAdded.value(typeName))
    if (usable(id))
      return id;
  for (const QString &id : FClaimed.value(typeName))
    if (usable(id))
      return id;
  return QString();
}

QString TDesktopHandlers::Handler(const QMimeType &type) const {
  if (!type.isValid())
    return QString();
  QString id = HandlerOfName(type.name());
  // Every type is a kind of raw bytes: a program for any bytes does not make a type
  // one that the desktop opens.
  for (const QString &ancestor : type.allAncestors()) {
    // Checked before each ancestor, so a handler found for the type itself, or for an earlier
    // ancestor, ends the search.
    if (!id.isEmpty())
      break;
    if (ancestor != QStringLiteral("application/octet-stream"))
      id = HandlerOfName(ancestor);
  }
  return id;
}

QString TDesktopHandlers::OpenCommand(const QMimeType &type) const {
  const QString id = Handler(type);
  // A non-empty id always has an entry, because HandlerOfName only returns ids found in FEntries.
  return id.isEmpty() ? QString() : FEntries.value(id).Exec;
}
