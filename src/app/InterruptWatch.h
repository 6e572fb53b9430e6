#pragma once

#include "util/UniqueFd.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a call on the event loop. The signal handler only
// records the signal and writes one byte to a pipe; a socket notifier on the pipe
// calls onInterrupt the next time events are processed (a running conversion
// processes them after every record). A second signal while the first is pending
// ends the process the usual way, for a run stuck where no events are processed.
// One watch at a time; the previous handlers come back when it goes.
class TInterruptWatch : public QObject {
public:
  explicit TInterruptWatch(std::function<void()> onInterrupt);
  ~TInterruptWatch() override;
  TInterruptWatch(const TInterruptWatch &) = delete;
  TInterruptWatch &operator=(const TInterruptWatch &) = delete;

  // Whether a signal came, even before the event loop has seen it.
  bool Interrupted() const;
  // "SIGTERM" or "SIGINT"; empty before a signal came.
  QString SignalName() const;

private:
  void PipeReadable();

  std::function<void()> FOnInterrupt;
  TUniqueFd FReadFd;
  std::unique_ptr<QSocketNotifier> FNotifier;
  bool FReported = false;
};
