/*
 * Installs SIGTERM and SIGINT handlers that record the first signal in an atomic and wake the
 * event loop through a non-blocking self-pipe. The live watch drains the pipe and calls its
 * callback once. The globals are shared between that one watch and the handler.
 */
#include "app/InterruptWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Only what a signal handler may touch: lock-free atomics and the pipe's write end.
std::atomic<int> gSignal{0};
std::atomic<int> gWriteFd{-1};
struct sigaction gPreviousTerm {};
struct sigaction gPreviousInt {};

extern "C" void OnSignal(int signal) {
  int expected = 0;
  // Only the first signal is stored; a second one, say SIGINT after SIGTERM, restores the default
  // action and re-raises it.
  if (!gSignal.compare_exchange_strong(expected, signal)) {
    // Asked twice: the default action ends the process.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  // write may change errno, which the interrupted code may be reading.
  const int saved = errno;
  const int fd = gWriteFd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved;
}
} // namespace

TInterruptWatch::TInterruptWatch(std::function<void()> onInterrupt) : FOnInterrupt(std::move(onInterrupt)) {
  int fds[2];
  TUniqueFd writeFd;
  // If the pipe cannot be made, signals are still recorded and Interrupted works, but no callback
  // comes.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    FReadFd.reset(fds[0]);
    writeFd.reset(fds[1]);
  }
  gSignal = 0;
  gWriteFd = writeFd.release();
  // The notifier needs a Qt application object; without one, only polling Interrupted sees the
  // signal.
  if (FReadFd.valid() && QCoreApplication::instance()) {
    FNotifier = std::make_unique<QSocketNotifier>(FReadFd.get(), QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TInterruptWatch::PipeReadable);
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // A driver waiting in a system call goes on waiting; the run stops after the record.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &gPreviousTerm);
  ::sigaction(SIGINT, &action, &gPreviousInt);
}

TInterruptWatch::~TInterruptWatch() {
  ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
  ::sigaction(SIGINT, &gPreviousInt, nullptr);
  FNotifier.reset();
  // exchange leaves -1 in the global, so a late handler skips the write.
  TUniqueFd writeFd(gWriteFd.exchange(-1));
}

bool TInterruptWatch::Interrupted() const { return gSignal.load() != 0; }

QString TInterruptWatch::SignalName() const {
  switch (gSignal.load()) {
  case SIGTERM:
    return QStringLiteral("SIGTERM");
  case SIGINT:
    return QStringLiteral("SIGINT");
  default:
    return QString();
  }
}

void TInterruptWatch::PipeReadable() {
  char buffer[16];
  // The pipe is non-blocking, so draining stops at empty without waiting.
  while (::read(FReadFd.get(), buffer, sizeof buffer) > 0) {
  }
  // FReported lets the callback run once per watch, however many wakeups arrive.
  if (FReported || !Interrupted())
    return;
  FReported = true;
  if (FOnInterrupt)
    FOnInterrupt();
}
