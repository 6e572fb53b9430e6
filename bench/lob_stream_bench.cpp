// Writes N LOBs of S bytes through the data-access layer, reads them back with the
// layer's streaming read and with a bare SQLGetData loop over the same rows in the
// same run, and prints MB/s of both, their ratio, and the peak memory of reading
// one big value both ways.
//
// Usage: lob_stream_bench [pg|sqlite] [N=200] [S=1048576] [BIG=268435456]
// PostgreSQL reads GRAVELIN_PG_DSN, GRAVELIN_PG_USER and GRAVELIN_PG_PASSWORD
// (source scripts/start-services.sh first).

#include "dataaccess/Connection.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"
#include "util/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// A write-only device that drops every byte and only counts them, so the layer's streaming read
// can be timed without the cost or memory of keeping the data.
class TDiscard : public QIODevice {
public:
  TDiscard() { open(QIODevice::WriteOnly); }
  qint64 Total = 0;

protected:
  // Reading is refused with -1; the constructor opens the device write-only, so nothing reads from
  // it.
  qint64 readData(char *, qint64) override { return -1; }
  // Reports all n bytes as written so the writer never sees a short write, and Total grows by that
  // same n.
  qint64 writeData(const char *, qint64 n) override {
    Total += n;
    return n;
  }
};

// Repeats a 1 MiB byte pattern up to size and cuts the last block to fit; for example, 2.5 MiB
// gives two full blocks and one of 0.5 MiB.
void WritePattern(const QString &path, qint64 size) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < block.size(); ++i)
    block[i] = char((i * 131 + 7) & 0xff);
  for (qint64 done = 0; done < size; done += block.size())
    file.write(block.constData(), std::min<qint64>(block.size(), size - done));
}

// Streams column 0 of every row into the discarding sink through the layer and returns the byte
// count, which main prints beside BareRead's count so the two can be compared.
qint64 LayerRead(TUniConnection &conn, const QString &sql) {
  TDiscard sink;
  TUniQuery query(&conn);
  query.SetSQL(sql);
  query.Open();
  for (; !query.Eof(); query.Next())
    query.SaveToDevice(0, sink);
  return sink.Total;
}

// Reads column 1 of every row with repeated SQLGetData calls on the connection's own ODBC handle,
// counting bytes without keeping them.
qint64 BareRead(TUniConnection &conn, const QString &sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(conn.DbcHandle()), &stmt);
  Odbc::Check(SQLExecDirectW(stmt, Odbc::W(sql), SQL_NTS), SQL_HANDLE_STMT, stmt,
              QStringLiteral("select failed"));
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  qint64 total = 0;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) {
    SQLLEN indicator = 0;
    SQLRETURN ret;
    while ((ret = SQLGetData(stmt, 1, SQL_C_BINARY, buffer.data(), buffer.size(), &indicator)) !=
           SQL_NO_DATA) {
      if (!SQL_SUCCEEDED(ret) || indicator == SQL_NULL_DATA)
        break;
      // When the driver reports no total, or more than the buffer holds, the call filled the whole
      // 1 MiB; otherwise the indicator is the size of this last piece. For example, a 2.5 MiB
      // value counts 1 MiB, then 1 MiB, then 0.5 MiB.
      total += (indicator == SQL_NO_TOTAL || indicator > buffer.size()) ? buffer.size() : indicator;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return total;
}

// Divides megabytes by seconds; zero or negative milliseconds give 0 instead of a division by
// zero. For example, 200 MB read in 2000 ms gives 100 MB/s.
double MBps(qint64 bytes, qint64 ms) { return ms > 0 ? (bytes / 1e6) / (ms / 1e3) : 0; }

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString backend = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite");
  const int count = argc > 2 ? atoi(argv[2]) : 200;
  const qint64 size = argc > 3 ? atoll(argv[3]) : (1 << 20);
  const qint64 big = argc > 4 ? atoll(argv[4]) : (qint64(256) << 20);

  QTemporaryDir dir;
  TUniConnection conn;
  if (backend == QLatin1String("pg")) {
    conn.ProviderName = QStringLiteral("DB2");
    conn.Database = qEnvironmentVariable("GRAVELIN_PG_DSN");
    conn.Username = qEnvironmentVariable("GRAVELIN_PG_USER");
    conn.Password = qEnvironmentVariable("GRAVELIN_PG_PASSWORD");
    if (conn.Database.isEmpty()) {
      std::fprintf(stderr, "GRAVELIN_PG_DSN is not set: source scripts/start-services.sh first\n");
      return 1;
    }
  } else {
    conn.ProviderName = QStringLiteral("SQLite");
    conn.Database = dir.filePath(QStringLiteral("bench.db"));
  }
  try {
    conn.Connect();
    // The process id in the table name keeps runs against the same server from colliding.
    const QString table = QStringLiteral("lob_bench_%1").arg(::getpid());
    conn.ExecSQL(QStringLiteral("create table ") + table + QStringLiteral(" (id integer, data blob)"));
    const QString file = dir.filePath(QStringLiteral("value.bin"));
    WritePattern(file, size);

    QElapsedTimer timer;
    timer.start();
    {
      TUniQuery insert(&conn);
      insert.SetSQL(QStringLiteral("insert into ") + table +
                    QStringLiteral(" (id, data) values (:id, :data)"));
      for (int i = 0; i < count; ++i) {
        insert.ParamByName(QStringLiteral("id")).SetAsInteger(i);
        insert.ParamByName(QStringLiteral("data")).LoadFromFile(file, ftBlob);
        insert.Execute();
      }
    }
    // This write time covers all count inserts, each loading the file again as a parameter.
    const qint64 writeMs = timer.elapsed();
    const QString sql = QStringLiteral("select data from ") + table + QStringLiteral(" order by id");
    // Alternate the two readers and keep each one's best time.
    qint64 bareBest = -1, layerBest = -1, bareBytes = 0, layerBytes = 0;
    // Three rounds, bare reader first in each, so both readers meet the same cache state equally
    // often.
    for (int round = 0; round < 3; ++round) {
      timer.restart();
      bareBytes = BareRead(conn, sql);
      const qint64 bare = timer.elapsed();
      timer.restart();
      layerBytes = LayerRead(conn, sql);
      const qint64 layer = timer.elapsed();
      // -1 means no time yet, so the first round's time is taken as it is.
      bareBest = bareBest < 0 ? bare : std::min(bareBest, bare);
      layerBest = layerBest < 0 ? layer : std::min(layerBest, layer);
    }
    // Throughput is based on the bytes written, not on either reader's count.
    const qint64 total = qint64(count) * size;
    std::printf("backend %s: %d LOBs x %lld bytes\n", qPrintable(backend), count,
                static_cast<long long>(size));
    std::printf("  write through layer : %8.1f MB/s\n", MBps(total, writeMs));
    std::printf("  read, bare SQLGetData: %8.1f MB/s (%lld bytes)\n", MBps(bareBytes, bareBest),
                static_cast<long long>(bareBytes));
    std::printf("  read, layer streaming: %8.1f MB/s (%lld bytes)\n", MBps(layerBytes, layerBest),
                static_cast<long long>(layerBytes));
    // Bare time over layer time, so a value above 1 means the layer read faster.
    std::printf("  speed layer / bare   : %8.2f\n",
                bareBest > 0 ? double(bareBest) / double(layerBest) : 0.0);
    // Emptying the table leaves the one big value as the only row the next reads see.
    conn.ExecSQL(QStringLiteral("delete from ") + table);

    WritePattern(file, big);
    {
      TUniQuery insert(&conn);
      insert.SetSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (id, data) values (0, :data)"));
      insert.ParamByName(QStringLiteral("data")).LoadFromFile(file, ftBlob);
      insert.Execute();
    }
    QFile::remove(file);
    // The peak is reset before each reader so each figure shows only that reader's high-water
    // mark; before is the resident peak at rest.
    ResetPeakRss();
    const qint64 before = PeakRss();
    BareRead(conn, sql);
    const qint64 barePeak = PeakRss();
    ResetPeakRss();
    LayerRead(conn, sql);
    const qint64 layerPeak = PeakRss();
    // Shifting right by 20 turns bytes into whole MiB, rounding down.
    std::printf("  one %lld MiB value, peak memory: bare %lld MiB, layer %lld MiB (at rest %lld MiB)\n",
                static_cast<long long>(big >> 20), static_cast<long long>(barePeak >> 20),
                static_cast<long long>(layerPeak >> 20), static_cast<long long>(before >> 20));
    // Dropping the table leaves the database as the bench found it.
    conn.ExecSQL(QStringLiteral("drop table ") + table);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
