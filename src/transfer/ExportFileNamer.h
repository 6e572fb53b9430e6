#pragma once

#include <QString>

// The naming rules of exported files: cleaned names and extensions, block and
// value sub folders, and the final path, which never leaves the target folder
// whatever a database value holds.
class TExportFileNamer {
public:
  // Removes LF, CR and double quotes; replaces "?", ":", "\" and "/" by "_";
  // drops trailing blanks.
  static QString CleanName(const QString &name);
  // Drops one leading ".", removes "\" and replaces "/" by "."; drops trailing blanks.
  static QString CleanExt(const QString &ext);
  // "1-100", "101-200", ... for serial numbers counted from 1 and blocks of count rows.
  static QString BlockFolderName(int serial, int count);
  // A sub folder from a column value: "/" becomes "_", "\" separates levels; empty,
  // "." and ".." levels cannot climb out of the target folder ("." and ".." become "_");
  // trailing blanks of each level are dropped.
  static QString ValueSubFolder(const QString &value);
  // folder + "/" + name + "." + ext (the name alone when ext is empty), where folder
  // is the target or a sub folder of it. Raises EGravelin when the result would not
  // be a file inside the target.
  static QString FilePath(const QString &targetFolder, const QString &subFolder, const QString &name,
                          const QString &ext);
};
