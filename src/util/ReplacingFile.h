#pragma once

#include "util/FdDevice.h"

#include <QString>

// A file that appears whole or not at all. Where the file system has unnamed files
// it is written as one and given its final name once complete, so a killed process
// leaves nothing behind; elsewhere, and where the name is already taken, it gets a
// new, unique hidden name beside and is renamed over the final name. The rename
// replaces whatever has the name, a symbolic link included, and never writes
// through it; nothing is ever created by following a link. Dropped uncommitted,
// the partial file is removed.
class TReplacingFile {
public:
  // The file will be written in folder (which must exist).
  explicit TReplacingFile(const QString &folder);
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile &) = delete;
  TReplacingFile &operator=(const TReplacingFile &) = delete;

  // Creates the new file, readable and writable as the umask allows. fileName, when
  // known, is the name it will get: errors while writing name it (or else the
  // folder). Raises EInOutError with the system's reason.
  void Open(const QString &fileName = QString());
  QIODevice &Device() { return FFile; }
  // Closes the file and renames it to fileName, which may lie in another folder of
  // the same file system. Raises EInOutError (and removes the new file) on failure.
  void Commit(const QString &fileName);

private:
  void Discard();
  // Gives the unnamed file the hidden, unique name FTempName.
  void NameUnnamed(const QString &fileName);

  QString FFolder;
  QByteArray FTempName;  // encoded path of the new file while it is not committed
  bool FUnnamed = false; // the open file has no name yet
  TFdDevice FFile;
};
