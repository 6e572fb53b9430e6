/*
 * Returns milliseconds from the source a test installed, or else the steady clock's time since its
 * epoch.
 */
#include "util/TickCount.h"

#include <chrono>

namespace {
std::function<double()> &Source() {
  static std::function<double()> source;
  return source;
}
} // namespace

double GetTickCountMs() {
  if (Source())
    return Source()();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SetTickCountSource(std::function<double()> source) { Source() = std::move(source); }
