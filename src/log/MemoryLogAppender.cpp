#include "log/MemoryLogAppender.h"

#include "log/LogLine.h"
#include "util/TextCodec.h"

void TMemoryLogAppender::Append(const QString &text) {
  Lines.append(LogTimeStamp() + QLatin1Char('\t') + text);
  if (Capacity == 0)
    return;
  if (AddCount < 1000) {
    ++AddCount;
    return;
  }
  AddCount = 0;
  QString all = GetText();
  if (all.size() > Capacity)
    SetText(QStringLiteral("......") + all.right(Capacity - 6));
}

QString TMemoryLogAppender::GetText() const {
  QString text;
  for (const QString &line : Lines)
    text += line + QLatin1String(sLineBreak);
  return text;
}

void TMemoryLogAppender::Clear() { Lines.clear(); }

void TMemoryLogAppender::SetText(const QString &text) {
  Lines = text.split(QLatin1String(sLineBreak));
  if (!Lines.isEmpty() && Lines.back().isEmpty())
    Lines.removeLast();
}
