/*
 * Reads and caches the DB2 server version. SetConnection must run before ReadVersion, since the
 * query is created without a connection.
 */
#include "db/DB2RecordCounter.h"

#include "dataaccess/Query.h"

TDB2RecordCounter::TDB2RecordCounter() : FQuery(std::make_unique<TUniQuery>()) {}

TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TUniConnection *connection) { FQuery->SetConnection(connection); }

void TDB2RecordCounter::ReadVersion() {
  FVersion.clear();
  try {
    FQuery->SetSQL(QStringLiteral("select VERSIONNUMBER from sysibm.sysversions"));
    FQuery->Open();
    if (!FQuery->Eof())
      FVersion = FQuery->AsString(0);
    FQuery->Close();
  } catch (const std::exception &) {
    FQuery->Close();
    FVersion.clear();
  }
}

bool TDB2RecordCounter::IsVersion6() {
  // An empty version, including one left by a failed read, makes every call query the server
  // again.
  if (FVersion.isEmpty())
    ReadVersion();
  return FVersion.startsWith(QLatin1Char('6'));
}
