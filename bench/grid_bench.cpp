// The query window's grid against bare ODBC loops written on the driver manager's C
// API (same driver, DSN, data and query):
//  - first page: Run of a select over 1,000,000 rows until the grid's model shows its
//    first 15 rows, against SQLExecDirect + 15 x SQLFetch/SQLGetData; best of
//    alternating runs;
//  - scroll: every row of a 10,000-row table with a 1 MiB BLOB per row, top to bottom
//    through the row set and model, against a bare loop that fetches the same rows
//    without reading the LOB column; peak memory of each in a process of its own;
//  - one 256 MiB value opened from such a result: the bytes the row set reads.
// Ends with one line per figure and backend:
//   grid <backend> first page: <ms> ms, bare fetch: <ms> ms
//   grid <backend> first page with LOB labels: <ms> ms (1 KiB BLOB per row)
//   grid <backend> scroll 10000 x 1 MiB: +<MiB> MiB over the bare loop
//   grid <backend> to the last row: <ms> ms, +<MiB> MiB (Last on the 1 KiB BLOB table,
//     as the window's Ctrl+End: memory over the first page, in a process of its own)
//
// Usage: grid_bench [pg|sqlite|all]   (PostgreSQL: source scripts/start-services.sh)
// Sizes: GRID_BENCH_ROWS (1000000), GRID_BENCH_LOB_ROWS (10000), GRID_BENCH_LOB_MIB (1),
// GRID_BENCH_BIG_MIB (256).

#include "dataaccess/Connection.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/RowSet.h"
#include "db/RowSetSource.h"
#include "ui/RowSetModel.h"
#include "util/ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

int EnvInt(const char *name, int fallback) {
  bool ok = false;
  const int value = qEnvironmentVariable(name).toInt(&ok);
  return ok && value > 0 ? value : fallback;
}

class TCounter : public QIODevice {
public:
  TCounter() { open(QIODevice::WriteOnly); }
  qint64 Total = 0;

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *, qint64 n) override {
    Total += n;
    return n;
  }
};

void Connect(TUniConnection &conn, const QString &backend, const QString &sqliteFile) {
  if (backend == QLatin1String("pg")) {
    conn.ProviderName = QStringLiteral("DB2");
    conn.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
    conn.Database = qEnvironmentVariable("GRAVELIN_PG_DSN");
    conn.Username = qEnvironmentVariable("GRAVELIN_PG_USER");
    conn.Password = qEnvironmentVariable("GRAVELIN_PG_PASSWORD");
  } else {
    conn.ProviderName = QStringLiteral("SQLite");
    conn.Database = sqliteFile;
  }
  conn.Connect();
}

QString Series(const QString &backend, int rows, const QString &select) {
  // One statement that makes the rows on the server.
  if (backend == QLatin1String("pg"))
    return QStringLiteral("select %1 from generate_series(1, %2) as s(x)").arg(select).arg(rows);
  return QStringLiteral("with recursive s(x) as (select 1 union all select x + 1 from s where x < %2) "
                        "select %1 from s")
      .arg(select)
      .arg(rows);
}

// A kilobyte that is different in every row.
QString Kilobyte(const QString &backend) {
  if (backend == QLatin1String("pg"))
    return QStringLiteral("decode(repeat(lpad(to_hex(x % 256), 2, '0'), 1024), 'hex')");
  return QStringLiteral("randomblob(1024)");
}

QString Bytes(const QString &backend, int mib) {
  if (backend == QLatin1String("pg"))
    return QStringLiteral("decode(repeat(lpad(to_hex(x % 256), 2, '0'), %1), 'hex')").arg(qint64(mib) << 20);
  return QStringLiteral("zeroblob(%1)").arg(qint64(mib) << 20);
}

void MakeTables(TUniConnection &conn, const QString &backend, int rows, int lobRows, int lobMib, int bigMib) {
  for (const char *table : {"grid_bench_rows", "grid_bench_lobs", "grid_bench_big", "grid_bench_labelled"}) {
    try {
      conn.ExecSQL(QStringLiteral("drop table ") + QLatin1String(table));
    } catch (const EDatabaseError &) {
    }
  }
  conn.ExecSQL(
      QStringLiteral("create table grid_bench_rows (id integer not null primary key, name varchar(40), "
                     "amount integer, note varchar(40))"));
  conn.ExecSQL(QStringLiteral("insert into grid_bench_rows ") +
               Series(backend, rows, QStringLiteral("x, 'name ' || x, x * 7, 'note'")));
  conn.ExecSQL(QStringLiteral(
      "create table grid_bench_labelled (id integer not null primary key, name varchar(40), data blob)"));
  conn.ExecSQL(QStringLiteral("insert into grid_bench_labelled ") +
               Series(backend, rows, QStringLiteral("x, 'name ' || x, ") + Kilobyte(backend)));
  conn.ExecSQL(QStringLiteral(
      "create table grid_bench_lobs (id integer not null primary key, name varchar(40), data blob)"));
  conn.ExecSQL(QStringLiteral("insert into grid_bench_lobs ") +
               Series(backend, lobRows, QStringLiteral("x, 'name ' || x, ") + Bytes(backend, lobMib)));
  conn.ExecSQL(QStringLiteral(
      "create table grid_bench_big (id integer not null primary key, name varchar(40), data blob)"));
  conn.ExecSQL(QStringLiteral("insert into grid_bench_big ") +
               Series(backend, 3, QStringLiteral("x, 'name ' || x, ") + Bytes(backend, bigMib)));
}

TRowSetTable KeyedTable(const QString &table, const QStringList &columns) {
  TRowSetTable t;
  t.Table = table;
  t.Columns = columns;
  t.KeyFields = {columns.first()};
  return t;
}

// The program's way: the row set opens, the model shows the first page (LOB cells
// with their labels, read with the page).
double OursFirstPage(TUniConnection &conn, const QString &sql, const TRowSetTable &table) {
  QElapsedTimer clock;
  clock.start();
  TRowSet rows(&conn);
  rows.SetSQL(sql);
  rows.SetUpdateTable(table);
  rows.Open();
  TRowSetModel model(rows);
  qint64 sum = 0;
  for (int r = 0; r < std::min(15, model.rowCount()); ++r)
    for (int c = 0; c < model.columnCount(); ++c)
      sum += model.index(r, c).data().toString().size();
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (sum == 0)
    std::fprintf(stderr, "grid_bench: the first page was empty\n");
  return ms;
}

// A bare loop on the C API: execute, then 15 rows with every column read.
double BareFirstPage(TUniConnection &conn, const QString &sql, int columns, bool readAll = true) {
  QElapsedTimer clock;
  clock.start();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(conn.DbcHandle()), &stmt);
  const QString text = sql;
  Odbc::Check(SQLExecDirectW(stmt, Odbc::W(text), SQL_NTS), SQL_HANDLE_STMT, stmt, QStringLiteral("exec"));
  SQLWCHAR buffer[256];
  for (int r = 0; r < 15 && SQL_SUCCEEDED(SQLFetch(stmt)); ++r)
    for (int c = 1; readAll && c <= columns; ++c) {
      SQLLEN indicator = 0;
      SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
    }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return double(clock.nsecsElapsed()) / 1e6;
}

// Child: scrolls the LOB table through the row set and model, or with the bare loop.
int Scroll(const QString &how, const QString &backend, const QString &sqliteFile) {
  TUniConnection conn;
  Connect(conn, backend, sqliteFile);
  const QString sql = QStringLiteral("select id, name, data from grid_bench_lobs order by id");
  ResetPeakRss();
  const qint64 before = PeakRss();
  qint64 seen = 0;
  if (how == QLatin1String("ours")) {
    TRowSet rows(&conn);
    rows.SetSQL(sql);
    rows.SetUpdateTable(KeyedTable(QStringLiteral("grid_bench_lobs"), {"id", "name", "data"}));
    rows.Open();
    TRowSetModel model(rows);
    int shown = 0;
    for (;;) {
      for (; shown < model.rowCount(); ++shown) {
        seen += model.index(shown, 1).data().toString().size();
        seen += model.PictureIndex(shown, 2);
      }
      if (!model.canFetchMore(QModelIndex()))
        break;
      model.fetchMore(QModelIndex());
    }
    std::printf("%d %lld %lld\n", shown, PeakRss(), before);
  } else {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(conn.DbcHandle()), &stmt);
    Odbc::Check(SQLExecDirectW(stmt, Odbc::W(sql), SQL_NTS), SQL_HANDLE_STMT, stmt, QStringLiteral("exec"));
    int shown = 0;
    SQLWCHAR buffer[256];
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
      for (int c = 1; c <= 2; ++c) {
        SQLLEN indicator = 0;
        SQLGetData(stmt, SQLUSMALLINT(c), SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
        seen += indicator;
      }
      ++shown;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    std::printf("%d %lld %lld\n", shown, PeakRss(), before);
  }
  return seen >= 0 ? 0 : 1;
}

// Child: opens the 1 KiB BLOB table as the window does (paged in the key's order),
// shows the first page, then goes to the last row and shows the last page.
int ToLast(const QString &backend, const QString &sqliteFile) {
  TUniConnection conn;
  Connect(conn, backend, sqliteFile);
  const QString sql = QStringLiteral("select id, name, data from grid_bench_labelled");
  TRowSet rows(&conn);
  rows.SetSQL(sql);
  rows.SetUpdateTable(KeyedTable(QStringLiteral("grid_bench_labelled"), {"id", "name", "data"}));
  const bool limitWords = backend != QLatin1String("pg");
  rows.PagingResolver = [sql, limitWords](const TRowSetTable &table) {
    return MakeRowSetPaging(sql, table, limitWords);
  };
  rows.Open();
  TRowSetModel model(rows);
  qint64 seen = 0;
  const auto show = [&](int from) {
    for (int r = from; r < std::min(from + 15, model.rowCount()); ++r)
      for (int c = 0; c < model.columnCount(); ++c)
        seen += model.index(r, c).data().toString().size();
  };
  show(0);
  ResetPeakRss();
  const qint64 before = PeakRss();
  QElapsedTimer clock;
  clock.start();
  // The count the window runs once the first page is on view, then Ctrl+End.
  rows.CountAll();
  const double counted = double(clock.nsecsElapsed()) / 1e6;
  rows.Last();
  show(std::max(0, model.rowCount() - 15));
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  const QString last = model.index(model.rowCount() - 1, 0).data().toString();
  std::printf("%.1f %lld %lld %d %s %.1f\n", ms, PeakRss(), before, model.rowCount(), qPrintable(last),
              counted);
  return seen > 0 ? 0 : 1;
}

struct TScrollResult {
  int Rows = 0;
  qint64 Peak = 0;
  double Seconds = 0;
};

TScrollResult RunScroll(const QString &how, const QString &backend, const QString &sqliteFile) {
  QProcess child;
  QElapsedTimer clock;
  clock.start();
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("scroll"), how, backend, sqliteFile});
  child.waitForFinished(-1);
  TScrollResult result;
  result.Seconds = double(clock.elapsed()) / 1000.0;
  const QStringList parts = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
  if (parts.size() >= 2) {
    result.Rows = parts[0].toInt();
    result.Peak = parts[1].trimmed().toLongLong();
  } else {
    std::fprintf(stderr, "grid_bench: scroll %s failed: %s\n", qPrintable(how),
                 child.readAllStandardError().constData());
  }
  return result;
}

void Bench(const QString &backend) {
  QTemporaryDir dir;
  const QString sqliteFile = dir.filePath(QStringLiteral("grid.sqlite"));
  const int rows = EnvInt("GRID_BENCH_ROWS", 1000000);
  const int lobRows = EnvInt("GRID_BENCH_LOB_ROWS", 10000);
  const int lobMib = EnvInt("GRID_BENCH_LOB_MIB", 1);
  const int bigMib = EnvInt("GRID_BENCH_BIG_MIB", 256);
  TUniConnection conn;
  Connect(conn, backend, sqliteFile);
  QElapsedTimer making;
  making.start();
  MakeTables(conn, backend, rows, lobRows, lobMib, bigMib);
  std::printf("grid %s: tables made in %.1f s\n", qPrintable(backend), double(making.elapsed()) / 1000.0);
  std::fflush(stdout);

  const QString sql = QStringLiteral("select id, name, amount, note from grid_bench_rows order by id");
  double ours = 1e18, bare = 1e18;
  for (int run = 0; run < 5; ++run) {
    bare = std::min(bare, BareFirstPage(conn, sql, 4));
    ours = std::min(
        ours, OursFirstPage(conn, sql,
                            KeyedTable(QStringLiteral("grid_bench_rows"), {"id", "name", "amount", "note"})));
  }
  double labelled = 1e18;
  for (int run = 0; run < 5; ++run)
    labelled = std::min(
        labelled, OursFirstPage(conn,
                                QStringLiteral("select id, name, data from grid_bench_labelled "
                                               "order by id"),
                                KeyedTable(QStringLiteral("grid_bench_labelled"), {"id", "name", "data"})));

  double lastMs = 1e18, lastMib = 0;
  QString lastRows;
  for (int run = 0; run < 3; ++run) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("last"), backend, sqliteFile});
    child.waitForFinished(-1);
    const QStringList parts =
        QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (parts.size() < 6) {
      std::fprintf(stderr, "grid_bench: last failed: %s\n", child.readAllStandardError().constData());
      break;
    }
    if (parts[0].toDouble() < lastMs) {
      lastMs = parts[0].toDouble();
      lastMib = double(parts[1].toLongLong() - parts[2].toLongLong()) / 1048576.0;
      lastRows = parts[3] + QStringLiteral(" rows, last id ") + parts[4] +
                 QStringLiteral("; counting took ") + parts[5] + QStringLiteral(" ms of it");
    }
  }

  const TScrollResult bareScroll = RunScroll(QStringLiteral("bare"), backend, sqliteFile);
  const TScrollResult ourScroll = RunScroll(QStringLiteral("ours"), backend, sqliteFile);

  // One big value opened from its result: only that value is read.
  TRowSet big(&conn);
  big.SetSQL(QStringLiteral("select id, name, data from grid_bench_big order by id"));
  big.SetUpdateTable(KeyedTable(QStringLiteral("grid_bench_big"), {"id", "name", "data"}));
  big.Open();
  big.MoveTo(1);
  TCounter counter;
  QElapsedTimer opening;
  opening.start();
  const qint64 read = big.SaveToDevice(2, counter);
  const double openSeconds = double(opening.elapsed()) / 1000.0;

  conn.ExecSQL(QStringLiteral("drop table grid_bench_rows"));
  conn.ExecSQL(QStringLiteral("drop table grid_bench_lobs"));
  conn.ExecSQL(QStringLiteral("drop table grid_bench_big"));
  conn.ExecSQL(QStringLiteral("drop table grid_bench_labelled"));

  std::printf("grid %s scroll detail: ours %d rows %.1f s peak %.1f MiB, bare %d rows %.1f s peak %.1f MiB\n",
              qPrintable(backend), ourScroll.Rows, ourScroll.Seconds, double(ourScroll.Peak) / 1048576.0,
              bareScroll.Rows, bareScroll.Seconds, double(bareScroll.Peak) / 1048576.0);
  std::printf("grid %s open one %d MiB value: %.2f s, %.1f MiB read, row set holds %.1f KiB\n",
              qPrintable(backend), bigMib, openSeconds, double(read) / 1048576.0,
              double(big.HeldBytes()) / 1024.0);
  std::printf("grid %s first page: %.1f ms, bare fetch: %.1f ms\n", qPrintable(backend), ours, bare);
  std::printf("grid %s first page with LOB labels: %.1f ms (1 KiB BLOB per row)\n", qPrintable(backend),
              labelled);
  std::printf("grid %s scroll %d x %d MiB: %+.1f MiB over the bare loop\n", qPrintable(backend), lobRows,
              lobMib, double(ourScroll.Peak - bareScroll.Peak) / 1048576.0);
  std::printf("grid %s to the last row: %.1f ms, %+.1f MiB (%s)\n", qPrintable(backend), lastMs, lastMib,
              qPrintable(lastRows));
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  try {
    if (args.value(1) == QLatin1String("scroll"))
      return Scroll(args.value(2), args.value(3), args.value(4));
    if (args.value(1) == QLatin1String("last"))
      return ToLast(args.value(2), args.value(3));
    const QString which = args.value(1, QStringLiteral("all"));
    if (which == QLatin1String("pg") || which == QLatin1String("all"))
      Bench(QStringLiteral("pg"));
    if (which == QLatin1String("sqlite") || which == QLatin1String("all"))
      Bench(QStringLiteral("sqlite"));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "grid_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
