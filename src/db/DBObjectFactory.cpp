/*
 * Builds one database session for a kind: a provider and a connection it owns, then a logon, a
 * dictionary and an SQL executor that all hold the same connection by raw pointer. The destructor
 * frees them in reverse order, so nothing outlives the connection it points to.
 */
#include "db/DBObjectFactory.h"

#include "dataaccess/Connection.h"
#include "dataaccess/UniProvider.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBUtil.h"
#include "db/RttiUtil.h"
#include "db/SqlExecutor.h"

// The connection must exist before the logon, dictionary and executor, each of which is given its
// pointer.
TDBObjectFactory::TDBObjectFactory(const QString &dbType) : FDBType(dbType) {
  FProvider = CreateProvider(FDBType);
  FConnection = CreateConnection(FDBType);
  FLogon = std::make_unique<TDBLogon>(FDBType, FConnection.get());
  FDictionary = CreateDBDictionary(FConnection.get());
  FSqlExecutor = CreateSqlExecutor(FConnection.get());
}

TDBObjectFactory::~TDBObjectFactory() {
  FSqlExecutor.reset();
  FDictionary.reset();
  FLogon.reset();
  FConnection.reset();
  FProvider.reset();
}

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const QString &kind) {
  auto connection = std::make_unique<TUniConnection>();
  connection->LoginPrompt = false;
  connection->ProviderName = kind;
  return connection;
}

// The dictionary class is looked up from the connection's ProviderName, which CreateConnection set
// to the kind.
std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDBDictionary(TUniConnection *connection) {
  auto dictionary = TRttiUtil::CreateObjectAs<TDBDictionary>(
      GetDBClassName(connection->ProviderName, QStringLiteral("DBDictionary")),
      QStringLiteral("TDBDictionary"));
  dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TSqlExecutor> TDBObjectFactory::CreateSqlExecutor(TUniConnection *connection) {
  auto executor = std::make_unique<TUniSqlExecutor>();
  executor->SetConnection(connection);
  return executor;
}

// Returns a new helper on each call; the factory keeps none.
std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const QString &kind) {
  return TRttiUtil::CreateObjectAs<TDBHelper>(GetDBClassName(kind, QStringLiteral("DBHelper")),
                                              QStringLiteral("TDBHelper"));
}

// Example: kind SQLite gives SQLiteUniProvider.TSQLiteUniProvider.
QString TDBObjectFactory::ProviderClassName(const QString &kind) {
  return kind + QStringLiteral("UniProvider.T") + kind + QStringLiteral("UniProvider");
}

std::unique_ptr<TUniProvider> TDBObjectFactory::CreateProvider(const QString &kind) {
  return TRttiUtil::CreateComponentAs<TUniProvider>(ProviderClassName(kind), nullptr,
                                                    QStringLiteral("TUniProvider"));
}
