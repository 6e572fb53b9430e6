#pragma once

#include <QString>

// A progress display: a bar, a counter line, a percentage and a notice. It is
// updated only for counts that are multiples of Step, so that long runs do not
// spend their time repainting.
class TProgressMonitor {
public:
  virtual ~TProgressMonitor() = default;

  virtual void SetTotal(int total) = 0;
  virtual void Progress(int count) = 0;
  virtual void Finish(int count) = 0;
  virtual void Reset() = 0;
  virtual void SetNotify(const QString &text) = 0;
  virtual void SetMessage(const QString &text) = 0;

  // 0 counts as 1.
  void SetStep(int step) { Step = step == 0 ? 1 : step; }

  double StartTick = 0; // milliseconds of the tick counter at the start of the run
  int Step = 1;
  QString UnitWord;
};

// How many records pass between two updates for a run of total records: 1 below
// 100, 10 below 1,000, 100 below 10,000, else total / 100 rounded up; never more
// than MaxProgressInterval. An unknown total (-1) gives 1.
int ChooseProgressStep(int total);

// Elapsed times as the dialogs and logs show them: "01:02:03.045" and "01:02:03".
QString FormatElapsedMs(double ms);
QString FormatElapsed(double ms);

// The percentage of count in total, "12 %"; total must be above 0.
QString FormatPercent(int count, int total);

// The counter line: "120 records / 1000 records    Elapsed: 00:00:05    Remaining: 00:00:37".
// Without a total above 0 the total reads "> " + count and the remaining time 0.
QString FormatProgressLine(int count, int total, const QString &unitWord, double elapsedMs);
