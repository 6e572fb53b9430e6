/*
 * Runs an export task through the converter's hooks, writing each row's LOB value to its own file
 * or, in verify runs, only hashing and comparing it. BeforeConvert resets the run, loads the
 * previous manifest and, with SkipExisting, tries EveryFileThere; if every file is present the
 * rows are walked from FKept and no value is fetched, otherwise the query is opened and its
 * columns bound. Each value is written through TReplacingFile, after its name is known
 * (WriteInPlace) or before it, when an in-order driver has a naming column after the LOB
 * (WriteThenName). NoteWritten, NoteHash and NoteKept collect paths, collisions and manifest
 * entries; EndConvert writes the manifest, syncs the file systems written to and adds the notes.
 */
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

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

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
  // Passing nullptr makes realpath allocate the result, which is copied and released with
  // std::free. It returns null for a path that does not resolve.
  char *real = ::realpath(path.constData(), nullptr);
  if (!real)
    return QByteArray();
  QByteArray result(real);
  std::free(real);
  return result;
}

// mkpath creates every missing level and also succeeds when the folder exists already. Unlike
// MakeSubFolder, it follows links.
void MakeFolder(const QString &folder) {
  if (!QDir().mkpath(folder))
    throw EInOutError(QStringLiteral("Cannot create the folder \"") + folder + QStringLiteral("\""));
}

// Creates the missing levels of folder below root, from the left. A level that is
// a symbolic link is refused rather than followed, so no file of the run is ever
// written outside root through a link planted in it.
void MakeSubFolder(const QString &root, const QString &folder) {
  const QString cleanRoot = QDir::cleanPath(root);
  // Example: root "/out" and folder "/out/a/b" give "a/b". A folder equal to the root gives ".",
  // and nothing is created.
  const QString relative = QDir(cleanRoot).relativeFilePath(QDir::cleanPath(folder));
  if (relative == QLatin1String("."))
    return;
  QString level = cleanRoot;
  for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    level += QLatin1Char('/') + part;
    const QByteArray encoded = QFile::encodeName(level);
    struct stat st {};
    // lstat is used, not stat, so a link at this level is seen as the link itself. Only ENOENT
    // leads to mkdir. EEXIST from mkdir means the level appeared meanwhile, so lstat runs again to
    // see what stands there now.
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
  // The real paths are compared as whole components. Example: with root "/out", "/out2/x/" does
  // not start with "/out/" and is refused. A root of "/" gets no added slash. This also catches a
  // folder reached through ".." parts, and refuses a root that no longer resolves.
  const QByteArray realRoot = RealPath(QFile::encodeName(cleanRoot));
  const QByteArray realFolder = RealPath(QFile::encodeName(level));
  if (realRoot.isEmpty() || !(realFolder + '/').startsWith(realRoot == "/" ? realRoot : realRoot + '/'))
    throw EInOutError(QStringLiteral("The folder \"") + level +
                      QStringLiteral("\" lies outside the folder \"") + cleanRoot + QStringLiteral("\"."));
}
} // namespace

namespace {
// The size of the regular file at path (a link is not followed); -1 when there is none.
qint64 RegularFileSize(const QString &path) {
  // A missing path, a link and a folder all give -1. An empty regular file gives 0, which equals
  // the 0 that EveryFileThere uses for a NULL value.
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
    return -1;
  return qint64(st.st_size);
}
} // namespace

TLobExporter::TLobExporter(TDBObjectFactory *factory) : TLobConverter(factory) {}

TLobExporter::~TLobExporter() = default;

void TLobExporter::BeforeConvert() {
  if (!ExportSession)
    throw EGravelin(QStringLiteral("No export task to run."));
  Session = ExportSession;
  if (!VerifyValues)
    SaveRecentTask();
  // All run state is reset here, so one exporter can run again; lists from an earlier run are
  // cleared.
  RecordIndex = 0;
  CollisionCount = 0;
  ChangedValues.clear();
  MissingFiles.clear();
  FWritten.clear();
  FWrittenFolders.clear();
  // Without a folder every file would go to the root of the file system.
  const QString folder = ExportSession->UnloadFolder.trimmed();
  if (folder.isEmpty() || folder == TTaskSession::SelectDirectoryText)
    throw EGravelin(QStringLiteral("No unload folder is set."));
  FManifest = TManifest();
  FManifestBytes = 0;
  // The earlier manifest is read only to verify or to decide whether files can be kept. Otherwise
  // it is empty, so every Contains on it is false.
  FOldManifest = VerifyValues || ExportSession->SkipExisting ? TManifest::Read(ExportSession->UnloadFolder)
                                                             : TManifest();
  SetQueryOptions();
  FKept.clear();
  FEveryFileThere = false;
  // BuildSql runs first so that EveryFileThere can wrap Query. OpenQuery calls it again later, and
  // that call only finds nothing left to strip.
  if (ExportSession->SkipExisting && !VerifyValues) {
    ExportSession->BuildSql(TDictionaryNameFormatter(*Factory().GetDBDictionary()));
    FEveryFileThere = EveryFileThere();
  }
  // When every file is present, no query is opened and the rows come from FKept alone.
  if (FEveryFileThere)
    return;
  OpenQuery();
  BindColumns();
}

bool TLobExporter::EveryFileThere() {
  const TLobExportSession &task = *ExportSession;
  const TDBDictionary &dictionary = *Factory().GetDBDictionary();
  // Wrapping lets any statement yield lengths: "select a from t" becomes "select … from (select a
  // from t) gravelin_rows".
  const QString from = QStringLiteral(" from (") + task.Query + QStringLiteral(") gravelin_rows");
  const auto column = [&](const QString &name) {
    return QStringLiteral("gravelin_rows.") + dictionary.FormatObjectName(name);
  };
  try {
    TUniQuery query(DbQuery->Connection());
    // Only a binary value's length is the length of its file.
    query.SetSQL(QStringLiteral("select ") + column(task.LobField) + from + QStringLiteral(" where 1=0"));
    query.Open();
    if (!query.Field(0).IsLob() || !query.Field(0).IsBinary())
      return false;
    QStringList columns;
    // add returns the used column's position in the list, or -1. Example: name from a column,
    // fixed extension and block sub folders give name=0, ext=-1, sub=-1 and length=1.
    const auto add = [&](bool used, const QString &name) {
      if (!used)
        return -1;
      columns << column(name);
      return int(columns.size() - 1);
    };
    const int name = add(task.NameType == ntFromField, task.NameField);
    const int ext = add(task.ExtType == eetFromField, task.ExtField);
    const int sub = add(task.SubFolderCreateType == sfcCreateByField, task.SubField);
    const int length = int(columns.size());
    columns << QStringLiteral("length(") + column(task.LobField) + QLatin1Char(')');
    query.SetSQL(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + from);
    query.UniDirectional = true;
    query.Open();
    QList<TKeptFile> kept;
    // serial starts at 1 to match CurrentSerial, so names and block folders come out as they would
    // in the row-by-row path.
    for (int serial = 1; !query.Eof(); query.Next(), ++serial) {
      TKeptFile file;
      file.Path = TargetPathOf(query, serial, name, ext, sub);
      file.Size = query.IsNull(length) ? 0 : query.AsLargeInt(length);
      // One row whose file is missing, not regular, or of another size sends the whole run back to
      // reading every value; the list built so far is dropped.
      if (RegularFileSize(file.Path) != file.Size)
        return false;
      const QString relative = RelativePath(file.Path);
      // The file is hashed when the old manifest lists it, to check it is unchanged, or when this
      // run writes a manifest, to list it.
      if (FOldManifest.Contains(relative) || task.Manifest) {
        file.Hash = TManifest::HashFile(file.Path);
        if (FOldManifest.Contains(relative) && file.Hash != FOldManifest.Hash(relative))
          return false;
      }
      kept << file;
    }
    // FKept is assigned only after every row has passed.
    FKept = kept;
    return true;
  } catch (const std::exception &) {
    // A statement that cannot be wrapped is run as it is, row by row.
    return false;
  }
}

// The options are set on a closed query so they apply when OpenQuery opens it.
void TLobExporter::SetQueryOptions() {
  DbQuery->Close();
  DbQuery->QueryRecCount = true;
  DbQuery->UniDirectional = true;
  DbQuery->FetchRows = 1;
}

void TLobExporter::OpenQuery() {
  // Built once per run: a statement built already is kept as it is.
  ExportSession->BuildSql(TDictionaryNameFormatter(*Factory().GetDBDictionary()));
  DbQuery->SetSQL(ExportSession->Query);
  DbQuery->Open();
}

// IndexOfField finds columns by name. SaveCurrentLob compares these indices with LobColumn to
// choose the write path.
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
  if (FEveryFileThere) {
    Status().Total = int(FKept.size());
    return;
  }
  qint64 total = -1;
  try {
    // RecordCount may throw for statements it cannot count; the dictionary's count of the SQL is
    // tried then.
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
  // Clamped to int: a count above 2147483647 shows as that maximum, and -1 stays the unknown
  // marker.
  Status().Total = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

void TLobExporter::BeginConvert() {
  TLobConverter::BeginConvert();
  FlushWarnings();
}

void TLobExporter::EndConvert() {
  // No manifest after a verify, a stop or a lost connection, since it would list only the rows
  // handled so far.
  if (ExportSession->Manifest && !VerifyValues && !Stopped && !ConnectionLost)
    WriteManifest();
  // Runs even without a manifest, so files already written are synced. WriteManifest has added the
  // unload folder first.
  MakeWrittenDurable();
  if (Status().SkippedCount > 0)
    Status().Notes << QString::number(Status().SkippedCount) +
                          (Status().SkippedCount == 1
                               ? QStringLiteral(" row was skipped: its file was there already.")
                               : QStringLiteral(" rows were skipped: their files were there already."));
  if (CollisionCount > 0)
    Status().Notes << QString::number(CollisionCount) +
                          (CollisionCount == 1
                               ? QStringLiteral(" row wrote a file an earlier row had written.")
                               : QStringLiteral(" rows wrote a file an earlier row had written."));
  TLobConverter::EndConvert();
}

void TLobExporter::AfterConvert() { DbQuery->Close(); }

bool TLobExporter::HasNext() {
  if (FEveryFileThere)
    return RecordIndex < FKept.size();
  return DbQuery->Active() && !DbQuery->Eof();
}

void TLobExporter::Next() {
  // RecordIndex advances on the FKept path too, where it indexes FKept and gives CurrentSerial.
  ++RecordIndex;
  if (FEveryFileThere)
    return;
  try {
    DbQuery->Next();
  } catch (const std::exception &e) {
    // The next row could not be fetched: a lost connection ends the run with its
    // summary; any other failure still ends it as before.
    StopIfConnectionLost(e);
    // Only a lost connection is absorbed: it is counted and reported. Any other fetch failure
    // propagates.
    if (!ConnectionLost)
      throw;
    ++Status().ErrorCount;
    ReportError(QStringLiteral("Serial: ") + QString::number(CurrentSerial()), e);
  }
}

void TLobExporter::ConvertOneRecord() {
  if (FEveryFileThere) {
    const TKeptFile &file = FKept.at(RecordIndex);
    NoteKept(file.Path, file.Hash, file.Size);
    return;
  }
  // A failing row is counted and reported instead of ending the run.
  try {
    SaveCurrentLob();
  } catch (const std::exception &e) {
    ++Status().ErrorCount;
    StopIfConnectionLost(e);
    ReportError(QStringLiteral("Serial: ") + QString::number(CurrentSerial()), e);
  }
}

QString TLobExporter::ColumnText(TUniQuery &query, int index) {
  // NULL reads as an empty string, whatever AsString would give for it.
  return query.IsNull(index) ? QString() : query.AsString(index);
}

QString TLobExporter::TargetPath() {
  return TargetPathOf(*DbQuery, CurrentSerial(), NameColumn, ExtColumn, SubFolderColumn);
}

QString TLobExporter::TargetPathOf(TUniQuery &query, int serial, int nameColumn, int extColumn,
                                   int subFolderColumn) {
  const TLobExportSession &task = *ExportSession;
  // Example: serial 7, serial-number names and fixed Ext "pdf" give name "7" and extension "pdf",
  // in BlockFolderName(7, SubCount) when sub folders are per block.
  const QString name = task.NameType != ntFromField ? QString::number(serial) : ColumnText(query, nameColumn);
  const QString ext = task.ExtType != eetFromField ? task.Ext : ColumnText(query, extColumn);
  QString subFolder;
  if (task.SubFolderCreateType == sfcCreatePer)
    subFolder = TExportFileNamer::BlockFolderName(serial, task.SubCount);
  else if (task.SubFolderCreateType == sfcCreateByField)
    subFolder = TExportFileNamer::ValueSubFolder(ColumnText(query, subFolderColumn));
  return TExportFileNamer::FilePath(task.UnloadFolder, subFolder, TExportFileNamer::CleanName(name),
                                    TExportFileNamer::CleanExt(ext));
}

void TLobExporter::SaveCurrentLob() {
  // Unused columns are -1 and so always come before the LOB. Example: an in-order driver with the
  // LOB at 0 and the name at 1 takes WriteThenName.
  const bool namesFirst = DbQuery->Connection()->GetDataAnyOrder() ||
                          (NameColumn < LobColumn && ExtColumn < LobColumn && SubFolderColumn < LobColumn);
  if (VerifyValues) {
    VerifyCurrentValue(namesFirst);
  } else if (namesFirst) {
    const QString path = TargetPath();
    if (!ExportSession->SkipExisting || !KeepExisting(path))
      WriteInPlace(path);
  } else {
    WriteThenName();
  }
}

qint64 TLobExporter::SaveValue(QIODevice &device, QByteArray *hash) {
  // Without a hash pointer, the value goes straight to the device. With one, it passes through
  // THashingDevice, so no second read is needed.
  if (!hash)
    return DbQuery->SaveToDevice(LobColumn, device);
  THashingDevice hashing(&device);
  const qint64 bytes = DbQuery->SaveToDevice(LobColumn, hashing);
  *hash = hashing.HexHash();
  return bytes;
}

QString TLobExporter::RelativePath(const QString &path) const {
  // Example: folder "/out" and path "/out/a/b.pdf" give "a/b.pdf", the manifest's key.
  return QDir(QDir::cleanPath(ExportSession->UnloadFolder)).relativeFilePath(QDir::cleanPath(path));
}

bool TLobExporter::KeepExisting(const QString &path) {
  const qint64 size = RegularFileSize(path);
  if (size < 0)
    return false;
  const qint64 length = DbQuery->ValueLength(LobColumn);
  // A negative length means the driver cannot tell it, so the decision is made by writing the
  // value.
  if (length < 0) {
    // The driver does not tell the length: the value is read and compared.
    WriteUnlessSame(path, size);
    // true means the row is done either way, whether kept or rewritten by WriteUnlessSame.
    return true;
  }
  if (length != size)
    return false;
  const QString relative = RelativePath(path);
  QByteArray hash;
  if (FOldManifest.Contains(relative) || ExportSession->Manifest) {
    try {
      hash = TManifest::HashFile(path);
    } catch (const std::exception &) {
      // A file that cannot be hashed is not kept; the caller writes it again.
      return false;
    }
    // A file that is no longer what the earlier run wrote is written again.
    if (FOldManifest.Contains(relative) && hash != FOldManifest.Hash(relative))
      return false;
  }
  NoteKept(path, hash, size);
  return true;
}

void TLobExporter::WriteUnlessSame(const QString &path, qint64 existingSize) {
  QByteArray hash;
  try {
    const QString folder = QFileInfo(path).path();
    // Without Commit the new bytes never take a name, so returning early leaves the existing file
    // as it was.
    TReplacingFile file(folder);
    file.Open(path);
    const qint64 bytes = SaveValue(file.Device(), &hash);
    // Both size and hash must match. Example: the same 10 bytes with one byte changed give another
    // hash, and the file is replaced.
    if (bytes == existingSize && TManifest::HashFile(path) == hash) {
      NoteKept(path, hash, bytes); // the new file is dropped unnamed
      return;
    }
    file.Commit(path);
    NoteHash(path, hash, bytes);
  } catch (const std::exception &e) {
    throw EInOutError(SaveError(e));
  }
  // Reached only after Commit; a kept file returns earlier and never counts as a collision.
  NoteWritten(path);
}

void TLobExporter::NoteKept(const QString &path, const QByteArray &hash, qint64 size) {
  // Kept rows count as skipped and still enter this run's manifest, so a run that keeps everything
  // lists every file.
  ++Status().SkippedCount;
  if (ExportSession->Manifest)
    NoteHash(path, hash, size);
}

void TLobExporter::NoteHash(const QString &path, const QByteArray &hash, qint64 size) {
  if (!ExportSession->Manifest)
    return;
  const QString relative = RelativePath(path);
  // The size of each relative path is counted once; a second row writing the same file replaces
  // its hash without adding bytes.
  if (!FManifest.Contains(relative))
    FManifestBytes += size;
  FManifest.Add(relative, hash);
}

void TLobExporter::VerifyCurrentValue(bool namesFirst) {
  THashingDevice hashing;
  QString path;
  // Names are read before or after the value, by the same column-order rule as in SaveCurrentLob.
  if (namesFirst)
    path = TargetPath();
  DbQuery->SaveToDevice(LobColumn, hashing);
  if (!namesFirst)
    path = TargetPath();
  const QString relative = RelativePath(path);
  QByteArray expected = FOldManifest.Hash(relative);
  // Empty when the old manifest does not list the file; then the file itself is hashed, or the row
  // is reported when no file is there.
  if (expected.isEmpty()) {
    if (RegularFileSize(path) < 0) {
      MissingFiles << relative;
      ++Status().ErrorCount;
      ReportError(QStringLiteral("Serial: ") + QString::number(CurrentSerial()),
                  QStringLiteral("No file ") + relative + QStringLiteral(" holds the value of this row."));
      return;
    }
    expected = TManifest::HashFile(path);
  }
  if (hashing.HexHash() != expected) {
    ChangedValues << relative;
    ++Status().ErrorCount;
    ReportError(QStringLiteral("Serial: ") + QString::number(CurrentSerial()),
                QStringLiteral("The value of ") + relative +
                    QStringLiteral(" changed since it was exported."));
  }
}

void TLobExporter::WriteManifest() {
  const QString folder = ExportSession->UnloadFolder;
  try {
    // The folder is made first, since it may not exist yet.
    MakeFolder(folder);
    FManifest.Write(folder);
  } catch (const std::exception &e) {
    ++Status().ErrorCount;
    // A failed manifest counts as one error; the files written stay.
    ReportError(TManifest::ManifestPath(folder), e);
    return;
  }
  // The same form as NoteWritten's folder keys (absolute, cleaned, trailing '/'), so the set holds
  // the unload folder once.
  FWrittenFolders.insert(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/'));
  // The C locale keeps the byte count free of locale-specific grouping.
  const QLocale c(QLocale::C);
  Status().Notes << QStringLiteral("%1 lists %2 files of %3 bytes, written %4 by the statement: %5")
                        .arg(TManifest::ManifestPath(folder))
                        .arg(FManifest.Count())
                        .arg(c.toString(FManifestBytes))
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                        .arg(ExportSession->Query);
}

void TLobExporter::WriteInPlace(const QString &path) {
  try {
    const QString folder = QFileInfo(path).path();
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate) {
      // The root is made with mkpath, which follows links. Only the levels below it go through
      // MakeSubFolder, which refuses them.
      MakeFolder(ExportSession->UnloadFolder);
      MakeSubFolder(ExportSession->UnloadFolder, folder);
    }
    TReplacingFile file(folder);
    file.Open(path);
    QByteArray hash;
    // The value is hashed only when a manifest will list it.
    const qint64 bytes = SaveValue(file.Device(), ExportSession->Manifest ? &hash : nullptr);
    file.Commit(path);
    NoteHash(path, hash, bytes);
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
    QByteArray hash;
    // With SkipExisting the hash is needed too, as the only way left to compare with the existing
    // file once the value has been read.
    const bool hashed = ExportSession->Manifest || ExportSession->SkipExisting;
    const qint64 bytes = SaveValue(file.Device(), hashed ? &hash : nullptr);
    path = TargetPath();
    // The value is read before its name is known: the file there is kept when it
    // holds the same bytes.
    if (ExportSession->SkipExisting && RegularFileSize(path) == bytes && TManifest::HashFile(path) == hash) {
      NoteKept(path, hash, bytes);
      return;
    }
    // The sub folder is made only now, once the name gives its path.
    if (ExportSession->SubFolderCreateType != sfcDoNotCreate)
      MakeSubFolder(root, QFileInfo(path).path());
    file.Commit(path);
    NoteHash(path, hash, bytes);
  } catch (const std::exception &e) {
    throw EInOutError(SaveError(e));
  }
  NoteWritten(path);
}

void TLobExporter::MakeWrittenDurable() {
  // Folders on one file system share its write-back.
  QSet<dev_t> synced;
  // Example: three folders on one device lead to one SyncFileSystemOf call.
  for (const QString &folder : std::as_const(FWrittenFolders)) {
    struct stat st {};
    // A folder gone since holds nothing of the run any more.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || synced.contains(st.st_dev))
      continue;
    SyncFileSystemOf(folder);
    synced.insert(st.st_dev);
  }
  // Cleared so a later run syncs only its own folders.
  FWrittenFolders.clear();
}

void TLobExporter::NoteWritten(const QString &path) {
  // The key is absolute and cleaned, so two spellings of one file meet. The folder key keeps its
  // trailing '/'.
  const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  FWrittenFolders.insert(key.left(key.lastIndexOf(QLatin1Char('/')) + 1));
  const auto found = FWritten.constFind(key);
  if (found != FWritten.constEnd()) {
    ++CollisionCount;
    Status().Warn(QStringLiteral("Warning: Serial: ") + QString::number(CurrentSerial()) +
                  QStringLiteral(" wrote the file ") + path + QStringLiteral(" again; the file of Serial: ") +
                  QString::number(found.value()) + QStringLiteral(" was replaced."));
  }
  // Each write overwrites the serial, so a third write of a path names the second writer.
  FWritten.insert(key, CurrentSerial());
}
