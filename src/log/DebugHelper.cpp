/*
 * Keeps one process-wide memory appender on the Global logger at debug level with a 512 K
 * character cap. Initialize creates it and Finalize drops it; outside that span GetText is empty,
 * Clear does nothing and Appender is null.
 */
#include "log/DebugHelper.h"

#include "log/Logger.h"
#include "log/MemoryLogAppender.h"

#include <memory>

namespace {
TOwnedLogAppender<TMemoryLogAppender> &DebugLog() {
  static TOwnedLogAppender<TMemoryLogAppender> appender;
  return appender;
}
} // namespace

void TDebugHelper::Initialize() {
  // A second Initialize keeps the existing appender, so no message is stored twice.
  if (DebugLog())
    return;
  auto appender = MakeOwnedLogAppender<TMemoryLogAppender>();
  appender->Level = llDebug;
  appender->Capacity = 512 * 1024;
  TLog::Global()->AddAppender(appender.get());
  // Stored only after it is attached. Resetting it later detaches it from every logger before it
  // is deleted.
  DebugLog() = std::move(appender);
}

void TDebugHelper::Finalize() { DebugLog().reset(); }

QString TDebugHelper::GetText() { return DebugLog() ? DebugLog()->GetText() : QString(); }

void TDebugHelper::Clear() {
  if (DebugLog())
    DebugLog()->Clear();
}

TMemoryLogAppender *TDebugHelper::Appender() { return DebugLog().get(); }
