#include "transfer/FolderScanner.h"

#include <QDir>
#include <QFileInfo>

void TFolderScanner::SetFolder(const QString &folder) {
  Folder = QDir::fromNativeSeparators(folder);
  if (!Folder.isEmpty() && !Folder.endsWith(QLatin1Char('/')))
    Folder += QLatin1Char('/');
}

void TFolderScanner::Clear() {
  FileCount = 0;
  Files.clear();
}

QString TFolderScanner::ExtensionOf(const QString &name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0)
    return QString();
  const qsizetype sep = std::max({name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')),
                                  name.lastIndexOf(QLatin1Char(':'))});
  return dot > sep ? name.mid(dot) : QString();
}

void TFolderScanner::Scan() {
  QSet<QString> visited;
  ScanFolder(visited);
}

void TFolderScanner::ScanFolder(QSet<QString> &visited) {
  // A link back to a folder already being scanned would never end.
  const QString canonical = QFileInfo(Folder).canonicalFilePath();
  if (canonical.isEmpty() || visited.contains(canonical))
    return;
  visited.insert(canonical);

  const QString maskExt = ExtensionOf(Mask);
  QDir dir(Folder);
  const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QFileInfo &entry : files) {
    const QString name = entry.fileName();
    if (name.contains(QLatin1String("DS_Store")))
      continue;
    if (maskExt != QLatin1String(".*") && ExtensionOf(name) != maskExt)
      continue;
    ++FileCount;
    Files.append(Folder + name);
  }
  if (!IncludeSubFolders)
    return;
  const QFileInfoList folders =
      dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
  for (const QFileInfo &entry : folders) {
    const QString saved = Folder;
    Folder = Folder + entry.fileName() + QLatin1Char('/');
    ScanFolder(visited);
    Folder = saved;
  }
}
