#pragma once

#include <QString>

// What a batch file needs: the task file, the log file and the script to write.
// The script is a POSIX shell script with one command line that runs the program
// on the task, every path quoted for the shell.
class TBatchOptions {
public:
  virtual ~TBatchOptions() = default;

  // First failure sets ErrorMessage and answers false.
  virtual bool Validate();
  // Writes the script (replacing it), mode 0755. Raises EInOutError on failure.
  virtual void WriteBatch();

  // The script's text for the current options.
  QString BatchText() const;
  // text in single quotes, safe for any shell.
  static QString ShellQuote(const QString &text);

  QString SessionParamKey = QStringLiteral("session");
  QString SessionFile;
  QString LogFile;
  QString BatchFile;
  QString ErrorMessage;
  // The program the script starts; the running executable unless set.
  QString ProgramPath;
};
