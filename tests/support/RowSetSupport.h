#pragma once

#include "db/DBDictionary.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

class TRowSet;
class TUniConnection;

// The two servers the row-set and window tests run against.
enum TBackend { bPostgres, bSQLite };
std::string BackendName(const testing::TestParamInfo<TBackend> &info);

// Opens connection on the backend (PostgreSQL through the DB2 kind, or a new SQLite
// file in dir) and answers the dictionary of that kind, bound to it. Fails the
// test when the server cannot be reached; call it under ASSERT_NO_FATAL_FAILURE.
void ConnectBackend(TBackend backend, TUniConnection &connection, const QTemporaryDir &dir,
                    std::unique_ptr<TDBDictionary> &dictionary);
// Opens rows on sql over connection; the dictionary tells where rows are written.
void OpenRowSet(TRowSet &rows, TUniConnection &connection, TDBDictionary &dictionary, const QString &sql);
