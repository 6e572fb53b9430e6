/*
 * Helpers for tests that run once per backend: they name the gtest parameter, open a connection
 * together with the dictionary of its kind, and open a row set whose table resolver asks that
 * dictionary.
 */
#include "support/RowSetSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/RowSet.h"
#include "db/DB2DBDictionary.h"
#include "db/DBModule.h"
#include "db/RowSetSource.h"
#include "db/SQLiteDBDictionary.h"
#include "support/DatabaseSupport.h"

std::string BackendName(const testing::TestParamInfo<TBackend> &info) {
  return info.param == bPostgres ? "PostgreSQL" : "SQLite";
}

void ConnectBackend(TBackend backend, TUniConnection &connection, const QTemporaryDir &dir,
                    std::unique_ptr<TDBDictionary> &dictionary) {
  // Runs before either connection is opened.
  InitializeDBModule();
  if (backend == bPostgres) {
    // On a fatal failure this returns at once and leaves dictionary as it was.
    ASSERT_NO_FATAL_FAILURE(ConnectPg(connection));
    dictionary = std::make_unique<TDB2DBDictionary>();
  } else {
    ASSERT_NO_FATAL_FAILURE(ConnectSQLite(connection, dir));
    dictionary = std::make_unique<TSQLiteDBDictionary>();
  }
  dictionary->SetConnection(&connection);
}

void OpenRowSet(TRowSet &rows, TUniConnection &connection, TDBDictionary &dictionary, const QString &sql) {
  rows.SetConnection(&connection);
  rows.SetSQL(sql);
  // The columns are known once the statement ran: the dictionary is asked then.
  rows.UpdateTableResolver = [&dictionary, sql](const QStringList &names) {
    return ResolveRowSetTable(dictionary, sql, names);
  };
  rows.Open();
}
