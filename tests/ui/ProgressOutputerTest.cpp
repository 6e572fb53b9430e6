/*
 * Checks how a progress outputer shows a conversion's progress and its final summary on a bar,
 * three labels and a text box, and writes them to a log file. The fixture swaps the tick source
 * for the field FNow, so elapsed and remaining times change only when a test moves FNow forward.
 * Run wraps the status's OnProgress handler so that each record adds one second and the message
 * label is saved after the outputer has drawn it. Each test sets Status and calls Attach before
 * any progress fires, then checks the label texts, the bar's range and value, the text box and the
 * log.
 */
#include "support/ListConverter.h"
#include "support/QtPrinters.h"
#include "transfer/ConvertStatus.h"
#include "ui/GUIProgressMonitor.h"
#include "ui/ProgressConvertOutputer.h"
#include "util/FileUtils.h"
#include "util/TickCount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>

namespace {

// A transfer dialog's progress controls, driven by one outputer, with a clock that
// moves only when the test says so.
class ProgressOutputerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Elapsed times are read from FNow in milliseconds; TearDown puts back an empty source so
    // later tests use the normal clock again.
    SetTickCountSource([this] { return FNow; });
    FOutputer.Bind(&FBar, &FMessage, &FNotify, &FPercent, &FMemo);
  }
  void TearDown() override { SetTickCountSource({}); }

  // Runs a conversion of the records through the outputer; each record takes a second.
  void Run(TListConverter &converter) {
    FOutputer.Status = &converter.Status();
    // Attach comes before the copy below, so the wrapper chains to the handler that Attach
    // installed.
    FOutputer.Attach();
    auto progress = converter.Status().OnProgress;
    // The clock moves before the outputer's handler runs, so record n is seen exactly n seconds
    // after the start.
    converter.Status().OnProgress = [this, progress](TConvertStatus &s) {
      FNow += 1000;
      progress(s);
      FMessages << FMessage.text();
    };
    converter.Execute();
  }
  TGUIProgressMonitor &Monitor() { return *FOutputer.Monitor; }

  // The start is not zero, so every expected time is a difference from StartTick: after ten
  // records, 60000 - 50000 gives 00:00:10.
  double FNow = 50000;
  QProgressBar FBar;
  QLabel FMessage, FNotify, FPercent;
  QPlainTextEdit FMemo;
  TProgressConvertOutputer FOutputer;
  QStringList FMessages; // the message label after each record
};

} // namespace

TEST_F(ProgressOutputerTest, BindPreparesTheControls) {
  FMessage.setText("old");
  FPercent.setText("50 %");
  FBar.setValue(40);
  TProgressConvertOutputer outputer;
  outputer.Bind(&FBar, &FMessage, &FNotify, &FPercent, &FMemo);
  EXPECT_EQ(FNotify.palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(outputer.Monitor->UnitWord, "records");
  EXPECT_EQ(FMessage.text(), "");
  EXPECT_EQ(FPercent.text(), "");
  EXPECT_EQ(FBar.value(), 0);
}

TEST_F(ProgressOutputerTest, CounterLineChangesEveryStepRecords) {
  TListConverter converter;
  converter.Source = Records(250);
  Run(converter);
  // With 250 records the step is 10; at record 10, 10 s for 10 records leaves 240 records × 1 s,
  // shown as 00:04:00, and at record 20 it leaves 230 s, shown as 00:03:50.
  EXPECT_EQ(Monitor().Step, 10);
  ASSERT_EQ(FMessages.size(), 250);
  // Record 9 still shows the line of the start; record 10 shows its own.
  EXPECT_EQ(FMessages.at(8), "0 records / 250 records    Elapsed: 00:00:00    Remaining: 00:00:00");
  EXPECT_EQ(FMessages.at(9), "10 records / 250 records    Elapsed: 00:00:10    Remaining: 00:04:00");
  EXPECT_EQ(FMessages.at(19), "20 records / 250 records    Elapsed: 00:00:20    Remaining: 00:03:50");
  EXPECT_EQ(FMessages.at(20), FMessages.at(19));
  // The final line comes from the end of the run.
  EXPECT_EQ(FMessage.text(), "250 records,    Elapsed: 00:04:10.000.    ");
  EXPECT_EQ(FMessage.toolTip(), FMessage.text());
  EXPECT_EQ(FPercent.text(), "100 %");
  EXPECT_EQ(FBar.maximum(), 250);
  EXPECT_EQ(FBar.value(), 250);
  EXPECT_EQ(FNotify.text(), "");
  EXPECT_EQ(FMemo.toPlainText(), "250 records,    Elapsed: 00:04:10.000.    ");
}

TEST_F(ProgressOutputerTest, RemainingTimeFromTheShareDone) {
  Monitor().StartTick = FNow;
  Monitor().SetTotal(1000);
  Monitor().SetStep(10);
  FNow += 5000;
  // Remaining time scales with the share done: 5 s × (1000 - 120) / 120 ≈ 36.7 s, shown as
  // 00:00:37, and 120 of 1000 shows as 12 %.
  Monitor().Progress(120);
  EXPECT_EQ(FMessage.text(), "120 records / 1000 records    Elapsed: 00:00:05    Remaining: 00:00:37");
  EXPECT_EQ(FPercent.text(), "12 %");
  EXPECT_EQ(FBar.value(), 120);
  // A count between step multiples leaves the bar and the percentage where they were.
  Monitor().Progress(125); // not a multiple of the step
  EXPECT_EQ(FBar.value(), 120);
  EXPECT_EQ(FPercent.text(), "12 %");
  // A step of 0 is raised to 1, so every count then updates the bar.
  Monitor().SetStep(0);
  EXPECT_EQ(Monitor().Step, 1);
  Monitor().Progress(125);
  EXPECT_EQ(FBar.value(), 125);
}

TEST_F(ProgressOutputerTest, TotalOfZero) {
  TListConverter converter;
  converter.ExpectedTotal = 0;
  converter.Source = Records(3); // a total of 0 converts nothing
  FOutputer.Status = &converter.Status();
  FOutputer.Attach();
  // A total of 0 shows as "> 0", and the percentage stays empty rather than dividing by zero.
  converter.Status().Total = 0;
  converter.Status().Start();
  EXPECT_EQ(FMessage.text(), "0 records / > 0 records    Elapsed: 00:00:00    Remaining: 00:00:00");
  EXPECT_EQ(FPercent.text(), "");
  Run(converter);
  EXPECT_TRUE(converter.Converted.isEmpty());
  EXPECT_EQ(FPercent.text(), "");
  EXPECT_EQ(FBar.value(), 0);
}

TEST_F(ProgressOutputerTest, UnknownTotalLetsTheBarFollowTheCount) {
  TListConverter converter;
  converter.Source = Records(5);
  converter.ExpectedTotal = -1;
  FOutputer.Status = &converter.Status();
  FOutputer.Attach();
  QList<int> maxima;
  // Calling ConvertProgress directly, with no clock wrapper, lets the bar's maximum be read after
  // each record.
  converter.Status().OnProgress = [&](TConvertStatus &s) {
    FOutputer.ConvertProgress(s);
    maxima << FBar.maximum();
    FMessages << FMessage.text();
  };
  converter.Execute();
  // While the total is unknown, the maximum stays one above the count, so the bar never shows as
  // full before the end.
  EXPECT_EQ(maxima, QList<int>({2, 3, 4, 5, 6}));
  EXPECT_EQ(FMessages.at(2), "3 records / > 3 records    Elapsed: 00:00:00    Remaining: 00:00:00");
  EXPECT_EQ(FBar.maximum(), 5); // the total was fixed to 5 at the end
  EXPECT_EQ(FBar.value(), 5);
  EXPECT_FALSE(Monitor().UnknownTotal);
  EXPECT_EQ(FPercent.text(), "100 %");

  // With a failure the total stays unknown and the bar ends at the count.
  TListConverter failing;
  failing.Source = Records(4);
  // With record 2 failing, the run ends with a count of 3, and that count becomes the bar's
  // maximum.
  failing.Failing = {2};
  failing.ExpectedTotal = -1;
  Run(failing);
  EXPECT_TRUE(Monitor().UnknownTotal);
  EXPECT_EQ(FBar.maximum(), 3);
  EXPECT_EQ(FBar.value(), 3);
}

TEST_F(ProgressOutputerTest, HugeTotalsAreUpdatedEveryThousandRecords) {
  TConvertStatus status;
  FOutputer.Status = &status;
  FOutputer.Attach();
  // Five million records give a step of 1000; 50000 of them are 1 %.
  status.Total = 5000000;
  status.Start();
  EXPECT_EQ(Monitor().Step, 1000);
  status.SuccessCount = 50000;
  FNow += 1000;
  status.FireProgress();
  EXPECT_EQ(FBar.value(), 50000);
  EXPECT_EQ(FPercent.text(), "1 %");
}

TEST_F(ProgressOutputerTest, FailuresAndStopReasonAreShownAndLogged) {
  QTemporaryDir dir;
  FOutputer.SetLogFileName(dir.filePath("dialog.log"));
  TListConverter converter;
  converter.Source = Records(8);
  converter.Failing = {2, 3};
  converter.StopDuringRecord = 6;
  converter.StopMessage = "Stopped by user";
  Run(converter);
  // Records 2 and 3 fail and the run stops during record 6, so 4 records are converted in 6
  // seconds; 4 of the 8 expected records makes 50 %.
  EXPECT_EQ(FMessage.text(), "4 records,    Elapsed: 00:00:06.000.    2 rows can not convert.");
  EXPECT_EQ(FNotify.text(), "Error, please see log.    Stopped by user");
  EXPECT_EQ(FNotify.toolTip(), FNotify.text());
  EXPECT_EQ(FMemo.toPlainText(), "Record: 2\ncannot convert r2\nRecord: 3\ncannot convert r3\n"
                                 "4 records,    Elapsed: 00:00:06.000.    2 rows can not convert.");
  const QString logged = ReadTextFile(dir.filePath("dialog.log"));
  // Each logged line starts after a bracketed prefix, so only the text from the closing bracket
  // onward is matched.
  EXPECT_TRUE(logged.contains("] Record: 2\ncannot convert r2\n")) << logged.toStdString();
  EXPECT_TRUE(logged.contains("] 4 records,    Elapsed: 00:00:06.000.    2 rows can not convert.\n"));
  EXPECT_FALSE(logged.contains("Stopped by user")); // the message is shown, not output
  EXPECT_EQ(FBar.maximum(), 8);                     // a stopped run keeps its expected total
  EXPECT_EQ(FPercent.text(), "50 %");

  // A stop reason without failures is shown alone; Clear empties everything.
  TListConverter stopped;
  stopped.Source = Records(8);
  stopped.StopDuringRecord = 2;
  stopped.StopMessage = "Stopped by user";
  // Clear empties the text box and both labels between runs, so the second run's notification
  // holds only its own stop reason.
  FOutputer.Clear();
  EXPECT_EQ(FMemo.toPlainText(), "");
  EXPECT_EQ(FNotify.text(), "");
  EXPECT_EQ(FMessage.text(), "");
  Run(stopped);
  EXPECT_EQ(FNotify.text(), "Stopped by user");
}

TEST_F(ProgressOutputerTest, WorksWithoutTextBoxOrLogFile) {
  QTemporaryDir dir;
  const QString oldDir = QDir::currentPath();
  // The working directory is a fresh folder, so any file the outputer wrote there without
  // SetLogFileName would make the folder non-empty.
  QDir::setCurrent(dir.path());
  TProgressConvertOutputer outputer;
  outputer.Bind(&FBar, &FMessage, &FNotify, &FPercent, nullptr);
  TListConverter converter;
  converter.Source = Records(3);
  converter.Failing = {1};
  outputer.Status = &converter.Status();
  outputer.Attach();
  converter.Execute();
  outputer.Clear();
  // The old directory is restored before the checks, so a failed check still leaves later tests in
  // the right place.
  QDir::setCurrent(oldDir);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_EQ(FMessage.text(), "");
}

TEST_F(ProgressOutputerTest, ControlsThatGoAwayAreLeftAlone) {
  TProgressConvertOutputer outputer;
  auto *bar = new QProgressBar;
  auto *memo = new QPlainTextEdit;
  // The bar and the text box are destroyed after Bind, and a run with a failing record, which
  // writes to the text box, must still finish without throwing.
  outputer.Bind(bar, nullptr, nullptr, nullptr, memo);
  delete bar;
  delete memo;
  TListConverter converter;
  converter.Source = Records(2);
  converter.Failing = {1};
  outputer.Status = &converter.Status();
  outputer.Attach();
  EXPECT_NO_THROW(converter.Execute());
}
