/*
 * Attaches a small memory appender that keeps only the error and fatal messages of the Global
 * logger. Window mode can then ask whether anything failed since the last Clear and report it
 * once.
 */
#include "log/ExceptionStat.h"

#include "log/ErrorPresenter.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"

#include <memory>

namespace {
TOwnedLogAppender<TMemoryLogAppender> &ErrorLog() {
  static TOwnedLogAppender<TMemoryLogAppender> appender;
  return appender;
}
} // namespace

void TExceptionStat::Start() {
  auto appender = MakeOwnedLogAppender<TMemoryLogAppender>();
  appender->Level = llError;
  // Once trimming runs, this cap keeps only the most recent errors.
  appender->Capacity = 1024;
  TLog::Global()->AddAppender(appender.get());
  // Assigning over an earlier appender destroys it through its deleter, which detaches it first,
  // so repeated Start calls leave one attached.
  ErrorLog() = std::move(appender);
}

void TExceptionStat::Finish() { ErrorLog().reset(); }

// False before Start and after Finish.
bool TExceptionStat::HasLog() { return ErrorLog() && !ErrorLog()->GetText().isEmpty(); }

void TExceptionStat::Clear() {
  if (ErrorLog())
    ErrorLog()->Clear();
}

void TExceptionStat::ReportIfAny(const QString &message) {
  if (!HasLog())
    return;
  ShowErrorMessage(message);
  // Cleared after the message is shown, so the same errors are not reported twice.
  Clear();
}

TMemoryLogAppender *TExceptionStat::Appender() { return ErrorLog().get(); }
