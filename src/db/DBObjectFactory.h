#pragma once

#include <QString>

// The per-process holder of the database session for one kind of database.
// Start-up placeholder: holds the kind; the connection, logon object, dictionary
// and SQL executor come with the data-access layer.
class TDBObjectFactory {
public:
  explicit TDBObjectFactory(const QString &dbType) : FDBType(dbType) {}
  virtual ~TDBObjectFactory() = default;

  const QString &DBType() const { return FDBType; }
  // Whether the factory's connection is open, and the server's version text.
  virtual bool IsConnected() const { return false; }
  virtual QString GetServerVersion() const { return QString(); }

private:
  QString FDBType;
};
