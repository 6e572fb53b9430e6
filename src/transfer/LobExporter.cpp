#include "transfer/LobExporter.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "transfer/DictionaryNameFormatter.h"
#include "transfer/ExportFileNamer.h"
#include "transfer/LobExportSession.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/ReplacingFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

namespace {
QString SaveError(const std::exception &e) {
  return ExceptionMessage(e) + QStringLiteral(". On Save LOB to file.");
}

// The real path of an existing folder; empty when it has none.
QByteArray RealPath(const QByteArray &path) {
  char *real = ::realpath(path.constData(), nullptr);
  if (!real)
    return QByteArray();
  QByteArray result(real);
  std::free(real);
  return result;
}

void MakeFolder(const QString &folder) {
  if (!QDir().mkpath(folder))
    throw EInOutError(QStringLiteral("Cannot create the folder \"") + folder + QStringLiteral("\""));
}

// Creates the missing levels of folder below root, from the left. A level that is
// a symbolic link is refused rather than followed, so no file of the run is ever
// written outside root through a link planted in it.
void MakeSubFolder(const QString &root, const QString &folder) {
  const QString cleanRoot = QDir::cleanPath(root);
  const QString relative = QDir(cleanRoot).relativeFilePath(QDir::cleanPath(folder));
  if (relative == QLatin1String("."))
    return;
  QString level = cleanRoot;
  for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    level += QLatin1Char('/') + part;
    const QByteArray encoded = QFile::encodeName(level);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0) {
      if (errno != ENOENT || (::mkdir(encoded.constData(), 0777) != 0 && errno != EEXIST))
        throw EInOutError(QStringLiteral("Cannot create the folder \"") + level + QStringLiteral("\". ") +
                          qt_error_string(errno));
      if (::lstat(encoded.constData(), &st) != 0)
        throw EInOutError(QStringLiteral("Cannot create the folder \"") + level + QStringLiteral("\". ") +
                          qt_error_string(errno));
    }
    if (S_ISLNK(st.st_mode))
      throw EInOutError(QStringLiteral("The folder \"") + level +
                        QStringLiteral("\" is a symbolic link; no file is written through it."));
    if (!S_ISDIR(st.st_mode))
      throw EInOutError(QStringLiteral("Cannot create the folder \"") + level +
                        QStringLiteral("\". A file of that name exists."));
  }
  const QByteArray realRoot = RealPath(QFile::encodeName(cleanRoot));
  const QByteArray realFolder = RealPath(QFile::encodeName(level));
  if (realRoot.isEmpty() || !(realFolder + '/').startsWith(realRoot == "/" ? realRoot : realRoot + '/'))
    throw EInOutError(QStringLiteral("The folder \"") + level +
                      QStringLiteral("\" lies outside the folder \"") + cleanRoot + QStringLiteral("\"."));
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
  FWrittenFolders.clear();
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
  MakeWrittenDurable();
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
  ++RecordIndex;
  try {
    DbQuery->Next();
  } catch (const std::exception &e) {
    // The next row could not be fetched: a lost connection ends the run with its
    // summary; any other failure still ends it as before.
    StopIfConnectionLost(e);
    if (!ConnectionLost)
      throw;
    ++Status().ErrorCount;
    ReportError(QStringLiteral("Serial: ") + QString::number(CurrentSerial()), e);
  }
}

void TLobExporter::ConvertOneRecord() {
  try {
    SaveCurrentLob();
  } catch (const std::exception &e) {
    ++Status().ErrorCount;
    StopIfConnectionLost(e);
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
    const QString folder = QFileInfo(path).path();
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate) {
      MakeFolder(ExportSession->UnloadFolder);
      MakeSubFolder(ExportSession->UnloadFolder, folder);
    }
    TReplacingFile file(folder);
    file.Open(path);
    DbQuery->SaveToDevice(LobColumn, file.Device());
    file.Commit(path);
  } catch (const std::exception &e) {
    throw EInOutError(SaveError(e));
  }
  NoteWritten(path);
}

void TLobExporter::WriteThenName() {
  QString path;
  try {
    // The name is known only after the value has been read: the file is written in
    // the target folder first and renamed into its sub folder.
    const QString root = ExportSession->UnloadFolder;
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate)
      MakeFolder(root);
    TReplacingFile file(root);
    file.Open();
    DbQuery->SaveToDevice(LobColumn, file.Device());
    path = TargetPath();
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate)
      MakeSubFolder(root, QFileInfo(path).path());
    file.Commit(path);
  } catch (const std::exception &e) {
    throw EInOutError(SaveError(e));
  }
  NoteWritten(path);
}

void TLobExporter::MakeWrittenDurable() {
  // Folders on one file system share its write-back.
  QSet<dev_t> synced;
  for (const QString &folder : std::as_const(FWrittenFolders)) {
    struct stat st {};
    // A folder gone since holds nothing of the run any more.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || synced.contains(st.st_dev))
      continue;
    SyncFileSystemOf(folder);
    synced.insert(st.st_dev);
  }
  FWrittenFolders.clear();
}

void TLobExporter::NoteWritten(const QString &path) {
  const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  FWrittenFolders.insert(key.left(key.lastIndexOf(QLatin1Char('/')) + 1));
  const auto found = FWritten.constFind(key);
  if (found != FWritten.constEnd()) {
    ++CollisionCount;
    Status().Warn(QStringLiteral("Warning: Serial: ") + QString::number(CurrentSerial()) +
                  QStringLiteral(" wrote the file ") + path + QStringLiteral(" again; the file of Serial: ") +
                  QString::number(found.value()) + QStringLiteral(" was replaced."));
  }
  FWritten.insert(key, CurrentSerial());
}
