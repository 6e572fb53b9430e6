// Times the importer and the exporter against the data-access layer's own plain
// write and read loops over the same files and rows, in the same run, and prints
// MB/s of each, the ratio, and the peak memory of each phase.
//
// Usage: transfer_bench [pg|sqlite] [N=10000] [S=65536] [ROUNDS=2]
// PostgreSQL reads GRAVELIN_PG_DSN, GRAVELIN_PG_USER and GRAVELIN_PG_PASSWORD
// (source scripts/start-services.sh first). Run "N=8 S=268435456" for big values.

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "tasks/SessionExecutor.h"
#include "transfer/ConvertStatus.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LogConvertOutputer.h"
#include "util/ProcessMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

void WriteFile(const QString &path, qint64 size, int seed) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < block.size(); ++i)
    block[i] = char((i * 131 + seed * 7) & 0xff);
  for (qint64 done = 0; done < size; done += block.size())
    file.write(block.constData(), std::min<qint64>(block.size(), size - done));
}

struct TPhase {
  double Seconds = 0;
  qint64 Peak = 0;
};

TPhase Measure(const std::function<void()> &work) {
  ResetPeakRss();
  QElapsedTimer timer;
  timer.start();
  work();
  return {timer.nsecsElapsed() / 1e9, PeakRss()};
}

void Report(const char *what, double mb, const TPhase &program, const TPhase &bare) {
  std::printf(
      "%-7s program %8.1f MB/s  bare %8.1f MB/s  ratio %.2f   peak program %6lld MiB  bare %6lld MiB\n", what,
      mb / program.Seconds, mb / bare.Seconds, bare.Seconds / program.Seconds,
      (long long)(program.Peak >> 20), (long long)(bare.Peak >> 20));
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("sqlite");
  const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
  const qint64 size = argc > 3 ? QByteArray(argv[3]).toLongLong() : 65536;
  const int rounds = argc > 4 ? QByteArray(argv[4]).toInt() : 2;
  InitializeDBModule();
  QTemporaryDir dir;
  const bool pg = kind == QLatin1String("pg");
  TDBObjectFactory factory(pg ? QStringLiteral("DB2") : QStringLiteral("SQLite"));
  TUniConnection &conn = *factory.GetConnection();
  if (pg) {
    conn.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
    conn.Database = qEnvironmentVariable("GRAVELIN_PG_DSN");
    conn.Username = qEnvironmentVariable("GRAVELIN_PG_USER");
    conn.Password = qEnvironmentVariable("GRAVELIN_PG_PASSWORD");
  } else {
    conn.Database = dir.filePath(QStringLiteral("bench.db"));
  }
  conn.Connect();
  const QString table = QStringLiteral("bench_") + QString::number(::getpid());
  conn.ExecSQL(QStringLiteral("create table ") + table + QStringLiteral(" (name varchar(50), data blob)"));
  const QString in = dir.filePath(QStringLiteral("in"));
  QDir().mkpath(in);
  QStringList files;
  for (int i = 0; i < count; ++i) {
    files << in + QStringLiteral("/f") + QString::number(i) + QStringLiteral(".bin");
    WriteFile(files.last(), size, i);
  }
  const double mb = double(count) * double(size) / 1e6;
  std::printf("%s: %d values of %lld bytes (%.0f MB)\n", pg ? "PostgreSQL" : "SQLite", count, (long long)size,
              mb);

  // Each pair runs `rounds` times, alternating which goes first; the best time of
  // each counts, so neither side gains from a warm cache.
  TPhase bareWrite{1e300, 0}, import{1e300, 0}, bareRead{1e300, 0}, exportPhase{1e300, 0};
  const auto best = [](TPhase &into, const TPhase &run) {
    if (run.Seconds < into.Seconds)
      into.Seconds = run.Seconds;
    into.Peak = std::max(into.Peak, run.Peak);
  };
  TLobImportSession importTask;
  importTask.Table = table;
  importTask.LobField = QStringLiteral("data");
  importTask.NameField = QStringLiteral("name");
  importTask.LoadFolder = in;
  TLogConvertOutputer outputer;
  int imported = 0, exported = 0;
  const auto runBareWrite = [&] {
    conn.ExecSQL(QStringLiteral("delete from ") + table);
    best(bareWrite, Measure([&] {
           TUniQuery insert(&conn);
           insert.SetSQL(QStringLiteral("insert into ") + table +
                         QStringLiteral(" (name, data) values (:name, :data)"));
           for (const QString &file : files) {
             insert.ParamByName(QStringLiteral("name")).SetAsString(QFileInfo(file).completeBaseName());
             insert.ParamByName(QStringLiteral("data")).LoadFromFile(file, ftBlob);
             insert.Execute();
           }
         }));
  };
  const auto runImport = [&] {
    conn.ExecSQL(QStringLiteral("delete from ") + table);
    best(import, Measure([&] {
           TLobImportSessionExecutor executor(std::make_unique<TLobImporter>(&factory));
           executor.SetSession(&importTask);
           executor.SetOutputer(&outputer);
           executor.Execute();
           imported = executor.ConvertStatus().SuccessCount;
         }));
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      runBareWrite();
      runImport();
    } else {
      runImport();
      runBareWrite();
    }
  }
  Report("import", mb, import, bareWrite);

  // Export: the layer's select loop writing each value to a file, then the exporter.
  const QString bareOut = dir.filePath(QStringLiteral("bare"));
  TLobExportSession exportTask;
  exportTask.Table = table;
  exportTask.LobField = QStringLiteral("data");
  exportTask.NameType = ntSerialNumber;
  exportTask.ExtType = eetFixed;
  exportTask.Ext = QStringLiteral("bin");
  exportTask.UnloadFolder = dir.filePath(QStringLiteral("out"));
  const auto runBareRead = [&] {
    QDir(bareOut).removeRecursively();
    QDir().mkpath(bareOut);
    best(bareRead, Measure([&] {
           TUniQuery select(&conn);
           select.FetchRows = 1;
           select.SetSQL(QStringLiteral("select data, name from ") + table);
           select.Open();
           for (int i = 1; !select.Eof(); select.Next(), ++i)
             select.SaveToFile(0, bareOut + QLatin1Char('/') + QString::number(i) + QStringLiteral(".bin"));
         }));
  };
  const auto runExport = [&] {
    QDir(exportTask.UnloadFolder).removeRecursively();
    QDir().mkpath(exportTask.UnloadFolder);
    best(exportPhase, Measure([&] {
           TLobExportSessionExecutor executor(std::make_unique<TLobExporter>(&factory));
           executor.SetSession(&exportTask);
           executor.SetOutputer(&outputer);
           executor.Execute();
           exported = executor.ConvertStatus().SuccessCount;
         }));
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      runBareRead();
      runExport();
    } else {
      runExport();
      runBareRead();
    }
  }
  Report("export", mb, exportPhase, bareRead);
  std::printf("imported %d, exported %d of %d\n", imported, exported, count);
  conn.ExecSQL(QStringLiteral("drop table ") + table);
  return imported == count && exported == count ? 0 : 1;
}
