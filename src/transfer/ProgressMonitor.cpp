/*
 * Helpers for progress displays: how many records pass between updates, and the texts for elapsed
 * time, percentages and the counter line.
 */
#include "transfer/ProgressMonitor.h"

#include "util/ProgressInterval.h"

#include <cmath>

// Example: 5000 records gives 100, and 250000 gives (250000 + 99) / 100 = 2500 before the cap;
// qMax keeps the cap at 1 or more.
int ChooseProgressStep(int total) {
  int step;
  if (total < 100)
    step = 1;
  else if (total < 1000)
    step = 10;
  else if (total < 10000)
    step = 100;
  else
    step = (total + 99) / 100;
  return qMin(step, qMax(1, MaxProgressInterval));
}

namespace {
QString Clock(qint64 hours, qint64 minutes, qint64 seconds) {
  // "%.2lld" pads to at least two digits with zeros, e.g. 5 as "05"; larger hour counts print in
  // full.
  return QString::asprintf("%.2lld:%.2lld:%.2lld", hours, minutes, seconds);
}
} // namespace

QString FormatElapsedMs(double ms) {
  // Rounded once, so that 999.6 ms reads 00:00:01.000 rather than 00:00:00.1000.
  const qint64 total = qMax<qint64>(0, std::llround(ms));
  // Example: 3723045 ms gives 1 h, 2 min, 3 s and 45 ms, "01:02:03.045".
  const qint64 hours = total / 3600000;
  const qint64 minutes = total % 3600000 / 60000;
  const qint64 seconds = total % 60000 / 1000;
  return Clock(hours, minutes, seconds) + QString::asprintf(".%.3lld", total % 1000);
}

QString FormatElapsed(double ms) {
  // Rounded to whole seconds once, so that 59.6 s reads 00:01:00 rather than 00:00:60.
  const qint64 total = qMax<qint64>(0, std::llround(ms / 1000.0));
  return Clock(total / 3600, total % 3600 / 60, total % 60);
}

QString FormatPercent(int count, int total) {
  return QString::asprintf("%.0f %%", static_cast<double>(count) * 100.0 / total);
}

QString FormatProgressLine(int count, int total, const QString &unitWord, double elapsedMs) {
  const QString totalText =
      total > 0 ? QString::number(total) : QStringLiteral("> ") + QString::number(count);
  double remaining = 0;
  // Assumes a steady rate: the projected total time is elapsed times total / count, minus elapsed;
  // 120 of 1000 after 5000 ms gives 36667 ms, shown 00:00:37.
  if (count > 0 && total > 0)
    remaining = elapsedMs / (static_cast<double>(count) / total) - elapsedMs;
  return QString::number(count) + QLatin1Char(' ') + unitWord + QStringLiteral(" / ") + totalText +
         QLatin1Char(' ') + unitWord + QStringLiteral("    Elapsed: ") + FormatElapsed(elapsedMs) +
         QStringLiteral("    Remaining: ") + FormatElapsed(remaining);
}
