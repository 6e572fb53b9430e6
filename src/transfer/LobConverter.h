#pragma once

#include "transfer/IterativeConverter.h"

class TTaskSession;

// What every LOB transfer shares: the running record index, the task being run and
// the saving of that task as the recent task of its kind.
class TLobConverter : public TIterativeConverter {
public:
  // Window mode only: writes the task to "recent." + its extension in the per-user
  // application folder (replacing the former copy; no backup, no recent-list entry)
  // and logs its display name and the text written, at debug level.
  void SaveRecentTask();
  // The recent copy of tasks with that extension ("ilt" or "elt").
  static QString RecentTaskPath(const QString &fileExt);

  int RecordIndex = 0;             // 0-based position of the current record
  TTaskSession *Session = nullptr; // not owned; set by the subclass's BeforeConvert

protected:
  int CurrentRecordNo() const override { return RecordIndex + 1; }
};
