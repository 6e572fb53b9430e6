#pragma once

#include "transfer/Manifest.h"

#include <QString>
#include <QStringList>

class TLobExportSession;
class TDBObjectFactory;

// What a check of an export folder found: its files against its manifest and,
// when the values were read, each row's value against its file.
struct TExportCheck {
  QString Folder;
  TFolderCheck Files;
  bool ValuesChecked = false;
  int ValuesRead = 0;
  QStringList ChangedValues; // files whose row now holds another value
  QStringList RowsWithoutFile;
  QString Error; // the value check could not run: why
  bool AllMatch() const {
    return Files.AllMatch() && Error.isEmpty() && ChangedValues.isEmpty() && RowsWithoutFile.isEmpty();
  }
  // One line per finding, then a summary line.
  QStringList Lines() const;
};

// Checks the files of folder against its manifest; with an export task and a
// session, also reads the task's rows and compares each value with what the
// manifest lists for its file. The task's folder and statement are put back.
TExportCheck CheckExport(const QString &folder, TLobExportSession *task = nullptr,
                         TDBObjectFactory *factory = nullptr);
