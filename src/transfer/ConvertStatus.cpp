/*
 * Keeps a run's counters and fires its optional callbacks: Start resets and fires OnStart, Warn
 * and the Fire methods report during the run, and Finish closes it.
 */
#include "transfer/ConvertStatus.h"

#include "util/TickCount.h"

void TConvertStatus::Fire(const TEvent &event) {
  if (event)
    event(*this);
}

void TConvertStatus::Start() {
  SuccessCount = 0;
  ErrorCount = 0;
  SkippedCount = 0;
  Message.clear();
  ErrorText.clear();
  WarningText.clear();
  WarningCount = 0;
  Notes.clear();
  // The tick is taken before OnStart, so a handler that reads ElapsedMs sees about zero.
  StartTick = GetTickCountMs();
  Fire(OnStart);
}

void TConvertStatus::Finish() {
  EndTick = GetTickCountMs();
  Fire(OnEnd);
}

void TConvertStatus::FixTotal() {
  // Total 100 with 90 converted, 5 skipped and no failures becomes 95; one failure leaves it at
  // 100, and an unknown -1 is replaced the same way.
  if (Total != SuccessCount + SkippedCount && ErrorCount == 0)
    Total = SuccessCount + SkippedCount;
}

// Reads the clock anew rather than EndTick, so it keeps growing after Finish.
double TConvertStatus::ElapsedMs() const { return GetTickCountMs() - StartTick; }

void TConvertStatus::FireError() { Fire(OnError); }
void TConvertStatus::FireMessage() { Fire(OnMessage); }
void TConvertStatus::FireProgress() { Fire(OnProgress); }

void TConvertStatus::Warn(const QString &text) {
  WarningText = text;
  ++WarningCount;
  Fire(OnWarning);
}
