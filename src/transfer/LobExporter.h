#pragma once

#include "transfer/LobConverter.h"
#include "transfer/Manifest.h"

#include <QHash>
#include <QSet>

class TLobExportSession;

// Writes the LOB values of a table's or a query's rows to files, one per row, named
// from a column or the serial number, with an extension from a column or a fixed
// text, optionally in sub folders per block of rows or per column value. Each file
// appears whole or not at all: it is written unnamed (or under a hidden name) and
// named once complete.
// The files of a run are made durable together at its end, before it reports.
class TLobExporter : public TLobConverter {
public:
  explicit TLobExporter(TDBObjectFactory *factory = nullptr);
  ~TLobExporter() override;

  int CurrentSerial() const { return RecordIndex + 1; }

  TLobExportSession *ExportSession = nullptr; // not owned
  // Column indices in the query's result; -1 when not used.
  int LobColumn = -1;
  int NameColumn = -1;
  int ExtColumn = -1;
  int SubFolderColumn = -1;
  // Rows of this run that wrote a file an earlier row of the run had written.
  int CollisionCount = 0;
  // Verifying instead of exporting: each row's value is hashed and compared with
  // what the manifest of the folder lists for its file (with the file itself when
  // the manifest does not list it); nothing is written. A value that differs, or a
  // row without a file, counts as a failed record.
  bool VerifyValues = false;
  // Verify runs: the files (relative to the folder) whose value differs, and those
  // of rows that have no file.
  QStringList ChangedValues;
  QStringList MissingFiles;

protected:
  void BeforeConvert() override;
  void BeginConvert() override;
  void EndConvert() override;
  void AfterConvert() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CalculateTotal() override;

  void SetQueryOptions();
  void OpenQuery();
  void BindColumns();
  void SaveCurrentLob();

private:
  // The target path of the current row from its naming columns.
  QString TargetPath();
  // The target path of serial from the naming columns of query (-1: not used).
  QString TargetPathOf(TUniQuery &query, int serial, int nameColumn, int extColumn, int subFolderColumn);
  static QString ColumnText(TUniQuery &query, int index);
  // SkipExisting: whether every row's file is there already, learned from the rows'
  // naming columns and the values' lengths alone, without reading any value. When
  // it answers true, FKept holds each row's file and the values are never fetched.
  bool EveryFileThere();
  struct TKeptFile {
    QString Path;
    QByteArray Hash;
    qint64 Size = 0;
  };
  QList<TKeptFile> FKept;
  bool FEveryFileThere = false;
  // Streams the LOB value into a new file that takes the name path once complete.
  void WriteInPlace(const QString &path);
  // For drivers that read columns in order only, when a naming column comes after
  // the LOB: the value goes to a temporary file first, the names are read after.
  void WriteThenName();
  void NoteWritten(const QString &path);
  // The value into device; with hash, its SHA-256 in hex as it passes.
  qint64 SaveValue(QIODevice &device, QByteArray *hash);
  // The path relative to the unload folder, as the manifest lists it.
  QString RelativePath(const QString &path) const;
  // SkipExisting: true when the row's file is there and is kept (or was written
  // here already, when the value's length had to be read to know).
  bool KeepExisting(const QString &path);
  // The value into a new file; the file at path is kept when it has the same bytes.
  void WriteUnlessSame(const QString &path, qint64 existingSize);
  // The existing file at path has size and hash: it is kept for this row.
  void NoteKept(const QString &path, const QByteArray &hash, qint64 size);
  void NoteHash(const QString &path, const QByteArray &hash, qint64 size);
  void VerifyCurrentValue(bool namesFirst);
  // Writes the manifest of a whole run.
  void WriteManifest();
  // One write-back of each file system the run wrote to.
  void MakeWrittenDurable();

  // Path written -> serial of the row that wrote it, in this run.
  QHash<QString, int> FWritten;
  // Folders that received a file in this run.
  QSet<QString> FWrittenFolders;
  // The manifest found in the folder at the start, and the one of this run.
  TManifest FOldManifest;
  TManifest FManifest;
  qint64 FManifestBytes = 0;
};
