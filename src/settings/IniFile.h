#pragma once

#include "settings/IniDocument.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// An INI file read and written with the private-profile rules (see TIniDocument).
// Reads see the file as it is on disk at that moment; every write goes straight
// to the file, replacing the key's line in place. String reads are cut to
// MaxValueLength characters. A missing or unreadable file reads as empty.
class TIniFile {
public:
  explicit TIniFile(const QString &fileName, int maxValueLength = 2047);
  virtual ~TIniFile() = default;

  const QString &FileName() const { return FFileName; }

  QString ReadString(const QString &section, const QString &key, const QString &def) const;
  int ReadInteger(const QString &section, const QString &key, int def) const;
  bool ReadBool(const QString &section, const QString &key, bool def) const;
  bool ValueExists(const QString &section, const QString &key) const;
  bool SectionExists(const QString &section) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString &section) const;
  QStringList ReadSectionValues(const QString &section) const;

  // Failures raise EInOutError "Unable to write to <file>".
  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value); // "1" / "0"
  void DeleteKey(const QString &section, const QString &key);
  void EraseSection(const QString &section);

  // Permissions given to the file each time it is written (0 keeps what it has).
  void SetFilePermissions(int unixMode) { FMode = unixMode; }

private:
  const TIniDocument &Document() const;
  TIniDocument LoadForWrite() const;
  void Save(const TIniDocument &doc);

  QString FFileName;
  int FMaxValueLength;
  int FMode = 0;
  mutable TIniDocument FCache;
  mutable QDateTime FCacheTime;
  mutable qint64 FCacheSize = -2;
};

// The INI reader of task files and stored logons: string values up to 307,200
// characters are read whole.
class TMyIniFile : public TIniFile {
public:
  static constexpr int MaxValueLength = 307200;
  explicit TMyIniFile(const QString &fileName) : TIniFile(fileName, MaxValueLength) {}
};

// Writes bytes to fileName through a temporary file renamed over it, so a reader
// never sees half a file; falls back to writing in place where the folder does not
// allow a new file. Existing permissions are kept unless unixMode is given.
bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes, int unixMode, QString *error);
