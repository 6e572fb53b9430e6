/*
 * Checks the progress text helpers (elapsed times, counter step, counter line, percentage) and the
 * log outputer that writes time-stamped entries for a conversion's status to a file. Each log test
 * sets a file name, points the outputer's Status at a TConvertStatus and calls Attach before
 * driving that status by hand or through a list converter. A manual clock replaces the tick
 * source, so elapsed times in the summary come out exact, and LoggedTexts strips the stamps so the
 * tests compare only the logged words.
 */
#include "support/ListConverter.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "transfer/ConvertStatus.h"
#include "transfer/LogConvertOutputer.h"
#include "transfer/ProgressMonitor.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/ProgressInterval.h"
#include "util/TickCount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A clock that moves only when the test says so.
class TManualClock {
public:
  // The lambda captures this, so the clock has to outlive every tick read made while it is
  // installed.
  TManualClock() {
    SetTickCountSource([this] { return Now; });
  }
  // An empty source hands the tick count back to its default, so later tests do not read this
  // clock.
  ~TManualClock() { SetTickCountSource({}); }
  // Starts above zero, so a start time of zero cannot be mistaken for an unset one.
  double Now = 1000;
};

// The log file's entries without their time stamps; an entry of several lines
// (a failed record's context and message) is kept whole.
QStringList LoggedTexts(const QString &fileName) {
  // Matches the stamp only at the start of a line, with milliseconds after a colon rather than a
  // dot.
  static const QRegularExpression stamp(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] )");
  QStringList texts;
  for (const QString &line : ReadTextLines(fileName)) {
    // A stamped line opens a new entry; an unstamped, non-empty line extends the last entry, and
    // lines before the first stamp are dropped.
    if (stamp.match(line).hasMatch())
      texts << QString(line).remove(stamp);
    else if (!texts.isEmpty() && !line.isEmpty())
      texts.back() += "\n" + line;
  }
  return texts;
}

} // namespace

TEST(ProgressTexts, ElapsedTimes) {
  // The form with milliseconds rounds to the nearest millisecond, while the short form rounds the
  // raw value to the nearest second: 4499.6 gives 04.500 but 04 seconds, and 59600 gives 00:01:00.
  // Hours go past 99, and a negative time shows as zero.
  const std::vector<std::tuple<double, QString, QString>> cases = {
      {0, "00:00:00.000", "00:00:00"},         {3723045, "01:02:03.045", "01:02:03"},
      {5000, "00:00:05.000", "00:00:05"},      {4499.6, "00:00:04.500", "00:00:04"},
      {999.6, "00:00:01.000", "00:00:01"},     {59600, "00:00:59.600", "00:01:00"},
      {3599999.7, "01:00:00.000", "01:00:00"}, {360000000, "100:00:00.000", "100:00:00"},
      {-3, "00:00:00.000", "00:00:00"},
  };
  for (const auto &[ms, withMs, without] : cases) {
    EXPECT_EQ(FormatElapsedMs(ms), withMs) << ms;
    EXPECT_EQ(FormatElapsed(ms), without) << ms;
  }
}

TEST(ProgressTexts, StepGrowsWithTheTotalUpToTheCap) {
  // Totals below 100 step by 1, hundreds by 10, and 1000 through 10000 by 100; above that the step
  // is a hundredth of the total rounded up (10001 gives 101), capped at MaxProgressInterval, which
  // is 1000 by default as 5000000 shows.
  const std::vector<std::pair<int, int>> cases = {
      {-1, 1},     {0, 1},       {99, 1},      {100, 10},     {250, 10},      {999, 10},       {1000, 100},
      {9999, 100}, {10000, 100}, {10001, 101}, {99999, 1000}, {100000, 1000}, {5000000, 1000},
  };
  for (const auto &[total, step] : cases)
    EXPECT_EQ(ChooseProgressStep(total), step) << total;
  // MaxProgressInterval is global, so it is put back afterwards; EXPECT does not abort, so the
  // restore is still reached when a check fails.
  const int old = MaxProgressInterval;
  MaxProgressInterval = 50;
  EXPECT_EQ(ChooseProgressStep(10000), 50);
  EXPECT_EQ(ChooseProgressStep(250), 10);
  MaxProgressInterval = old;
}

TEST(ProgressTexts, CounterLineAndPercentage) {
  // Remaining comes from the rate so far: 5000 ms for 120 records leaves 880 records, about 36667
  // ms, shown rounded as 00:00:37.
  EXPECT_EQ(FormatProgressLine(120, 1000, "records", 5000),
            "120 records / 1000 records    Elapsed: 00:00:05    Remaining: 00:00:37");
  // An unknown total of 0 or -1 shows as "> done" with no time remaining.
  EXPECT_EQ(FormatProgressLine(0, 0, "records", 0),
            "0 records / > 0 records    Elapsed: 00:00:00    Remaining: 00:00:00");
  EXPECT_EQ(FormatProgressLine(7, -1, "records", 61000),
            "7 records / > 7 records    Elapsed: 00:01:01    Remaining: 00:00:00");
  // With nothing done yet there is no rate, so the remaining time is zero.
  EXPECT_EQ(FormatProgressLine(0, 10, "files", 2000),
            "0 files / 10 files    Elapsed: 00:00:02    Remaining: 00:00:00");
  EXPECT_EQ(FormatPercent(1, 3), "33 %");
  EXPECT_EQ(FormatPercent(250, 250), "100 %");
  EXPECT_EQ(FormatPercent(0, 7), "0 %");
}

class LogOutputerTest : public ::testing::Test {
protected:
  QString LogFile() const { return FDir.filePath("run.log"); }
  QTemporaryDir FDir;
  // Declared after FDir, so the clock is destroyed first and the temporary folder last.
  TManualClock FClock;
};

TEST_F(LogOutputerTest, WritesFailuresStopReasonAndSummary) {
  TListConverter converter;
  converter.Source = Records(6);
  converter.Failing = {2, 5};
  converter.StopMessage = "Stopped by user";
  converter.StopDuringRecord = 5;
  TLogConvertOutputer outputer;
  outputer.SetLogFileName(LogFile());
  outputer.Status = &converter.Status();
  outputer.Attach();
  // Each progress callback moves the clock on by 500 ms, so the expected 2.500 s of elapsed time
  // means five progress events between start and finish.
  converter.Status().OnProgress = [&](TConvertStatus &) { FClock.Now += 500; };
  converter.Execute();
  // Records 1, 3 and 4 succeed and 2 and 5 fail, which gives three records in the summary and two
  // unconvertible rows.
  EXPECT_EQ(LoggedTexts(LogFile()),
            QStringList({"[error]\tRecord: 2: cannot convert r2", "[error]\tRecord: 5: cannot convert r5",
                         "Stopped by user", "3 records    Elapsed: 00:00:02.500.  2 rows can not convert."}));
}

TEST_F(LogOutputerTest, AFailedRecordIsOneLineWithItsReason) {
  // The first line is the context, joined to the rest by ": "; the remaining lines are trimmed,
  // empty ones are dropped and the rest are joined by single spaces, whether they end in LF or
  // CRLF. Text with no line break is logged as is.
  const std::vector<std::pair<QString, QString>> cases = {
      {"Serial: 1\nCannot create the folder \"/x/out\"",
       "[error]\tSerial: 1: Cannot create the folder \"/x/out\""},
      {"Record: 7\r\nfirst line\n\n  second line  \r\n", "[error]\tRecord: 7: first line second line"},
      {"no context", "[error]\tno context"},
  };
  TConvertStatus status;
  TLogConvertOutputer outputer;
  outputer.SetLogFileName(LogFile());
  outputer.Status = &status;
  outputer.Attach();
  for (const auto &[text, line] : cases) {
    status.ErrorText = text;
    status.FireError();
  }
  const QStringList lines = ReadTextLines(LogFile());
  // ASSERT stops the test on a count mismatch, so the indexing below stays in range.
  ASSERT_EQ(lines.size(), qsizetype(cases.size())) << lines.join('|').toStdString();
  static const QRegularExpression stamp(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\] )");
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(stamp.match(lines[qsizetype(i)]).hasMatch()) << lines[qsizetype(i)].toStdString();
    EXPECT_EQ(QString(lines[qsizetype(i)]).remove(stamp), cases[i].second);
  }
}

TEST_F(LogOutputerTest, SummaryWithoutFailures) {
  TConvertStatus status;
  TLogConvertOutputer outputer;
  outputer.SetLogFileName(LogFile());
  outputer.Status = &status;
  outputer.Attach();
  status.Total = 3;
  status.Start();
  // The test fires progress before the summary to show that progress alone adds no entry.
  status.FireProgress(); // progress writes nothing
  status.SuccessCount = 3;
  // 3723045 ms is one hour, two minutes, 3.045 seconds, and since no record failed the summary has
  // no failure clause.
  FClock.Now += 3723045;
  status.Finish();
  EXPECT_EQ(LoggedTexts(LogFile()), QStringList({"3 records    Elapsed: 01:02:03.045"}));
}

TEST_F(LogOutputerTest, WithoutAFileNameNothingIsWritten) {
  TConvertStatus status;
  TLogConvertOutputer outputer;
  outputer.Status = &status;
  outputer.Attach();
  status.Start();
  status.ErrorText = "x";
  status.FireError();
  status.Finish();
  // An empty temporary folder shows that no log file was created at any step.
  EXPECT_TRUE(QDir(FDir.path()).isEmpty());
}

TEST_F(LogOutputerTest, AttachReplacesTheEarlierOutputer) {
  TConvertStatus status;
  TLogConvertOutputer first, second;
  first.SetLogFileName(FDir.filePath("first.log"));
  second.SetLogFileName(FDir.filePath("second.log"));
  first.Status = &status;
  second.Status = &status;
  first.Attach();
  // The second Attach on the same status takes over its handlers, so first.log is never created,
  // and second.log gets the message and the summary.
  second.Attach();
  status.Start();
  status.Message = "why";
  status.FireMessage();
  status.Finish();
  EXPECT_FALSE(QFile::exists(FDir.filePath("first.log")));
  EXPECT_EQ(LoggedTexts(FDir.filePath("second.log")).size(), 2);
}

TEST_F(LogOutputerTest, AFileThatCannotBeWrittenRaises) {
  TConvertStatus status;
  TLogConvertOutputer outputer;
  // With a folder at the log path, the write made at Finish raises EInOutError instead of failing
  // silently.
  QDir().mkpath(FDir.filePath("blocked.log")); // a folder where the file should be
  outputer.SetLogFileName(FDir.filePath("blocked.log"));
  outputer.Status = &status;
  outputer.Attach();
  status.Start();
  EXPECT_THROW(status.Finish(), EInOutError);
}
