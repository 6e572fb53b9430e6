#pragma once

#include <QString>

class TMemoryLogAppender;

// The error memory log of window mode: tells whether an error reached "Global"
// since it was last cleared.
class TExceptionStat {
public:
  static void Start();
  static void Finish();
  static bool HasLog();
  static void Clear();
  // When an error was logged: shows message through the error presenter, then clears.
  static void ReportIfAny(const QString &message);
  static TMemoryLogAppender *Appender();
};
