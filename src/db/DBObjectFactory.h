#pragma once

#include <QString>

#include <memory>

class TUniConnection;
class TUniProvider;
class TDBDictionary;
class TDBHelper;
class TSqlExecutor;
class TDBLogon;

// The per-process holder of the database session for one kind of database: the
// kind's provider, the one connection, the dictionary and the SQL executor.
// Kind-specific classes are created by their registered qualified names.
class TDBObjectFactory {
public:
  // Raises when a class of the kind is not registered; nothing connects here.
  explicit TDBObjectFactory(const QString &dbType);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory &) = delete;
  TDBObjectFactory &operator=(const TDBObjectFactory &) = delete;

  virtual QString GetDBType() const { return FDBType; }
  virtual TDBDictionary *GetDBDictionary() const { return FDictionary.get(); }
  virtual TSqlExecutor *GetSqlExecutor() const { return FSqlExecutor.get(); }
  // The one connection every part of the program works on.
  TUniConnection *GetConnection() const { return FConnection.get(); }
  TUniProvider *GetProvider() const { return FProvider.get(); }
  // The logon object: tunnel and logon option over the connection.
  TDBLogon *GetDBLogon() const { return FLogon.get(); }

  // New objects owned by the caller.
  static std::unique_ptr<TUniConnection> CreateConnection(const QString &kind);
  static std::unique_ptr<TDBDictionary> CreateDBDictionary(TUniConnection *connection);
  static std::unique_ptr<TSqlExecutor> CreateSqlExecutor(TUniConnection *connection);
  static std::unique_ptr<TDBHelper> CreateDBHelper(const QString &kind);
  // The kind's provider component: kind + "UniProvider.T" + kind + "UniProvider".
  static std::unique_ptr<TUniProvider> CreateProvider(const QString &kind);
  static QString ProviderClassName(const QString &kind);

private:
  QString FDBType;
  // Declared in creation order; freed in reverse: executor, dictionary, logon,
  // connection, provider.
  std::unique_ptr<TUniProvider> FProvider;
  std::unique_ptr<TUniConnection> FConnection;
  std::unique_ptr<TDBLogon> FLogon;
  std::unique_ptr<TDBDictionary> FDictionary;
  std::unique_ptr<TSqlExecutor> FSqlExecutor;
};
