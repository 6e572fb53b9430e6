// The real executable run unattended against PostgreSQL through the DB2 kind, fed
// with what a hostile or careless user leaves behind: planted links, pipes and
// devices, crafted task files, misspelled arguments, file-size limits and a
// connection that dies mid-run.
#include "app/RunStatus.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "support/DatabaseSupport.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// In the child: root loses the capabilities that override file permissions, so
// permission bits bind as they would for any user.
void ObeyFilePermissions() {
  ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// Each test gets a private home from TTempHome, a fresh table on the PostgreSQL server and a log
// path. The helpers save task files into that home and start the real executable with DB2-style
// logon arguments, so a test only sets up rows and files and then reads the exit code, the log and
// the output folder.
class UnattendedRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ReadPgSettings counts as successful only when it returns an empty text; any other text means
    // the services are not running, and the message says how to start them.
    ASSERT_TRUE(ReadPgSettings(Pg).isEmpty()) << "run `source scripts/start-services.sh` first";
    ASSERT_NO_FATAL_FAILURE(ConnectPg(Conn));
    // The name is lowercased because PostgreSQL folds unquoted names to lowercase. The table is
    // created unquoted here, but the run quotes it (see the insert into "name" pattern below), and
    // a quoted lowercase name matches the folded one.
    Table = UniqueName(QStringLiteral("unattended")).toLower();
    // "sub" picks a subfolder for each row in the export tests. "folder" is only read back by the
    // name test, to see whether a second column was written as well.
    Exec(
        QStringLiteral("create table ") + Table +
        QStringLiteral(" (id integer, name varchar(100), sub varchar(100), folder varchar(250), data blob)"));
    Log = Home.File(QStringLiteral("run.log"));
  }
  void TearDown() override {
    // After a test cuts the run's session, this fixture's own connection may be gone; without this
    // check the drops below would fail too.
    if (!Conn.Connected())
      return;
    // Extra tables a test registers in Dropped go first. "if exists" keeps a table that was never
    // created from raising an error.
    for (const QString &table : Dropped)
      Conn.ExecSQL(QStringLiteral("drop table if exists ") + table);
    Conn.ExecSQL(QStringLiteral("drop table if exists ") + Table);
  }

  void Exec(const QString &sql) { Conn.ExecSQL(sql); }
  // Returns the first column of the first row as text, or an empty string when no row comes back.
  // Callers compare counts as text, such as "1".
  QString One(const QString &sql) {
    TUniQuery q(&Conn);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QString() : q.AsString(0);
  }
  // Values are bound as parameters, so binary data such as the 3 MiB or 4 MiB blobs goes in
  // unchanged. The folder column stays null.
  void InsertRow(int id, const QString &name, const QString &sub, const QByteArray &data) {
    TUniQuery q(&Conn);
    q.SetSQL(QStringLiteral("insert into ") + Table +
             QStringLiteral(" (id, name, sub, data) values (:id, :name, :sub, :data)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.ParamByName(QStringLiteral("sub")).SetAsString(sub);
    q.ParamByName(QStringLiteral("data")).SetAsBytes(data);
    q.Execute();
  }
  // Logon as four command-line arguments: the DB2 names carry the PostgreSQL DSN, user and
  // password, with the Standard protocol, so no tunnel is involved.
  QStringList Logon() const {
    return {QStringLiteral("db2_server=") + Pg.Dsn, QStringLiteral("db2_protocol=Standard"),
            QStringLiteral("db2_username=") + Pg.User, QStringLiteral("db2_password=") + Pg.Password};
  }
  // A minimal import task: the rows are matched by file name through the "name" column and loaded
  // into "data". The optional change can alter any field before the task is saved under Home, and
  // the full path is returned.
  QString SaveImport(const QString &file, const QString &folder,
                     const std::function<void(TLobImportSession &)> &change = {}) const {
    TLobImportSession task;
    task.Table = Table;
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("name");
    task.LoadFolder = folder;
    if (change)
      change(task);
    task.SaveToFile(Home.File(file));
    return Home.File(file);
  }
  // Export defaults: a fixed "bin" extension, so the row named alpha lands as alpha.bin. The where
  // clause keeps rows in id order, which tests rely on when they point at a record by its serial,
  // such as Serial 2 for the second row.
  QString SaveExport(const QString &file, const QString &folder,
                     const std::function<void(TLobExportSession &)> &change = {}) const {
    TLobExportSession task;
    task.Table = Table;
    task.LobField = QStringLiteral("data");
    task.NameField = QStringLiteral("name");
    task.ExtType = eetFixed;
    task.Ext = QStringLiteral("bin");
    task.UnloadFolder = folder;
    task.Where = QStringLiteral("1=1 order by id");
    if (change)
      change(task);
    task.SaveToFile(Home.File(file));
    return Home.File(file);
  }
  // childSetup runs in the child process before the program starts; it is used for setrlimit and
  // prctl. The timeout also sets how long the run may take, and the kill test uses it to cut runs
  // short.
  TProgramResult Run(const QStringList &arguments, const std::function<void()> &childSetup = {},
                     int timeoutMs = 60000) const {
    return RunProgram(arguments, ProgramEnvironment(Home.Path()), timeoutMs, Home.Path(), childSetup);
  }
  TProgramResult RunTask(const QString &task, const std::function<void()> &childSetup = {},
                         int timeoutMs = 60000) const {
    // The task and log arguments follow the four logon arguments.
    return Run(Logon() << QStringLiteral("task=") + task << QStringLiteral("logfile=") + Log, childSetup,
               timeoutMs);
  }
  // Reads the whole log again on each call, so a poll sees whatever the run has written so far.
  QString LogText() const { return QString::fromUtf8(ReadBytes(Log)); }

  TTempHome Home;
  TPgSettings Pg;
  TUniConnection Conn;
  QString Table;
  QString Log;
  // Extra tables a test creates; TearDown drops them before the main table.
  QStringList Dropped;
};

TEST_F(UnattendedRunTest, PlantedLinksAreReplacedNeverFollowed) {
  const QString out = Home.File(QStringLiteral("out"));
  const QString elsewhere = Home.File(QStringLiteral("elsewhere"));
  const QString victim = WriteBytes(elsewhere + QStringLiteral("/victim.txt"), "victim");
  QDir().mkpath(out);
  // alpha.bin points at an existing file outside the output folder; writing through it would
  // overwrite victim.txt.
  ASSERT_TRUE(QFile::link(victim, out + QStringLiteral("/alpha.bin")));
  // beta.bin is a dangling link; following it would create created.txt in elsewhere.
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/created.txt"), out + QStringLiteral("/beta.bin")));
  // "linked" is a link to a directory, planted where the rows' subfolder will be looked for.
  ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/linked")));
  InsertRow(1, QStringLiteral("alpha"), QString(), "ALPHA");
  InsertRow(2, QStringLiteral("beta"), QString(), "BETA");
  // Rows 3 and 4 both reach their folder through the linked directory, so they are the two rows
  // the log must count as failed. Row 5's folder "real" does not exist yet and has to be made.
  InsertRow(3, QStringLiteral("gamma"), QStringLiteral("linked"), "GAMMA");
  InsertRow(4, QStringLiteral("delta"), QStringLiteral("linked\\deeper"), "DELTA");
  InsertRow(5, QStringLiteral("plain"), QStringLiteral("real"), "PLAIN");
  // Both write paths: the naming columns read before the value, and after it.
  for (const QString &query : {QStringLiteral("select name, sub, data from %1 order by id"),
                               QStringLiteral("select data, sub, name from %1 order by id")}) {
    // Rows are split into subfolders by the value of "sub"; an empty sub keeps the file in the top
    // folder.
    const QString task = SaveExport(QStringLiteral("links.elt"), out, [&](TLobExportSession &t) {
      t.SubFolderCreateType = sfcCreateByField;
      t.SubField = QStringLiteral("sub");
      t.Query = query.arg(Table);
    });
    QFile::remove(Log);
    const TProgramResult r = RunTask(task);
    // rsRecordsFailed: the run completes, but some records (here gamma and delta) fail.
    EXPECT_EQ(r.exitCode, rsRecordsFailed) << LogText().toStdString();
    EXPECT_EQ(ReadBytes(victim), QByteArray("victim"));
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/alpha.bin")).isSymLink());
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/alpha.bin")), QByteArray("ALPHA"));
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/beta.bin")), QByteArray("BETA"));
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/real/plain.bin")), QByteArray("PLAIN"));
    // Hidden entries are listed too, so a hidden temporary file left in elsewhere would also fail
    // this check.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("victim.txt")});
    EXPECT_TRUE(
        LogText().contains(QStringLiteral("The folder \"") + out +
                           QStringLiteral("/linked\" is a symbolic link; no file is written through it.")))
        << LogText().toStdString();
    // Two spaces are not in this text; the count names exactly the two rows that went through the
    // link.
    EXPECT_TRUE(LogText().contains(QStringLiteral("2 rows can not convert."))) << LogText().toStdString();
    // The files are made with the permissions the umask allows, not private ones.
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/alpha.bin")).permissions() & QFileDevice::ReadOther);
    // Restore the planted links for the second pass.
    QFile::remove(out + QStringLiteral("/alpha.bin"));
    QFile::remove(out + QStringLiteral("/beta.bin"));
    QFile::link(victim, out + QStringLiteral("/alpha.bin"));
    QFile::link(elsewhere + QStringLiteral("/created.txt"), out + QStringLiteral("/beta.bin"));
  }

  // A block folder planted as a link is refused for every row of its block.
  const QString blocks = Home.File(QStringLiteral("blocks"));
  QDir().mkpath(blocks);
  // With SubCount 100, rows 1 to 5 all fall in the block folder "1-100", which is planted here as
  // a link.
  ASSERT_TRUE(QFile::link(elsewhere, blocks + QStringLiteral("/1-100")));
  const QString perTask = SaveExport(QStringLiteral("blocks.elt"), blocks, [](TLobExportSession &t) {
    t.SubFolderCreateType = sfcCreatePer;
    t.SubCount = 100;
  });
  QFile::remove(Log);
  const TProgramResult r = RunTask(perTask);
  EXPECT_EQ(r.exitCode, rsRecordsFailed) << LogText().toStdString();
  // All five rows share the refused block, so the count is 5, not 2 as in the loop above.
  EXPECT_TRUE(LogText().contains(QStringLiteral("5 rows can not convert."))) << LogText().toStdString();
  EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("victim.txt")});
}

// Table and column names from a task file must reach the SQL as single identifiers. Each crafted
// value below would change the statement if it were pasted in verbatim.
TEST_F(UnattendedRunTest, NamesInTaskFilesAreAlwaysOneIdentifier) {
  // A one-row table: its count stays "1" only if the crafted delete never runs.
  const QString victim = Table + QStringLiteral("_victim");
  Dropped << victim;
  Exec(QStringLiteral("create table ") + victim + QStringLiteral(" (id integer)"));
  Exec(QStringLiteral("insert into ") + victim + QStringLiteral(" values (1)"));
  InsertRow(1, QStringLiteral("doc"), QString(), "old");
  // "kept" in folder shows afterwards whether an update reached a column other than data.
  Exec(QStringLiteral("update ") + Table + QStringLiteral(" set folder = 'kept'"));
  const QString in = Home.File(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/doc.bin"), "new");

  // The quote closes the identifier early, and the rest would add a second statement. Taken as one
  // identifier, it names no existing table, so the run fails.
  const QString dropTable = SaveImport(QStringLiteral("table.ilt"), in, [&](TLobImportSession &t) {
    t.Table = QLatin1Char('"') + Table + QStringLiteral("\" where 1=0; delete from \"") + victim +
              QStringLiteral("\"; --");
    t.ImportType = itUpdate;
  });
  TProgramResult r = RunTask(dropTable);
  EXPECT_EQ(r.exitCode, rsFailed) << LogText().toStdString();
  EXPECT_EQ(One(QStringLiteral("select count(*) from ") + victim), QStringLiteral("1"));

  // Pasted into an UPDATE's SET list, this would also assign folder. As one identifier, it names
  // no column.
  const QString otherColumn = SaveImport(QStringLiteral("column.ilt"), in, [&](TLobImportSession &t) {
    t.LobField = QStringLiteral("\"data\" = \"data\", \"folder\"/**/");
    t.ImportType = itUpdate;
  });
  r = RunTask(otherColumn);
  EXPECT_EQ(r.exitCode, rsFailed) << LogText().toStdString();
  EXPECT_EQ(One(QStringLiteral("select folder from ") + Table), QStringLiteral("kept"));

  // A name the user quoted already is kept as written.
  const QString quoted = SaveImport(QStringLiteral("quoted.ilt"), in, [&](TLobImportSession &t) {
    t.Table = QLatin1Char('"') + Table + QLatin1Char('"');
    t.LobField = QStringLiteral("\"data\"");
    t.ImportType = itUpdate;
  });
  // A name already inside double quotes is used as written, so doc.bin's "new" replaces "old" in
  // the row named doc.
  r = RunTask(quoted);
  EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  EXPECT_EQ(One(QStringLiteral("select count(*) from ") + Table + QStringLiteral(" where data = 'new'")),
            QStringLiteral("1"));
}

TEST_F(UnattendedRunTest, PipesAndDevicesAreNeverReadAndTaskFilesMustBeSmallTextFiles) {
  const QString in = Home.File(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/good.bin"), "good");
  // Opening a FIFO for reading blocks until a writer opens it. The 30-second timeout and the
  // finished check below catch a run that hangs there.
  ASSERT_EQ(::mkfifo(QFile::encodeName(in + QStringLiteral("/pipe.bin")).constData(), 0644), 0);
  // A link to a character device that never ends; the file type is judged by the link's target,
  // not by the link.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), in + QStringLiteral("/random.bin")));
  const QString load = SaveImport(QStringLiteral("load.ilt"), in);
  TProgramResult r = RunTask(load, {}, 30000);
  ASSERT_TRUE(r.finished) << "the run hung";
  EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  EXPECT_TRUE(
      LogText().contains(QStringLiteral("Warning: \"") + in +
                         QStringLiteral("/pipe.bin\" is not a regular file (a pipe, device or socket) "
                                        "and was skipped.")))
      << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/random.bin\" is not a regular file")));
  // Only good.bin counts as a record; the pipe and the device are skipped without failing the run.
  EXPECT_TRUE(LogText().contains(QStringLiteral("] 1 records")));

  // Task and SQL files that are not small regular text files are refused at once.
  const QString pipeTask = Home.File(QStringLiteral("pipe.elt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipeTask).constData(), 0644), 0);
  // 1 << 20 is 1048576, plus 10 bytes and the section line, just over the limit that the message
  // names.
  const QString big =
      WriteBytes(Home.File(QStringLiteral("big.elt")), "[Export]\n" + QByteArray((1 << 20) + 10, 'x') + "\n");
  const QString zero = Home.File(QStringLiteral("zero.elt"));
  // Reached through a link, so the check sees the device behind it.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const std::vector<std::pair<QString, QString>> tasks = {
      {pipeTask, QStringLiteral("It is not a regular file (a pipe, device or socket)")},
      {zero, QStringLiteral("It is not a regular file (a pipe, device or socket)")},
      {big, QStringLiteral("It is larger than 1048576 bytes")},
  };
  for (const auto &[task, reason] : tasks) {
    QFile::remove(Log);
    r = RunTask(task, {}, 20000);
    ASSERT_TRUE(r.finished) << task.toStdString();
    EXPECT_EQ(r.exitCode, rsFailed);
    EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tCannot read the task file \"") + task +
                                   QStringLiteral("\": ") + reason +
                                   QStringLiteral(". It is not a task file.")))
        << LogText().toStdString();
  }
  QFile::remove(Log);
  // The same FIFO passed as an SQL file is refused in the same way.
  r = Run(Logon() << QStringLiteral("sql=") + pipeTask << QStringLiteral("logfile=") + Log, {}, 20000);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(LogText().contains(QStringLiteral("It is not a regular file"))) << LogText().toStdString();
}

TEST_F(UnattendedRunTest, ATaskFileThatCannotBeReadSaysSoBeforeTheLogon) {
  const QString folder = Home.File(QStringLiteral("folder.elt"));
  QDir().mkpath(folder);
  const QString locked = SaveExport(QStringLiteral("locked.elt"), Home.File(QStringLiteral("out")));
  // The owner may write but not read. A root test process would still read it, which is why each
  // run here gets ObeyFilePermissions.
  QFile::setPermissions(locked, QFileDevice::WriteOwner);
  // The binary case gives its length, 13, explicitly, because the literal holds zero bytes that
  // would end a plain C string early.
  const std::vector<std::pair<QString, QString>> cases = {
      {locked, QStringLiteral("Permission denied")},
      {WriteBytes(Home.File(QStringLiteral("empty.elt")), ""), QStringLiteral("It is empty")},
      {WriteBytes(Home.File(QStringLiteral("binary.ilt")), QByteArray("\x7f"
                                                                      "ELF\x02\x01\0\0\0junk",
                                                                      13)),
       QStringLiteral("It holds binary data, not text")},
      {folder, QStringLiteral("Is a directory")},
  };
  for (const auto &[task, reason] : cases) {
    QFile::remove(Log);
    // A wrong password: had the logon been tried, the log would say so.
    const TProgramResult r =
        Run({QStringLiteral("db2_server=") + Pg.Dsn, QStringLiteral("db2_protocol=Standard"),
             QStringLiteral("db2_username=") + Pg.User, QStringLiteral("db2_password=wrong"),
             QStringLiteral("task=") + task, QStringLiteral("logfile=") + Log},
            ObeyFilePermissions);
    // Each case must fail on its own reason before any connection: the wrong password below would
    // otherwise add a logon error.
    EXPECT_EQ(r.exitCode, rsFailed) << task.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tCannot read the task file \"") + task +
                                   QStringLiteral("\": ") + reason +
                                   QStringLiteral(". It is not a task file.")))
        << LogText().toStdString();
    // The second check also shows the task was never parsed as an export, since a missing unload
    // folder would be reported.
    EXPECT_FALSE(LogText().contains(QStringLiteral("logon"))) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("No unload folder is set."))) << LogText().toStdString();
  }
}

TEST_F(UnattendedRunTest, AnImportTaskWithoutItsNamesSendsNothingToTheServer) {
  // An .ilt file holding an [Export] section: the import names it expects are all missing.
  const QString task = WriteBytes(Home.File(QStringLiteral("other.ilt")), "[Export]\nTable=x\n");
  const TProgramResult r = RunTask(task);
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("The import task does not name its table, LOB column and name column.")))
      << LogText().toStdString();
  // No server syntax error may appear, because no statement with empty names is ever sent.
  EXPECT_FALSE(LogText().contains(QStringLiteral("syntax"), Qt::CaseInsensitive)) << LogText().toStdString();
}

TEST_F(UnattendedRunTest, MisspelledArgumentsAndNothingToRunFail) {
  QDir().mkpath(Home.File(QStringLiteral("out")));
  const QString task = SaveExport(QStringLiteral("daily.elt"), Home.File(QStringLiteral("out")));
  // "taks" is misspelled; "task =" keeps the space before '=', so the name in the warning is "task
  // " with its trailing space.
  for (const QString &misspelled : {QStringLiteral("taks=") + task, QStringLiteral("task =") + task}) {
    QFile::remove(Log);
    const TProgramResult r = Run(Logon() << misspelled << QStringLiteral("logfile=") + Log);
    EXPECT_EQ(r.exitCode, rsFailed) << misspelled.toStdString();
    // The name is everything before the first '=', for example "taks" from "taks=/path".
    const QString name = misspelled.left(misspelled.indexOf(QLatin1Char('=')));
    const QString warning =
        QStringLiteral("Warning: the argument \"") + name + QStringLiteral("\" is unknown and was ignored.");
    EXPECT_TRUE(r.err.contains(warning)) << r.err.toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("[warn]\t") + warning)) << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tNothing to run: the command line names no task "
                                                  "file (task=) and no SQL file (sql=).")))
        << LogText().toStdString();
  }
  // Every name the program reads passes without a warning.
  QFile::remove(Log);
  // Upper-case and mixed-case spellings are accepted, so argument names are matched without regard
  // to case.
  const TProgramResult r = Run(Logon() << QStringLiteral("TASK=") + task << QStringLiteral("LogFile=") + Log);
  EXPECT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  EXPECT_FALSE(r.err.contains(QStringLiteral("Warning"))) << r.err.toStdString();
}

TEST_F(UnattendedRunTest, AFileSizeLimitFailsTheBigFileAlone) {
  InsertRow(1, QStringLiteral("small"), QString(), "small");
  // 3 << 20 is 3 MiB, three times the 1 MiB file-size limit set below.
  InsertRow(2, QStringLiteral("big"), QString(), QByteArray(3 << 20, 'b'));
  InsertRow(3, QStringLiteral("after"), QString(), "after");
  const QString out = Home.File(QStringLiteral("out"));
  QDir().mkpath(out);
  const QString task = SaveExport(QStringLiteral("limited.elt"), out);
  const TProgramResult r = RunTask(task, [] {
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; the expected
    // rsRecordsFailed shows the run survived and failed only this record.
    rlimit limit{1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, rsRecordsFailed) << "killed by SIGXFSZ?" << r.err.toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("File too large"))) << LogText().toStdString();
  // The failed record is one line of the log: its time, its level, which record and why.
  const QRegularExpression failed(
      R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tSerial: 2: [^\n]*File too large[^\n]*$)",
      QRegularExpression::MultilineOption);
  EXPECT_TRUE(failed.match(LogText()).hasMatch()) << LogText().toStdString();
  // Hidden files are listed too, so no partial or temporary file of the big value may remain; only
  // the two small rows are written.
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"after.bin", "small.bin"}));
}

// A file that cannot be written whole (a full disk, here a file-size limit) is
// named in the record's line of the log, whether its name is known before the
// value is read or only after it.
TEST_F(UnattendedRunTest, AWriteFailureNamesTheFileItWasWriting) {
  // Only row 2 goes past the 1 MiB limit, so it is the only failed record.
  InsertRow(1, QStringLiteral("small"), QString(), "small");
  InsertRow(2, QStringLiteral("big"), QString(), QByteArray(3 << 20, 'b'));
  const QString out = Home.File(QStringLiteral("out"));
  const QString big = out + QStringLiteral("/big.bin");
  struct TCase {
    const char *Name;
    QString Query;
    QStringList Named; // one of these names the file
  };
  // "name first" reads name before data, so the final path is known while writing. With no query
  // the default statement is used, and either the final path or "a new file in" the folder may
  // name the file.
  const QList<TCase> cases = {
      {"name first",
       QStringLiteral("select name, data from ") + Table + QStringLiteral(" order by id"),
       {QLatin1Char('"') + big + QLatin1Char('"')}},
      {"value first",
       QString(),
       {QLatin1Char('"') + big + QLatin1Char('"'),
        QStringLiteral("a new file in \"") + out + QLatin1Char('"')}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QFile::remove(Log);
    const QString task = SaveExport(QStringLiteral("named.elt"), out, [&](TLobExportSession &t) {
      t.Query = c.Query;
      // FromType 1 is set only with a query; the empty-query case keeps the saved default.
      if (!c.Query.isEmpty())
        t.FromType = 1;
    });
    const TProgramResult r = RunTask(task, [] {
      rlimit limit{1 << 20, 1 << 20};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, rsRecordsFailed) << r.err.toStdString();
    // Captures the text after "Serial: 2: " on row 2's log line.
    const QRegularExpression line(QStringLiteral(R"(^[^\n]*Serial: 2: ([^\n]*)$)"),
                                  QRegularExpression::MultilineOption);
    const QString failure = line.match(LogText()).captured(1);
    ASSERT_FALSE(failure.isEmpty()) << LogText().toStdString();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Cannot write "))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral(": File too large"))) << failure.toStdString();
    // Any one of the accepted names placed right after "Cannot write " is enough.
    bool named = false;
    for (const QString &name : c.Named)
      named = named || failure.contains(QStringLiteral("Cannot write ") + name + QStringLiteral(": "));
    EXPECT_TRUE(named) << failure.toStdString();
  }
}

TEST_F(UnattendedRunTest, AKilledExportLeavesOnlyWholeFilesUnderTheirNames) {
  // Values big enough for a kill to land while one of them is being written.
  QList<QByteArray> values;
  for (int id = 1; id <= 12; ++id) {
    // Each value is 4 MiB of a single byte taken from its id, so a file shows its row: id 1 holds
    // 'b', id 12 holds 'm'.
    values << QByteArray(4 << 20, char('a' + id));
    InsertRow(id, QStringLiteral("v") + QString::number(id), QString(), values.last());
  }
  const QString out = Home.File(QStringLiteral("out"));
  const QString task = SaveExport(QStringLiteral("killed.elt"), out);
  int killed = 0;
  // Each pass uses its delay as the run's timeout, so a run still going at that moment is cut. The
  // spread from 150 ms to 2.5 s aims to catch a write in progress.
  for (const int afterMs : {150, 400, 700, 1000, 1500, 2500}) {
    SCOPED_TRACE(afterMs);
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const TProgramResult r = RunTask(task, {}, afterMs);
    ASSERT_TRUE(r.started);
    // Passes that ended before their timeout count for nothing; at least one must have been cut.
    killed += r.finished ? 0 : 1;
    // Every file under a row's name holds that row's whole value; the only others
    // are hidden files of the write the kill interrupted.
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
      if (name.startsWith(QLatin1Char('.'))) {
        EXPECT_TRUE(name.startsWith(QLatin1String(".gravelin-"))) << name.toStdString();
        continue;
      }
      // "v7.bin" gives mid(1, 2 - 1), which is "7", the row's id.
      const int id = name.mid(1, name.indexOf(QLatin1Char('.')) - 1).toInt();
      ASSERT_TRUE(id >= 1 && id <= values.size()) << name.toStdString();
      EXPECT_TRUE(ReadBytes(out + QLatin1Char('/') + name) == values[id - 1]) << name.toStdString();
    }
  }
  EXPECT_GT(killed, 0) << "every run ended before its kill";
}

TEST_F(UnattendedRunTest, ALostConnectionEndsTheRunAtOnceWithItsSummary) {
  // Each stored row takes a while, so the connection can be cut in the middle.
  const QString slow = Table + QStringLiteral("_slow");
  // Each insert waits 50 ms, so the 150 rows take at least 7.5 s, which leaves time to cut the
  // connection.
  Exec(QStringLiteral("create function ") + slow +
       QStringLiteral("() returns trigger language plpgsql as $$ begin perform pg_sleep(0.05); "
                      "return new; end $$"));
  Exec(QStringLiteral("create trigger ") + slow + QStringLiteral(" before insert on ") + Table +
       QStringLiteral(" for each row execute function ") + slow + QStringLiteral("()"));
  const QString in = Home.File(QStringLiteral("in"));
  // Files 001.bin to 150.bin, each holding its own number.
  for (int i = 1; i <= 150; ++i)
    WriteBytes(in + QStringLiteral("/%1.bin").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i));
  const QString task = SaveImport(QStringLiteral("load.ilt"), in);

  QProcess process;
  process.setProcessEnvironment(ProgramEnvironment(Home.Path()));
  process.start(QStringLiteral(GRAVELIN_EXE),
                Logon() << QStringLiteral("task=") + task << QStringLiteral("logfile=") + Log);
  ASSERT_TRUE(process.waitForStarted());
  // Wait for some rows, then end the run's server process, as a stopped server would.
  QElapsedTimer timer;
  timer.start();
  // Waits for at least 10 stored rows, or for 30 s.
  while (One(QStringLiteral("select count(*) from ") + Table).toInt() < 10 && timer.elapsed() < 30000)
    QThread::msleep(50);
  // Finds the run's session by the quoted insert it sends. This fixture's own session matches the
  // same pattern, so it is left out by pid. Exactly one terminated session is expected.
  const QString killed = One(QStringLiteral("select count(*) from (select pg_terminate_backend(pid) from "
                                            "pg_stat_activity where pid <> pg_backend_pid() and query like "
                                            "'%insert into \"") +
                             Table + QStringLiteral("\"%') t"));
  EXPECT_EQ(killed, QStringLiteral("1"));
  ASSERT_TRUE(process.waitForFinished(60000));
  // cascade also removes the trigger that depends on the function.
  Exec(QStringLiteral("drop function ") + slow + QStringLiteral("() cascade"));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), rsFailed) << LogText().toStdString();
  const QString log = LogText();
  // The loss is reported once; the run does not fail each remaining file with it.
  EXPECT_EQ(log.count(QStringLiteral("The connection to the database was lost")), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("rows can not convert.  The connection to the database was lost; "
                                          "the run stopped there.")))
      << log.toStdString();
  // Fewer than 12 lines: the run stops with its summary instead of logging a line for each of the
  // rows still left.
  EXPECT_LT(log.count(QLatin1Char('\n')), 12) << log.toStdString();
}

TEST_F(UnattendedRunTest, ALostConnectionEndsAnExportWithItsSummary) {
  // Names r001 to r150, each value its own number.
  for (int i = 1; i <= 150; ++i)
    InsertRow(i, QStringLiteral("r%1").arg(i, 3, 10, QLatin1Char('0')), QString(), QByteArray::number(i));
  const QString out = Home.File(QStringLiteral("out"));
  QDir().mkpath(out);
  // Rows come 100 to a fetch, each one slowly: the connection is cut while the
  // second block is on its way.
  const QString task = SaveExport(QStringLiteral("slow.elt"), out, [&](TLobExportSession &t) {
    t.Query = QStringLiteral("select name, data, pg_sleep(0.02) as pause from ") + Table;
  });
  QProcess process;
  process.setProcessEnvironment(ProgramEnvironment(Home.Path()));
  process.start(QStringLiteral(GRAVELIN_EXE),
                Logon() << QStringLiteral("task=") + task << QStringLiteral("logfile=") + Log);
  ASSERT_TRUE(process.waitForStarted());
  QElapsedTimer timer;
  timer.start();
  // Waits until the first block of 100 files is written, or for 30 s.
  while (QDir(out).entryList(QDir::Files).size() < 100 && timer.elapsed() < 30000)
    QThread::msleep(20);
  // The run's server process is the one holding a lock on this test's own table.
  const QString killed = One(QStringLiteral("select count(*) from (select pg_terminate_backend(pid) from "
                                            "(select distinct pid from pg_locks where relation = '") +
                             Table + QStringLiteral("'::regclass and pid <> pg_backend_pid()) p) t"));
  // The session is found by its lock on the table, not by its query text, and exactly one must be
  // terminated.
  EXPECT_EQ(killed, QStringLiteral("1"));
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), rsFailed) << LogText().toStdString();
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("100 records")) &&
              log.contains(QStringLiteral("The connection to the "
                                          "database was lost")))
      << log.toStdString();
  // Exactly the first block's 100 files are written, and the log counts 100 records.
  EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 100);
}

TEST_F(UnattendedRunTest, PasswordsLeaveTheProcessListAndLogsArePrivate) {
  // The column is named after this test's table, so that its statement is told
  // apart from those of other runs on the same server.
  const QString statement = QStringLiteral("select pg_sleep(3) as ") + Table;
  // pg_sleep(3) keeps the run alive long enough to read its command line while it is logged on.
  const QString sql =
      WriteBytes(Home.File(QStringLiteral("slow.sql")), (statement + QStringLiteral(";\n")).toUtf8());
  QProcess process;
  process.setProcessEnvironment(ProgramEnvironment(Home.Path()));
  // The passphrase is given in both forms, name=value and a flag followed by its value.
  process.start(QStringLiteral(GRAVELIN_EXE),
                Logon() << QStringLiteral("sql=") + sql
                        << QStringLiteral("logfile=") + Log
                        // Without db2_ssh_host no tunnel is opened: the passphrase is only hidden.
                        << QStringLiteral("db2_ssh_passphrase=key-secret-1")
                        << QStringLiteral("--db2-ssh-passphrase") << QStringLiteral("key-secret-2"));
  ASSERT_TRUE(process.waitForStarted());
  // The run has logged on once its statement runs at the server.
  QElapsedTimer timer;
  timer.start();
  // Polls until the statement is active at the server, the run exits, or 20 s pass.
  while (One(QStringLiteral("select count(*) from pg_stat_activity where pid <> pg_backend_pid() and "
                            "state = 'active' and query like '%") +
             statement + QStringLiteral("%'")) == QStringLiteral("0") &&
         timer.elapsed() < 20000 && process.state() == QProcess::Running)
    QThread::msleep(20);
  // Read while the run is still going; the arguments are separated by NUL bytes.
  const QByteArray cmdline = ReadBytes(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), rsDone) << LogText().toStdString();
  // The argument names stay visible, but their values must be gone: "key-secret" matches both
  // passphrase values.
  EXPECT_TRUE(cmdline.contains("db2_password=")) << cmdline.toStdString();
  EXPECT_FALSE(cmdline.contains(Pg.Password.toUtf8())) << cmdline.toStdString();
  EXPECT_TRUE(cmdline.contains("db2_ssh_passphrase=")) << cmdline.toStdString();
  EXPECT_FALSE(cmdline.contains("key-secret")) << cmdline.toStdString();
  // Any permission bit beyond owner read and write fails this check, so neither group nor others
  // may read the log.
  EXPECT_EQ(QFileInfo(Log).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::Permissions());
}

} // namespace
