#pragma once

#include "log/LogAppender.h"

#include <QStringList>

#include <mutex>

// Keeps messages as lines in memory. With a non-zero Capacity the text is cut
// back to Capacity characters (starting with "......") at every 1001st addition.
// Loggers append from any thread (the SSH tunnel's worker logs on "Global") while
// the window thread reads and clears: every access takes the appender's lock.
class TMemoryLogAppender : public TLogAppender {
public:
  void Append(const QString &text) override;
  QString GetText() const;
  // A copy of the lines kept now.
  QStringList Lines() const;
  void Clear();
  bool IsEmpty() const;

  // Set before the appender is attached.
  int Capacity = 0;

private:
  void SetText(const QString &text);
  QString TextLocked() const;

  mutable std::mutex FLock;
  int FAddCount = 0;
  QStringList FLines;
};
