#pragma once

#include "dataaccess/FieldType.h"
#include "transfer/LobConverter.h"

#include <memory>

class TLobImportSession;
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
  bool WithFolder() const;
  QString Q(const QString &name) const;
  // The marker name of a column's parameter: the column name when it can be one.
  static QString ParamName(const QString &column, const QString &fallback);

  QString FNameParam, FLobParam, FFolderParam;
};
