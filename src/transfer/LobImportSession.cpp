#include "transfer/LobImportSession.h"

#include "settings/IniFile.h"
#include "util/TextCodec.h"

const QString TLobImportSession::Section = QStringLiteral("Import");
const QString TLobImportSession::RecentKey =
    QStringLiteral("Software\\Tallowmark\\DB2Gravelin\\ImportLobTasks");

TLobImportSession::TLobImportSession() {
  RecentList.SubKey = RecentKey;
  FileFilter = QStringLiteral("Import Lob Task (*.ilt)|*.ilt");
  FileExt = QStringLiteral("ilt");
  KindName = QStringLiteral("Import");
}

void TLobImportSession::SaveToFile(const QString &fileName) {
  TTaskSession::SaveToFile(fileName);
  WriteToFile(fileName);
}

void TLobImportSession::LoadFromFile(const QString &fileName) {
  TTaskSession::LoadFromFile(fileName);
  ReadFromFile(AbsolutePath(fileName));
}

void TLobImportSession::ReadFromFile(const QString &fileName) {
  const TMyIniFile ini(fileName);
  Schema = ini.ReadString(Section, QStringLiteral("Schema"), QString());
  Table = ini.ReadString(Section, QStringLiteral("Table"), QString());
  LobField = ini.ReadString(Section, QStringLiteral("LobField"), QString());
  LoadFolder = ini.ReadString(Section, QStringLiteral("LoadFolder"), QString());
  IncludeSubFolder = ini.ReadBool(Section, QStringLiteral("IncludeSubFolder"), false);
  NameField = ini.ReadString(Section, QStringLiteral("NameField"), QString());
  HasFolderField = ini.ReadBool(Section, QStringLiteral("HasFolderField"), false);
  FolderField = ini.ReadString(Section, QStringLiteral("FolderField"), QString());
  IncludeNameExt = ini.ReadBool(Section, QStringLiteral("IncludeNameExt"), false);
  ImportType = ini.ReadInteger(Section, QStringLiteral("ImportType"), 0);
  ExtType = ini.ReadInteger(Section, QStringLiteral("ExtType"), 0);
  Ext = ini.ReadString(Section, QStringLiteral("Ext"), QString());
}

void TLobImportSession::WriteToFile(const QString &fileName) const {
  TIniFile ini(fileName);
  ini.WriteString(Section, QStringLiteral("Schema"), ProfileValue(Schema));
  ini.WriteString(Section, QStringLiteral("Table"), ProfileValue(Table));
  ini.WriteString(Section, QStringLiteral("LobField"), ProfileValue(LobField));
  ini.WriteString(Section, QStringLiteral("LoadFolder"), ProfileValue(LoadFolder));
  ini.WriteBool(Section, QStringLiteral("IncludeSubFolder"), IncludeSubFolder);
  ini.WriteString(Section, QStringLiteral("NameField"), ProfileValue(NameField));
  ini.WriteBool(Section, QStringLiteral("HasFolderField"), HasFolderField);
  ini.WriteString(Section, QStringLiteral("FolderField"), ProfileValue(FolderField));
  ini.WriteBool(Section, QStringLiteral("IncludeNameExt"), IncludeNameExt);
  ini.WriteInteger(Section, QStringLiteral("ImportType"), ImportType);
  ini.WriteInteger(Section, QStringLiteral("ExtType"), ExtType);
  ini.WriteString(Section, QStringLiteral("Ext"), ProfileValue(Ext));
}

bool TLobImportSession::SameAs(const TTaskSession &other) const {
  const auto *o = dynamic_cast<const TLobImportSession *>(&other);
  return o && Schema == o->Schema && Table == o->Table && LobField == o->LobField &&
         NameField == o->NameField && FolderField == o->FolderField && LoadFolder == o->LoadFolder &&
         Ext == o->Ext && ImportType == o->ImportType && ExtType == o->ExtType &&
         IncludeSubFolder == o->IncludeSubFolder && IncludeNameExt == o->IncludeNameExt &&
         HasFolderField == o->HasFolderField;
}

bool TLobImportSession::IsBlank() const {
  return FileName.isEmpty() && (LoadFolder.isEmpty() || LoadFolder == SelectDirectoryText);
}

std::unique_ptr<TTaskSession> TLobImportSession::CreateNew() const {
  return std::make_unique<TLobImportSession>();
}

QString TLobImportSession::GetDescription() const {
  return QStringLiteral("From : ") + LoadFolder + QLatin1String(sLineBreak) + QStringLiteral("To : ") + Table;
}
