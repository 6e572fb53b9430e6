#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Lists the files an import loads: the files of a folder first, then those of
// each sub folder depth first, in directory-listing order, filtered by one exact
// (case-sensitive) extension or by none ("*.*"). ".DS_Store" files never count.
class TFolderScanner {
public:
  void SetFolder(const QString &folder);
  void SetMask(const QString &mask) { Mask = mask; }
  void SetIncludeSubFolders(bool include) { IncludeSubFolders = include; }
  void Clear();
  // Appends to Files; does not clear first. A folder that is missing or cannot be
  // listed adds nothing.
  void Scan();

  // The extension of a name or mask: from the last "." after the last separator,
  // dot included; empty when there is none.
  static QString ExtensionOf(const QString &name);

  QString Folder; // ends with "/"
  QString Mask = QStringLiteral("*.*");
  bool IncludeSubFolders = false;
  int FileCount = 0;
  QStringList Files;

private:
  void ScanFolder(QSet<QString> &visited);
};
