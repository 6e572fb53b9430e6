#pragma once

#include <QString>

// What a batch file needs: the task file, the log file and the script to write.
// The script is a POSIX shell script with one command line that runs the program
// on the task, every path quoted for the shell.
class TBatchOptions {
public:
  virtual ~TBatchOptions() = default;

  // First failure sets ErrorMessage and answers false. A path with a line break or
  // another control character is refused: cron would cut the scheduled line there.
  virtual bool Validate();
  // Writes the script (replacing it), mode 0755. Raises EInOutError on failure,
  // EGravelin when a path holds a control character.
  virtual void WriteBatch();
  // The message for the first path holding a control character; empty when none.
  QString ControlCharacterProblem() const;
  // Why path (the "batch file", "log file" ... named what) cannot be used.
  static QString ControlCharacterMessage(const QString &what, const QString &path);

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
