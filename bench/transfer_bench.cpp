// Times whole runs of the program (db2gravelin with an import or an export task
// file) against bare loops written directly on the driver manager's C API, over
// the same DSN, table and files. Every run is a process of its own, started by
// this one; the runs of a pair alternate which goes first, the best of ROUNDS
// counts (with the median of the rounds' ratios beside it), and the peak memory is
// the child's maximum resident set. All children run with the same fixed malloc
// thresholds (see the environment below).
//
//   import: the program's import task  vs  SQLPrepare once, SQLExecute +
//           SQLPutData (1 MiB pieces) per file
//   export: the program's export task  vs  SQLGetData in 1 MiB pieces into
//           fopen/fwrite/fclose files (and the same loop with one syncfs at its end)
//   resume: the export task with SkipExisting=1 run into an empty folder (the
//           first run) and then again over the files it wrote, plain and with
//           Manifest=1; the second run's time is printed as a share of the first
//           (the goal is at most 0.2)
//
// Usage: transfer_bench [pg|sqlite] [N=10000] [S=65536] [ROUNDS=3]
// PostgreSQL reads GRAVELIN_PG_DSN, GRAVELIN_PG_USER and GRAVELIN_PG_PASSWORD
// (source the test services' env.sh first). Run "N=8 S=268435456" for big values.
// TRANSFER_BENCH_DIR names the folder for the files (default: the temporary folder),
// TRANSFER_BENCH_PROGRAM another build of the program to time, TRANSFER_BENCH_KEEP=1
// keeps the folder and the table, TRANSFER_BENCH_ONLY=export times the exports alone.

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr const char *kConnectVariable = "TRANSFER_BENCH_CONNECT";
constexpr SQLLEN kPiece = 1 << 20;

// ------------------------------------------------------------------ bare loops
// Written as a user of the ODBC API would write them: no layer, no Qt.

[[noreturn]] void Fail(SQLSMALLINT type, SQLHANDLE handle, const char *what) {
  SQLCHAR state[6] = {0}, text[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRecA(type, handle, 1, state, &native, text, sizeof(text), &length);
  std::fprintf(stderr, "bare loop: %s failed: [%s] %s\n", what, state, text);
  std::exit(1);
}

void Check(SQLRETURN ret, SQLSMALLINT type, SQLHANDLE handle, const char *what) {
  if (!SQL_SUCCEEDED(ret))
    Fail(type, handle, what);
}

struct TBareConnection {
  SQLHENV Env = SQL_NULL_HENV;
  SQLHDBC Dbc = SQL_NULL_HDBC;
  SQLHSTMT Stmt = SQL_NULL_HSTMT;

  TBareConnection() {
    const char *connect = std::getenv(kConnectVariable);
    if (!connect) {
      std::fprintf(stderr, "bare loop: %s is not set\n", kConnectVariable);
      std::exit(1);
    }
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &Env);
    SQLSetEnvAttr(Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, Env, &Dbc);
    Check(SQLDriverConnectA(Dbc, nullptr, (SQLCHAR *)connect, SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, Dbc, "SQLDriverConnect");
    Check(SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt), SQL_HANDLE_DBC, Dbc, "SQLAllocHandle");
  }
  ~TBareConnection() {
    SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
    SQLDisconnect(Dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, Dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, Env);
  }
};

int BareImport(const char *table, const char *folder) {
  TBareConnection c;
  const std::string sql = std::string("insert into ") + table + " (name, data) values (?, ?)";
  Check(SQLPrepareA(c.Stmt, (SQLCHAR *)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, c.Stmt, "SQLPrepare");
  char name[256];
  SQLLEN nameLength = SQL_NTS, dataLength = 0;
  Check(SQLBindParameter(c.Stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, name, sizeof(name),
                         &nameLength),
        SQL_HANDLE_STMT, c.Stmt, "SQLBindParameter");
  Check(SQLBindParameter(c.Stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0x7fffffff, 0,
                         reinterpret_cast<SQLPOINTER>(2), 0, &dataLength),
        SQL_HANDLE_STMT, c.Stmt, "SQLBindParameter");
  std::vector<char> buffer(kPiece);
  DIR *dir = ::opendir(folder);
  if (!dir)
    return 1;
  while (const dirent *entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    const std::string path = std::string(folder) + '/' + entry->d_name;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
      return 1;
    struct stat st {};
    ::fstat(::fileno(file), &st);
    std::snprintf(name, sizeof(name), "%.*s", int(std::strcspn(entry->d_name, ".")), entry->d_name);
    dataLength = SQL_LEN_DATA_AT_EXEC(SQLLEN(st.st_size));
    SQLRETURN ret = SQLExecute(c.Stmt);
    SQLPOINTER token = nullptr;
    while (ret == SQL_NEED_DATA) {
      ret = SQLParamData(c.Stmt, &token);
      if (ret != SQL_NEED_DATA)
        break;
      size_t n = 0;
      bool any = false;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        Check(SQLPutData(c.Stmt, buffer.data(), SQLLEN(n)), SQL_HANDLE_STMT, c.Stmt, "SQLPutData");
        any = true;
      }
      if (!any)
        Check(SQLPutData(c.Stmt, buffer.data(), 0), SQL_HANDLE_STMT, c.Stmt, "SQLPutData");
    }
    Check(ret, SQL_HANDLE_STMT, c.Stmt, "SQLExecute");
    std::fclose(file);
  }
  ::closedir(dir);
  return 0;
}

int BareExport(const char *table, const char *folder, bool syncAtEnd) {
  TBareConnection c;
  const std::string sql = std::string("select data from ") + table;
  Check(SQLExecDirectA(c.Stmt, (SQLCHAR *)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, c.Stmt, "SQLExecDirect");
  std::vector<char> buffer(kPiece);
  long serial = 0;
  SQLRETURN ret;
  while ((ret = SQLFetch(c.Stmt)) == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO) {
    const std::string path = std::string(folder) + '/' + std::to_string(++serial) + ".bin";
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
      return 1;
    for (;;) {
      SQLLEN length = 0;
      const SQLRETURN got = SQLGetData(c.Stmt, 1, SQL_C_BINARY, buffer.data(), kPiece, &length);
      if (got == SQL_NO_DATA || length == SQL_NULL_DATA)
        break;
      Check(got, SQL_HANDLE_STMT, c.Stmt, "SQLGetData");
      const SQLLEN n = (length == SQL_NO_TOTAL || length > kPiece) ? kPiece : length;
      if (std::fwrite(buffer.data(), 1, size_t(n), file) != size_t(n))
        return 1;
      if (got == SQL_SUCCESS)
        break;
    }
    if (std::fclose(file) != 0)
      return 1;
  }
  if (ret != SQL_NO_DATA)
    Fail(SQL_HANDLE_STMT, c.Stmt, "SQLFetch");
  if (syncAtEnd) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::syncfs(fd) != 0)
      return 1;
    ::close(fd);
  }
  return 0;
}

// ------------------------------------------------------------------ the driver

struct TRun {
  double Seconds = 1e300;
  long PeakKiB = 0;
  bool Failed = false;
  std::vector<double> Rounds; // each round's time, for the kept runs
};

double Now() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Starts a program, waits for it, and answers its wall time and peak memory.
TRun RunChild(const QStringList &arguments, const QStringList &environment) {
  std::vector<QByteArray> args, env;
  for (const QString &a : arguments)
    args.push_back(QFile::encodeName(a));
  for (const QString &e : environment)
    env.push_back(e.toLocal8Bit());
  std::vector<char *> argv, envp;
  for (QByteArray &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  for (QByteArray &e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  TRun run;
  const double start = Now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    run.Failed = true;
    return run;
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.Seconds = Now() - start;
  run.PeakKiB = usage.ru_maxrss;
  run.Failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  return run;
}

void WriteFile(const QString &path, qint64 size, int seed) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    std::exit(1);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (qsizetype i = 0; i < block.size(); ++i)
    block[i] = char((i * 131 + seed * 7) & 0xff);
  for (qint64 done = 0; done < size; done += block.size())
    file.write(block.constData(), std::min<qint64>(block.size(), size - done));
}

// Empties the folder and writes back everything still dirty, so no run pays for
// the write-back of the one before it (an export that does not sync leaves all its
// files to the next run's sync otherwise).
void ResetFolder(const QString &folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  ::sync();
}

// Files below folder and their bytes.
std::pair<int, qint64> Contents(const QString &folder) {
  int files = 0;
  qint64 bytes = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++files;
    bytes += it.fileInfo().size();
  }
  return {files, bytes};
}

QByteArray ReadTail(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QByteArray();
  return file.readAll().right(2000);
}

void Keep(TRun &best, const TRun &run) {
  if (run.Failed)
    best.Failed = true;
  best.Seconds = std::min(best.Seconds, run.Seconds);
  best.PeakKiB = std::max(best.PeakKiB, run.PeakKiB);
  best.Rounds.push_back(run.Seconds);
}

// The median over the rounds of bare time / program time, each round's pair run
// back to back: steadier than the ratio of the best times on a machine whose speed
// drifts between rounds.
double MedianRatio(const TRun &program, const TRun &bare) {
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(program.Rounds.size(), bare.Rounds.size()); ++i)
    ratios.push_back(bare.Rounds[i] / program.Rounds[i]);
  if (ratios.empty())
    return 0;
  std::sort(ratios.begin(), ratios.end());
  const size_t middle = ratios.size() / 2;
  return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

void Print(const char *what, const TRun &program, const char *bareName, const TRun &bare, double mb) {
  std::printf(
      "%-7s program %7.2f s %8.1f MB/s  %-24s %7.2f s %8.1f MB/s  speed %.2fx (median of rounds %.2fx)  "
      "peak program %5ld MiB bare %5ld MiB (+%ld)%s\n",
      what, program.Seconds, mb / program.Seconds, bareName, bare.Seconds, mb / bare.Seconds,
      bare.Seconds / program.Seconds, MedianRatio(program, bare), program.PeakKiB / 1024, bare.PeakKiB / 1024,
      (program.PeakKiB - bare.PeakKiB) / 1024, program.Failed || bare.Failed ? "  FAILED" : "");
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--bare-import") == 0)
    return BareImport(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--bare-export") == 0)
    return BareExport(argv[2], argv[3], false);
  if (argc == 4 && std::strcmp(argv[1], "--bare-export-sync") == 0)
    return BareExport(argv[2], argv[3], true);

  QCoreApplication app(argc, argv);
  const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("sqlite");
  const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 10000;
  const qint64 size = argc > 3 ? QByteArray(argv[3]).toLongLong() : 65536;
  const int rounds = argc > 4 ? QByteArray(argv[4]).toInt() : 3;
  const bool pg = kind == QLatin1String("pg");
  const QString program = qEnvironmentVariable("TRANSFER_BENCH_PROGRAM", QStringLiteral(GRAVELIN_EXE));

  InitializeDBModule();
  const QString base = qEnvironmentVariable("TRANSFER_BENCH_DIR", QDir::tempPath());
  QDir().mkpath(base);
  QTemporaryDir dir(base + QStringLiteral("/transfer-bench-XXXXXX"));
  // TRANSFER_BENCH_KEEP=1 keeps the folder (files, task files, database) for a look.
  dir.setAutoRemove(qEnvironmentVariableIntValue("TRANSFER_BENCH_KEEP") == 0);
  const QString home = dir.filePath(QStringLiteral("home"));
  QDir().mkpath(home);
  TDBObjectFactory factory(pg ? QStringLiteral("DB2") : QStringLiteral("SQLite"));
  TUniConnection &conn = *factory.GetConnection();
  QStringList logon;
  if (pg) {
    conn.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
    conn.Database = qEnvironmentVariable("GRAVELIN_PG_DSN");
    conn.Username = qEnvironmentVariable("GRAVELIN_PG_USER");
    conn.Password = qEnvironmentVariable("GRAVELIN_PG_PASSWORD");
    logon << QStringLiteral("db2_server=") + conn.Database << QStringLiteral("db2_protocol=Standard")
          << QStringLiteral("db2_username=") + conn.Username
          << QStringLiteral("db2_password=") + conn.Password;
  } else {
    conn.Database = dir.filePath(QStringLiteral("bench.db"));
    logon << QStringLiteral("sqlite_database=") + conn.Database;
  }
  conn.Connect();
  const QString table = QStringLiteral("bench_") + QString::number(::getpid());
  conn.ExecSQL(QStringLiteral("create table ") + table + QStringLiteral(" (name varchar(50), data blob)"));

  // The children see this environment, with a home of their own.
  QStringList environment;
  for (char **e = environ; *e; ++e) {
    const QString entry = QString::fromLocal8Bit(*e);
    if (!entry.startsWith(QLatin1String("HOME=")) && !entry.startsWith(QLatin1String("XDG_")) &&
        !entry.startsWith(QLatin1String("GLIBC_TUNABLES=")))
      environment << entry;
  }
  environment << QStringLiteral("HOME=") + home << QStringLiteral("XDG_CONFIG_HOME=") + home + "/.config"
              << QStringLiteral("XDG_DATA_HOME=") + home + "/.local/share"
              << QString::fromLatin1(kConnectVariable) + QLatin1Char('=') +
                     conn.Provider().BuildConnectString(conn)
              // The drivers allocate and free buffers per row: with malloc's sliding
              // thresholds that costs one process an munmap per row, or a trim of
              // the heap and a page fault for each page it takes back, and not the
              // other, depending on what each freed before. Fixed thresholds give
              // both the same allocator.
              << QStringLiteral("GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:"
                                "glibc.malloc.trim_threshold=67108864");

  const QString in = dir.filePath(QStringLiteral("in"));
  QDir().mkpath(in);
  for (int i = 0; i < count; ++i)
    WriteFile(in + QStringLiteral("/f") + QString::number(i) + QStringLiteral(".bin"), size, i);
  const double mb = double(count) * double(size) / 1e6;
  std::printf("%s: %d values of %lld bytes (%.0f MB), best of %d alternating runs, whole processes\n",
              pg ? "PostgreSQL (DB2 kind)" : "SQLite", count, (long long)size, mb, rounds);
  std::fflush(stdout);

  TLobImportSession importTask;
  importTask.Table = table;
  importTask.LobField = QStringLiteral("data");
  importTask.NameField = QStringLiteral("name");
  importTask.LoadFolder = in;
  const QString importFile = dir.filePath(QStringLiteral("import.ilt"));
  importTask.SaveToFile(importFile);
  const QString log = dir.filePath(QStringLiteral("run.log"));

  const QString out = dir.filePath(QStringLiteral("out"));
  const QString bareOut = dir.filePath(QStringLiteral("bare"));
  TLobExportSession exportTask;
  exportTask.Table = table;
  exportTask.LobField = QStringLiteral("data");
  exportTask.NameType = ntSerialNumber;
  exportTask.ExtType = eetFixed;
  exportTask.Ext = QStringLiteral("bin");
  exportTask.UnloadFolder = out;
  const QString exportFile = dir.filePath(QStringLiteral("export.elt"));
  exportTask.SaveToFile(exportFile);

  const QString self = QCoreApplication::applicationFilePath();
  const auto clearTable = [&] {
    conn.ExecSQL(QStringLiteral("delete from ") + table);
    ::sync();
  };
  const auto rowCount = [&] {
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral("select count(*) from ") + table);
    q.Open();
    return q.AsLargeInt(0);
  };
  bool allWhole = true;
  const auto showLog = [&](const TRun &run) {
    if (run.Failed)
      std::printf("%s\n", QFile::exists(log) ? ReadTail(log).constData() : "(no log)");
  };
  const auto expectRows = [&](const char *who) {
    if (rowCount() != count) {
      std::printf("%s: %lld rows, not %d\n", who, (long long)rowCount(), count);
      allWhole = false;
    }
  };
  const auto expectFiles = [&](const char *who, const QString &folder) {
    const auto [files, bytes] = Contents(folder);
    if (files != count || bytes != qint64(count) * size) {
      std::printf("%s: %d files of %lld bytes, not %d of %lld\n", who, files, (long long)bytes, count,
                  (long long)(qint64(count) * size));
      allWhole = false;
    }
  };
  // The table is cleared and the folders emptied before the clock starts.
  const auto programImport = [&] {
    clearTable();
    const TRun run = RunChild(QStringList{program} << logon << QStringLiteral("task=") + importFile
                                                   << QStringLiteral("logfile=") + log,
                              environment);
    showLog(run);
    expectRows("program import");
    return run;
  };
  const auto bareImport = [&] {
    clearTable();
    const TRun run = RunChild({self, QStringLiteral("--bare-import"), table, in}, environment);
    expectRows("bare import");
    return run;
  };
  const auto programExport = [&] {
    ResetFolder(out);
    const TRun run = RunChild(QStringList{program} << logon << QStringLiteral("task=") + exportFile
                                                   << QStringLiteral("logfile=") + log,
                              environment);
    showLog(run);
    expectFiles("program export", out);
    return run;
  };
  const auto bareExport = [&](const char *mode) {
    return [&, mode] {
      ResetFolder(bareOut);
      const TRun run = RunChild({self, QString::fromLatin1(mode), table, bareOut}, environment);
      expectFiles(mode, bareOut);
      return run;
    };
  };

  TRun import, bareIn, exported, bareOutRun, bareOutSync;
  // TRANSFER_BENCH_ONLY=export fills the table once with the bare loop, untimed.
  const bool exportOnly = qEnvironmentVariable("TRANSFER_BENCH_ONLY") == QLatin1String("export");
  if (exportOnly)
    bareImport();
  for (int round = 0; round < (exportOnly ? 0 : rounds); ++round) {
    if (round % 2 == 0) {
      Keep(bareIn, bareImport());
      Keep(import, programImport());
    } else {
      Keep(import, programImport());
      Keep(bareIn, bareImport());
    }
  }
  if (!exportOnly)
    Print("import", import, "bare prepared insert", bareIn, mb);
  // The table holds the rows of the last import run.
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      Keep(bareOutRun, bareExport("--bare-export")());
      Keep(exported, programExport());
      Keep(bareOutSync, bareExport("--bare-export-sync")());
    } else {
      Keep(bareOutSync, bareExport("--bare-export-sync")());
      Keep(exported, programExport());
      Keep(bareOutRun, bareExport("--bare-export")());
    }
  }
  Print("export", exported, "bare SQLGetData+fwrite", bareOutRun, mb);
  Print("export", exported, "same + one syncfs", bareOutSync, mb);

  // Resume: the same export with SkipExisting=1, first into an empty folder, then
  // again over the files of that run.
  bool resumesWhole = true;
  for (const bool manifest : {false, true}) {
    exportTask.SkipExisting = true;
    exportTask.Manifest = manifest;
    const QString resumeFile =
        dir.filePath(manifest ? QStringLiteral("resume-manifest.elt") : QStringLiteral("resume.elt"));
    exportTask.SaveToFile(resumeFile);
    const auto runResume = [&] {
      const TRun run = RunChild(QStringList{program} << logon << QStringLiteral("task=") + resumeFile
                                                     << QStringLiteral("logfile=") + log,
                                environment);
      showLog(run);
      const auto [files, bytes] = Contents(out);
      if (files != count + (manifest ? 1 : 0) || bytes < qint64(count) * size)
        resumesWhole = false;
      return run;
    };
    TRun first, again;
    for (int round = 0; round < rounds; ++round) {
      ResetFolder(out);
      Keep(first, runResume());
      ::sync();
      Keep(again, runResume());
    }
    std::printf("resume%s first run %7.2f s %8.1f MB/s  run again over its files %7.2f s  = %.3fx of the "
                "first run (median of rounds %.3fx; goal <= 0.2x)  peak %5ld MiB%s\n",
                manifest ? " (manifest)" : "", first.Seconds, mb / first.Seconds, again.Seconds,
                again.Seconds / first.Seconds, 1.0 / MedianRatio(again, first), again.PeakKiB / 1024,
                first.Failed || again.Failed || !resumesWhole ? "  FAILED" : "");
    std::fflush(stdout);
    if (first.Failed || again.Failed)
      allWhole = false;
  }
  allWhole = allWhole && resumesWhole;
  if (!dir.autoRemove())
    std::printf("kept %s\n", qPrintable(dir.path()));
  else
    conn.ExecSQL(QStringLiteral("drop table ") + table);
  return allWhole && !import.Failed && !exported.Failed && !bareIn.Failed && !bareOutRun.Failed ? 0 : 1;
}
