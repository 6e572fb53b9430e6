/*
 * Checks that a 256 MiB blob goes from a file into a table and back out to a file byte-exact, on
 * PostgreSQL and on SQLite, by comparing the SHA-256 of the generated input with that of the
 * written output. It also checks that the layer's peak resident memory while reading stays within
 * 32 MiB of a bare SQLGetData loop over the same statement. The bare read runs first, and
 * ResetPeakRss/PeakRss bracket each read so each phase has its own peak. A second test uses a
 * sparse file one byte over SQLite's limit and expects the insert to be refused with no row
 * stored.
 */
#include "dataaccess/Connection.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"
#include "support/DatabaseSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

// 256 << 20 = 268435456 bytes, the size both written and expected back from every read path.
constexpr qint64 kBig = qint64(256) << 20;

// Writes size pseudo-random bytes (zero bytes included) to path; answers their hash.
QByteArray WriteRandomFile(const QString &path, qint64 size) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // One 1 MiB block is refilled on each pass, so memory use does not grow with size.
  QByteArray block(1 << 20, Qt::Uninitialized);
  // A fixed seed makes every run write the same bytes; the three shift-xor steps never turn a
  // nonzero state to zero.
  quint64 state = 0x9E3779B97F4A7C15ull;
  for (qint64 done = 0; done < size; done += block.size()) {
    // Eight bytes of state are copied per step, so the block size must stay a multiple of 8 for
    // the memcpy to stay inside the block.
    for (qsizetype i = 0; i < block.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      memcpy(block.data() + i, &state, 8);
    }
    // The last pass is trimmed to what remains. For example, size 1.5 MiB writes 1 MiB and then
    // 0.5 MiB; for kBig every pass is a full 1 MiB.
    const qsizetype n = qsizetype(std::min<qint64>(block.size(), size - done));
    file.write(block.constData(), n);
    // Only the bytes actually written are hashed, so the hash matches the file and not the whole
    // last block.
    hash.addData(QByteArrayView(block.constData(), n));
  }
  return hash.result();
}

QByteArray FileHash(const QString &path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Reads the whole open device into the hash.
  hash.addData(&file);
  return hash.result();
}

// The same value read with a bare SQLGetData loop on a statement of its own: what
// the driver alone costs in memory.
qint64 BareReadPeak(TUniConnection &conn, const QString &sql) {
  // Reset before the statement is allocated, so the peak covers only the driver's execute and
  // fetch.
  ResetPeakRss();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // A statement of its own on the connection's ODBC handle, so no object of the layer takes part
  // in this measurement.
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(conn.DbcHandle()), &stmt);
  SQLExecDirectW(stmt, Odbc::W(sql), SQL_NTS);
  qint64 total = 0;
  if (SQL_SUCCEEDED(SQLFetch(stmt))) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    SQLLEN indicator = 0;
    SQLRETURN ret;
    // The value comes back in pieces of at most 1 MiB until the driver answers SQL_NO_DATA; an
    // error or a null ends the loop early.
    while ((ret = SQLGetData(stmt, 1, SQL_C_BINARY, buffer.data(), buffer.size(), &indicator)) !=
           SQL_NO_DATA) {
      if (!SQL_SUCCEEDED(ret) || indicator == SQL_NULL_DATA)
        break;
      // The indicator gives the length still left before this call, or SQL_NO_TOTAL, so a full
      // buffer was received whenever it exceeds the buffer. For a 2.5 MiB value the indicators
      // 2.5, 1.5 and 0.5 MiB add 1 + 1 + 0.5 = 2.5 MiB.
      total += (indicator == SQL_NO_TOTAL || indicator > buffer.size()) ? buffer.size() : indicator;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  // Proves the bare loop really read the whole value, so its peak is comparable with the layer's.
  EXPECT_EQ(total, kBig);
  return PeakRss();
}

// Parameter 0 connects to PostgreSQL and 1 to SQLite.
class BigLob : public testing::TestWithParam<int> {};

} // namespace

// A 256 MiB value goes in from a file and out to a file byte-exact, and the layer
// adds no more than a few chunks to what the driver itself holds.
TEST_P(BigLob, RoundTripsByteExactWithoutGrowingMemory) {
  // Declared before the connection, so the folder holding the SQLite database outlives it.
  QTemporaryDir dir;
  TUniConnection conn;
  if (GetParam() == 0)
    ASSERT_NO_FATAL_FAILURE(ConnectPg(conn));
  else
    ASSERT_NO_FATAL_FAILURE(ConnectSQLite(conn, dir));
  const QString table = UniqueName(QStringLiteral("big"));
  conn.ExecSQL(QStringLiteral("create table ") + table + QStringLiteral(" (id integer, data blob)"));
  const QString in = dir.filePath(QStringLiteral("in.bin"));
  // The expected hash comes from the generator, so the input file is never read back for
  // comparison.
  const QByteArray expected = WriteRandomFile(in, kBig);
  {
    TUniQuery insert(&conn);
    insert.SetSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (id, data) values (1, :data)"));
    insert.ParamByName(QStringLiteral("data")).LoadFromFile(in, ftBlob);
    insert.Execute();
  }
  // The input file is removed once inserted, so out.bin is the only large file left in the folder.
  QFile::remove(in);
  const QString sql = QStringLiteral("select data from ") + table;
  // The bare read runs before the layer's, on the same row.
  const qint64 barePeak = BareReadPeak(conn, sql);

  ResetPeakRss();
  const QString out = dir.filePath(QStringLiteral("out.bin"));
  {
    TUniQuery select(&conn);
    select.SetSQL(sql);
    select.Open();
    ASSERT_FALSE(select.Eof());
    // Writes column 0 of the current row to the file and answers the number of bytes written.
    EXPECT_EQ(select.SaveToFile(0, out), kBig);
  }
  // Taken after the query's scope ends, once the query has been destroyed.
  const qint64 layerPeak = PeakRss();
  conn.ExecSQL(QStringLiteral("drop table ") + table);
  EXPECT_EQ(FileHash(out), expected);
  std::printf("peak memory reading 256 MiB: bare ODBC %lld MiB, layer %lld MiB\n", barePeak >> 20,
              layerPeak >> 20);
  // The 32 MiB margin is the room allowed for a few transfer chunks above the driver's own peak.
  EXPECT_LT(layerPeak, barePeak + (32 << 20)) << "the layer must not hold the value itself";
}

// The name generator gives the suffixes PostgreSQL and SQLite instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Backends, BigLob, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &info) {
                           return std::string(info.param == 0 ? "PostgreSQL" : "SQLite");
                         });

// sqliteodbc answers success for a value over SQLite's length limit and stores
// null; the layer refuses such a value before it sends a byte.
TEST(SQLiteLimit, ValueOverTheLengthLimitIsRefusedNotStoredAsNull) {
  QTemporaryDir dir;
  TUniConnection conn;
  ASSERT_NO_FATAL_FAILURE(ConnectSQLite(conn, dir));
  TUniQuery create(&conn);
  create.SetSQL("create table BIG (ID integer, V blob)");
  create.Execute();
  const QString path = dir.filePath("big.bin");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1000000001 bytes is one more than the maximum named in the expected message.
    ASSERT_TRUE(file.resize(1000000001)); // sparse: nothing is written
  }
  TUniQuery insert(&conn);
  insert.SetSQL("insert into BIG (ID, V) values (1, :V)");
  insert.ParamByName("V").LoadFromFile(path, ftBlob);
  try {
    insert.Execute();
    FAIL() << "no exception";
  } catch (const EDatabaseError &e) {
    EXPECT_EQ(e.Message(),
              "The value of parameter 'V' has 1000000001 bytes; the database stores at most 1000000000.");
  }
  TUniQuery count(&conn);
  count.SetSQL("select count(*) from BIG");
  count.Open();
  // Zero rows shows that nothing, not even a null, was stored.
  EXPECT_EQ(count.AsLargeInt(0), 0);
}
