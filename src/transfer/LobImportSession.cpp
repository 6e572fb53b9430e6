/*
 * Stores an import task's settings in the "Import" section of an ini-style task file and reads
 * them back, on top of what TTaskSession itself saves and loads. SaveToFile lets the base class
 * write its part first and then adds this section. LoadFromFile does the same in reverse, reading
 * the section through the file's absolute path. SameAs, IsBlank and GetDescription look only at
 * the fields these methods fill.
 */
#include "transfer/LobImportSession.h"
#include "util/FileUtils.h"

#include "settings/TaskKeys.h"

#include "settings/IniFile.h"
#include "util/TextCodec.h"

const QString TLobImportSession::Section = TaskKeys::kImportSection;
const QString TLobImportSession::RecentKey =
    QStringLiteral("Software\\Tallowmark\\DB2Gravelin\\ImportLobTasks");

// Fills the per-kind settings the base session uses: the key under which recent tasks are listed,
// the "|"-separated file dialog filter, the extension without a dot, and the kind name.
TLobImportSession::TLobImportSession() {
  RecentList.SubKey = RecentKey;
  FileFilter = QStringLiteral("Import Lob Task (*.ilt)|*.ilt");
  FileExt = QStringLiteral("ilt");
  KindName = QStringLiteral("Import");
}

void TLobImportSession::SaveToFile(const QString &fileName) {
  // The base part is written first; WriteToFile then adds only the Import section to the same
  // file.
  TTaskSession::SaveToFile(fileName);
  WriteToFile(fileName);
}

void TLobImportSession::LoadFromFile(const QString &fileName) {
  TTaskSession::LoadFromFile(fileName);
  // The absolute path lets a relative LoadFolder be resolved against the task file's own folder in
  // ReadFromFile.
  ReadFromFile(AbsolutePath(fileName));
}

void TLobImportSession::ReadFromFile(const QString &fileName) {
  const TMyIniFile ini(fileName);
  // Missing keys give empty strings, false or 0, so a file lacking some keys still loads; 0 means
  // insert and all files.
  Schema = ini.ReadString(Section, TaskKeys::kSchema, QString());
  Table = ini.ReadString(Section, TaskKeys::kTable, QString());
  LobField = ini.ReadString(Section, TaskKeys::kLobField, QString());
  LoadFolder = ini.ReadString(Section, TaskKeys::kLoadFolder, QString());
  // Taken from the task file's folder, so a run from cron or elsewhere finds it.
  if (LoadFolder != SelectDirectoryText)
    LoadFolder = ResolveAgainstFile(LoadFolder, fileName);
  IncludeSubFolder = ini.ReadBool(Section, TaskKeys::kIncludeSubFolder, false);
  NameField = ini.ReadString(Section, TaskKeys::kNameField, QString());
  HasFolderField = ini.ReadBool(Section, TaskKeys::kHasFolderField, false);
  FolderField = ini.ReadString(Section, TaskKeys::kFolderField, QString());
  IncludeNameExt = ini.ReadBool(Section, TaskKeys::kIncludeNameExt, false);
  ImportType = static_cast<TImportType>(ini.ReadInteger(Section, TaskKeys::kImportType, 0));
  ExtType = static_cast<TImportExtType>(ini.ReadInteger(Section, TaskKeys::kExtType, 0));
  Ext = ini.ReadString(Section, TaskKeys::kExt, QString());
}

void TLobImportSession::WriteToFile(const QString &fileName) const {
  TIniFile ini(fileName);
  // Every string goes through ProfileValue before it is written; booleans and integers are written
  // as they are.
  ini.WriteString(Section, TaskKeys::kSchema, ProfileValue(Schema));
  ini.WriteString(Section, TaskKeys::kTable, ProfileValue(Table));
  ini.WriteString(Section, TaskKeys::kLobField, ProfileValue(LobField));
  ini.WriteString(Section, TaskKeys::kLoadFolder, ProfileValue(LoadFolder));
  ini.WriteBool(Section, TaskKeys::kIncludeSubFolder, IncludeSubFolder);
  ini.WriteString(Section, TaskKeys::kNameField, ProfileValue(NameField));
  ini.WriteBool(Section, TaskKeys::kHasFolderField, HasFolderField);
  ini.WriteString(Section, TaskKeys::kFolderField, ProfileValue(FolderField));
  ini.WriteBool(Section, TaskKeys::kIncludeNameExt, IncludeNameExt);
  ini.WriteInteger(Section, TaskKeys::kImportType, ImportType);
  ini.WriteInteger(Section, TaskKeys::kExtType, ExtType);
  ini.WriteString(Section, TaskKeys::kExt, ProfileValue(Ext));
}

// A match needs other to be an import session too and every task field to be equal; FileName is
// not compared.
bool TLobImportSession::SameAs(const TTaskSession &other) const {
  const auto *o = dynamic_cast<const TLobImportSession *>(&other);
  return o && Schema == o->Schema && Table == o->Table && LobField == o->LobField &&
         NameField == o->NameField && FolderField == o->FolderField && LoadFolder == o->LoadFolder &&
         Ext == o->Ext && ImportType == o->ImportType && ExtType == o->ExtType &&
         IncludeSubFolder == o->IncludeSubFolder && IncludeNameExt == o->IncludeNameExt &&
         HasFolderField == o->HasFolderField;
}

// Blank means never saved or loaded (no file name) and the folder still empty or equal to
// SelectDirectoryText.
bool TLobImportSession::IsBlank() const {
  return FileName.isEmpty() && (LoadFolder.isEmpty() || LoadFolder == SelectDirectoryText);
}

std::unique_ptr<TTaskSession> TLobImportSession::CreateNew() const {
  return std::make_unique<TLobImportSession>();
}

// Two lines, "From : " with the folder, then "To : " with the table name alone, without its
// schema.
QString TLobImportSession::GetDescription() const {
  return QStringLiteral("From : ") + LoadFolder + QLatin1String(sLineBreak) + QStringLiteral("To : ") + Table;
}
