// Opens one large value in the large-object hex view of a field editor's link the
// way the view does (the value written once to its private file, then mapped), for a
// BLOB and for a CLOB holding the same bytes, and prints the time and the growth of
// the peak resident size of each:
//   hex <backend> <MiB> MiB blob: <ms> ms, +<MiB> MiB; clob: <ms> ms, +<MiB> MiB
//
// Usage: clob_hex_bench [sqlite|pg] [MiB=64]
// PostgreSQL reads GRAVELIN_PG_DSN, GRAVELIN_PG_USER and GRAVELIN_PG_PASSWORD
// (source scripts/start-services.sh first).

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "util/FileByteSource.h"
#include "util/ProcessMemory.h"
#include "viewers/FieldLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct TFigure {
  double Ms = 0;
  double ExtraMiB = 0;
  qint64 Size = 0;
};

TFigure OpenHex(TRowSet &rows, const QString &field) {
  TFieldLink link;
  link.SetDataSource(&rows);
  link.SetFieldName(field);
  ResetPeakRss();
  const qint64 before = PeakRss();
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<TFileByteSource> source = TFileByteSource::Map(link.ValueFile());
  char first[16];
  source->Read(0, first, sizeof first);
  TFigure figure;
  figure.Ms = double(clock.nsecsElapsed()) / 1e6;
  figure.ExtraMiB = double(PeakRss() - before) / (1 << 20);
  figure.Size = source->Size();
  return figure;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QString backend = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite");
  const qint64 mib = argc > 2 ? QByteArray(argv[2]).toLongLong() : 64;
  const qint64 size = mib << 20;
  QTemporaryDir dir;
  TUniConnection conn;
  if (backend == QLatin1String("pg")) {
    conn.ProviderName = QStringLiteral("DB2");
    conn.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
    conn.Database = qEnvironmentVariable("GRAVELIN_PG_DSN");
    conn.Username = qEnvironmentVariable("GRAVELIN_PG_USER");
    conn.Password = qEnvironmentVariable("GRAVELIN_PG_PASSWORD");
  } else {
    conn.ProviderName = QStringLiteral("SQLite");
    conn.Database = dir.filePath(QStringLiteral("bench.db"));
  }
  conn.Connect();
  const QString table = QStringLiteral("clob_hex_bench_%1").arg(QCoreApplication::applicationPid());
  conn.ExecSQL(QStringLiteral("create table ") + table +
               QStringLiteral(" (id integer not null primary key, data blob, txt clob)"));
  // Text of hexadecimal digits: the same bytes in both columns.
  if (backend == QLatin1String("pg"))
    conn.ExecSQL(QStringLiteral("insert into %1 select 1, convert_to(s, 'UTF8'), s from "
                                "(select repeat(md5('x'), %2) as s) v")
                     .arg(table)
                     .arg(size / 32));
  else
    conn.ExecSQL(QStringLiteral("insert into %1 select 1, cast(s as blob), s from "
                                "(select hex(randomblob(%2)) as s) v")
                     .arg(table)
                     .arg(size / 2));
  TRowSet rows(&conn);
  rows.SetSQL(QStringLiteral("select id, data, txt from ") + table);
  TRowSetTable update;
  update.Table = table;
  update.Columns = {QStringLiteral("id"), QStringLiteral("data"), QStringLiteral("txt")};
  update.KeyFields = {QStringLiteral("id")};
  rows.SetUpdateTable(update);
  rows.Open();
  const TFigure blob = OpenHex(rows, QStringLiteral("data"));
  const TFigure clob = OpenHex(rows, QStringLiteral("txt"));
  rows.Close();
  conn.ExecSQL(QStringLiteral("drop table ") + table);
  if (blob.Size != clob.Size)
    std::fprintf(stderr, "sizes differ: blob %lld, clob %lld\n", blob.Size, clob.Size);
  std::printf("hex %s %lld MiB blob: %.0f ms, +%.0f MiB; clob: %.0f ms, +%.0f MiB\n", qPrintable(backend),
              mib, blob.Ms, blob.ExtraMiB, clob.Ms, clob.ExtraMiB);
  return 0;
}
