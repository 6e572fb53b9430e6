/*
 * Runs the built program as a child process in a temporary home with no display, and checks its
 * exit status, standard output and error, log files and the settings files it leaves behind. Each
 * test gets a fresh home from the fixture, so settings from one run never reach another. Two plain
 * tests call TApp::AppNameFromPath and CommandLineInfoRequest directly. Runs that cannot log on to
 * a database end with status 1, which several tests use as the expected outcome.
 */
#include "app/App.h"
#include "app/CommandLineHelp.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

// The executable is run for real: without a display, with a home of its own.
class ApplicationTest : public ::testing::Test {
protected:
  // The program runs with an environment built for the temporary home, that home as working
  // folder, and a default wait of 60 seconds.
  TProgramResult Run(const QStringList &args, int timeoutMs = 60000) {
    return RunProgram(args, ProgramEnvironment(FHome.Path()), timeoutMs, FHome.Path());
  }
  TTempHome FHome;
};

TEST_F(ApplicationTest, VersionAndHelpGoToStandardOutput) {
  const TProgramResult version = Run({"--version"});
  ASSERT_TRUE(version.finished);
  EXPECT_EQ(version.exitCode, 0);
  // The version line is exact and ends with a single line feed.
  EXPECT_EQ(version.out, QStringLiteral("DB2Gravelin %1\n").arg(GRAVELIN_VERSION));

  const TProgramResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("task=FILE"));
  EXPECT_TRUE(help.out.contains("Exit status:"));
  EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
  // No log file and no settings were needed for either.
  EXPECT_FALSE(QFileInfo::exists(FHome.File(".config/DB2Gravelin")));
}

TEST_F(ApplicationTest, AnyArgumentRunsWithoutADisplayAndEndsAtOnce) {
  // An argument that is not an option puts the program into command-line mode.
  const TProgramResult result = Run({"x"}, 20000);
  ASSERT_TRUE(result.started);
  ASSERT_TRUE(result.finished) << "command-line mode waited for something";
  // Nothing to log on with: the run failed, and the exit status says so.
  EXPECT_EQ(result.exitCode, 1);
  // Well below the 20-second wait: the run must end on its own, not by time-out.
  EXPECT_LT(result.elapsedMs, 10000);
  EXPECT_FALSE(result.err.contains("display", Qt::CaseInsensitive)) << result.err.toStdString();
  // Settings were loaded at start-up: the per-user store now has the start-dialog switch.
  EXPECT_TRUE(QFileInfo::exists(FHome.File(".config/Tallowmark/registry.ini")));
}

TEST_F(ApplicationTest, WindowModeWithoutADisplaySaysHowToRun) {
  const TProgramResult result = Run({}, 20000);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 1);
  // The whole of standard error is this one line.
  EXPECT_EQ(result.err, "db2gravelin: no display: run with a task= or sql= argument, or set DISPLAY\n");
}

TEST_F(ApplicationTest, StandardErrorAndPipesTakeTheLog) {
  // A timestamp with milliseconds, the level, a tab and the message, and nothing else on standard
  // error.
  const QRegularExpression line(
      R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tCan not logon Source DB, no cmd params, no ini values\.\n$)");
  // Both "-" and /dev/stderr send the log to standard error.
  for (const QString &target : {QStringLiteral("-"), QStringLiteral("/dev/stderr")}) {
    SCOPED_TRACE(target.toStdString());
    const TProgramResult result = Run({"logfile=" + target, "task=/nonexistent/t.elt"});
    EXPECT_EQ(result.exitCode, 1);
    // The log line itself, once: no summary repeats what the log said.
    EXPECT_TRUE(line.match(result.err).hasMatch()) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
  }
  const TProgramResult toOut = Run({"logfile=/dev/stdout", "task=/nonexistent/t.elt"});
  EXPECT_EQ(toOut.exitCode, 1);
  EXPECT_TRUE(line.match(toOut.out).hasMatch()) << toOut.out.toStdString() << toOut.err.toStdString();
}

TEST_F(ApplicationTest, FailedRunIsLoggedWithTimeAndLevel) {
  const QString log = FHome.File("logs/run.log");
  QDir().mkpath(FHome.File("logs"));
  // The key is given in mixed case here, so it is matched without regard to case.
  const TProgramResult result = Run({"LogFile=" + log, "task=/nonexistent/t.elt"});
  EXPECT_EQ(result.exitCode, 1);
  const QStringList lines = QString::fromUtf8(ReadBytes(log)).split('\n', Qt::SkipEmptyParts);
  // Exactly one line: the failure is logged once.
  ASSERT_EQ(lines.size(), 1) << lines.join("|").toStdString();
  const QRegularExpression line(
      R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[error\]\tCan not logon Source DB, no cmd params, no ini values\.$)");
  EXPECT_TRUE(line.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

TEST_F(ApplicationTest, LogFileInAMissingFolderIsReportedNotCrashed) {
  const QString log = FHome.File("no/such/folder/run.log");
  const TProgramResult result = Run({"logfile=" + log});
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.err.contains("Cannot open log file") && result.err.contains(log))
      << result.err.toStdString();
}

TEST_F(ApplicationTest, StartFailsClearlyWhenTheDataFolderCannotBeMade) {
  // A file stands where the data folder must be made.
  WriteBytes(FHome.File(".config/DB2Gravelin"), "a file where the folder should be");
  const TProgramResult result = Run({"x"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(
      result.err.contains(QStringLiteral("Cannot create \"%1\"").arg(FHome.File(".config/DB2Gravelin"))))
      << result.err.toStdString();
}

TEST_F(ApplicationTest, BrokenSettingsFilesLeaveDefaults) {
  WriteBytes(FHome.File(".config/DB2Gravelin/config.ini"), QByteArray("\xFF\x00garbage[[", 10));
  WriteBytes(FHome.File(".config/Tallowmark/registry.ini"), QByteArray("\x01\x02\x03 no sections", 16));
  // Settings files that cannot be read as settings: the run must end the same way as with good
  // files.
  const TProgramResult result = Run({"x"});
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 1); // the same outcome as with good files: nothing to log on with
  EXPECT_FALSE(result.err.contains("Segmentation"));
}

// Only the first exact, lower-case ".exe" is removed, wherever it stands, and the folder is
// dropped: "my.executable" gives "mycutable", "a.exe.exe" gives "a.exe", and "Tool.EXE" is kept
// whole.
TEST(AppName, ExecutableNameLosesItsFirstExactExe) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"C:/Program Files/DB2Gravelin.exe", "DB2Gravelin"},
      {"/usr/bin/db2gravelin", "db2gravelin"},
      {"Tool.EXE", "Tool.EXE"},
      {"a.exe.exe", "a.exe"},
      {"/opt/x/my.executable", "mycutable"},
  };
  for (const auto &[path, name] : cases)
    EXPECT_EQ(TApp::AppNameFromPath(path), name) << path.toStdString();
}

// A request is answered only when it is the sole argument, in its exact spelling; -h and -V give
// the same answer as the long forms.
TEST(CommandLineHelp, OnlyALoneHelpOrVersionIsAnswered) {
  EXPECT_FALSE(CommandLineInfoRequest({"--help"}).isEmpty());
  EXPECT_FALSE(CommandLineInfoRequest({"--version"}).isEmpty());
  EXPECT_TRUE(CommandLineInfoRequest({}).isEmpty());
  EXPECT_TRUE(CommandLineInfoRequest({"--help", "task=x"}).isEmpty());
  EXPECT_TRUE(CommandLineInfoRequest({"--HELP"}).isEmpty());
  EXPECT_TRUE(CommandLineInfoRequest({"x"}).isEmpty());
  EXPECT_EQ(CommandLineInfoRequest({"-h"}), CommandLineInfoRequest({"--help"}));
  EXPECT_EQ(CommandLineInfoRequest({"-V"}), CommandLineInfoRequest({"--version"}));
  EXPECT_TRUE(CommandLineInfoRequest({"-h", "task=x"}).isEmpty());
}

TEST_F(ApplicationTest, SqliteArgumentsLogOnToTheEmbeddedKind) {
  const QString log = FHome.File("run.log");
  // A logon alone is nothing to run; a script makes the run whole.
  const QString sql = WriteBytes(FHome.File("one.sql"), "select 1;\n");
  // An empty file is an empty SQLite database; a file that is not there is refused.
  WriteBytes(FHome.File("demo.sqlite"), "");
  const TProgramResult ok =
      Run({"sqlite_database=" + FHome.File("demo.sqlite"), "sql=" + sql, "logfile=" + log});
  ASSERT_TRUE(ok.finished);
  EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString() << ReadBytes(log).toStdString();

  const QString missing = FHome.File("no/such/folder/demo.sqlite");
  // A database in a missing folder fails the logon, and the log names its path.
  const TProgramResult failed = Run({"sqlite_database=" + missing, "logfile=" + log});
  EXPECT_EQ(failed.exitCode, 1);
  const QString text = QString::fromUtf8(ReadBytes(log));
  EXPECT_TRUE(text.contains("[error]\tCan not via cmd login database " + missing + ". "))
      << text.toStdString();
  const QString notThere = FHome.File("not-there.sqlite");
  const TProgramResult refused = Run({"sqlite_database=" + notThere, "sql=" + sql, "logfile=" + log});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(QString::fromUtf8(ReadBytes(log))
                  .contains("The SQLite database file \"" + notThere + "\" does not exist."));
  // A refused database file is not created by the attempt.
  EXPECT_FALSE(QFileInfo::exists(notThere));
}

TEST_F(ApplicationTest, GnuStyleOptionsAreTheSameArguments) {
  const TProgramResult version = Run({"--version"});
  const TProgramResult help = Run({"--help"});
  // Each short option must give exactly the output of its long form.
  for (const auto &[option, expected] : {std::pair{"-V", version.out}, std::pair{"-h", help.out}}) {
    const TProgramResult r = Run({option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_FALSE(r.out.isEmpty()) << option;
    EXPECT_EQ(r.out, expected) << option;
  }
  EXPECT_TRUE(help.out.contains("--task=FILE")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("DB2GRAVELIN_PASSWORD")) << help.out.toStdString();

  const QString sql = WriteBytes(FHome.File("one.sql"), "select 1;\n");
  const QString db = WriteBytes(FHome.File("demo.sqlite"), "");
  const QString log = FHome.File("run.log");
  // The same run spelled three ways: --key=value, --key value, and keys in mixed case with or
  // without dashes.
  const std::vector<QStringList> runs = {
      {"--sqlite-database=" + db, "--sql=" + sql, "--logfile=" + log},
      {"--sqlite-database", db, "--sql", sql, "--logfile", log},
      {"SQLite_Database=" + db, "--SQL=" + sql, "logfile=" + log},
  };
  for (const QStringList &arguments : runs) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // Removing the log first means the check sees only this run's lines.
    QFile::remove(log);
    const TProgramResult r = Run(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << ReadBytes(log).toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(log)).contains("[info]\tend execute sql."))
        << ReadBytes(log).toStdString();
  }
  // A misspelled option is named as it was typed.
  const TProgramResult misspelled = Run({"--sqlite-databse=" + db, "--sql=" + sql});
  EXPECT_EQ(misspelled.exitCode, 1);
  EXPECT_TRUE(
      misspelled.err.contains("Warning: the argument \"--sqlite-databse\" is unknown and was ignored."))
      << misspelled.err.toStdString();
}

TEST_F(ApplicationTest, NoHomeOrAnUnwritableConfigFolderStillRuns) {
  const QString sql = WriteBytes(FHome.File("one.sql"), "select 1;\n");
  const QString db = WriteBytes(FHome.File("demo.sqlite"), "");
  const QStringList arguments = {"sqlite_database=" + db, "sql=" + sql};
  const passwd *user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  // The user's home from the password database, the place the run is expected to fall back to.
  const QString userHome = QFile::decodeName(user->pw_dir);

  // Started as cron starts it: no HOME, no XDG folders. The home is the user's
  // own from the password database, never the file system's root.
  QProcessEnvironment bare = ProgramEnvironment(FHome.Path());
  for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    bare.remove(name);
  // Whether a root-level settings folder already existed decides whether its presence after the
  // run can be checked.
  const bool rootConfigWasThere = QFileInfo::exists("/.config");
  const TProgramResult cron = RunProgram(arguments, bare, 60000, FHome.Path());
  EXPECT_EQ(cron.exitCode, 0) << cron.err.toStdString();
  if (!rootConfigWasThere && userHome != "/") {
    EXPECT_FALSE(QFileInfo::exists("/.config")) << "the run wrote its settings at the root";
  }
  // With a writable home the settings go there; otherwise exactly one line may appear on standard
  // error.
  if (QFileInfo(userHome).isWritable()) {
    EXPECT_TRUE(QFileInfo::exists(userHome + "/.config/Tallowmark/registry.ini"));
  } else {
    EXPECT_EQ(cron.err.count('\n'), 1) << cron.err.toStdString();
  }

  // A configuration folder that cannot be made: a warning, once, and the run goes on.
  WriteBytes(FHome.File(".config"), "a file where the folder should be");
  const TProgramResult blocked = Run(arguments);
  EXPECT_EQ(blocked.exitCode, 0) << blocked.err.toStdString();
  EXPECT_EQ(blocked.err.count('\n'), 1) << blocked.err.toStdString();
  EXPECT_TRUE(blocked.err.startsWith("db2gravelin: warning: ")) << blocked.err.toStdString();
  EXPECT_TRUE(blocked.err.contains(FHome.File(".config"))) << blocked.err.toStdString();
}
