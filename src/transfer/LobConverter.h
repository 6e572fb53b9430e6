#pragma once

#include "transfer/IterativeConverter.h"

#include <QStringList>

#include <memory>

class TTaskSession;
class TUniQuery;
class TDBObjectFactory;

// What every LOB transfer shares: a query on the application's connection, the
// running record index, the task being run and the saving of that task as the
// recent task of its kind.
class TLobConverter : public TIterativeConverter {
public:
  // The query works on the factory's connection; without a factory, on the
  // installed host's (and on none when there is no host).
  explicit TLobConverter(TDBObjectFactory *factory = nullptr);
  ~TLobConverter() override;

  // Window mode only: writes the task to "recent." + its extension in the per-user
  // application folder (replacing the former copy; no backup, no recent-list entry)
  // and logs its display name and the text written, at debug level.
  void SaveRecentTask();
  // The recent copy of tasks with that extension ("ilt" or "elt").
  static QString RecentTaskPath(const QString &fileExt);

  TDBObjectFactory *ObjectFactory() const { return FObjectFactory; }

  std::unique_ptr<TUniQuery> DbQuery;
  // Set when the run stopped because the connection to the database was lost.
  bool ConnectionLost = false;
  int RecordIndex = 0;             // 0-based position of the current record
  TTaskSession *Session = nullptr; // not owned; set by the subclass's BeforeConvert

protected:
  int CurrentRecordNo() const override { return RecordIndex + 1; }
  void BeginConvert() override;
  void EndConvert() override;
  // Called with a record's failure before it is reported. When the failure is the
  // loss of the database connection, every later record would fail the same way:
  // the run stops after this record and its summary says why.
  void StopIfConnectionLost(const std::exception &error);
  // The factory, raising when there is none.
  TDBObjectFactory &Factory() const;
  // Warnings found before the status started (it clears its texts on start) wait
  // here until FlushWarnings passes them on.
  void QueueWarning(const QString &text) { FQueuedWarnings << text; }
  void FlushWarnings();
  // The queued warnings, taken out of the queue.
  QStringList TakeQueuedWarnings() {
    QStringList warnings;
    warnings.swap(FQueuedWarnings);
    return warnings;
  }

private:
  TDBObjectFactory *FObjectFactory = nullptr; // not owned
  QStringList FQueuedWarnings;
};
