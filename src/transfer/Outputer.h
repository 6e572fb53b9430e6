#pragma once

#include <QString>

// An output sink for the lines a run produces. With a log file name every line
// output is also appended to that file.
class TOutputer {
public:
  virtual ~TOutputer() = default;

  virtual void Attach() = 0;
  virtual void Clear() {}
  // Appends "[" local time "] " text to LogFileName when one is set; the file is
  // created when missing. A failure to write raises EInOutError.
  virtual void Output(const QString &text);

  void SetLogFileName(const QString &fileName) { LogFileName = fileName; }

  QString LogFileName;
};
