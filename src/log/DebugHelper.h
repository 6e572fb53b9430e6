#pragma once

#include <QString>

class TMemoryLogAppender;

// The debug memory log: everything logged on "Global", kept for the log viewer.
class TDebugHelper {
public:
  static void Initialize();
  static void Finalize();
  static QString GetText();
  static void Clear();
  static TMemoryLogAppender *Appender();
};
