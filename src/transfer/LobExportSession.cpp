#include "transfer/LobExportSession.h"

#include "settings/IniFile.h"
#include "transfer/SqlNameFormatter.h"
#include "util/TextCodec.h"

const QString TLobExportSession::Section = QStringLiteral("Export");
const QString TLobExportSession::RecentKey =
    QStringLiteral("Software\\Tallowmark\\DB2Gravelin\\ExportLobTasks");

TLobExportSession::TLobExportSession() {
  RecentList.SubKey = RecentKey;
  FileFilter = QStringLiteral("Export Lob Task (*.elt)|*.elt");
  FileExt = QStringLiteral("elt");
  KindName = QStringLiteral("Export");
}

void TLobExportSession::SetSubFolderCreateType(int value) {
  SubFolderCreateType = value == 1 ? sfcCreatePer : value == 2 ? sfcCreateByField : sfcDoNotCreate;
}

void TLobExportSession::SaveToFile(const QString &fileName) {
  TTaskSession::SaveToFile(fileName);
  WriteToFile(fileName);
}

void TLobExportSession::LoadFromFile(const QString &fileName) {
  TTaskSession::LoadFromFile(fileName);
  ReadFromFile(AbsolutePath(fileName));
}

void TLobExportSession::ReadFromFile(const QString &fileName) {
  const TMyIniFile ini(fileName);
  FromType = ini.ReadInteger(Section, QStringLiteral("FromType"), 0);
  Schema = ini.ReadString(Section, QStringLiteral("Schema"), QString());
  Table = ini.ReadString(Section, QStringLiteral("Table"), QString());
  Where = ini.ReadString(Section, QStringLiteral("Where"), QString());
  Query = ini.ReadString(Section, QStringLiteral("Query"), QString());
  LobField = ini.ReadString(Section, QStringLiteral("LobField"), QString());
  NameType = ini.ReadInteger(Section, QStringLiteral("NameType"), 0);
  NameField = ini.ReadString(Section, QStringLiteral("NameField"), QString());
  ExtType = ini.ReadInteger(Section, QStringLiteral("ExtType"), 0);
  ExtField = ini.ReadString(Section, QStringLiteral("ExtField"), QString());
  Ext = ini.ReadString(Section, QStringLiteral("Ext"), QString());
  UnloadFolder = ini.ReadString(Section, QStringLiteral("UnloadFolder"), QString());
  const int subFolderType = ini.ReadInteger(Section, QStringLiteral("SubFolderCreateType"), -1);
  if (subFolderType == -1) // files of the earlier format only say whether to make sub folders
    SubFolderCreateType =
        ini.ReadBool(Section, QStringLiteral("CreateSubFolder"), false) ? sfcCreatePer : sfcDoNotCreate;
  else
    SetSubFolderCreateType(subFolderType);
  SubCount = ini.ReadInteger(Section, QStringLiteral("SubCount"), 0);
  SubField = ini.ReadString(Section, QStringLiteral("SubField"), QString());
}

void TLobExportSession::WriteToFile(const QString &fileName) const {
  TIniFile ini(fileName);
  ini.WriteInteger(Section, QStringLiteral("FromType"), FromType);
  ini.WriteString(Section, QStringLiteral("Schema"), ProfileValue(Schema));
  ini.WriteString(Section, QStringLiteral("Table"), ProfileValue(Table));
  ini.WriteString(Section, QStringLiteral("Where"), ProfileValue(Where));
  ini.WriteString(Section, QStringLiteral("Query"), ProfileValue(Query));
  ini.WriteString(Section, QStringLiteral("LobField"), ProfileValue(LobField));
  ini.WriteInteger(Section, QStringLiteral("NameType"), NameType);
  ini.WriteString(Section, QStringLiteral("NameField"), ProfileValue(NameField));
  ini.WriteInteger(Section, QStringLiteral("ExtType"), ExtType);
  ini.WriteString(Section, QStringLiteral("ExtField"), ProfileValue(ExtField));
  ini.WriteString(Section, QStringLiteral("Ext"), ProfileValue(Ext));
  ini.WriteString(Section, QStringLiteral("UnloadFolder"), ProfileValue(UnloadFolder));
  ini.WriteInteger(Section, QStringLiteral("SubFolderCreateType"), SubFolderCreateType);
  ini.WriteInteger(Section, QStringLiteral("SubCount"), SubCount);
  ini.WriteString(Section, QStringLiteral("SubField"), ProfileValue(SubField));
  // The earlier format's switch would only repeat SubFolderCreateType, so it goes.
  if (ini.ValueExists(Section, QStringLiteral("CreateSubFolder")))
    ini.DeleteKey(Section, QStringLiteral("CreateSubFolder"));
}

bool TLobExportSession::SameAs(const TTaskSession &other) const {
  const auto *o = dynamic_cast<const TLobExportSession *>(&other);
  return o && FromType == o->FromType && Schema == o->Schema && Table == o->Table && Where == o->Where &&
         Query == o->Query && LobField == o->LobField && NameType == o->NameType &&
         NameField == o->NameField && ExtType == o->ExtType && ExtField == o->ExtField && Ext == o->Ext &&
         UnloadFolder == o->UnloadFolder && SubFolderCreateType == o->SubFolderCreateType &&
         SubCount == o->SubCount && SubField == o->SubField;
}

bool TLobExportSession::IsBlank() const {
  return FileName.isEmpty() && (UnloadFolder.isEmpty() || UnloadFolder == SelectDirectoryText);
}

std::unique_ptr<TTaskSession> TLobExportSession::CreateNew() const {
  return std::make_unique<TLobExportSession>();
}

QString TLobExportSession::GetDescription() const {
  QString from;
  if (FromType == 0)
    from = QStringLiteral("From : ") + Table;
  else if (FromType == 1)
    from = QStringLiteral("From : ") + Query;
  return from + QLatin1String(sLineBreak) + QStringLiteral("To : ") + UnloadFolder;
}

void TLobExportSession::BuildSql(const TSqlNameFormatter &names) {
  if (Query.isEmpty()) {
    QString sql = QStringLiteral("select ") + names.FormatObjectName(LobField);
    if (NameType == 0)
      sql += QLatin1Char(',') + names.FormatObjectName(NameField);
    if (ExtType == 0)
      sql += QLatin1Char(',') + names.FormatObjectName(ExtField);
    if (SubFolderCreateType == sfcCreateByField)
      sql += QLatin1Char(',') + names.FormatObjectName(SubField);
    sql += QStringLiteral(" from ") + names.GetQualifiedTableName(Schema, Table);
    const QString condition = Where.trimmed().toLower();
    if (!condition.isEmpty()) {
      if (condition.startsWith(QLatin1String("where")) || condition.startsWith(QLatin1String("limit")))
        sql += QLatin1Char(' ') + Where;
      else
        sql += QStringLiteral(" where ") + Where;
    }
    Query = sql;
  }
  if (Query.endsWith(QLatin1Char(';')))
    Query.chop(1);
}
