#pragma once

#include <QString>

#include <memory>

class TUniConnection;
class TUniScript;

// Runs a SQL text, possibly several statements, and turns a database error into
// an exception.
class TSqlExecutor {
public:
  virtual ~TSqlExecutor() = default;
  virtual bool Execute(const QString &sql) = 0;
};

// Runs the text through a script on the connection: statements before a failing
// one stay executed (nothing is rolled back here), the failure leaves Execute as
// an exception with the database's message.
class TUniSqlExecutor : public TSqlExecutor {
public:
  TUniSqlExecutor();
  ~TUniSqlExecutor() override;
  void SetConnection(TUniConnection *connection) { FConnection = connection; }
  TUniConnection *Connection() const { return FConnection; }
  bool Execute(const QString &sql) override;

private:
  std::unique_ptr<TUniScript> FScript;
  TUniConnection *FConnection = nullptr; // not owned
  bool FSuccess = false;
};
