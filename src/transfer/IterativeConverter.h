#pragma once

#include "transfer/ConvertStatus.h"

#include <QElapsedTimer>
#include <QString>

#include <exception>
#include <memory>

// Runs a record-by-record conversion: asks the subclass whether there is a next
// record, converts it, updates the counters, lets the user interface breathe once,
// and moves on, until the records run out or a stop condition holds. One failed
// record never ends a run: the subclass counts it and calls ReportError.
class TIterativeConverter {
public:
  // At most this many failed records of one run reach the log.
  static constexpr int MaxLoggedErrors = 5;

  TIterativeConverter();
  virtual ~TIterativeConverter();
  TIterativeConverter(const TIterativeConverter &) = delete;
  TIterativeConverter &operator=(const TIterativeConverter &) = delete;

  // Runs one whole conversion and answers true. An exception from a step reaches
  // the caller after AfterConvert has run. A start while this converter is already
  // running (from the event loop it lets run) is ignored and answers false.
  bool Execute();
  // Ends the run before the next record.
  void Stop();
  // After a record: the success count, OnProgress, then one pass of the event loop.
  // currentNotDone counts the current record as not yet done.
  void DoAfterConvertSome(bool currentNotDone);
  // Records one failed record: ErrorText := context, a line break, the message;
  // OnError; the message goes to the log for the first MaxLoggedErrors of a run.
  void ReportError(const QString &context, const std::exception &error);
  void ReportError(const QString &context, const QString &message);

  TConvertStatus &Status() { return *FStatus; }
  const TConvertStatus &Status() const { return *FStatus; }
  bool IsRunning() const { return FRunning; }

  bool Stopped = false;
  int LoggedErrorCount = 0;
  int ConvertedCount = 0;
  QString CurrentStep;

protected:
  virtual void BeforeConvert() {}
  virtual void BeginConvert();
  virtual void AfterLoop() {}
  virtual void EndConvert();
  virtual void AfterConvert() {}
  virtual bool NothingToConvert() { return false; }
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() const { return FStatus->Total == -1; }
  virtual void CalculateTotal() = 0;
  virtual int CurrentRecordNo() const = 0;

  bool ShouldStop() const;

private:
  void Loop();

  static constexpr qint64 EventPassIntervalMs = 20;

  std::unique_ptr<TConvertStatus> FStatus;
  bool FRunning = false;
  QElapsedTimer FEventPassClock;
};
