#include "tasks/BatchOptions.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "util/Console.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(BatchOptions, ValidateNamesTheFirstMissingFile) {
  struct Case {
    QString session, log, batch, message;
  };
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
  EXPECT_EQ(out, "task=" + options.SessionFile + "\nlogfile=" + options.LogFile + "\n");
}

TEST(BatchOptions, UnwritableScriptRaises) {
  TBatchOptions options;
  options.ProgramPath = "/bin/true";
  options.BatchFile = "/nonexistent/folder/job.sh";
  EXPECT_THROW(options.WriteBatch(), EInOutError);
}
