/*
 * Tests TBatchOptions: Validate's messages, the shell script WriteBatch writes and runs, failure
 * when the script cannot be written, and refusal of paths that contain control characters, which
 * TCrontab::EntryLine also refuses. Scripts are written into temporary folders and run with
 * /bin/sh so the quoting is checked by a real shell.
 */
#include "tasks/BatchOptions.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "tasks/Crontab.h"
#include "util/Console.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(BatchOptions, ValidateNamesTheFirstMissingFile) {
  struct Case {
    QString session, log, batch, message;
  };
  // The message names the first empty field in the order session, log, batch, so all three empty
  // gives the session message.
  const std::vector<Case> cases = {
      {"", "l", "b", "Please enter sessoin file name."},
      {"s", "", "b", "Please enter log file name."},
      {"s", "l", "", "Please enter batch file name."},
      {"", "", "", "Please enter sessoin file name."},
  };
  for (const Case &c : cases) {
    TBatchOptions options;
    options.SessionFile = c.session;
    options.LogFile = c.log;
    options.BatchFile = c.batch;
    EXPECT_FALSE(options.Validate());
    EXPECT_EQ(options.ErrorMessage, c.message);
  }
  TBatchOptions ok;
  ok.SessionFile = "s";
  ok.LogFile = "l";
  ok.BatchFile = "b";
  EXPECT_TRUE(ok.Validate());
}

TEST(BatchOptions, ScriptQuotesEveryPathAndIsExecutable) {
  QTemporaryDir dir;
  TBatchOptions options;
  options.SessionParamKey = "task";
  options.ProgramPath = "/opt/db2 gravelin/db2gravelin";
  options.SessionFile = dir.filePath("my tasks/it's $(danger) `x`.elt");
  options.LogFile = dir.filePath("run;log.log");
  options.BatchFile = dir.filePath("job.sh");
  options.WriteBatch();
  const QString text = QString::fromUtf8(ReadBytes(options.BatchFile));
  // Each path is single-quoted; an embedded apostrophe becomes '\'' so that $(…), backquotes and
  // ';' are never expanded by the shell.
  EXPECT_EQ(text, "#!/bin/sh\n'/opt/db2 gravelin/db2gravelin'  task='" + dir.path() +
                      "/my tasks/it'\\''s $(danger) `x`.elt' logfile='" + dir.path() + "/run;log.log'\n");
  EXPECT_TRUE(QFile::permissions(options.BatchFile) & QFileDevice::ExeOwner);

  // The shell hands the program exactly the three words, nothing is expanded.
  const QString lister =
      WriteBytes(dir.filePath("list args.sh"), "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done\n");
  QFile::setPermissions(lister, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  options.ProgramPath = lister;
  options.WriteBatch();
  const QString out = RunCommandCapture("/bin/sh", {options.BatchFile});
  // The paths arrive unchanged, each as part of a single argument.
  EXPECT_EQ(out, "task=" + options.SessionFile + "\nlogfile=" + options.LogFile + "\n");
}

TEST(BatchOptions, UnwritableScriptRaises) {
  TBatchOptions options;
  options.ProgramPath = "/bin/true";
  options.BatchFile = "/nonexistent/folder/job.sh";
  EXPECT_THROW(options.WriteBatch(), EInOutError);
}

// A path with a line break would put a line of its own choosing into the crontab
// that schedules the script: every path of a batch file is refused with such
// characters, and the crontab line for such a script is never made.
TEST(BatchOptions, PathsWithControlCharactersAreRefusedAndNothingIsWritten) {
  QTemporaryDir dir;
  // A real folder whose name holds a line break followed by a schedule line.
  const QString injected = dir.filePath("x\n* * * * * touch " + dir.filePath("pwned") + " #\n");
  QDir().mkpath(injected);
  struct Case {
    int path; // 0 session, 1 log, 2 batch
    QString text;
    QString what;
  };
  // Besides line breaks, carriage return, DEL, U+0085 and U+2029 are treated as control
  // characters.
  const std::vector<Case> cases = {
      {0, injected + "/job.elt", "session file"},
      {1, dir.filePath("run\r.log"), "log file"},
      {2, injected + "/job.sh", "batch file"},
      {2, dir.filePath("del\x7f.sh"), "batch file"},
      {2, dir.filePath(QString::fromUtf8("next\u0085line.sh")), "batch file"},
      {2, dir.filePath(QString::fromUtf8("para\u2029graph.sh")), "batch file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TBatchOptions options;
    options.ProgramPath = "/bin/true";
    options.SessionFile = dir.filePath("job.elt");
    options.LogFile = dir.filePath("job.log");
    options.BatchFile = dir.filePath("job.sh");
    (c.path == 0 ? options.SessionFile : c.path == 1 ? options.LogFile : options.BatchFile) = c.text;
    EXPECT_FALSE(options.Validate());
    EXPECT_TRUE(options.ErrorMessage.startsWith("The " + c.what + " name \""))
        << options.ErrorMessage.toStdString();
    EXPECT_TRUE(options.ErrorMessage.contains("control character"));
    // The message itself never carries the line break it reports.
    EXPECT_FALSE(options.ErrorMessage.contains(QLatin1Char('\n')));
    // WriteBatch refuses as well, and no script file is left behind.
    EXPECT_THROW(options.WriteBatch(), EGravelin);
    EXPECT_FALSE(QFile::exists(options.BatchFile));
    if (c.path == 2)
      EXPECT_THROW(TCrontab::EntryLine(TCronSchedule::Hourly(5), c.text), EGravelin);
  }
  // Nothing was created inside the folder with the injected name.
  EXPECT_TRUE(QDir(injected).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // Blanks, quotes and non-Latin letters are no control characters.
  TBatchOptions plain;
  // Blanks, quotes, a dash and non-Latin letters must all still pass.
  plain.SessionFile = dir.filePath("my tasks/it's \"ok\" — Grüße.elt");
  plain.LogFile = dir.filePath("a log.log");
  plain.BatchFile = dir.filePath("a job.sh");
  EXPECT_TRUE(plain.Validate()) << plain.ErrorMessage.toStdString();
}
