/*
 * Reads and writes one INI file through TIniDocument. Reads go through Document(), which parses
 * the file again only when its size or modification time differs from the cached pair. Every write
 * instead loads a fresh document, changes it and saves the whole text with WriteFileAtomically.
 * Save sets the cached size to -2, which neither a real size nor the missing-file marker -1 can
 * equal, so the next read parses the file again.
 */
#include "settings/IniFile.h"

#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The permissions of an existing file are read before the write and set back after commit when no
// unixMode is given.
bool WriteFileAtomically(const QString &fileName, const QByteArray &bytes, int unixMode, QString *error) {
  QFileDevice::Permissions keep;
  const bool existed = QFileInfo::exists(fileName);
  if (existed)
    keep = QFile::permissions(fileName);
  QSaveFile file(fileName);
  file.setDirectWriteFallback(true);
  // A failed open, a short write or a failed commit all end here with the device's message; commit
  // is the step that puts the new bytes under fileName.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = file.errorString();
    return false;
  }
  // Each octal bit maps to Qt flags, and owner bits set both the Owner and User flags; for example
  // 0640 gives ReadOwner, ReadUser, WriteOwner, WriteUser and ReadGroup.
  if (unixMode != 0) {
    QFileDevice::Permissions p;
    if (unixMode & 0400)
      p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (unixMode & 0200)
      p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (unixMode & 0100)
      p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (unixMode & 0040)
      p |= QFileDevice::ReadGroup;
    if (unixMode & 0020)
      p |= QFileDevice::WriteGroup;
    if (unixMode & 0010)
      p |= QFileDevice::ExeGroup;
    if (unixMode & 0004)
      p |= QFileDevice::ReadOther;
    if (unixMode & 0002)
      p |= QFileDevice::WriteOther;
    if (unixMode & 0001)
      p |= QFileDevice::ExeOther;
    QFile::setPermissions(fileName, p);
  } else if (existed) {
    QFile::setPermissions(fileName, keep);
  }
  return true;
}

TIniFile::TIniFile(const QString &fileName, int maxValueLength)
    : FFileName(fileName), FMaxValueLength(maxValueLength) {}

const TIniDocument &TIniFile::Document() const {
  // A missing file is recorded as size -1 with a null time, so it parses once to an empty document
  // and stays cached until the file appears; an existing file that fails to open also caches an
  // empty document under its size and time.
  QFileInfo info(FFileName);
  const qint64 size = info.exists() ? info.size() : -1;
  const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
  if (size != FCacheSize || time != FCacheTime) {
    FCache = TIniDocument();
    QFile f(FFileName);
    if (size >= 0 && f.open(QIODevice::ReadOnly))
      FCache.SetBytes(f.readAll());
    FCacheSize = size;
    FCacheTime = time;
  }
  return FCache;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
  QString value;
  if (!Document().ReadValue(section, key, value))
    return def;
  // Only values longer than the limit are cut: with the default 2047, a 3000-character value comes
  // back as its first 2047 characters, while def is returned as given.
  if (value.size() > FMaxValueLength)
    value.truncate(FMaxValueLength);
  return value;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
  // A missing key is passed on as an empty string together with def.
  return StrToIntDef(ReadString(section, key, QString()), def);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
  // def travels as 1 or 0, and the result is whether the integer read is nonzero, so "2" also
  // reads as true.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
  QString value;
  return Document().ReadValue(section, key, value);
}

bool TIniFile::SectionExists(const QString &section) const { return Document().SectionExists(section); }

QStringList TIniFile::ReadSections() const { return Document().SectionNames(); }

QStringList TIniFile::ReadSection(const QString &section) const { return Document().KeyNames(section); }

QStringList TIniFile::ReadSectionValues(const QString &section) const {
  return Document().SectionValues(section);
}

// Writes bypass the cache and read the file again, so changes another writer made since the last
// read are kept; a missing file gives an empty document, and an existing one that cannot be opened
// stops the write before anything is saved.
TIniDocument TIniFile::LoadForWrite() const {
  TIniDocument doc;
  QFile f(FFileName);
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly))
      throw EInOutError(QStringLiteral("Unable to write to ") + FFileName);
    doc.SetBytes(f.readAll());
  }
  return doc;
}

void TIniFile::Save(const TIniDocument &doc) {
  QString error;
  if (!WriteFileAtomically(FFileName, doc.ToBytes(), FMode, &error))
    throw EInOutError(QStringLiteral("Unable to write to ") + FFileName);
  FCacheSize = -2; // force a fresh read
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  TIniDocument doc = LoadForWrite();
  doc.WriteValue(section, key, value);
  Save(doc);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
  WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
  TIniDocument doc = LoadForWrite();
  // The file is rewritten only when the key was there; a missing key leaves the file untouched.
  if (doc.DeleteKey(section, key))
    Save(doc);
}

void TIniFile::EraseSection(const QString &section) {
  TIniDocument doc = LoadForWrite();
  // As with DeleteKey, nothing is saved when the section did not exist.
  if (doc.EraseSection(section))
    Save(doc);
}
