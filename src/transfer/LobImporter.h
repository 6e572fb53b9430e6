#pragma once

#include "dataaccess/FieldType.h"
#include "transfer/LobConverter.h"

#include <memory>

class TLobImportSession;

// What an import would do with one file, as a preview tells it.
struct TImportPreviewEntry {
  enum TAction { paInsert, paUpdate, paFail };
  QString Path;
  QString Key; // empty when the name gives none
  TAction Action = paFail;
  QString Reason; // why it would fail, or a note on an insert
  static QString ActionText(TAction action);
  // "<action>\t<key>\t<path>", then "\t<reason>" when there is one.
  QString Line() const;
};
class TFolderScanner;
class TDBDictionary;
class TDateFormatParser;

// Loads the files of a folder into a LOB column, one statement per file: an insert
// of a new row, or an update of the row whose key column equals the file's key. The
// key comes from the file name; a second column may receive the file's folder.
class TLobImporter : public TLobConverter {
public:
  explicit TLobImporter(TDBObjectFactory *factory = nullptr);
  ~TLobImporter() override;

  // The key a file name gives: the whole name, or the part before its first dot
  // (always for numeric key columns).
  static QString KeyOfFileName(const QString &fileName, bool numericKey, bool includeNameExt);
  // The message for a key a numeric key column cannot take.
  static QString NotNumericMessage(const QString &key, const QString &nameField);
  // The context line added for a value longer than the column.
  static const QString TruncationHint;

  TFieldType LobFieldKind = ftUnknown;
  TFieldType NameFieldKind = ftUnknown;
  TLobImportSession *ImportSession = nullptr; // not owned
  std::unique_ptr<TFolderScanner> Scanner;
  TDBDictionary *Dictionary = nullptr; // not owned
  QString DateFormat;
  std::unique_ptr<TDateFormatParser> DateParser;
  // Update runs: files whose key matched no row (converted, but nothing stored).
  int UnmatchedCount = 0;

  // Keys looked up by one statement of a preview.
  static constexpr int PreviewBatchSize = 100;
  // Scans the folder as a run would and tells per file, in the order of a run, the
  // key it yields and whether the run would insert, update or fail. The keys are
  // looked up in batches, one select per batch; nothing is written. Errors before
  // the files (a missing table or column) raise.
  QList<TImportPreviewEntry> Preview();
  // What the last preview noticed about the folder (unreadable sub folders...).
  QStringList PreviewWarnings;
  // The statements the last preview ran to look up keys.
  int PreviewStatements = 0;

protected:
  void BeforeConvert() override;
  void BeginConvert() override;
  void EndConvert() override;
  void AfterConvert() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  void CalculateTotal() override;

  void ReadFieldKinds();
  void PrepareSql();
  void ScanFolder();
  void ImportFile(const QString &path);

private:
  // The key a file yields and the value its parameter takes.
  struct TFileKey {
    QString Text;
    bool Numeric = false;
    qint64 Number = 0;
    QString ParamText; // the text bound when not numeric
  };
  enum TKeyFailure { kfNone, kfName, kfDate };
  // Raises for a key the column cannot take; failure then says which check refused it.
  // key.Text is set before any check.
  void KeyOfFile(const QString &path, TFileKey &key, TKeyFailure &failure);
  // The form of a key value for comparing the texts of keys and of column values.
  QString ComparableKey(const QString &text) const;
  void StartRun();
  bool WithFolder() const;
  QString Q(const QString &name) const;
  // The marker name of a column's parameter: the column name when it can be one.
  static QString ParamName(const QString &column, const QString &fallback);

  QString FNameParam, FLobParam, FFolderParam;
};
