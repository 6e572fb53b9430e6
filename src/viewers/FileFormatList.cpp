/*
 * Builds a sorted list of entries for the file types the desktop can open, and reads an entry's
 * extension back out. Build gathers every suffix in the MIME database, looks each one up again
 * through FileType, and keeps it only if the type has a description and the handlers give an open
 * command. BuildShared keeps that result in one function-local static, which Shared and
 * SharedBuilt read.
 */
#include "viewers/FileFormatList.h"

#include "viewers/DesktopHandlers.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>

namespace {
struct TSharedList {
  QStringList Entries;
  bool Built = false;
};

TSharedList &SharedList() {
  static TSharedList list;
  return list;
}
} // namespace

QMimeType TFileFormatList::FileType(const QString &extension) {
  // Rejects "", "." and names without a leading dot, so only ".x" or longer reach the database.
  if (extension.size() < 2 || !extension.startsWith(QLatin1Char('.')))
    return QMimeType();
  const QMimeDatabase mimes;
  const QMimeType type =
      mimes.mimeTypeForFile(QStringLiteral("temp") + extension, QMimeDatabase::MatchExtension);
  // An extension the database does not know matches the default type, which counts here as no
  // type.
  return type.isDefault() ? QMimeType() : type;
}

QStringList TFileFormatList::Build(const TDesktopHandlers &handlers) {
  const QMimeDatabase mimes;
  QStringList extensions;
  for (const QMimeType &type : mimes.allMimeTypes())
    for (const QString &suffix : type.suffixes())
      // An entry names its extension from the last dot: "tar.gz" would read as ".gz".
      if (!suffix.contains(QLatin1Char('.')))
        extensions << QLatin1Char('.') + suffix;
  // Duplicates are compared exactly, so extensions that differ only in case stay apart.
  extensions.removeDuplicates();
  std::sort(extensions.begin(), extensions.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList entries;
  for (const QString &extension : std::as_const(extensions)) {
    // The type is found again by extension, so a suffix listed under several types takes whichever
    // type the database matches for it.
    const QMimeType type = FileType(extension);
    if (!type.isValid())
      continue;
    const QString description = type.comment().trimmed();
    if (description.isEmpty() || handlers.OpenCommand(type).trimmed().isEmpty())
      continue;
    entries << description + QStringLiteral(" (") + extension + QLatin1Char(')');
  }
  return entries;
}

QString TFileFormatList::ExtensionOf(const QString &entry) {
  const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || entry.isEmpty())
    return QString();
  // "Plain text (.txt)" has its last dot at 12 and size 17, so mid(12, 4) gives ".txt".
  return entry.mid(dot, entry.size() - 1 - dot);
}

const QStringList &TFileFormatList::Shared() { return SharedList().Entries; }

bool TFileFormatList::SharedBuilt() { return SharedList().Built; }

const QStringList &TFileFormatList::BuildShared() {
  TSharedList &list = SharedList();
  // Later calls return the stored list without asking the handlers again.
  if (!list.Built) {
    list.Entries = Build(TDesktopHandlers());
    list.Built = true;
  }
  return list.Entries;
}
