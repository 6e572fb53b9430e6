// The real executable run from the command line against PostgreSQL through the DB2
// kind: task files on disk, "task=", "sql=", "logfile=", the log lines and the exit
// status, and byte-exact round trips of BLOB and CLOB values.
#include "app/RunStatus.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DB2DBLogonOption.h"
#include "settings/IniFile.h"
#include "settings/TaskKeys.h"
#include "support/DatabaseSupport.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "transfer/ConvertStatus.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "transfer/LogConvertOutputer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

// Fills the buffer from a fixed seed with three shift-and-xor steps per byte, keeping bits 24 to
// 31 of the state. The same size therefore always gives the same bytes, so a round trip can be
// checked byte for byte without storing the input.
QByteArray PseudoRandom(qint64 size) {
  // Uninitialized skips the zero fill, because the loop writes every byte.
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  quint64 state = 0x2545F4914F6CDD1Dull;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    bytes[i] = char(state >> 24);
  }
  return bytes;
}

// Each test gets a fresh temporary home, a PostgreSQL connection and its own LOB table. The
// helpers write task files into that home and run the executable there, so tests share neither
// files nor tables.
class CommandLineRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ReadPgSettings fills Pg. The test goes on only when it returns an empty result, and the
    // message names the script that starts the services.
    ASSERT_TRUE(ReadPgSettings(Pg).isEmpty()) << "run `source scripts/start-services.sh` first";
    ASSERT_NO_FATAL_FAILURE(ConnectPg(Conn));
    // The unique name keeps repeated runs apart. Lower case matches how PostgreSQL stores unquoted
    // identifiers.
    Table = UniqueName(QStringLiteral("cmdlobs")).toLower();
    // data and txt are the LOB columns the tasks load and unload. name or id is the key field,
    // matched against the file name without its extension.
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer, name varchar(100), data blob, txt clob)"));
    // The path is only named here; a run writes it when it is given logfile=.
    Log = Home.File(QStringLiteral("run.log"));
  }
  // Dropping only when connected keeps a failed SetUp from adding a second error here.
  void TearDown() override {
    if (Conn.Connected())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }

  // Connection arguments in the key=value form. The password is a parameter so a case can pass a
  // wrong one and watch the logon fail, or lose to another source.
  QStringList Logon(const QString &password) const {
    return {QStringLiteral("db2_server=") + Pg.Dsn, QStringLiteral("db2_protocol=Standard"),
            QStringLiteral("db2_username=") + Pg.User, QStringLiteral("db2_password=") + password};
  }
  // The logon as the batch-file writer stores it in a task file.
  void AddSourceDB(const QString &taskFile, const QString &password) const {
    // SavePassword is true so the password lands in the SourceDB section, and a run can then log
    // on from the task file alone.
    TDB2DBLogonOption option;
    option.Database = Pg.Dsn;
    option.Protocol = QStringLiteral("Standard");
    option.Username = Pg.User;
    option.Password = password;
    option.SavePassword = true;
    option.SaveToIni(taskFile, QStringLiteral("SourceDB"));
  }
  // Writes an import task into the home folder and returns its full path. Type 0 is the default;
  // the round-trip test passes 1 to update the text column of rows already loaded.
  QString ImportTask(const QString &file, const QString &folder, const QString &lob, const QString &key,
                     int type = 0) const {
    TLobImportSession task;
    task.Table = Table;
    task.LobField = lob;
    task.NameField = key;
    task.LoadFolder = folder;
    task.ImportType = static_cast<TImportType>(type);
    task.SaveToFile(Home.File(file));
    return Home.File(file);
  }
  // Each row is unloaded to a file named after its name column, with the fixed extension, so row
  // "doc" becomes out/doc.bin. The out folder is made first because the run writes into it.
  QString ExportTask(const QString &file, const QString &lob, const QString &ext) const {
    TLobExportSession task;
    task.Table = Table;
    task.LobField = lob;
    task.NameField = QStringLiteral("name");
    task.ExtType = eetFixed;
    task.Ext = ext;
    task.UnloadFolder = Home.File(QStringLiteral("out"));
    QDir().mkpath(task.UnloadFolder);
    task.SaveToFile(Home.File(file));
    return Home.File(file);
  }
  // Each run gets the test environment rooted at Home, starts in Home, and is given up to 120
  // seconds.
  TProgramResult Run(const QStringList &arguments) const {
    return RunProgram(arguments, ProgramEnvironment(Home.Path()), 120000, Home.Path());
  }
  // Reads the whole log as UTF-8 on every call, so a check sees every line written so far.
  QString LogText() const { return QString::fromUtf8(ReadBytes(Log)); }

  TTempHome Home;
  TPgSettings Pg;
  TUniConnection Conn;
  QString Table;
  QString Log;
};

// Loads two BLOB files, updates the CLOB of one row from a text file, then exports both columns
// and compares the results with the inputs byte for byte.
TEST_F(CommandLineRunTest, BlobAndClobValuesRoundTripThroughTaskFiles) {
  // (2 << 20) + 5 is 2,097,157 bytes of reproducible data, a little over 2 MiB.
  const QByteArray blob = PseudoRandom((2 << 20) + 5);
  QByteArray clob;
  // The line mixes two- to four-byte UTF-8 characters with a CRLF ending and repeats past 1 MiB
  // plus 100 bytes, so any re-encoding or newline change breaks the final comparison.
  while (clob.size() < (1 << 20) + 100)
    clob += QStringLiteral("Zeile mit Umlauten äöü, 中文, 🙂\r\n").toUtf8();
  WriteBytes(Home.File(QStringLiteral("in/doc.bin")), blob);
  // A zero-length file checks that an empty value still makes a row and comes back as an empty
  // file.
  WriteBytes(Home.File(QStringLiteral("in/empty.bin")), QByteArray());
  WriteBytes(Home.File(QStringLiteral("texts/doc.txt")), clob);

  // Insert the files, logged on from the task file's section.
  const QString load = ImportTask(QStringLiteral("load.ilt"), Home.File(QStringLiteral("in")),
                                  QStringLiteral("data"), QStringLiteral("name"));
  AddSourceDB(load, Pg.Password);
  // No connection arguments are given, so the logon can only come from the task's SourceDB
  // section.
  TProgramResult r = Run({QStringLiteral("task=") + load, QStringLiteral("logfile=") + Log});
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString() << r.err.toStdString();
  // The info line names the task path and ends right after it.
  EXPECT_TRUE(LogText().contains(QStringLiteral("[info]\t") + load + QLatin1Char('\n')))
      << LogText().toStdString();
  // Two records: doc.bin and empty.bin.
  EXPECT_TRUE(LogText().contains(QStringLiteral("] 2 records    Elapsed: ")));

  // Update the text column; the connection arguments win over a section whose
  // password is wrong.
  const QString texts = ImportTask(QStringLiteral("texts.ilt"), Home.File(QStringLiteral("texts")),
                                   QStringLiteral("txt"), QStringLiteral("name"), 1);
  AddSourceDB(texts, QStringLiteral("wrong password"));
  // Logon(...) << appends the task and log arguments to the connection list.
  r = Run(Logon(Pg.Password) << QStringLiteral("task=") + texts << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString();

  // Exports the BLOB column as .bin and the CLOB column as .txt into the same out folder, each
  // with a fresh task file.
  for (const auto &[task, lob, ext] :
       {std::tuple{QStringLiteral("blobs.elt"), QStringLiteral("data"), "bin"},
        std::tuple{QStringLiteral("texts.elt"), QStringLiteral("txt"), "txt"}}) {
    const QString file = ExportTask(task, lob, QString::fromLatin1(ext));
    r = Run(Logon(Pg.Password) << QStringLiteral("task=") + file << QStringLiteral("logfile=") + Log);
    EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  }
  EXPECT_EQ(ReadBytes(Home.File(QStringLiteral("out/doc.bin"))), blob);
  // QFileInfo::size is also 0 for a missing file, so the exists check below is what tells an empty
  // value from no file at all.
  EXPECT_EQ(QFileInfo(Home.File(QStringLiteral("out/empty.bin"))).size(), 0);
  EXPECT_TRUE(QFileInfo::exists(Home.File(QStringLiteral("out/empty.bin"))));
  // The text must come back with its CRLF endings and UTF-8 bytes unchanged.
  EXPECT_EQ(ReadBytes(Home.File(QStringLiteral("out/doc.txt"))), clob);
}

TEST_F(CommandLineRunTest, ExitStatusTellsFailedRecordsFromFailedRuns) {
  // The key field is id, so 7.bin gives id 7 while seven.bin cannot turn "seven" into an integer.
  // One good and one bad record give rsRecordsFailed, the status of a run that went through with
  // failed records.
  WriteBytes(Home.File(QStringLiteral("in/7.bin")), "seven");
  WriteBytes(Home.File(QStringLiteral("in/seven.bin")), "not a number");
  const QString load = ImportTask(QStringLiteral("load.ilt"), Home.File(QStringLiteral("in")),
                                  QStringLiteral("data"), QStringLiteral("id"));
  TProgramResult r =
      Run(Logon(Pg.Password) << QStringLiteral("task=") + load << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsRecordsFailed) << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("\"seven\" can not insert to field \"id\"")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("1 rows can not convert.")));

  // A task file with an upper-case extension is no task file.
  QFile::copy(load, Home.File(QStringLiteral("LOAD.ILT")));
  r = Run(Logon(Pg.Password) << QStringLiteral("task=") + Home.File(QStringLiteral("LOAD.ILT"))
                             << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tinvalid task file.")));

  // A condition with a syntax error fails the run; its message is in the log.
  TLobExportSession broken;
  broken.Table = Table;
  broken.LobField = QStringLiteral("data");
  broken.NameType = ntSerialNumber;
  broken.ExtType = eetFixed;
  broken.Ext = QStringLiteral("bin");
  broken.Where = QStringLiteral("id = = 1");
  broken.UnloadFolder = Home.File(QStringLiteral("out"));
  broken.SaveToFile(Home.File(QStringLiteral("broken.elt")));
  // Removing the log first makes the syntax-error check see only this run.
  QFile::remove(Log);
  r = Run(Logon(Pg.Password) << QStringLiteral("task=") + Home.File(QStringLiteral("broken.elt"))
                             << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("syntax error"), Qt::CaseInsensitive))
      << LogText().toStdString();

  // No logon at all.
  r = Run({QStringLiteral("task=") + load, QStringLiteral("logfile=") + Log});
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(
      LogText().contains(QStringLiteral("[error]\tCan not logon Source DB, no cmd params, no ini values.")));

  // A log file in a folder that does not exist: nothing can be logged, the status
  // still says the run did not go well, and no folder is made.
  const QString lost = Home.File(QStringLiteral("no/such/folder/run.log"));
  r = Run(Logon(Pg.Password) << QStringLiteral("task=") + load << QStringLiteral("logfile=") + lost);
  EXPECT_TRUE(r.finished);
  EXPECT_NE(r.exitCode, rsDone);
  // Home/no is the first folder of the path and would exist if the program had made the path.
  EXPECT_FALSE(QFileInfo::exists(Home.File(QStringLiteral("no"))));
}

// Without logfile=, standard error gets one line starting with the program name, and standard
// output stays empty.
TEST_F(CommandLineRunTest, WithoutALogTheTerminalHearsTheOutcomeInOneLine) {
  WriteBytes(Home.File(QStringLiteral("in/7.bin")), "seven");
  WriteBytes(Home.File(QStringLiteral("in/seven.bin")), "not a number");
  const QString load = ImportTask(QStringLiteral("load.ilt"), Home.File(QStringLiteral("in")),
                                  QStringLiteral("data"), QStringLiteral("id"));
  struct Case {
    QStringList Arguments;
    int Status;
    QString Err; // the one line on standard error, or where it begins
  };
  // Err is only a prefix; the checks compare the start of the line.
  const Case cases[] = {
      // A run with a failed record: its summary.
      {Logon(Pg.Password) << QStringLiteral("task=") + load, rsRecordsFailed,
       QStringLiteral("db2gravelin: load.ilt: 1 records done, 1 failed, ")},
      // A failed logon: why.
      {Logon(QStringLiteral("wrong password")) << QStringLiteral("task=") + load, rsFailed,
       QStringLiteral("db2gravelin: The run failed: Exception on logon. Can not via cmd login database ")},
      // Nothing to log on with.
      {{QStringLiteral("task=") + load},
       rsFailed,
       QStringLiteral("db2gravelin: The run failed: Can not logon Source DB, no cmd params, no ini values.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    const TProgramResult r = Run(c.Arguments);
    EXPECT_EQ(r.exitCode, c.Status);
    EXPECT_TRUE(r.err.startsWith(c.Err)) << r.err.toStdString();
    // Exactly one newline: the outcome is a single line, with no progress stream and no multi-line
    // error.
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }

  // With a log, the log has it all and the terminal stays quiet.
  const TProgramResult logged =
      Run(Logon(Pg.Password) << QStringLiteral("task=") + load << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(logged.exitCode, rsRecordsFailed);
  // With a log the same failed-record run leaves standard error empty.
  EXPECT_TRUE(logged.err.isEmpty()) << logged.err.toStdString();
}

TEST_F(CommandLineRunTest, ATerminalSeesTheRunGoOnInOneLineAPipeDoesNot) {
  // Forty files named 1 to 40, so the id key takes each file's name; each holds 20,000 bytes of
  // one letter.
  for (int i = 1; i <= 40; ++i)
    WriteBytes(Home.File(QStringLiteral("in/%1.bin").arg(i)), QByteArray(20000, char('a' + i % 26)));
  const QString load = ImportTask(QStringLiteral("load.ilt"), Home.File(QStringLiteral("in")),
                                  QStringLiteral("data"), QStringLiteral("id"));
  const QStringList arguments = Logon(Pg.Password) << QStringLiteral("task=") + load;
  // On a terminal (a pseudo-terminal made by script(1)): a line that rewrites itself,
  // then the summary.
  QStringList words{QStringLiteral(GRAVELIN_EXE)};
  words << arguments;
  for (QString &word : words)
    word = QLatin1Char('\'') + word.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
  QProcess terminal;
  terminal.setProcessEnvironment(ProgramEnvironment(Home.Path()));
  terminal.setWorkingDirectory(Home.Path());
  // -q keeps script's own messages out, -e returns the child's exit code, -f flushes as it goes
  // and -c gives the command. /dev/null discards the typescript, and the terminal output arrives
  // on script's standard output.
  terminal.start(QStringLiteral("script"),
                 {QStringLiteral("-qefc"), words.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
  ASSERT_TRUE(terminal.waitForFinished(120000));
  const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
  EXPECT_EQ(terminal.exitCode(), 0) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("\r\\d+ / 40 records"))))
      << shown.toStdString();
  // "\r\x1b[K" returns to column 0 and erases to the end of the line, so a shorter progress line
  // leaves no tail of the one before.
  EXPECT_TRUE(shown.contains(QStringLiteral("\r\x1b[K"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("load.ilt: 40 records done, 0 failed, "))) << shown.toStdString();
  // The 40 files must also be in the table, not only reported.
  TUniQuery count(&Conn);
  count.SetSQL(QStringLiteral("select count(*) from ") + Table);
  count.Open();
  EXPECT_EQ(count.AsLargeInt(0), 40);
  count.Close();

  // Through a pipe: only the summary.
  Conn.ExecSQL(QStringLiteral("delete from ") + Table);
  const TProgramResult piped = Run(arguments);
  EXPECT_EQ(piped.exitCode, 0);
  // Through a pipe no carriage return appears, so no progress line is rewritten in place.
  EXPECT_FALSE(piped.err.contains(QLatin1Char('\r'))) << piped.err.toStdString();
  EXPECT_TRUE(piped.err.startsWith(QStringLiteral("db2gravelin: load.ilt: 40 records done, 0 failed, ")))
      << piped.err.toStdString();
}

// The progress line is built from done records (success plus failed) and elapsed milliseconds.
// Here 250 done in 10,000 ms is 25/s, and the 750 left at 25/s take 30 s, shown as 0:30.
TEST(LogConvertOutputer, TheProgressLineSaysDoneTotalRateAndTimeLeft) {
  TConvertStatus status;
  status.Total = 1000;
  status.SuccessCount = 240;
  status.ErrorCount = 10;
  EXPECT_EQ(TLogConvertOutputer::ProgressLine(status, 10000),
            "250 / 1000 records (10 failed), 25/s, 0:30 left");
  // A total of -1 means unknown: there is no "/ total" and no time left, and 3 records in 2,000 ms
  // give 1.5/s. With no failures the "(n failed)" part is dropped.
  status.Total = -1;
  status.ErrorCount = 0;
  status.SuccessCount = 3;
  EXPECT_EQ(TLogConvertOutputer::ProgressLine(status, 2000), "3 records, 1.5/s");
  status.SuccessCount = 0;
  // At 0 ms no rate is shown, so nothing is divided by zero time.
  EXPECT_EQ(TLogConvertOutputer::ProgressLine(status, 0), "0 records");
}

TEST_F(CommandLineRunTest, ATaskFindsItsRelativePathsNextToItselfWhereverItRuns) {
  // A task folder with its SQLite database; the run starts in another folder, as
  // cron starts it in the home folder.
  const QString jobs = Home.File(QStringLiteral("jobs"));
  QDir().mkpath(jobs + QStringLiteral("/out"));
  {
    TUniConnection sqlite;
    sqlite.ProviderName = QStringLiteral("SQLite");
    sqlite.Database = jobs + QStringLiteral("/docs.sqlite");
    sqlite.Connect();
    sqlite.ExecSQL(QStringLiteral("create table docs (id integer primary key, data blob)"));
    sqlite.ExecSQL(QStringLiteral("insert into docs values (1, x'6f6e65'), (2, x'74776f')"));
  }
  // The unload folder "out" and the database name are saved as relative paths, so the run has to
  // resolve them against the task file's folder.
  const auto task = [&jobs](const QString &name, const QString &database) {
    TLobExportSession session;
    session.Table = QStringLiteral("docs");
    session.LobField = QStringLiteral("data");
    session.NameType = ntSerialNumber;
    session.ExtType = eetFixed;
    session.Ext = QStringLiteral("bin");
    session.UnloadFolder = QStringLiteral("out");
    const QString file = jobs + QLatin1Char('/') + name;
    session.SaveToFile(file);
    TIniFile ini(file);
    // Switches the SourceDB section to SQLite with the given database file.
    ini.WriteString(TaskKeys::kSourceDBSection, TaskKeys::kDBType, QStringLiteral("SQLite"));
    ini.WriteString(TaskKeys::kSourceDBSection, TaskKeys::kDatabase, database);
    return file;
  };
  const QString elsewhere = Home.File(QStringLiteral("elsewhere"));
  QDir().mkpath(elsewhere);
  const QProcessEnvironment env = ProgramEnvironment(Home.Path());

  // The run starts in elsewhere and has no connection arguments.
  TProgramResult r = RunProgram(
      {QStringLiteral("task=") + task(QStringLiteral("export.elt"), QStringLiteral("docs.sqlite"))}, env,
      60000, elsewhere);
  EXPECT_EQ(r.exitCode, rsDone) << r.err.toStdString();
  // Two rows give two files in jobs/out, and elsewhere stays empty, so nothing was resolved
  // against the working folder.
  EXPECT_EQ(QDir(jobs + QStringLiteral("/out")).entryList(QDir::Files).size(), 2) << r.err.toStdString();
  EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

  // A database that is not there is refused, and not made.
  r = RunProgram(
      {QStringLiteral("task=") + task(QStringLiteral("missing.elt"), QStringLiteral("gone.sqlite"))}, env,
      60000, elsewhere);
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist"))) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(jobs + QStringLiteral("/gone.sqlite")));
  EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/gone.sqlite")));
}

TEST_F(CommandLineRunTest, SqlFilesRunAsOneScript) {
  // A second table made by the script, named after the fixture's table so it is unique too.
  const QString other = Table + QStringLiteral("_x");
  const QString sql =
      WriteBytes(Home.File(QStringLiteral("setup.sql")),
                 (QStringLiteral("create table ") + other + QStringLiteral(" (id integer);\n") +
                  QStringLiteral("insert into ") + other + QStringLiteral(" values (1);\n"))
                     .toUtf8());
  TProgramResult r =
      Run(Logon(Pg.Password) << QStringLiteral("sql=") + sql << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("[info]\tstart execute sql.")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("[info]\tend execute sql.")));
  TUniQuery q(&Conn);
  q.SetSQL(QStringLiteral("select count(*) from ") + other);
  q.Open();
  EXPECT_EQ(q.AsLargeInt(0), 1);
  q.Close();
  // Dropped here because TearDown drops only the fixture's table.
  Conn.ExecSQL(QStringLiteral("drop table ") + other);

  // The script fails on the server, so the run fails and the log carries the exception line.
  const QString bad = WriteBytes(Home.File(QStringLiteral("bad.sql")), "values 1;\n");
  r = Run(Logon(Pg.Password) << QStringLiteral("sql=") + bad << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tException on execute sql: ")))
      << LogText().toStdString();
}

TEST_F(CommandLineRunTest, ThePasswordComesFromAPrivateFileOrTheEnvironment) {
  const QString sql = WriteBytes(Home.File(QStringLiteral("one.sql")), "select 1;\n");
  // The trailing newline is not taken as part of the password, because the runs using this file
  // succeed.
  const QString secret =
      WriteBytes(Home.File(QStringLiteral("secrets/db2.pw")), (Pg.Password + "\n").toUtf8());
  const QString shared = WriteBytes(Home.File(QStringLiteral("secrets/shared.pw")), Pg.Password.toUtf8());
  // The secret file can be read by its owner only; the shared file is also readable by the group.
  QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  const QString missing = Home.File(QStringLiteral("secrets/none.pw"));
  // The same logon in the GNU --name=value form. Neither list carries a password, so it must come
  // from a file, the environment or the task.
  const QStringList gnuLogon = {QStringLiteral("--db2-server=") + Pg.Dsn,
                                QStringLiteral("--db2-protocol=Standard"),
                                QStringLiteral("--db2-username=") + Pg.User};
  const QStringList logon = {QStringLiteral("db2_server=") + Pg.Dsn, QStringLiteral("db2_protocol=Standard"),
                             QStringLiteral("db2_username=") + Pg.User};
  // A task whose logon was saved without its password.
  const QString task =
      ExportTask(QStringLiteral("nopassword.elt"), QStringLiteral("data"), QStringLiteral("bin"));
  {
    // SavePassword is false, so the section holds server, protocol and user but no password.
    TDB2DBLogonOption option;
    option.Database = Pg.Dsn;
    option.Protocol = QStringLiteral("Standard");
    option.Username = Pg.User;
    option.SavePassword = false;
    option.SaveToIni(task, QStringLiteral("SourceDB"));
  }
  struct Case {
    QStringList Arguments;
    QString Environment; // DB2GRAVELIN_PASSWORD, unset when null
    int Status;
    QString Err; // a part of standard error
  };
  // In order: the environment alone; the file alone; neither, which fails; the GNU form with a
  // file; a file beating a wrong environment value; the environment with key=value; the
  // command-line password beating the environment; a group-readable file refused; a missing file
  // refused even with a correct environment value.
  const Case cases[] = {
      {{QStringLiteral("task=") + task}, Pg.Password, rsDone, {}},
      {{QStringLiteral("task=") + task, QStringLiteral("db2_password_file=") + secret}, {}, rsDone, {}},
      {{QStringLiteral("task=") + task}, {}, rsFailed, {}},
      {gnuLogon +
           QStringList{QStringLiteral("--db2-password-file=") + secret, QStringLiteral("--sql=") + sql},
       {},
       rsDone,
       {}},
      {logon + QStringList{QStringLiteral("db2_password_file=") + secret, QStringLiteral("sql=") + sql},
       QStringLiteral("wrong password"),
       rsDone,
       {}},
      {logon + QStringList{QStringLiteral("sql=") + sql}, Pg.Password, rsDone, {}},
      // The command line's own password comes first.
      {logon + QStringList{QStringLiteral("db2_password=") + Pg.Password, QStringLiteral("sql=") + sql},
       QStringLiteral("wrong password"),
       rsDone,
       {}},
      // A password file others can read is refused, as ssh refuses such a key.
      {logon + QStringList{QStringLiteral("db2_password_file=") + shared, QStringLiteral("sql=") + sql},
       {},
       rsFailed,
       QStringLiteral("is readable by group or others")},
      {gnuLogon +
           QStringList{QStringLiteral("--db2-password-file=") + missing, QStringLiteral("--sql=") + sql},
       Pg.Password, rsFailed, QStringLiteral("Cannot read the password file \"") + missing},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString() + " / " + c.Environment.toStdString());
    // An inherited DB2GRAVELIN_PASSWORD is removed so only the case's value applies; a null string
    // leaves it unset, unlike an empty one.
    QProcessEnvironment env = ProgramEnvironment(Home.Path());
    env.remove(QStringLiteral("DB2GRAVELIN_PASSWORD"));
    if (!c.Environment.isNull())
      env.insert(QStringLiteral("DB2GRAVELIN_PASSWORD"), c.Environment);
    QFile::remove(Log);
    // --logfile in GNU form is added to every case, so the two forms also mix in one command line.
    const TProgramResult r =
        RunProgram(c.Arguments + QStringList{QStringLiteral("--logfile=") + Log}, env, 120000, Home.Path());
    EXPECT_EQ(r.exitCode, c.Status) << r.err.toStdString() << LogText().toStdString();
    // No "unknown" on standard error: every argument, in either form, is recognised.
    EXPECT_FALSE(r.err.contains(QStringLiteral("unknown"))) << r.err.toStdString();
    if (!c.Err.isEmpty()) {
      EXPECT_TRUE(r.err.contains(c.Err)) << r.err.toStdString();
      EXPECT_TRUE(LogText().contains(c.Err)) << LogText().toStdString();
    }
    // The password must never be echoed, whether the run succeeds or fails.
    EXPECT_FALSE(r.err.contains(Pg.Password)) << r.err.toStdString();
    EXPECT_FALSE(LogText().contains(Pg.Password)) << LogText().toStdString();
  }
}

} // namespace

TEST_F(CommandLineRunTest, ASignalStopsTheRunAfterAWholeFile) {
  // Enough rows that the run is still busy when the signal comes.
  const int rows = 20000;
  // Each row's data is the MD5 hex of its id repeated 256 times, 8,192 bytes, and its name is f
  // plus the id. Every exported file can therefore be checked from its own name.
  Conn.ExecSQL(QStringLiteral("insert into ") + Table +
               QStringLiteral(" (id, name, data) select g, 'f' || g, convert_to(repeat(md5(g::text), 256), "
                              "'UTF8') from generate_series(1, %1) g")
                   .arg(rows));
  const QString task = ExportTask(QStringLiteral("all.elt"), QStringLiteral("data"), QStringLiteral("bin"));
  const QString out = Home.File(QStringLiteral("out"));
  for (const auto &[signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    // Each signal gets an empty out folder and a fresh log.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QFile::remove(Log);
    QProcess run;
    run.setProcessEnvironment(ProgramEnvironment(Home.Path()));
    run.start(QStringLiteral(GRAVELIN_EXE),
              Logon(Pg.Password) << QStringLiteral("task=") + task << QStringLiteral("logfile=") + Log);
    ASSERT_TRUE(run.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    // Polls every 10 ms until 50 files exist, 60 s pass or the run ends; the assert below makes
    // sure the signal reaches a running process.
    while (QDir(out).entryList(QDir::Files).size() < 50 && timer.elapsed() < 60000 &&
           run.state() == QProcess::Running)
      QThread::msleep(10);
    ASSERT_EQ(run.state(), QProcess::Running) << LogText().toStdString();
    ::kill(pid_t(run.processId()), signal);
    ASSERT_TRUE(run.waitForFinished(30000));
    // NormalExit: the program handled the signal and exited with a status instead of being killed
    // by it.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), rsFailed);

    const QString text = LogText();
    EXPECT_TRUE(text.contains(QStringLiteral("[error]\tThe run was interrupted by ") + name + '.'))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" records    Elapsed: "))) << text.toStdString(); // the summary
    // Every file there is whole; no half-written file is left behind.
    const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_GE(files.size(), 50);
    // Fewer files than rows: the run really stopped early.
    EXPECT_LT(files.size(), rows);
    for (const QString &file : files) {
      ASSERT_TRUE(file.startsWith('f') && file.endsWith(QStringLiteral(".bin"))) << file.toStdString();
      // mid(1, size - 5) drops the leading f and the four-character ".bin", so f123.bin (8
      // characters) gives "123".
      const QByteArray id = file.mid(1, file.size() - 5).toUtf8();
      const QByteArray md5 = QCryptographicHash::hash(id, QCryptographicHash::Md5).toHex();
      ASSERT_EQ(ReadBytes(out + '/' + file), md5.repeated(256)) << file.toStdString();
    }
  }
}
