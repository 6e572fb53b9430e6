#pragma once

#include "transfer/TaskSession.h"

// An import task: the folder whose files are loaded, the table and columns that
// receive them, how the key is formed and whether rows are inserted or updated.
// Saved as an ".ilt" file with one section, "Import".
class TLobImportSession : public TTaskSession {
public:
  static const QString Section;
  static const QString RecentKey;

  TLobImportSession();

  void SaveToFile(const QString &fileName) override;
  void LoadFromFile(const QString &fileName) override;
  bool SameAs(const TTaskSession &other) const override;
  void WriteToFile(const QString &fileName) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateNew() const override;
  QString GetDescription() const override;

  QString Schema;
  QString Table;
  QString LobField;
  QString LoadFolder;
  bool IncludeSubFolder = false;
  QString NameField;
  bool HasFolderField = false;
  QString FolderField; // empty when HasFolderField is false
  bool IncludeNameExt = false;
  int ImportType = 0; // 0: insert a row per file; 1: update the row whose key matches
  int ExtType = 0;    // 0: all files; 1: only files with the extension Ext
  QString Ext;        // without a leading dot; empty when ExtType is 0

private:
  void ReadFromFile(const QString &fileName);
};
