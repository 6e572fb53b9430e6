#include "transfer/LobExporter.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "transfer/DictionaryNameFormatter.h"
#include "transfer/ExportFileNamer.h"
#include "transfer/LobExportSession.h"
#include "util/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace {
QString SaveError(const std::exception &e) {
  return ExceptionMessage(e) + QStringLiteral(". On Save LOB to file.");
}

// The permissions a newly created file gets under the process's umask; temporary
// files start out private.
QFileDevice::Permissions NewFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = 0666 & ~mask;
  QFileDevice::Permissions p;
  if (mode & S_IRUSR)
    p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
  if (mode & S_IWUSR)
    p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
  if (mode & S_IRGRP)
    p |= QFileDevice::ReadGroup;
  if (mode & S_IWGRP)
    p |= QFileDevice::WriteGroup;
  if (mode & S_IROTH)
    p |= QFileDevice::ReadOther;
  if (mode & S_IWOTH)
    p |= QFileDevice::WriteOther;
  return p;
}

void MakeFolder(const QString &folder) {
  if (!QDir().mkpath(folder))
    throw EInOutError(QStringLiteral("Cannot create the folder \"") + folder + QStringLiteral("\""));
}
} // namespace

TLobExporter::TLobExporter(TDBObjectFactory *factory) : TLobConverter(factory) {}

TLobExporter::~TLobExporter() = default;

void TLobExporter::BeforeConvert() {
  if (!ExportSession)
    throw EGravelin(QStringLiteral("No export task to run."));
  Session = ExportSession;
  SaveRecentTask();
  RecordIndex = 0;
  CollisionCount = 0;
  FWritten.clear();
  // Without a folder every file would go to the root of the file system.
  const QString folder = ExportSession->UnloadFolder.trimmed();
  if (folder.isEmpty() || folder == TTaskSession::SelectDirectoryText)
    throw EGravelin(QStringLiteral("No unload folder is set."));
  SetQueryOptions();
  OpenQuery();
  BindColumns();
}

void TLobExporter::SetQueryOptions() {
  DbQuery->Close();
  DbQuery->QueryRecCount = true;
  DbQuery->UniDirectional = true;
  DbQuery->FetchRows = 1;
}

void TLobExporter::OpenQuery() {
  ExportSession->BuildSql(TDictionaryNameFormatter(*Factory().GetDBDictionary()));
  DbQuery->SetSQL(ExportSession->Query);
  DbQuery->Open();
}

void TLobExporter::BindColumns() {
  const TLobExportSession &task = *ExportSession;
  NameColumn = task.NameType == ntFromField ? DbQuery->IndexOfField(task.NameField) : -1;
  ExtColumn = task.ExtType == eetFromField ? DbQuery->IndexOfField(task.ExtField) : -1;
  SubFolderColumn = task.SubFolderCreateType == sfcCreateByField ? DbQuery->IndexOfField(task.SubField) : -1;
  LobColumn = DbQuery->IndexOfField(task.LobField);
  if (!DbQuery->Field(LobColumn).IsLob())
    throw EGravelin(QStringLiteral("The column \"") + task.LobField +
                    QStringLiteral("\" is not a LOB column."));
}

void TLobExporter::CalculateTotal() {
  qint64 total = -1;
  try {
    total = DbQuery->RecordCount();
  } catch (const std::exception &) {
    // The dictionary answers 0 when it cannot count either; a true 0 and an unknown
    // count export the same rows, so both leave the total unknown.
    total = Factory().GetDBDictionary()->GetRecordCount(DbQuery->SQL());
    if (total <= 0) {
      total = -1;
      QueueWarning(
          QStringLiteral("Warning: the rows of the statement could not be counted; every row it yields "
                         "is exported."));
    }
  }
  Status().Total = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

void TLobExporter::BeginConvert() {
  TLobConverter::BeginConvert();
  FlushWarnings();
}

void TLobExporter::EndConvert() {
  if (CollisionCount > 0)
    Status().Notes << QString::number(CollisionCount) +
                          (CollisionCount == 1
                               ? QStringLiteral(" row wrote a file an earlier row had written.")
                               : QStringLiteral(" rows wrote a file an earlier row had written."));
  TLobConverter::EndConvert();
}

void TLobExporter::AfterConvert() { DbQuery->Close(); }

bool TLobExporter::HasNext() { return DbQuery->Active() && !DbQuery->Eof(); }

void TLobExporter::Next() {
  DbQuery->Next();
  ++RecordIndex;
}

void TLobExporter::ConvertOneRecord() {
  try {
    SaveCurrentLob();
  } catch (const std::exception &e) {
    ++Status().ErrorCount;
    ReportError(QStringLiteral("Serial: ") + QString::number(CurrentSerial()), e);
  }
}

QString TLobExporter::ColumnText(int index) {
  return DbQuery->IsNull(index) ? QString() : DbQuery->AsString(index);
}

QString TLobExporter::TargetPath() {
  const TLobExportSession &task = *ExportSession;
  const QString name =
      task.NameType != ntFromField ? QString::number(CurrentSerial()) : ColumnText(NameColumn);
  const QString ext = task.ExtType != eetFromField ? task.Ext : ColumnText(ExtColumn);
  QString subFolder;
  if (task.SubFolderCreateType == sfcCreatePer)
    subFolder = TExportFileNamer::BlockFolderName(CurrentSerial(), task.SubCount);
  else if (task.SubFolderCreateType == sfcCreateByField)
    subFolder = TExportFileNamer::ValueSubFolder(ColumnText(SubFolderColumn));
  return TExportFileNamer::FilePath(task.UnloadFolder, subFolder, TExportFileNamer::CleanName(name),
                                    TExportFileNamer::CleanExt(ext));
}

void TLobExporter::SaveCurrentLob() {
  const bool namesFirst = DbQuery->Connection()->GetDataAnyOrder() ||
                          (NameColumn < LobColumn && ExtColumn < LobColumn && SubFolderColumn < LobColumn);
  if (namesFirst)
    WriteInPlace(TargetPath());
  else
    WriteThenName();
}

void TLobExporter::WriteInPlace(const QString &path) {
  try {
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate)
      MakeFolder(QFileInfo(path).path());
    DbQuery->SaveToFile(LobColumn, path);
  } catch (const std::exception &e) {
    throw EInOutError(SaveError(e));
  }
  NoteWritten(path);
}

void TLobExporter::WriteThenName() {
  QString path;
  try {
    const QString root = ExportSession->UnloadFolder;
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate)
      MakeFolder(root);
    QTemporaryFile temp(root + QStringLiteral("/.gravelin-export-XXXXXX"));
    if (!temp.open())
      throw EInOutError(QStringLiteral("Cannot create a file in \"") + root + QStringLiteral("\". ") +
                        temp.errorString());
    DbQuery->SaveToDevice(LobColumn, temp);
    if (!temp.flush())
      throw EInOutError(QStringLiteral("Cannot write: ") + temp.errorString());
    path = TargetPath();
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate)
      MakeFolder(QFileInfo(path).path());
    temp.setPermissions(NewFilePermissions());
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
      throw CannotCreateFileError(path, QString::fromLocal8Bit(std::strerror(errno)));
    temp.setAutoRemove(false);
  } catch (const std::exception &e) {
    throw EInOutError(SaveError(e));
  }
  NoteWritten(path);
}

void TLobExporter::NoteWritten(const QString &path) {
  const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  const auto found = FWritten.constFind(key);
  if (found != FWritten.constEnd()) {
    ++CollisionCount;
    Status().Warn(QStringLiteral("Warning: Serial: ") + QString::number(CurrentSerial()) +
                  QStringLiteral(" wrote the file ") + path + QStringLiteral(" again; the file of Serial: ") +
                  QString::number(found.value()) + QStringLiteral(" was replaced."));
  }
  FWritten.insert(key, CurrentSerial());
}
