/*
 * Keeps log messages as timestamped lines under a mutex. When a capacity is set, it trims the
 * oldest text every 1001st message by joining the lines, cutting the text and splitting it again.
 */
#include "log/MemoryLogAppender.h"

#include "log/LogLine.h"
#include "util/TextCodec.h"

void TMemoryLogAppender::Append(const QString &text) {
  // Formatted before the lock is taken, so the locked part stays short.
  const QString line = LogTimeStamp() + QLatin1Char('\t') + text;
  std::lock_guard<std::mutex> guard(FLock);
  FLines.append(line);
  if (Capacity == 0)
    return;
  // The counter runs from 0 to 1000, so the costly join-and-measure happens only on the 1001st
  // append after the previous check.
  if (FAddCount < 1000) {
    ++FAddCount;
    return;
  }
  FAddCount = 0;
  const QString all = TextLocked();
  if (all.size() > Capacity)
    SetText(QStringLiteral("......") + all.right(Capacity - 6));
}

QString TMemoryLogAppender::GetText() const {
  std::lock_guard<std::mutex> guard(FLock);
  return TextLocked();
}

QStringList TMemoryLogAppender::Lines() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FLines;
}

void TMemoryLogAppender::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FLines.clear();
}

bool TMemoryLogAppender::IsEmpty() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FLines.isEmpty();
}

QString TMemoryLogAppender::TextLocked() const {
  QString text;
  for (const QString &line : FLines)
    text += line + QLatin1String(sLineBreak);
  return text;
}

void TMemoryLogAppender::SetText(const QString &text) {
  FLines = text.split(QLatin1String(sLineBreak));
  // The joined text ends with a break, so the split produces a trailing empty piece.
  if (!FLines.isEmpty() && FLines.back().isEmpty())
    FLines.removeLast();
}
