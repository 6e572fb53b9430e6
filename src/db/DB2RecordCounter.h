#pragma once

#include <QString>

#include <memory>

class TUniConnection;
class TUniQuery;

// Reads the DB2 server's version number (sysibm.sysversions) for the helper's
// version check; the number is cached until the object is freed.
class TDB2RecordCounter {
public:
  TDB2RecordCounter();
  ~TDB2RecordCounter();
  void SetConnection(TUniConnection *connection);
  // Any error leaves the version empty.
  void ReadVersion();
  bool IsVersion6();
  const QString &Version() const { return FVersion; }

private:
  std::unique_ptr<TUniQuery> FQuery;
  QString FVersion;
};
