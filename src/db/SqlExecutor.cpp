/*
 * Runs SQL text through one owned script whose error handler marks the run failed, aborts the
 * script and throws EGravelin with the database's message. Execute points the script at the
 * current connection on every call.
 */
#include "db/SqlExecutor.h"

#include "dataaccess/Script.h"
#include "log/Logger.h"

TUniSqlExecutor::TUniSqlExecutor() : FScript(std::make_unique<TUniScript>()) {
  FScript->OnError = [this](const EDatabaseError &error, const QString &, TErrorAction &action) {
    FSuccess = false;
    action = eaAbort;
    throw EGravelin(error.Message());
  };
}

TUniSqlExecutor::~TUniSqlExecutor() = default;

bool TUniSqlExecutor::Execute(const QString &sql) {
  TLog::Global()->Debug(sql);
  // Reset on every call so a failure from an earlier run does not carry over.
  FSuccess = true;
  FScript->Connection = FConnection;
  FScript->SQL = sql;
  FScript->Execute();
  return FSuccess;
}
