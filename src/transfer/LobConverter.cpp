/*
 * Holds what LOB transfer runs share on top of the iterative converter. It keeps a query bound to
 * a factory's connection and detects a lost connection, which stops the run and is noted in the
 * status. It also queues warnings raised before the status starts, and saves the running task as
 * the recent task of its kind.
 */
#include "transfer/LobConverter.h"

#include "dataaccess/Connection.h"
#include "dataaccess/DatabaseError.h"
#include "dataaccess/Query.h"
#include "db/DBObjectFactory.h"
#include "log/Logger.h"
#include "transfer/TaskSession.h"
#include "transfer/TransferHost.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/Folders.h"
#include "util/RunMode.h"

#include <QFile>

TLobConverter::TLobConverter(TDBObjectFactory *factory) : FObjectFactory(factory) {
  // Without a factory, the installed host's current factory is used; when there is neither, the
  // query gets no connection and Factory() raises later.
  if (!FObjectFactory)
    if (const TTransferHost *host = TTransferHost::Installed())
      FObjectFactory = host->CurrentDBObjectFactory();
  DbQuery = std::make_unique<TUniQuery>(FObjectFactory ? FObjectFactory->GetConnection() : nullptr);
}

TLobConverter::~TLobConverter() = default;

void TLobConverter::BeginConvert() {
  // Reset before the base start, so a lost connection in an earlier run does not carry into this
  // run's summary.
  ConnectionLost = false;
  TIterativeConverter::BeginConvert();
}

void TLobConverter::EndConvert() {
  // The note is added before the base EndConvert, so it is in place when the status finishes.
  if (ConnectionLost)
    Status().Notes << QStringLiteral("The connection to the database was lost; the run stopped there.");
  TIterativeConverter::EndConvert();
}

void TLobConverter::StopIfConnectionLost(const std::exception &error) {
  const auto *database = dynamic_cast<const EDatabaseError *>(&error);
  // Only database errors are considered; any other exception leaves the run going.
  if (!database)
    return;
  // SQLSTATE class 08 is a connection exception; drivers that report the loss
  // under another code still know the link is dead.
  const TUniConnection *connection = DbQuery ? DbQuery->Connection() : nullptr;
  if (database->SqlState.startsWith(QLatin1String("08")) || (connection && connection->IsLost())) {
    ConnectionLost = true;
    // Stop only sets the flag; the loop sees it at its next ShouldStop check, after the current
    // record is done.
    Stop();
  }
}

TDBObjectFactory &TLobConverter::Factory() const {
  if (!FObjectFactory)
    throw EGravelin(QStringLiteral("There is no database connection."));
  return *FObjectFactory;
}

void TLobConverter::FlushWarnings() {
  // The queue is emptied before the warnings are passed on, so anything queued while they are
  // being passed waits for the next flush.
  const QStringList warnings = FQueuedWarnings;
  FQueuedWarnings.clear();
  for (const QString &text : warnings)
    Status().Warn(text);
}

QString TLobConverter::RecentTaskPath(const QString &fileExt) {
  return GetAppDataFolder() + QStringLiteral("recent.") + fileExt;
}

void TLobConverter::SaveRecentTask() {
  if (!Session || !IsWindowMode())
    return;
  TLogger *log = TLog::Global();
  log->Debug(QStringLiteral("Session Desc: ") + Session->GetDisplayName());
  const QString path = RecentTaskPath(Session->FileExt);
  QFile::remove(path); // the copy holds this task only
  Session->WriteToFile(path);
  log->Debug(ReadTextFile(path));
}
