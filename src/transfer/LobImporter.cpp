/*
 * Loads each file of a folder into a LOB column, one insert or update per file, and can preview
 * what such a run would do without writing anything. A run goes through BeforeConvert, which
 * checks the task and reads the kinds of the LOB and key columns, and BeginConvert, which builds
 * the one statement and scans the folder. The base loop then calls HasNext, ConvertOneRecord and
 * Next over the scanned files. ConvertOneRecord derives the key from the file name, binds it, the
 * file and optionally its folder, and executes. Preview shares StartRun, ReadFieldKinds,
 * ScanFolder and KeyOfFile with a run but only selects existing keys in batches.
 */
#include "transfer/LobImporter.h"

#include "dataaccess/DatabaseError.h"
#include "dataaccess/Query.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/DBUtil.h"
#include "transfer/DateFormatParser.h"
#include "transfer/FolderScanner.h"
#include "transfer/LobImportSession.h"
#include "transfer/TaskSession.h"
#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

const QString TLobImporter::TruncationHint =
    QStringLiteral("The LOB file size is big then LOB Max Column Size.");

namespace {
// String data, right truncation: the value is longer than its column.
constexpr char kRightTruncationState[] = "22001";

bool IsDateKind(TFieldType kind) { return kind == ftDate || kind == ftTime || kind == ftDateTime; }

// The kind a file is sent as: the column's own LOB kind, bytes for the other
// binary kinds, text for everything else.
TFieldType SendKind(TFieldType kind) {
  // A LOB column keeps its own kind; an ftBytes or ftVarBytes column is sent as ftBlob; any other
  // column, text or numeric, gets ftMemo text.
  if (IsLobFieldType(kind))
    return kind;
  switch (kind) {
  case ftBytes:
  case ftVarBytes:
    return ftBlob;
  default:
    return ftMemo;
  }
}

// The encoding an XML or HTML file declares other than UTF-8; it is changed to
// UTF-8 as the file's text is stored (see TextFileDecoder).
TDeclaredEncoding ChangedDeclaration(const QString &path) {
  // An open failure gives an empty result, so no declaration is found and no encoding note
  // follows.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return TDeclaredEncoding();
  // Only the first kDeclarationScanBytes bytes are searched for the declaration.
  const TDeclaredEncoding declared = FindDeclaredEncoding(QByteArrayView(file.read(kDeclarationScanBytes)));
  // A declaration that already says UTF-8 is dropped, since storing changes nothing about it.
  return declared.Found() && !declared.IsUtf8() ? declared : TDeclaredEncoding();
}

// The text a date, time or timestamp column takes from a date key.
QString DateParamText(TFieldType kind, const QDateTime &value) {
  // A date column gets the date part alone, a time column the time to the second, and a timestamp
  // both with milliseconds.
  if (kind == ftDate)
    return value.date().toString(QStringLiteral("yyyy-MM-dd"));
  if (kind == ftTime)
    return value.time().toString(QStringLiteral("HH:mm:ss"));
  return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
} // namespace

TLobImporter::TLobImporter(TDBObjectFactory *factory) : TLobConverter(factory) {}

TLobImporter::~TLobImporter() = default;

// For example, "42.pdf" gives "42" for a numeric column. For a text column "a.b.pdf" gives "a", or
// the whole name when includeNameExt is set. A name without a dot is returned whole in every case.
QString TLobImporter::KeyOfFileName(const QString &fileName, bool numericKey, bool includeNameExt) {
  const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
  if (dot < 0)
    return fileName;
  if (!numericKey && includeNameExt)
    return fileName;
  return fileName.left(dot);
}

QString TLobImporter::NotNumericMessage(const QString &key, const QString &nameField) {
  return QLatin1Char('"') + key + QStringLiteral("\" can not insert to field \"") + nameField +
         QLatin1Char('"');
}

// "DOC_ID" stays the marker name; "Doc Id" or "1st" cannot, so the fallback such as "KeyValue" is
// used.
QString TLobImporter::ParamName(const QString &column, const QString &fallback) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return identifier.match(column).hasMatch() ? column : fallback;
}

bool TLobImporter::WithFolder() const {
  // The folder column is written only when one is named and it is not the key column, which
  // already takes the key; this comparison is case-sensitive.
  return !ImportSession->FolderField.isEmpty() && ImportSession->FolderField != ImportSession->NameField;
}

QString TLobImporter::Q(const QString &name) const { return Dictionary->FormatObjectName(name); }

void TLobImporter::BeforeConvert() {
  // StartRun must come first: it checks the task and sets Dictionary, which ReadFieldKinds needs.
  StartRun();
  SaveRecentTask();
  ReadFieldKinds();
}

void TLobImporter::StartRun() {
  // Throws before any state of a previous run is reset.
  if (!ImportSession)
    throw EGravelin(QStringLiteral("No import task to run."));
  // Without them every statement would carry empty names to the server.
  if (ImportSession->Table.trimmed().isEmpty() || ImportSession->LobField.trimmed().isEmpty() ||
      ImportSession->NameField.trimmed().isEmpty())
    throw EGravelin(QStringLiteral("The import task does not name its table, LOB column and name column."));
  Session = ImportSession;
  // The counters start at zero for each run and each preview.
  RecordIndex = 0;
  UnmatchedCount = 0;
  // A fresh scanner and date parser per run, so no file list or detected date layout carries over;
  // AfterConvert releases both.
  Scanner = std::make_unique<TFolderScanner>();
  Dictionary = Factory().GetDBDictionary();
  DateParser = std::make_unique<TDateFormatParser>();
}

void TLobImporter::ReadFieldKinds() {
  const TLobImportSession &task = *ImportSession;
  DbQuery->Close();
  // "where 1=0" yields no rows but still describes the columns, so their kinds are read without
  // fetching data; a missing table or column raises here.
  DbQuery->SetSQL(QStringLiteral("select ") + Q(task.LobField) + QLatin1Char(',') + Q(task.NameField) +
                  QStringLiteral(" from ") + Dictionary->GetQualifiedTableName(task.Schema, task.Table) +
                  QStringLiteral(" where 1=0"));
  DbQuery->Open();
  // Field 0 is the LOB column and field 1 the key column, in the order of the select list.
  LobFieldKind = DbQuery->Field(0).DataType;
  NameFieldKind = DbQuery->Field(1).DataType;
  DbQuery->Close();
  // Cleared so that KeyOfFile detects the date layout anew from this run's first date key.
  DateFormat.clear();
}

void TLobImporter::PrepareSql() {
  const TLobImportSession &task = *ImportSession;
  // Column names that cannot stand after ":" get plain marker names instead.
  FNameParam = ParamName(task.NameField, QStringLiteral("KeyValue"));
  FLobParam = ParamName(task.LobField, QStringLiteral("LobValue"));
  FFolderParam = ParamName(task.FolderField, QStringLiteral("FolderValue"));
  // Markers are matched without regard to case: columns whose names differ only in
  // case ("a" and "A") would share one.
  const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  // For example, key column "ID" and LOB column "id" both give the marker "id". All three then
  // fall back to the fixed names, which are distinct from each other.
  if (same(FNameParam, FLobParam) ||
      (WithFolder() && (same(FFolderParam, FNameParam) || same(FFolderParam, FLobParam)))) {
    FNameParam = QStringLiteral("KeyValue");
    FLobParam = QStringLiteral("LobValue");
    FFolderParam = QStringLiteral("FolderValue");
  }
  const QString table = Dictionary->GetQualifiedTableName(task.Schema, task.Table);
  QString sql;
  if (task.ImportType == itInsert) {
    // The insert has the form (key, LOB[, folder]) values (:key, :LOB[, :folder]); the folder part
    // appears only when WithFolder holds.
    sql = QStringLiteral("insert into ") + table + QStringLiteral(" (") + Q(task.NameField) +
          QLatin1Char(',') + Q(task.LobField);
    if (WithFolder())
      sql += QLatin1Char(',') + Q(task.FolderField);
    sql += QStringLiteral(") values (:") + FNameParam + QStringLiteral(",:") + FLobParam;
    if (WithFolder())
      sql += QStringLiteral(",:") + FFolderParam;
    sql += QLatin1Char(')');
  } else {
    // Sets the LOB (and folder) of every row whose key column equals the key. A key matching no
    // row is counted in ImportFile, not raised.
    sql = QStringLiteral("update ") + table + QStringLiteral(" set ") + Q(task.LobField) +
          QStringLiteral(" = :") + FLobParam;
    if (WithFolder())
      sql += QLatin1Char(',') + Q(task.FolderField) + QStringLiteral(" = :") + FFolderParam;
    sql += QStringLiteral(" where ") + Q(task.NameField) + QStringLiteral(" = :") + FNameParam;
  }
  // The statement is set once here; each file only rebinds the parameters and executes it.
  DbQuery->Close();
  DbQuery->SetSQL(sql);
}

void TLobImporter::ScanFolder() {
  const TLobImportSession &task = *ImportSession;
  QString ext = task.Ext;
  // A leading dot is removed, so ".pdf" and "pdf" both give the mask "*.pdf".
  if (ext.startsWith(QLatin1Char('.')))
    ext.remove(0, 1);
  Scanner->Clear();
  const QString folder = task.LoadFolder.trimmed();
  // An empty folder would mean the root of the file system, which nobody asks for.
  if (folder.isEmpty() || folder == TTaskSession::SelectDirectoryText || !QFileInfo(folder).isDir()) {
    // Not an error: the scan is skipped and only a warning is queued.
    QueueWarning(QStringLiteral("Warning: the load folder \"") + task.LoadFolder +
                 QStringLiteral("\" does not exist; no file was imported."));
    return;
  }
  // One folder gives the same paths (and folder column values) however it was
  // typed: relative or absolute, with or without a trailing or doubled "/".
  Scanner->SetFolder(QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath()));
  // An empty extension gives the mask "*.*".
  Scanner->SetMask(ext.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + ext);
  Scanner->SetIncludeSubFolders(task.IncludeSubFolder);
  Scanner->Scan();
  // Scanner warnings join the queue with the folder warning; BeginConvert flushes them, and
  // Preview takes them instead.
  for (const QString &warning : Scanner->Warnings)
    QueueWarning(warning);
}

void TLobImporter::BeginConvert() {
  // The statement and the file list are ready before the base BeginConvert runs; the queued
  // warnings are flushed after it.
  PrepareSql();
  ScanFolder();
  TLobConverter::BeginConvert();
  FlushWarnings();
}

void TLobImporter::EndConvert() {
  // Only update runs count; for example, 3 gives "3 files matched no row and were not stored.",
  // and 1 uses the singular wording.
  if (UnmatchedCount > 0)
    Status().Notes << QString::number(UnmatchedCount) +
                          (UnmatchedCount == 1
                               ? QStringLiteral(" file matched no row and was not stored.")
                               : QStringLiteral(" files matched no row and were not stored."));
  TLobConverter::EndConvert();
}

void TLobImporter::AfterConvert() {
  // Also Preview's cleanup through its scope guard, even when StartRun threw; resetting empty
  // pointers does nothing.
  DbQuery->Close();
  DateParser.reset();
  Scanner.reset();
}

// RecordIndex runs from 0 to FileCount - 1 in the scanner's order.
bool TLobImporter::HasNext() { return RecordIndex < Scanner->FileCount; }

void TLobImporter::Next() { ++RecordIndex; }

void TLobImporter::CalculateTotal() { Status().Total = Scanner->FileCount; }

void TLobImporter::ConvertOneRecord() {
  const QString path = Scanner->Files[RecordIndex];
  try {
    // A file the scanner could not read is reported as an input/output error under its path, and
    // the run goes on with the next file.
    const auto failure = Scanner->Failures.constFind(RecordIndex);
    if (failure != Scanner->Failures.constEnd())
      throw EInOutError(failure.value());
    ImportFile(path);
  } catch (const EDatabaseError &e) {
    // StopIfConnectionLost sees each database error before it is reported under the file's path.
    ++Status().ErrorCount;
    StopIfConnectionLost(e);
    QString context = path;
    // A right-truncation error adds TruncationHint after the path, each between line breaks.
    if (e.SqlState == QLatin1String(kRightTruncationState))
      context = path + QLatin1String(sLineBreak) + TruncationHint + QLatin1String(sLineBreak);
    ReportError(context, e.Message());
  } catch (const std::exception &e) {
    // Any other failure, such as a refused key or an unreadable file, is counted and reported with
    // the path.
    ++Status().ErrorCount;
    ReportError(path, ExceptionMessage(e));
  }
}

void TLobImporter::KeyOfFile(const QString &path, TFileKey &key, TKeyFailure &failure) {
  const TLobImportSession &task = *ImportSession;
  // The outputs are reset first, and failure names the check under way before it can throw, so a
  // catcher such as Preview knows which step refused the key.
  key = TFileKey();
  key.Numeric = IsNumericFieldType(NameFieldKind);
  key.Text = KeyOfFileName(QFileInfo(path).fileName(), key.Numeric, task.IncludeNameExt);
  failure = kfNone;
  if (key.Numeric) {
    // For example, "1_000.pdf" gives "1_000", then "1000" without underscores, bound as the
    // integer 1000; "abc.pdf" fails as kfName.
    key.Text.remove(QLatin1Char('_'));
    bool ok = false;
    key.Number = key.Text.toLongLong(&ok);
    if (!ok) {
      failure = kfName;
      throw EGravelin(NotNumericMessage(key.Text, task.NameField));
    }
  } else if (IsDateKind(NameFieldKind)) {
    // failure stays kfDate while the layout is detected and the key parsed, so a throw from either
    // reads as a date failure; it is cleared only on success.
    failure = kfDate;
    if (DateFormat.isEmpty())
      DateFormat = DateParser->DetectFormat(key.Text);
    // A key in another layout than the run's first one fails instead of becoming 1900.
    key.ParamText = DateParamText(NameFieldKind, DateParser->ParseMatchingDateTime(key.Text, DateFormat));
    failure = kfNone;
  } else {
    // Text keys are bound unchanged, with the extension when IncludeNameExt kept it.
    key.ParamText = key.Text;
  }
}

void TLobImporter::ImportFile(const QString &path) {
  const TLobImportSession &task = *ImportSession;
  const QFileInfo info(path);
  TKeyFailure failure = kfNone;
  TFileKey fileKey;
  // A refused key throws before any parameter is bound, so nothing executes for that file.
  KeyOfFile(path, fileKey, failure);
  const QString &key = fileKey.Text;
  TUniParam &keyParam = DbQuery->ParamByName(FNameParam);
  if (fileKey.Numeric)
    keyParam.SetAsInteger(fileKey.Number);
  else
    keyParam.SetAsString(fileKey.ParamText);
  if (WithFolder()) {
    // The folder part of the scanned path; an empty one becomes ".", and it is stored with the
    // platform's native separators.
    QString folder = info.path();
    if (folder.isEmpty())
      folder = QStringLiteral(".");
    DbQuery->ParamByName(FFolderParam).SetAsString(QDir::toNativeSeparators(folder));
  }
  const TFieldType sendKind = SendKind(LobFieldKind);
  DbQuery->ParamByName(FLobParam).LoadFromFile(path, sendKind);
  // Only text send kinds are checked, before execution; the note itself is given only after a
  // successful store.
  const TDeclaredEncoding declared =
      IsTextLobFieldType(sendKind) ? ChangedDeclaration(path) : TDeclaredEncoding();
  DbQuery->Execute();
  // No affected row in an update means the key matched nothing; it is counted and warned, not
  // added to ErrorCount, and the encoding note is skipped.
  if (task.ImportType != itInsert && DbQuery->RowsAffected() == 0) {
    ++UnmatchedCount;
    Status().Warn(QStringLiteral("Warning: no row has the key \"") + key + QStringLiteral("\"; the file ") +
                  path + QStringLiteral(" was not stored."));
  } else if (declared.Found()) {
    // known picks the wording: read in the declared encoding, or read as plain text when that name
    // is unknown.
    const bool known = TTextDecoder(declared.Name, TTextEncoding::Utf8).KnowsName();
    Status().Warn(path + QStringLiteral(": declares the encoding \"") + declared.Name +
                  (known ? QStringLiteral("\", was read in it")
                         : QStringLiteral("\", which is unknown here, and was read as plain text")) +
                  QStringLiteral("; stored as Unicode, its declaration now says \"UTF-8\"."));
  }
}

QString TImportPreviewEntry::ActionText(TAction action) {
  switch (action) {
  case paInsert:
    return QStringLiteral("insert");
  case paUpdate:
    return QStringLiteral("update");
  // paFail, and any value outside the enum, reads as "fail".
  default:
    return QStringLiteral("fail");
  }
}

QString TImportPreviewEntry::Line() const {
  // For example, "update", the key "42" and the path joined by tabs; a reason becomes a fourth
  // tab-separated field.
  QString line = ActionText(Action) + QLatin1Char('\t') + Key + QLatin1Char('\t') + Path;
  if (!Reason.isEmpty())
    line += QLatin1Char('\t') + Reason;
  return line;
}

// Brings a file's key and a value read back from the database to one form before they are
// compared.
QString TLobImporter::ComparableKey(const QString &text) const {
  if (IsNumericFieldType(NameFieldKind)) {
    bool ok = false;
    // For example, " 0042" gives "42"; "42.0" fails as an integer, parses as a double and also
    // gives "42".
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok)
      return QString::number(number);
    const double real = text.trimmed().toDouble(&ok);
    return ok ? QString::number(qint64(real)) : text.trimmed();
  }
  if (NameFieldKind == ftDate)
    return text.trimmed().left(10);
  if (NameFieldKind == ftTime)
    return text.trimmed().left(8);
  if (NameFieldKind == ftDateTime) {
    QString iso = text.trimmed();
    // The blank between date and time becomes "T" for ISO parsing; the result uses DateParamText's
    // layout, so both sides compare equal.
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    const QDateTime value = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : text.trimmed();
  }
  // Fixed-length character columns give their values padded with blanks.
  QString plain = text;
  // Only trailing blanks are removed; leading ones still count.
  while (plain.endsWith(QLatin1Char(' ')))
    plain.chop(1);
  return plain;
}

QList<TImportPreviewEntry> TLobImporter::Preview() {
  PreviewWarnings.clear();
  PreviewStatements = 0;
  QList<TImportPreviewEntry> entries;
  // The guard calls AfterConvert on every exit, also when StartRun, a scan or a query throws.
  const auto finish = qScopeGuard([this] { AfterConvert(); });
  StartRun();
  ReadFieldKinds();
  ScanFolder();
  // Taken into PreviewWarnings instead of being flushed into a run's status.
  PreviewWarnings = TakeQueuedWarnings();
  struct TLookup {
    qsizetype Entry;
    TFileKey Key;
  };
  QList<TLookup> lookups;
  // Each scanned file gets an entry in scan order; only those with a usable key and an openable
  // file also get a lookup pointing back at their entry.
  for (int i = 0; i < Scanner->FileCount; ++i) {
    TImportPreviewEntry entry;
    entry.Path = Scanner->Files[i];
    const auto failure = Scanner->Failures.constFind(i);
    if (failure != Scanner->Failures.constEnd()) {
      entry.Reason = QStringLiteral("file unreadable: ") + failure.value();
      entries << entry;
      continue;
    }
    TKeyFailure keyFailure = kfNone;
    TFileKey key;
    try {
      KeyOfFile(entry.Path, key, keyFailure);
    } catch (const std::exception &e) {
      // key.Text is set before KeyOfFile can throw, so the entry shows the refused key; the
      // failure kind picks the prefix.
      entry.Key = key.Text;
      entry.Reason = (keyFailure == kfDate ? QStringLiteral("date not recognised: ")
                                           : QStringLiteral("name not allowed: ")) +
                     ExceptionMessage(e);
      entries << entry;
      continue;
    }
    entry.Key = key.Text;
    // Opened only to check that it can be read; it closes when file leaves scope.
    QFile file(entry.Path);
    if (!file.open(QIODevice::ReadOnly)) {
      entry.Reason = QStringLiteral("file unreadable: ") + file.errorString();
      entries << entry;
      continue;
    }
    lookups << TLookup{entries.size(), key};
    entries << entry;
  }
  const TLobImportSession &task = *ImportSession;
  const QString select = QStringLiteral("select ") + Q(task.NameField) + QStringLiteral(" from ") +
                         Dictionary->GetQualifiedTableName(task.Schema, task.Table) +
                         QStringLiteral(" where ") + Q(task.NameField) + QStringLiteral(" in (");
  // For example, 250 lookups give batches of 100, 100 and 50, so three selects, each with markers
  // :k0 to :k(count-1).
  for (qsizetype first = 0; first < lookups.size(); first += PreviewBatchSize) {
    const qsizetype count = std::min<qsizetype>(PreviewBatchSize, lookups.size() - first);
    QStringList markers;
    for (qsizetype i = 0; i < count; ++i)
      markers << QStringLiteral(":k") + QString::number(i);
    DbQuery->Close();
    DbQuery->SetSQL(select + markers.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (qsizetype i = 0; i < count; ++i) {
      const TFileKey &key = lookups[first + i].Key;
      // mid(1) drops the ":" to get the parameter name, for example "k3".
      TUniParam &param = DbQuery->ParamByName(markers[i].mid(1));
      if (key.Numeric)
        param.SetAsInteger(key.Number);
      else
        param.SetAsString(key.ParamText);
    }
    DbQuery->Open();
    ++PreviewStatements;
    QSet<QString> found;
    // The database's key values are normalised by ComparableKey; null keys are skipped.
    for (; !DbQuery->Eof(); DbQuery->Next())
      if (!DbQuery->IsNull(0))
        found.insert(ComparableKey(DbQuery->AsString(0)));
    DbQuery->Close();
    for (qsizetype i = 0; i < count; ++i) {
      const TLookup &lookup = lookups[first + i];
      TImportPreviewEntry &entry = entries[lookup.Entry];
      // The file's key goes through the same normalisation, numeric keys from their integer value.
      const bool exists = found.contains(
          ComparableKey(lookup.Key.Numeric ? QString::number(lookup.Key.Number) : lookup.Key.ParamText));
      // An insert stays paInsert even when the key exists, with a note. For an update a missing
      // key leaves the entry at paFail with its reason, as a run would warn.
      if (task.ImportType == itInsert) {
        entry.Action = TImportPreviewEntry::paInsert;
        if (exists)
          entry.Reason = QStringLiteral("a row with this key exists already");
      } else if (exists) {
        entry.Action = TImportPreviewEntry::paUpdate;
      } else {
        entry.Reason = QStringLiteral("no row has this key");
      }
    }
  }
  return entries;
}
