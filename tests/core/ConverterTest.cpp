/*
 * Tests the converter's record loop through a list-driven test converter. The fixture hooks the
 * status callbacks to record start, end and error events and the success count at each progress
 * report. It also captures global log lines through an appender that is attached in SetUp and
 * removed in TearDown. Each test sets the records, the failing ones, the expected total or a stop
 * point, calls Execute, and compares the hook calls, converted records, counts and events. The
 * last test switches the running app between window and command-line mode to check when the recent
 * task file is written.
 */
#include "app/App.h"
#include "log/Logger.h"
#include "support/ListConverter.h"
#include "support/TestEnvironment.h"
#include "transfer/LobConverter.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "util/Exception.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTimer>

namespace {

// Keeps each appended text, level prefix included, so tests can compare exact log lines.
class TRecordingAppender : public TLogAppender {
public:
  void Append(const QString &text) override { Lines << text; }
  QStringList Lines;
};

class ConverterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The appender is a fixture member, so TearDown must remove it before the fixture dies.
    TLog::Global()->AddAppender(&FLog);
    FConverter.Status().OnStart = [this](TConvertStatus &) { FEvents << "start"; };
    FConverter.Status().OnEnd = [this](TConvertStatus &) { FEvents << "end"; };
    FConverter.Status().OnError = [this](TConvertStatus &s) { FEvents << "error:" + s.ErrorText; };
    // Records the success count at each progress report. For four records with record 2 failing
    // this gives 1, 1, 2, 3.
    FConverter.Status().OnProgress = [this](TConvertStatus &s) {
      FConverter.ProgressCounts << s.SuccessCount;
    };
  }
  void TearDown() override { TLog::Global()->RemoveAppender(&FLog); }
  QStringList ErrorLines() const { return FLog.Lines.filter("[error]\t"); }

  TRecordingAppender FLog;
  TListConverter FConverter;
  QStringList FEvents;
};

// Hook order of a run that reaches its end, stopped or not.
const QStringList kFullRun = {"BeforeConvert", "BeginConvert", "AfterLoop", "EndConvert", "AfterConvert"};

} // namespace

TEST_F(ConverterTest, EmptySourceStillStartsAndEnds) {
  // An expected total of 3 with no records: the run still starts and ends, and the total is
  // corrected to 0.
  FConverter.ExpectedTotal = 3;
  EXPECT_TRUE(FConverter.Execute());
  EXPECT_EQ(FConverter.Calls, kFullRun);
  EXPECT_EQ(FEvents, QStringList({"start", "end"}));
  EXPECT_EQ(FConverter.Status().SuccessCount, 0);
  EXPECT_EQ(FConverter.Status().Total, 0); // corrected: nothing failed
  EXPECT_EQ(FConverter.ConvertedCount, 0);
  EXPECT_EQ(FConverter.CurrentStep, "HasNext");
}

TEST_F(ConverterTest, RecordsAreConvertedAndCounted) {
  FConverter.Source = Records(4);
  // Record 2 fails: it is left out of Converted and still counted in Total and ConvertedCount.
  FConverter.Failing = {2};
  EXPECT_TRUE(FConverter.Execute());
  EXPECT_EQ(FConverter.Converted, QStringList({"r1", "r3", "r4"}));
  EXPECT_EQ(FConverter.ProgressCounts, QList<int>({1, 1, 2, 3}));
  EXPECT_EQ(FConverter.Status().SuccessCount, 3);
  EXPECT_EQ(FConverter.Status().ErrorCount, 1);
  EXPECT_EQ(FConverter.Status().Total, 4);
  EXPECT_EQ(FConverter.ConvertedCount, 4);
  EXPECT_EQ(FConverter.CurrentStep, "Next");
  EXPECT_EQ(FEvents, QStringList({"start", "error:Record: 2\ncannot convert r2", "end"}));
  EXPECT_GE(FConverter.Status().EndTick, FConverter.Status().StartTick);
}

TEST_F(ConverterTest, AllRecordsFailingLogsTheFirstFiveOnly) {
  // All seven records fail. Only five error lines are logged, and ErrorText keeps the last
  // failure.
  FConverter.Source = Records(7);
  FConverter.Failing = {1, 2, 3, 4, 5, 6, 7};
  FConverter.Execute();
  EXPECT_EQ(FConverter.Status().ErrorCount, 7);
  EXPECT_EQ(FConverter.Status().SuccessCount, 0);
  EXPECT_EQ(FConverter.Status().Total, 7);
  EXPECT_EQ(FConverter.Status().ErrorText, "Record: 7\ncannot convert r7");
  EXPECT_EQ(FEvents.filter("error:").size(), 7);
  EXPECT_EQ(ErrorLines(), QStringList({"[error]\tcannot convert r1", "[error]\tcannot convert r2",
                                       "[error]\tcannot convert r3", "[error]\tcannot convert r4",
                                       "[error]\tcannot convert r5"}));
  EXPECT_EQ(FConverter.LoggedErrorCount, 5);

  // The limit holds per run.
  FLog.Lines.clear();
  FConverter.Failing = {6, 7};
  FConverter.Execute();
  EXPECT_EQ(ErrorLines().size(), 2);
  EXPECT_EQ(FConverter.Status().Total, 7); // failures keep the calculated total
}

TEST_F(ConverterTest, StopEndsTheRunBeforeTheNextRecord) {
  FConverter.Source = Records(10);
  // Stops while record 4 is converted; records 5 to 10 are never touched.
  FConverter.StopDuringRecord = 4;
  FConverter.Execute();
  EXPECT_EQ(FConverter.Converted, Records(4));
  EXPECT_EQ(FConverter.ProgressCounts.size(), 4); // the stopped record still reports progress
  EXPECT_EQ(FConverter.RecordIndex, 4);           // and Next ran for it
  EXPECT_EQ(FConverter.ConvertedCount, 4);
  EXPECT_EQ(FConverter.Status().Total, 10); // a stopped run keeps the expected total
  EXPECT_EQ(FConverter.Status().SuccessCount, 4);
  EXPECT_EQ(FConverter.Calls, kFullRun);
  EXPECT_EQ(FEvents.back(), "end");
  EXPECT_TRUE(FConverter.Stopped);

  // The next run starts afresh.
  FConverter.StopDuringRecord = 0;
  FConverter.Converted.clear();
  FConverter.Execute();
  EXPECT_FALSE(FConverter.Stopped);
  EXPECT_EQ(FConverter.Converted, Records(10));
}

TEST_F(ConverterTest, TimerEventsReachARunWithoutAWindowWhileItRuns) {
  // A timer (like the notifier of an interrupt) is served by the periodic pass over
  // the event sources, not only by the posted calls run after every record.
  FConverter.Source = Records(200);
  FConverter.RecordMs = 2;
  QTimer::singleShot(40, [this] { FConverter.Stop(); });
  FConverter.Execute();
  EXPECT_TRUE(FConverter.Stopped);
  EXPECT_GE(FConverter.Converted.size(), 1);
  // 200 records take 400 ms at least; the stop lands long before the end.
  EXPECT_LT(FConverter.Converted.size(), 120);
  EXPECT_EQ(FConverter.Converted, Records(int(FConverter.Converted.size())));
}

TEST_F(ConverterTest, TotalSmallerThanTheSourceEndsTheRun) {
  FConverter.Source = Records(12);
  // An expected total of 10 ends the loop after ten of the twelve records.
  FConverter.ExpectedTotal = 10;
  FConverter.Execute();
  EXPECT_EQ(FConverter.Converted, Records(10));
  EXPECT_EQ(FConverter.RecordIndex, 10);
  EXPECT_EQ(FConverter.Status().Total, 10);
  EXPECT_EQ(FConverter.Status().SuccessCount, 10);
}

TEST_F(ConverterTest, UnknownTotalConvertsEverythingAndIsFixedWithoutFailures) {
  FConverter.Source = Records(12);
  FConverter.ExpectedTotal = -1;
  FConverter.Execute();
  EXPECT_EQ(FConverter.Converted.size(), 12);
  EXPECT_EQ(FConverter.Status().Total, 12);

  // One failure keeps the unknown total of -1 instead of replacing it by the count.
  FConverter.Failing = {3};
  FConverter.Execute();
  EXPECT_EQ(FConverter.Status().Total, -1);
  EXPECT_EQ(FConverter.Status().SuccessCount, 11);

  // A total of 0 converts nothing.
  FConverter.Failing.clear();
  FConverter.Converted.clear();
  FConverter.ExpectedTotal = 0;
  FConverter.Execute();
  EXPECT_TRUE(FConverter.Converted.isEmpty());
}

TEST_F(ConverterTest, AFailureOutsideTheRecordsEndsTheRunAfterCleanUp) {
  FConverter.Source = Records(5);
  // Next throws after two records; the exception leaves Execute, skipping AfterLoop and
  // EndConvert, but AfterConvert still runs.
  FConverter.ThrowInNextAfter = 2;
  try {
    FConverter.Execute();
    ADD_FAILURE() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "source lost");
  }
  EXPECT_EQ(FConverter.Calls, QStringList({"BeforeConvert", "BeginConvert", "AfterConvert"}));
  EXPECT_EQ(FConverter.CurrentStep, "Next");
  EXPECT_FALSE(FConverter.IsRunning());
  FConverter.ThrowInNextAfter = 0;
  EXPECT_TRUE(FConverter.Execute()); // the converter can run again
}

TEST_F(ConverterTest, AStartDuringARunIsIgnored) {
  FConverter.Source = Records(2);
  // The converter calls Execute again inside a record; that start returns false and the outer run
  // goes on unchanged.
  FConverter.StartAgainDuringRecord = true;
  EXPECT_TRUE(FConverter.Execute());
  EXPECT_FALSE(FConverter.NestedStartAnswer);
  EXPECT_EQ(FConverter.Converted, Records(2));
  EXPECT_EQ(FConverter.Calls, kFullRun);
}

TEST_F(ConverterTest, SuccessCountNeverGoesBelowZero) {
  FConverter.Source = Records(1);
  FConverter.Failing = {1};
  FConverter.Execute();
  // An extra call after a run with no successes leaves the count at 0, not -1.
  FConverter.DoAfterConvertSome(true);
  EXPECT_EQ(FConverter.Status().SuccessCount, 0);
}

namespace {
// Window or command-line mode, as the running application says.
class TModeApp : public TApp {
public:
  // Sets the mode and registers this object as the running app; the destructor clears the pointer
  // so no later test sees a dead app.
  explicit TModeApp(bool window) {
    GUIMode = window;
    FInstance = this;
  }
  ~TModeApp() override { FInstance = nullptr; }
  void RunGUI() override {}
};
} // namespace

TEST_F(ConverterTest, RecentTaskIsSavedInWindowModeOnly) {
  TTempHome home;
  TLobImportSession task;
  task.LoadFolder = "/data/scans";
  task.Table = "DOCS";
  FConverter.Session = &task;
  const QString recent = TLobConverter::RecentTaskPath("ilt");
  {
    // In command-line mode nothing is written and nothing is logged.
    TModeApp app(false);
    FConverter.SaveRecentTask();
    EXPECT_FALSE(QFile::exists(recent));
    EXPECT_TRUE(FLog.Lines.isEmpty());
  }
  TModeApp app(true);
  // A stale recent file with an extra section is replaced whole, with no backup left.
  WriteBytes(recent, "[Import]\nTable=OLD\n[Stale]\nx=1\n");
  FConverter.SaveRecentTask();
  TLobImportSession back;
  back.LoadFromFile(recent);
  EXPECT_TRUE(back.SameAs(task));
  EXPECT_FALSE(ReadBytes(recent).contains("Stale"));
  EXPECT_FALSE(QFile::exists(recent + ".bak"));
  EXPECT_EQ(task.RecentList.Items(), QStringList({recent})); // only through the load above
  ASSERT_EQ(FLog.Lines.size(), 2);
  // Without a file name the description is built from the load folder and the table.
  EXPECT_EQ(FLog.Lines.at(0), "[debug]\tSession Desc: From : /data/scans\nTo : DOCS");
  EXPECT_TRUE(FLog.Lines.at(1).startsWith("[debug]\t[Import]\nSchema=\nTable=DOCS\n"))
      << FLog.Lines.at(1).toStdString();

  // A task with a file name is logged by it; export tasks go to recent.elt.
  TLobExportSession exportTask;
  exportTask.FileName = "/tasks/t.elt";
  FConverter.Session = &exportTask;
  FLog.Lines.clear();
  FConverter.SaveRecentTask();
  EXPECT_EQ(FLog.Lines.at(0), "[debug]\tSession Desc: /tasks/t.elt");
  EXPECT_TRUE(QFile::exists(TLobConverter::RecentTaskPath("elt")));
  EXPECT_TRUE(exportTask.RecentList.Items().isEmpty());

  // Without a task nothing happens.
  FConverter.Session = nullptr;
  FLog.Lines.clear();
  FConverter.SaveRecentTask();
  EXPECT_TRUE(FLog.Lines.isEmpty());
}
