#pragma once

#include "transfer/TaskSession.h"

class TSqlNameFormatter;

// Whether and how exported files are spread over sub folders.
enum TSubFolderCreateType : unsigned char {
  sfcDoNotCreate = 0,   // every file in the unload folder
  sfcCreatePer = 1,     // one sub folder per SubCount rows
  sfcCreateByField = 2, // the sub folder named by the column SubField
};

// Where an exported file's name comes from.
enum TNameType : int {
  ntFromField = 0,    // the column NameField
  ntSerialNumber = 1, // the row's serial number
};

// Where an exported file's extension comes from.
enum TExportExtType : int {
  eetFromField = 0, // the column ExtField
  eetFixed = 1,     // the fixed extension Ext
};

// An export task: the rows to read (a table with an optional condition, or a free
// query), the LOB column, how each file is named and where it goes. Saved as an
// ".elt" file with one section, "Export"; builds the SELECT the exporter runs.
class TLobExportSession : public TTaskSession {
public:
  static const QString Section;
  static const QString RecentKey;

  TLobExportSession();

  void SaveToFile(const QString &fileName) override;
  void LoadFromFile(const QString &fileName) override;
  bool SameAs(const TTaskSession &other) const override;
  void WriteToFile(const QString &fileName) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateNew() const override;
  QString GetDescription() const override;

  // Stores 1 and 2 as they are and any other value as 0.
  void SetSubFolderCreateType(int value);
  // Leaves the statement to run in Query: Query itself when it is not empty,
  // otherwise a SELECT of the LOB column and the naming columns in use from the
  // table, with the condition. A final ";" is removed.
  void BuildSql(const TSqlNameFormatter &names);

  int FromType = 0; // 0: rows of a table; 1: rows of a query
  QString Schema;
  QString Table;
  QString Where; // condition for the table, one line
  QString Query; // free SELECT, one line; receives the built statement
  QString LobField;
  TNameType NameType = ntFromField;
  QString NameField;
  TExportExtType ExtType = eetFromField;
  QString ExtField;
  QString Ext;
  QString UnloadFolder;
  TSubFolderCreateType SubFolderCreateType = sfcDoNotCreate;
  int SubCount = 0; // rows per sub folder for sfcCreatePer
  QString SubField; // column naming the sub folder for sfcCreateByField
  // Write "SHA256SUMS" with the hash of every file of the run into UnloadFolder.
  bool Manifest = false;
  // Keep a row's file that is already there with the value's length (and, when a
  // manifest lists it, its hash) instead of writing it again.
  bool SkipExisting = false;

private:
  void ReadFromFile(const QString &fileName);
};
