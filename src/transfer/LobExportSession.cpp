/*
 * Stores an export task's settings in one INI section, compares two tasks, summarizes one in two
 * lines, and builds the SELECT the exporter runs. SaveToFile and LoadFromFile let TTaskSession
 * handle its part of the file first, then write or read this section. On load, UnloadFolder is
 * resolved against the task file's path. BuildSql fills Query from the table settings only while
 * Query is empty, so later calls only strip a trailing semicolon.
 */
#include "transfer/LobExportSession.h"
#include "util/FileUtils.h"

#include "settings/TaskKeys.h"

#include "settings/IniFile.h"
#include "transfer/SqlNameFormatter.h"
#include "util/TextCodec.h"

const QString TLobExportSession::Section = TaskKeys::kExportSection;
const QString TLobExportSession::RecentKey =
    QStringLiteral("Software\\Tallowmark\\DB2Gravelin\\ExportLobTasks");

// Only the file-type values are set here; every setting keeps its in-class default: rows of a
// table, file name and extension from columns, no sub folders.
TLobExportSession::TLobExportSession() {
  RecentList.SubKey = RecentKey;
  FileFilter = QStringLiteral("Export Lob Task (*.elt)|*.elt");
  FileExt = QStringLiteral("elt");
  KindName = QStringLiteral("Export");
}

// Example: 2 gives sfcCreateByField, while 3 or -5 fall back to sfcDoNotCreate, so an unexpected
// stored number cannot leave an undefined value in the one-byte enum.
void TLobExportSession::SetSubFolderCreateType(int value) {
  SubFolderCreateType = value == 1 ? sfcCreatePer : value == 2 ? sfcCreateByField : sfcDoNotCreate;
}

void TLobExportSession::SaveToFile(const QString &fileName) {
  TTaskSession::SaveToFile(fileName);
  WriteToFile(fileName);
}

void TLobExportSession::LoadFromFile(const QString &fileName) {
  TTaskSession::LoadFromFile(fileName);
  // The base part reads fileName as given, while this section is read from AbsolutePath(fileName),
  // the path that UnloadFolder is then resolved against.
  ReadFromFile(AbsolutePath(fileName));
}

void TLobExportSession::ReadFromFile(const QString &fileName) {
  const TMyIniFile ini(fileName);
  FromType = ini.ReadInteger(Section, TaskKeys::kFromType, 0);
  Schema = ini.ReadString(Section, TaskKeys::kSchema, QString());
  Table = ini.ReadString(Section, TaskKeys::kTable, QString());
  Where = ini.ReadString(Section, TaskKeys::kWhere, QString());
  Query = ini.ReadString(Section, TaskKeys::kQuery, QString());
  LobField = ini.ReadString(Section, TaskKeys::kLobField, QString());
  // A missing key reads as 0, which is ntFromField here and eetFromField two lines below.
  NameType = static_cast<TNameType>(ini.ReadInteger(Section, TaskKeys::kNameType, 0));
  NameField = ini.ReadString(Section, TaskKeys::kNameField, QString());
  ExtType = static_cast<TExportExtType>(ini.ReadInteger(Section, TaskKeys::kExtType, 0));
  ExtField = ini.ReadString(Section, TaskKeys::kExtField, QString());
  Ext = ini.ReadString(Section, TaskKeys::kExt, QString());
  UnloadFolder = ini.ReadString(Section, TaskKeys::kUnloadFolder, QString());
  // Taken from the task file's folder, so a run from cron or elsewhere writes there.
  if (UnloadFolder != SelectDirectoryText)
    UnloadFolder = ResolveAgainstFile(UnloadFolder, fileName);
  // WriteToFile stores only 0 to 2, so -1 marks a file without this key. Example: an older file
  // with CreateSubFolder=1 loads as sfcCreatePer.
  const int subFolderType = ini.ReadInteger(Section, TaskKeys::kSubFolderCreateType, -1);
  if (subFolderType == -1) // files of the earlier format only say whether to make sub folders
    SubFolderCreateType =
        ini.ReadBool(Section, TaskKeys::kCreateSubFolder, false) ? sfcCreatePer : sfcDoNotCreate;
  else
    SetSubFolderCreateType(subFolderType);
  SubCount = ini.ReadInteger(Section, TaskKeys::kSubCount, 0);
  SubField = ini.ReadString(Section, TaskKeys::kSubField, QString());
  Manifest = ini.ReadBool(Section, TaskKeys::kManifest, false);
  SkipExisting = ini.ReadBool(Section, TaskKeys::kSkipExisting, false);
}

// Strings pass through ProfileValue before they are stored; enums and flags are written as the
// numbers ReadFromFile reads back.
void TLobExportSession::WriteToFile(const QString &fileName) const {
  TIniFile ini(fileName);
  ini.WriteInteger(Section, TaskKeys::kFromType, FromType);
  ini.WriteString(Section, TaskKeys::kSchema, ProfileValue(Schema));
  ini.WriteString(Section, TaskKeys::kTable, ProfileValue(Table));
  ini.WriteString(Section, TaskKeys::kWhere, ProfileValue(Where));
  ini.WriteString(Section, TaskKeys::kQuery, ProfileValue(Query));
  ini.WriteString(Section, TaskKeys::kLobField, ProfileValue(LobField));
  ini.WriteInteger(Section, TaskKeys::kNameType, NameType);
  ini.WriteString(Section, TaskKeys::kNameField, ProfileValue(NameField));
  ini.WriteInteger(Section, TaskKeys::kExtType, ExtType);
  ini.WriteString(Section, TaskKeys::kExtField, ProfileValue(ExtField));
  ini.WriteString(Section, TaskKeys::kExt, ProfileValue(Ext));
  ini.WriteString(Section, TaskKeys::kUnloadFolder, ProfileValue(UnloadFolder));
  ini.WriteInteger(Section, TaskKeys::kSubFolderCreateType, SubFolderCreateType);
  ini.WriteInteger(Section, TaskKeys::kSubCount, SubCount);
  ini.WriteString(Section, TaskKeys::kSubField, ProfileValue(SubField));
  // The keys of later settings appear only when set, so a task that uses none of
  // them is written as before and an earlier version reads it the same.
  for (const auto &[key, on] :
       {std::pair{TaskKeys::kManifest, Manifest}, std::pair{TaskKeys::kSkipExisting, SkipExisting}}) {
    // A true flag is written; a false one removes a key left by an earlier save, so it cannot read
    // back as true.
    if (on)
      ini.WriteBool(Section, key, true);
    else if (ini.ValueExists(Section, key))
      ini.DeleteKey(Section, key);
  }
  // The earlier format's switch would only repeat SubFolderCreateType, so it goes.
  if (ini.ValueExists(Section, TaskKeys::kCreateSubFolder))
    ini.DeleteKey(Section, TaskKeys::kCreateSubFolder);
}

// dynamic_cast yields null for a session of another kind, so SameAs answers false instead of
// comparing unrelated fields; FileName is not compared.
bool TLobExportSession::SameAs(const TTaskSession &other) const {
  const auto *o = dynamic_cast<const TLobExportSession *>(&other);
  return o && FromType == o->FromType && Schema == o->Schema && Table == o->Table && Where == o->Where &&
         Query == o->Query && LobField == o->LobField && NameType == o->NameType &&
         NameField == o->NameField && ExtType == o->ExtType && ExtField == o->ExtField && Ext == o->Ext &&
         UnloadFolder == o->UnloadFolder && SubFolderCreateType == o->SubFolderCreateType &&
         SubCount == o->SubCount && SubField == o->SubField && Manifest == o->Manifest &&
         SkipExisting == o->SkipExisting;
}

// The select-directory placeholder counts as no folder, the same as an empty one.
bool TLobExportSession::IsBlank() const {
  return FileName.isEmpty() && (UnloadFolder.isEmpty() || UnloadFolder == SelectDirectoryText);
}

std::unique_ptr<TTaskSession> TLobExportSession::CreateNew() const {
  return std::make_unique<TLobExportSession>();
}

// A FromType other than 0 or 1 leaves the first line empty, so the text starts with the line
// break.
QString TLobExportSession::GetDescription() const {
  QString from;
  if (FromType == 0)
    from = QStringLiteral("From : ") + Table;
  else if (FromType == 1)
    from = QStringLiteral("From : ") + Query;
  return from + QLatin1String(sLineBreak) + QStringLiteral("To : ") + UnloadFolder;
}

void TLobExportSession::BuildSql(const TSqlNameFormatter &names) {
  // A non-empty Query wins even when FromType is 0, so a statement built by an earlier call is
  // reused as it is.
  if (Query.isEmpty()) {
    QString sql = QStringLiteral("select ") + names.FormatObjectName(LobField);
    // Each naming column is added only when that setting reads it. BindColumns finds them by name,
    // so their order here does not matter.
    if (NameType == 0)
      sql += QLatin1Char(',') + names.FormatObjectName(NameField);
    if (ExtType == 0)
      sql += QLatin1Char(',') + names.FormatObjectName(ExtField);
    if (SubFolderCreateType == sfcCreateByField)
      sql += QLatin1Char(',') + names.FormatObjectName(SubField);
    sql += QStringLiteral(" from ") + names.GetQualifiedTableName(Schema, Table);
    // The lower-cased copy is only for the test; the original Where is appended. Example: "id>5"
    // gives " where id>5", and "LIMIT 10" is appended after a space as it is.
    const QString condition = Where.trimmed().toLower();
    if (!condition.isEmpty()) {
      if (condition.startsWith(QLatin1String("where")) || condition.startsWith(QLatin1String("limit")))
        sql += QLatin1Char(' ') + Where;
      else
        sql += QStringLiteral(" where ") + Where;
    }
    Query = sql;
  }
  // Only the last character is checked, so at most one ';' goes. The statement can then be wrapped
  // as a subquery by the exporter.
  if (Query.endsWith(QLatin1Char(';')))
    Query.chop(1);
}
