#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The counters of a running conversion and the events that output sinks turn into
// log lines and progress displays. An event that is not set is skipped.
class TConvertStatus {
public:
  using TEvent = std::function<void(TConvertStatus &status)>;

  // Counters and texts reset, StartTick taken, then OnStart. Total is kept.
  void Start();
  // EndTick taken, then OnEnd.
  void Finish();
  // Without failures the number of records converted is the true total.
  void FixTotal();
  // Milliseconds since Start.
  double ElapsedMs() const;
  void FireError();
  void FireMessage();
  void FireProgress();
  // A record that was converted but not quite as asked (a file written twice, a key
  // that matched no row): WarningText := text, one more warning, then OnWarning.
  void Warn(const QString &text);

  TEvent OnStart;
  TEvent OnEnd;
  TEvent OnError;
  TEvent OnMessage;
  TEvent OnProgress;
  TEvent OnWarning;

  int Total = 0; // -1 when unknown
  int SuccessCount = 0;
  int ErrorCount = 0;
  // Records left as they were because their result was there already; counted
  // neither as converted nor as failed.
  int SkippedCount = 0;
  double StartTick = 0;
  double EndTick = 0;
  QString Message;     // last status message (the stop reason)
  QString ErrorText;   // description of the last failed record
  QString WarningText; // the last warning line
  int WarningCount = 0;
  // Sentences the summary line adds after the counts ("2 files were written twice.").
  QStringList Notes;

private:
  void Fire(const TEvent &event);
};
