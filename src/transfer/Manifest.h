#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <nettle/sha2.h>

// The list of an export folder's files with their SHA-256, kept in the folder as
// "SHA256SUMS" in the format of sha256sum: one line "<hash>  <path>" per file,
// the path relative to the folder with "/" between levels. A path holding a
// backslash, a line feed or a carriage return is written as sha256sum writes it: the
// line starts with "\" and those characters appear as "\\", "\n" and "\r". So
// "sha256sum -c SHA256SUMS" in the folder checks it with standard tools.
class TManifest {
public:
  static const QString FileName;

  // Lists path with hash (64 lower-case hex digits); a path listed already keeps
  // its place and takes the new hash.
  void Add(const QString &path, const QByteArray &hash);
  // The hash listed for path; empty when it is not listed.
  QByteArray Hash(const QString &path) const { return FHashes.value(path); }
  bool Contains(const QString &path) const { return FHashes.contains(path); }
  const QStringList &Paths() const { return FPaths; }
  int Count() const { return int(FPaths.size()); }
  bool IsEmpty() const { return FPaths.isEmpty(); }

  // The file's text, in the order the paths were added.
  QByteArray Text() const;
  // Writes the manifest into folder, whole or not at all, replacing a former one.
  void Write(const QString &folder) const;
  // Reads the manifest of folder. Without one, found is false and the list empty.
  // Lines that are not of the format are named in problems and left out.
  static TManifest Read(const QString &folder, bool *found = nullptr, QStringList *problems = nullptr);

  // The SHA-256 of a file's bytes in hex; raises EInOutError when it cannot be read.
  static QByteArray HashFile(const QString &path);
  static QString ManifestPath(const QString &folder);

private:
  QStringList FPaths;
  QHash<QString, QByteArray> FHashes;
};

// A write-only device that passes every byte to its target and adds it to a
// SHA-256, so a file's hash is known when it has been written, without reading it
// again. Without a target the bytes are only hashed.
class THashingDevice : public QIODevice {
public:
  explicit THashingDevice(QIODevice *target = nullptr);
  // The hash in hex of everything written so far.
  QByteArray HexHash() const;
  qint64 BytesWritten() const { return FBytes; }

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 length) override;

private:
  QIODevice *FTarget;
  sha256_ctx FHash;
  qint64 FBytes = 0;
};

// What a check of a folder against its manifest found.
struct TFolderCheck {
  bool ManifestFound = false;
  int Matched = 0;
  QStringList Missing;  // listed, but not in the folder (or not a file)
  QStringList Changed;  // listed, with other bytes now
  QStringList Problems; // lines of the manifest that could not be read
  bool AllMatch() const {
    return ManifestFound && Missing.isEmpty() && Changed.isEmpty() && Problems.isEmpty();
  }
};

// Re-reads every file the manifest of folder lists and compares its hash.
TFolderCheck CheckFolderAgainstManifest(const QString &folder);
