// Running task files: the session object factory, the executors and the command-line
// processor's task and SQL runs with their log lines and exit status, on SQLite.
#include "app/App.h"
#include "app/CmdLineProcessor.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/TestEnvironment.h"
#include "tasks/SessionExecutor.h"
#include "tasks/SessionObjectFactory.h"
#include "transfer/ConvertStatus.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LobObjectFactory.h"
#include "transfer/LogConvertOutputer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

// IsSessionFile accepts only names ending in exactly ".ilt" or ".elt" in lower case; upper or
// mixed case, a further suffix, a longer extension, a bare "ilt" and the empty name all fail,
// while a folder path with blanks is fine.
TEST(SessionObjectFactory, ChoosesByTheExactExtension) {
  const TGravelinSessionObjectFactory factory;
  const std::vector<std::pair<const char *, bool>> cases = {
      {"daily.ilt", true},   {"daily.elt", true},  {"/a b/daily.elt", true},
      {"DAILY.ILT", false},  {"daily.Elt", false}, {"daily.ilt.bak", false},
      {"daily.iltx", false}, {"ilt", false},       {"daily.txt", false},
      {"", false},
  };
  for (const auto &[name, expected] : cases)
    EXPECT_EQ(factory.IsSessionFile(QString::fromUtf8(name)), expected) << name;
  // A name with the wrong letter case gets no executor, and an unknown extension gets no session.
  EXPECT_EQ(factory.CreateExecutor(QStringLiteral("daily.ILT")), nullptr);
  EXPECT_EQ(factory.CreateSession(QStringLiteral("daily.txt")), nullptr);
  // Any name gives a log outputer on the given log file.
  const auto outputer = factory.CreateOutputer(QStringLiteral("whatever.txt"), QStringLiteral("/tmp/x.log"));
  ASSERT_NE(dynamic_cast<TLogConvertOutputer *>(outputer.get()), nullptr);
  EXPECT_EQ(outputer->LogFileName, QStringLiteral("/tmp/x.log"));
}

// Only memo fields get code "5"; every other type tried, LOB or not, gets "1".
TEST(LobObjectFactory, BlobKindCodeMarksCharacterLobs) {
  const TLobObjectFactory factory;
  EXPECT_EQ(factory.GetBlobKindCode(ftMemo), QStringLiteral("5"));
  for (TFieldType other : {ftBlob, ftGraphic, ftString, ftInteger, ftUnknown})
    EXPECT_EQ(factory.GetBlobKindCode(other), QStringLiteral("1")) << FieldTypeName(other).toStdString();
}

// The factory picks the session class by the ".elt" extension and loads the file into it; SameAs
// confirms every setting came back, and FileName is the loaded path.
TEST(SessionObjectFactory, LoadsTheTaskOfItsKind) {
  TTempHome home;
  TLobExportSession saved;
  saved.Table = QStringLiteral("docs");
  saved.LobField = QStringLiteral("body");
  saved.UnloadFolder = home.File(QStringLiteral("out"));
  saved.SaveToFile(home.File(QStringLiteral("t.elt")));
  const TGravelinSessionObjectFactory factory;
  const auto task = factory.CreateSession(home.File(QStringLiteral("t.elt")));
  const auto *exportTask = dynamic_cast<TLobExportSession *>(task.get());
  ASSERT_NE(exportTask, nullptr);
  EXPECT_TRUE(exportTask->SameAs(saved));
  EXPECT_EQ(exportTask->FileName, home.File(QStringLiteral("t.elt")));
}

// The application's factory, logged on to a fresh SQLite database with a small table.
class TaskRunTest : public ::testing::Test {
protected:
  // The docs table has one row whose blob holds CR LF, a zero and a 0xff byte, to show that
  // exports write bytes unchanged, and one row with an empty blob. The logs folder is made so the
  // log file has a place to go.
  void SetUp() override {
    InitializeDBModule();
    Factory = std::make_unique<TDBObjectFactory>(QStringLiteral("SQLite"));
    ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*Factory->GetConnection(), DbDir));
    Factory->GetConnection()->ExecSQL(
        QStringLiteral("create table docs (id integer, name varchar(50), body blob)"));
    Factory->GetConnection()->ExecSQL(
        QStringLiteral("insert into docs values (1, 'one', x'0d0a00ff'), (2, 'two', x'')"));
    Log = Home.File(QStringLiteral("logs/run.log"));
    QDir().mkpath(Home.File(QStringLiteral("logs")));
  }
  // Clears the command line RunProcessor set, so a later test starts with none.
  void TearDown() override { TApp::SetCommandLine(0, nullptr); }

  // Reads the whole log anew on each call, covering every run so far.
  QString LogText() const { return QString::fromUtf8(ReadBytes(Log)); }

  // Files are named from the name column with the fixed extension bin, so docs gives one.bin and
  // two.bin; the table argument lets a test point the task at a table that does not exist.
  QString SaveExportTask(const QString &fileName, const QString &table = QStringLiteral("docs")) {
    TLobExportSession task;
    task.Table = table;
    task.LobField = QStringLiteral("body");
    task.NameField = QStringLiteral("name");
    task.ExtType = eetFixed;
    task.Ext = QStringLiteral("bin");
    task.UnloadFolder = Home.File(QStringLiteral("out"));
    QDir().mkpath(task.UnloadFolder);
    task.SaveToFile(Home.File(fileName));
    return Home.File(fileName);
  }

  // Names come from the id column, so "10.bin" can load as id 10 while "eleven.bin" cannot convert
  // to a number: each run has one loaded and one failed record.
  QString SaveImportTask(const QString &fileName) {
    TLobImportSession task;
    task.Table = QStringLiteral("docs");
    task.LobField = QStringLiteral("body");
    task.NameField = QStringLiteral("id");
    task.LoadFolder = Home.File(QStringLiteral("in"));
    WriteBytes(task.LoadFolder + QStringLiteral("/10.bin"), "ten");
    WriteBytes(task.LoadFolder + QStringLiteral("/eleven.bin"), "not a number");
    task.SaveToFile(Home.File(fileName));
    return Home.File(fileName);
  }

  // Runs the processor over arguments, logged on already unless told otherwise.
  TRunStatus RunProcessor(const QStringList &arguments, bool loggedOn = true);

  TTempHome Home;
  QTemporaryDir DbDir;
  std::unique_ptr<TDBObjectFactory> Factory;
  QString Log;
};

// Executors whose converters work on the test's database; the rest is the program's.
class TTestSessionObjectFactory : public TGravelinSessionObjectFactory {
public:
  // Overrides only CreateExecutor, so the executors use the fixture's database factory while
  // session loading and outputers stay those of the base factory.
  explicit TTestSessionObjectFactory(TDBObjectFactory *factory) : FFactory(factory) {}
  // ".ilt" gets the import executor, and any other name the export executor.
  std::unique_ptr<TSessionExecutor> CreateExecutor(const QString &fileName) const override {
    if (ExtensionOf(fileName) == QLatin1String(".ilt"))
      return std::make_unique<TLobImportSessionExecutor>(std::make_unique<TLobImporter>(FFactory));
    return std::make_unique<TLobExportSessionExecutor>(std::make_unique<TLobExporter>(FFactory));
  }

private:
  // Not owned; the fixture's Factory outlives every use.
  TDBObjectFactory *FFactory;
};

// The logon itself is the logon object's; here the connection is open already.
class TTestCmdLineProcessor : public TLobCmdLineProcessor {
public:
  // True skips the base logon; false makes LogonSourceDB fall through to it, which fails here
  // because the arguments carry no logon values.
  bool LoggedOn = true;

protected:
  bool LogonSourceDB() override { return LoggedOn || TLobCmdLineProcessor::LogonSourceDB(); }
};

// storage and argv are static so the char pointers handed to SetCommandLine stay valid until
// TearDown replaces the command line. argv is built in a second pass, after storage is complete,
// so its pointers refer to the final elements; argv[0] is a program name and the arguments follow.
TRunStatus TaskRunTest::RunProcessor(const QStringList &arguments, bool loggedOn) {
  static std::vector<QByteArray> storage;
  static std::vector<char *> argv;
  storage.clear();
  argv.clear();
  storage.push_back(QByteArrayLiteral("db2gravelin"));
  for (const QString &a : arguments)
    storage.push_back(a.toLocal8Bit());
  for (QByteArray &s : storage)
    argv.push_back(s.data());
  TApp::SetCommandLine(int(argv.size()), argv.data());
  // The processor gets plain pointers to sessions and Factory; sessions lives in this call only,
  // so Execute finishes here and just Status is read back.
  TTestSessionObjectFactory sessions(Factory.get());
  TTestCmdLineProcessor processor;
  processor.LoggedOn = loggedOn;
  processor.UseDBObjectFactory(Factory.get());
  processor.UseSessionObjectFactory(&sessions);
  processor.Execute();
  return processor.Status;
}

// With both task= and sql= given, only the task runs: the sql file does not exist, yet no "execute
// sql" line appears and the status stays rsDone. The log shows the task path on an info line and a
// two-record summary, and one.bin holds exactly the four stored bytes.
TEST_F(TaskRunTest, AnExportTaskRunsAndLogsItsSummary) {
  const QString task = SaveExportTask(QStringLiteral("daily.elt"));
  EXPECT_EQ(RunProcessor({QStringLiteral("task=") + task, QStringLiteral("LogFile=") + Log,
                          QStringLiteral("sql=") + Home.File(QStringLiteral("never.sql"))}),
            rsDone);
  EXPECT_TRUE(LogText().contains(QStringLiteral("[info]\t") + task + QLatin1Char('\n')))
      << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("] 2 records    Elapsed: ")));
  EXPECT_FALSE(LogText().contains(QStringLiteral("execute sql")));
  EXPECT_EQ(ReadBytes(Home.File(QStringLiteral("out/one.bin"))), QByteArray("\r\n\0\xff", 4));
  EXPECT_TRUE(QFile::exists(Home.File(QStringLiteral("out/two.bin"))));
}

// "logfile=" in lower case works like "LogFile=", so argument names ignore letter case; the failed
// "eleven" is logged by value and field, then counted in the summary.
TEST_F(TaskRunTest, FailedRecordsGiveStatusTwo) {
  const QString task = SaveImportTask(QStringLiteral("load.ilt"));
  EXPECT_EQ(RunProcessor({QStringLiteral("task=") + task, QStringLiteral("logfile=") + Log}),
            rsRecordsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("\"eleven\" can not insert to field \"id\"")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("1 records    Elapsed: ")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("1 rows can not convert.")));
}

// Each run here logs an error and returns rsFailed: an upper-case extension is an invalid task
// file, and the missing file's message shows its path without the blanks around it in the
// argument, so the value is trimmed.
TEST_F(TaskRunTest, TaskFileProblemsAreLoggedWithStatusOne) {
  const QString upper = SaveExportTask(QStringLiteral("DAILY.ELT"));
  EXPECT_EQ(RunProcessor({QStringLiteral("task=") + upper, QStringLiteral("logfile=") + Log}), rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tinvalid task file.")));

  const QString missing = Home.File(QStringLiteral("missing.elt"));
  EXPECT_EQ(
      RunProcessor({QStringLiteral("task= ") + missing + QLatin1Char(' '), QStringLiteral("logfile=") + Log}),
      rsFailed);
  EXPECT_TRUE(
      LogText().contains(QStringLiteral("[error]\ttask file: ") + missing + QStringLiteral(" not exists.")));

  // A run that fails as a whole: the message reaches the log through the outputer.
  const QString broken = SaveExportTask(QStringLiteral("broken.elt"), QStringLiteral("no_such_table"));
  // This task file is valid but its table is missing, and the database error naming the table
  // reaches the log.
  EXPECT_EQ(RunProcessor({QStringLiteral("task=") + broken, QStringLiteral("logfile=") + Log}), rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("no_such_table"))) << LogText().toStdString();
}

// A failed logon stops the run before the task: its path is never logged and no export file
// appears.
TEST_F(TaskRunTest, WithoutLogonNothingRuns) {
  const QString task = SaveExportTask(QStringLiteral("daily.elt"));
  EXPECT_EQ(RunProcessor({QStringLiteral("task=") + task, QStringLiteral("logfile=") + Log}, false),
            rsFailed);
  EXPECT_TRUE(
      LogText().contains(QStringLiteral("[error]\tCan not logon Source DB, no cmd params, no ini values.")));
  EXPECT_FALSE(LogText().contains(task));
  EXPECT_FALSE(QFile::exists(Home.File(QStringLiteral("out/one.bin"))));
}

// The start and end lines enclose the logged script text, and both inserts took effect. A bad
// statement logs the exception and fails; a missing file fails too, yet the log still ends with
// the end line.
TEST_F(TaskRunTest, AnSqlFileRunsAsOneScript) {
  const QString sql = WriteBytes(Home.File(QStringLiteral("setup.sql")),
                                 "create table more (id integer);\ninsert into more values (1);\n"
                                 "insert into more values (2);\n");
  EXPECT_EQ(RunProcessor({QStringLiteral("sql=") + sql, QStringLiteral("logfile=") + Log}), rsDone);
  const QString log = LogText();
  EXPECT_LT(log.indexOf(QStringLiteral("[info]\tstart execute sql.")),
            log.indexOf(QStringLiteral("insert into more")));
  EXPECT_LT(log.indexOf(QStringLiteral("insert into more")),
            log.indexOf(QStringLiteral("[info]\tend execute sql.")));
  TUniQuery q(Factory->GetConnection());
  q.SetSQL(QStringLiteral("select count(*) from more"));
  q.Open();
  EXPECT_EQ(q.AsLargeInt(0), 2);

  const QString bad = WriteBytes(Home.File(QStringLiteral("bad.sql")), "insert into nowhere values (1);\n");
  EXPECT_EQ(RunProcessor({QStringLiteral("sql=") + bad, QStringLiteral("logfile=") + Log}), rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tException on execute sql: ")))
      << LogText().toStdString();
  EXPECT_EQ(RunProcessor({QStringLiteral("sql=") + Home.File(QStringLiteral("none.sql")),
                          QStringLiteral("logfile=") + Log}),
            rsFailed);
  EXPECT_TRUE(LogText().endsWith(QStringLiteral("[info]\tend execute sql.\n")));
}

// Each Execute starts its counts from zero, so the second run reports 2 successes, not 4. An
// import session given to the export executor makes Execute throw instead of running.
TEST_F(TaskRunTest, ExecutorsRunTwiceWithFreshCountersAndRefuseTheWrongTask) {
  TLobExportSession task;
  task.Table = QStringLiteral("docs");
  task.LobField = QStringLiteral("body");
  task.NameType = ntSerialNumber;
  task.ExtType = eetFixed;
  task.Ext = QStringLiteral("bin");
  task.UnloadFolder = Home.File(QStringLiteral("out"));
  QDir().mkpath(task.UnloadFolder);
  TLobExportSessionExecutor executor(std::make_unique<TLobExporter>(Factory.get()));
  TLogConvertOutputer outputer;
  executor.SetSession(&task);
  executor.SetOutputer(&outputer);
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(executor.Execute());
    EXPECT_EQ(executor.ConvertStatus().SuccessCount, 2);
    EXPECT_EQ(executor.ConvertStatus().WarningCount, 0);
  }
  TLobImportSession importTask;
  executor.SetSession(&importTask);
  EXPECT_ANY_THROW(executor.Execute());
}

} // namespace
