#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// When a scheduled job runs: the five fields of a crontab line (minute, hour, day
// of month, month, day of week), each "*", a number, a range "a-b", a step "/n"
// or a comma list of those; months and week days also by their English
// three-letter names.
class TCronSchedule {
public:
  // A schedule from its text; false with error set when the text is not one.
  [[nodiscard]] bool Parse(const QString &text, QString *error = nullptr);
  static TCronSchedule Hourly(int minute);
  static TCronSchedule DailyAt(int hour, int minute);
  // dayOfWeek: 0 Sunday to 6 Saturday.
  static TCronSchedule WeeklyAt(int dayOfWeek, int hour, int minute);

  QString Text() const { return FText; }
  // The first minute after from at which the job runs; invalid when none within
  // five years (such as the 31st of February).
  QDateTime NextRun(const QDateTime &from) const;

private:
  bool Matches(const QDateTime &time) const;
  QString FText;
  QList<QList<bool>> FAllowed; // per field, per value
  bool FDayOfMonthAny = true;
  bool FDayOfWeekAny = true;
};

// One line of the user's crontab that this program wrote.
struct TCronEntry {
  QString Line;     // the whole line, as it stands in the crontab
  QString Schedule; // its five fields
  QString Command;  // what it runs
  QString Script;   // the batch script it runs, unquoted
};

// The user's crontab, read and written with the crontab program (no shell): lines
// that run batch scripts of this program carry a marker comment, so the program
// finds its own lines; every other line stays as it was.
class TCrontab {
public:
  // The marker at the end of the program's lines.
  static inline const QString Marker = QStringLiteral("# DB2Gravelin task");

  // The crontab program: the environment's GRAVELIN_CRONTAB when set, else "crontab".
  static QString DefaultProgram();
  QString Program = DefaultProgram();

  // The whole crontab; empty when the user has none. Raises EGravelin when the
  // program fails.
  QString Read() const;
  // Replaces the whole crontab. Raises EGravelin when the program fails.
  void Write(const QString &text) const;

  QList<TCronEntry> Entries() const;
  // Adds a line running script at schedule; the other lines stay byte for byte.
  // False, with nothing written, when the program's lines run script at that
  // schedule already. Raises EGravelin for a script path with a control character.
  bool AddEntry(const TCronSchedule &schedule, const QString &script) const;
  // Removes the program's line equal to line; false when it is not there.
  bool RemoveEntry(const QString &line) const;

  // The line for script at schedule, the script quoted for the shell cron runs.
  // Raises EGravelin when script holds a line break or another control character.
  static QString EntryLine(const TCronSchedule &schedule, const QString &script);
  static QList<TCronEntry> ParseEntries(const QString &crontab);
};
