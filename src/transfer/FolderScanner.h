#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Lists the files an import loads: the files of a folder first, then those of
// each sub folder depth first, in directory-listing order, filtered by one exact
// (case-sensitive) extension or by none ("*.*"). ".DS_Store" files never count.
//
// Nothing the listing shows is dropped silently: an entry that cannot be imported
// (a name that is not valid UTF-8, a sub folder that cannot be read) is still listed,
// with the reason in Failures, so the import counts it as a failed record; entries
// that are not regular files (pipes, devices, sockets) are never read and are named
// in Warnings.
class TFolderScanner {
public:
  void SetFolder(const QString &folder);
  void SetMask(const QString &mask) { Mask = mask; }
  void SetIncludeSubFolders(bool include) { IncludeSubFolders = include; }
  void Clear();
  // Appends to Files; does not clear first. A folder that does not exist adds
  // nothing; a folder that exists but cannot be listed raises EInOutError.
  void Scan();

  // The extension of a name or mask: from the last "." after the last separator,
  // dot included; empty when there is none.
  static QString ExtensionOf(const QString &name);
  // A file name's bytes as text; bytes that are not part of valid UTF-8 are written
  // as \xNN.
  static QString EscapedName(const QByteArray &name);

  QString Folder; // ends with "/"
  QString Mask = QStringLiteral("*.*");
  bool IncludeSubFolders = false;
  int FileCount = 0;
  QStringList Files;
  QHash<int, QString> Failures; // index in Files -> why that entry cannot be imported
  QStringList Warnings;

private:
  // Lists Folder; answers errno when it cannot be listed, else 0.
  int ScanFolder(QSet<QByteArray> &visited);
  void AddFailure(const QString &path, const QString &reason);
};
