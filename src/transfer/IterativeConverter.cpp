#include "transfer/IterativeConverter.h"

#include "log/Logger.h"
#include "util/Exception.h"
#include "util/TextCodec.h"

#include <QCoreApplication>

TIterativeConverter::TIterativeConverter() : FStatus(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() { Stop(); }

void TIterativeConverter::Stop() { Stopped = true; }

bool TIterativeConverter::Execute() {
  if (FRunning)
    return false;
  FRunning = true;
  try {
    BeforeConvert();
    if (!NothingToConvert()) {
      BeginConvert();
      Loop();
      EndConvert();
    }
  } catch (...) {
    FRunning = false;
    AfterConvert();
    throw;
  }
  FRunning = false;
  AfterConvert();
  return true;
}

void TIterativeConverter::BeginConvert() {
  Stopped = false;
  FEventPassClock.invalidate();
  LoggedErrorCount = 0;
  CalculateTotal();
  FStatus->Start();
}

void TIterativeConverter::EndConvert() {
  if (!Stopped)
    FStatus->FixTotal();
  FStatus->Finish();
}

void TIterativeConverter::Loop() {
  ConvertedCount = 0;
  CurrentStep = QStringLiteral("HasNext");
  while (HasNext() && !ShouldStop()) {
    CurrentStep = QStringLiteral("ConvertOneRecord");
    ConvertOneRecord();
    CurrentStep = QStringLiteral("DoAfterConvertSome");
    DoAfterConvertSome(false);
    CurrentStep = QStringLiteral("Next");
    Next();
    ++ConvertedCount;
  }
  AfterLoop();
}

bool TIterativeConverter::ShouldStop() const {
  if (Stopped)
    return true;
  // The run ends once the record number passes the expected total, even when the
  // source would yield more.
  return !IsTotalUnknown() && CurrentRecordNo() > FStatus->Total;
}

void TIterativeConverter::DoAfterConvertSome(bool currentNotDone) {
  FStatus->SuccessCount =
      qMax(0, CurrentRecordNo() - FStatus->ErrorCount - FStatus->SkippedCount - (currentNotDone ? 1 : 0));
  FStatus->FireProgress();
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return;
  // Calls queued during the record (a Stop among them) run before the next one.
  // A window repaints and sees a Stop click between any two records; without one,
  // the pass over the sockets and timers (an interrupt arrives there) is made at
  // most every EventPassIntervalMs, which spares a system call per record.
  const bool windows = app->inherits("QGuiApplication");
  if (windows || !FEventPassClock.isValid() || FEventPassClock.hasExpired(EventPassIntervalMs)) {
    QCoreApplication::processEvents();
    FEventPassClock.start();
  } else {
    QCoreApplication::sendPostedEvents();
  }
}

void TIterativeConverter::ReportError(const QString &context, const std::exception &error) {
  ReportError(context, ExceptionMessage(error));
}

void TIterativeConverter::ReportError(const QString &context, const QString &message) {
  FStatus->ErrorText = context + QLatin1String(sLineBreak) + message;
  FStatus->FireError();
  if (LoggedErrorCount < MaxLoggedErrors) {
    TLog::Global()->Error(message);
    ++LoggedErrorCount;
  }
}
