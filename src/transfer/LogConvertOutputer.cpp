/*
 * Turns conversion status events into log lines and, when a terminal descriptor is set, into a
 * progress line that rewrites itself. Errors and the final summary first erase any progress line
 * on view, then go through Output. ConvertProgress writes at most once per 200 ms, timed by
 * FProgressShown. It records in FProgressOnView whether the last write went through whole, and
 * ClearProgress erases only then.
 */
#include "transfer/LogConvertOutputer.h"

#include "transfer/ConvertStatus.h"
#include "transfer/ProgressMonitor.h"
#include "util/TickCount.h"

#include <QLocale>

#include <unistd.h>

// Blank lines are dropped and the rest trimmed; e.g. "Serial: 1\n  bad value \n" gives
// "[error]\tSerial: 1: bad value", and empty text gives "[error]\t" alone.
QString TLogConvertOutputer::ErrorLine(const QString &errorText) {
  QStringList parts;
  for (const QString &line : errorText.split(QLatin1Char('\n'))) {
    const QString part = line.trimmed();
    if (!part.isEmpty())
      parts.append(part);
  }
  // The record first, then why: "Serial: 1: <reason>".
  QString line = parts.isEmpty() ? QString() : parts.takeFirst();
  if (!parts.isEmpty())
    line += QStringLiteral(": ") + parts.join(QLatin1Char(' '));
  return QStringLiteral("[error]\t") + line;
}

void TLogConvertOutputer::ConvertError(TConvertStatus &status) {
  ClearProgress();
  Output(ErrorLine(status.ErrorText));
}

void TLogConvertOutputer::ConvertMessage(TConvertStatus &status) { Output(status.Message); }

QString TLogConvertOutputer::ProgressLine(const TConvertStatus &status, double elapsedMs) {
  const QLocale locale(QLocale::C);
  // A record counts as done whatever its outcome; with Total 0 or below, the " / total" part and
  // the time left are both left out.
  const int done = status.SuccessCount + status.ErrorCount + status.SkippedCount;
  QString line = QString::number(done);
  if (status.Total > 0)
    line += QStringLiteral(" / ") + QString::number(status.Total);
  line += QStringLiteral(" records");
  if (status.ErrorCount > 0)
    line += QStringLiteral(" (") + QString::number(status.ErrorCount) + QStringLiteral(" failed)");
  const double seconds = elapsedMs / 1000.0;
  // Example: 250 done of 1000 after 5000 ms gives a rate of 50, shown "50/s", and qint64(750 / 50
  // + 0.5) = 15 s, shown "0:15 left". Below 10/s the rate keeps one decimal.
  if (seconds > 0 && done > 0) {
    const double rate = done / seconds;
    line += QStringLiteral(", ") + locale.toString(rate, 'f', rate < 10 ? 1 : 0) + QStringLiteral("/s");
    if (status.Total > done) {
      const auto left = qint64((status.Total - done) / rate + 0.5);
      line += QStringLiteral(", %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
    }
  }
  return line;
}

void TLogConvertOutputer::ConvertProgress(TConvertStatus &status) {
  if (ProgressFd < 0)
    return;
  // A few times a second is all a reader sees.
  if (FProgressShown.isValid() && !FProgressShown.hasExpired(200))
    return;
  // The timer restarts only when a line is written, so the 200 ms gap counts from the last line
  // shown.
  FProgressShown.start();
  const QByteArray text =
      "\r" + ProgressLine(status, GetTickCountMs() - status.StartTick).toUtf8() + "\x1b[K";
  // "\r" returns to the line start and ESC [K erases what a longer earlier line left behind; a
  // short or failed write leaves FProgressOnView false, so ClearProgress leaves the terminal
  // alone.
  FProgressOnView = ::write(ProgressFd, text.constData(), size_t(text.size())) == text.size();
}

void TLogConvertOutputer::ClearProgress() {
  if (!FProgressOnView)
    return;
  // Reset before writing, so a failed erase is not tried again on later calls.
  FProgressOnView = false;
  const char clear[] = "\r\x1b[K";
  // Nothing to do when the terminal is gone: the line only showed progress.
  [[maybe_unused]] const auto written = ::write(ProgressFd, clear, sizeof(clear) - 1);
}

void TLogConvertOutputer::ConvertEnd(TConvertStatus &status) {
  ClearProgress();
  // The record count is successes only; failures are added as a separate sentence, and
  // SummaryNotes' text follows.
  QString line = QString::number(status.SuccessCount) + QStringLiteral(" records") +
                 QStringLiteral("    Elapsed: ") + FormatElapsedMs(status.ElapsedMs());
  if (status.ErrorCount > 0)
    line +=
        QStringLiteral(".  ") + QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
  Output(line + SummaryNotes(status));
}
