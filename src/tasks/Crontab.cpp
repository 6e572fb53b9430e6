/*
 * Reads, edits and writes the user's crontab through the crontab program, and parses and evaluates
 * cron schedules. TCronSchedule::Parse turns the five fields into per-value flag tables, which
 * Matches and NextRun consult. TCrontab::Read and Write run "crontab -l" and "crontab -" through
 * RunCrontab, and AddEntry and RemoveEntry each read, change and rewrite the whole text. EntryLine
 * builds the program's own lines and ParseEntries finds them by the trailing Marker.
 */
#include "tasks/Crontab.h"

#include "tasks/BatchOptions.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {
struct TFieldRange {
  int low, high;
  const char *names; // three-letter names from low on, or none
};
// Day of week runs up to 7 so that 7 parses as Sunday; Parse folds it into 0.
const TFieldRange kFields[5] = {{0, 59, nullptr},
                                {0, 23, nullptr},
                                {1, 31, nullptr},
                                {1, 12, "janfebmaraprmayjunjulaugsepoctnovdec"},
                                {0, 7, "sunmontuewedthufrisatsun"}};
const char *const kFieldNames[5] = {"minute", "hour", "day of month", "month", "day of week"};

// A number or a name of the field; -1 when it is neither.
int ValueOf(const QString &text, const TFieldRange &range) {
  bool ok = false;
  const int number = text.toInt(&ok);
  if (ok)
    return number;
  // Names match only at multiples of three in the packed string. "mar" at offset 6 gives 1 + 2 =
  // 3, a match straddling two names such as "anf" is refused, and "sun" hits offset 0 first,
  // giving 0.
  if (range.names && text.size() == 3) {
    const QString names = QString::fromLatin1(range.names);
    const qsizetype at = names.indexOf(text.toLower());
    if (at >= 0 && at % 3 == 0)
      return range.low + int(at / 3);
  }
  return -1;
}

// Marks the values of one field; false with error set when the text is not a field.
bool ParseField(const QString &text, const TFieldRange &range, const char *fieldName, QList<bool> &allowed,
                QString &error) {
  // One flag per value from 0 to high, so values index the list directly; flags below low stay
  // false.
  allowed = QList<bool>(range.high + 1, false);
  const auto fail = [&](const QString &part) {
    error = QStringLiteral("Invalid %1 \"%2\".").arg(QLatin1String(fieldName), part);
    return false;
  };
  for (const QString &part : text.split(QLatin1Char(','))) {
    QString body = part;
    int step = 1;
    const qsizetype slash = part.indexOf(QLatin1Char('/'));
    // A step applies to the part before the slash; a step that is not a positive number fails the
    // whole part.
    if (slash >= 0) {
      bool ok = false;
      step = part.mid(slash + 1).toInt(&ok);
      if (!ok || step < 1)
        return fail(part);
      body = part.left(slash);
    }
    int from = range.low, to = range.high;
    if (body != QLatin1String("*")) {
      const qsizetype dash = body.indexOf(QLatin1Char('-'));
      from = ValueOf(dash >= 0 ? body.left(dash) : body, range);
      // A single value with a step runs to the top of the range: "5/20" in the minute field marks
      // 5, 25 and 45.
      to = dash >= 0 ? ValueOf(body.mid(dash + 1), range) : (slash >= 0 ? range.high : from);
      // This also rejects unreadable values, since ValueOf answers -1, which lies below every low
      // bound.
      if (from < range.low || to > range.high || from > to)
        return fail(part);
    }
    for (int value = from; value <= to; value += step)
      allowed[value] = true;
  }
  return true;
}
} // namespace

bool TCronSchedule::Parse(const QString &text, QString *error) {
  // Runs of blanks collapse, so FText holds the fields joined by single spaces.
  const QStringList fields = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QString message;
  if (fields.size() != 5) {
    message =
        QStringLiteral("A schedule has five fields: minute, hour, day of month, month and day of week.");
  } else {
    QList<QList<bool>> allowed(5);
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i)
      ok = ParseField(fields[i], kFields[i], kFieldNames[i], allowed[i], message);
    if (ok) {
      allowed[4][0] = allowed[4][0] || allowed[4][7]; // 7 is Sunday too
      FAllowed = allowed;
      FDayOfMonthAny = fields[2].startsWith(QLatin1Char('*'));
      FDayOfWeekAny = fields[4].startsWith(QLatin1Char('*'));
      FText = fields.join(QLatin1Char(' '));
      return true;
    }
  }
  if (error)
    *error = message;
  return false;
}

namespace {
// Used by the preset builders; an argument out of range, such as Hourly(60), raises instead of
// returning an empty schedule.
TCronSchedule Made(const QString &text) {
  TCronSchedule schedule;
  if (!schedule.Parse(text))
    throw EGravelin(QStringLiteral("Invalid schedule \"%1\".").arg(text));
  return schedule;
}
} // namespace

TCronSchedule TCronSchedule::Hourly(int minute) { return Made(QStringLiteral("%1 * * * *").arg(minute)); }

TCronSchedule TCronSchedule::DailyAt(int hour, int minute) {
  return Made(QStringLiteral("%1 %2 * * *").arg(minute).arg(hour));
}

TCronSchedule TCronSchedule::WeeklyAt(int dayOfWeek, int hour, int minute) {
  return Made(QStringLiteral("%1 %2 * * %3").arg(minute).arg(hour).arg(dayOfWeek));
}

bool TCronSchedule::Matches(const QDateTime &time) const {
  const QDate date = time.date();
  if (!FAllowed[3][date.month()])
    return false;
  // When one side is unrestricted its flags are all set, so the AND below reduces to the
  // restricted side.
  const bool dom = FAllowed[2][date.day()];
  // QDate::dayOfWeek gives 1 for Monday to 7 for Sunday; modulo 7 maps Sunday to 0, as the table
  // expects.
  const bool dow = FAllowed[4][date.dayOfWeek() % 7];
  // Cron runs on either day when both are restricted, else on the restricted one.
  const bool day = (!FDayOfMonthAny && !FDayOfWeekAny) ? (dom || dow) : (dom && dow);
  return day && FAllowed[1][time.time().hour()] && FAllowed[0][time.time().minute()];
}

QDateTime TCronSchedule::NextRun(const QDateTime &from) const {
  // A schedule that was never parsed has no tables and never runs.
  if (FAllowed.isEmpty())
    return {};
  // Starts at the next whole minute: from 10:15:30 this gives 10:16:30, cut to 10:16, so from
  // itself is never returned.
  QDateTime start = from.addSecs(60);
  start.setTime(QTime(start.time().hour(), start.time().minute()));
  // Scans up to 5 × 366 days minute by minute, skipping hours that are not allowed; a schedule
  // that never matches ends with an invalid time.
  for (int day = 0; day < 5 * 366; ++day) {
    const QDate date = start.date().addDays(day);
    const QTime first = day == 0 ? start.time() : QTime(0, 0);
    for (int hour = first.hour(); hour < 24; ++hour) {
      if (!FAllowed[1][hour])
        continue;
      for (int minute = hour == first.hour() ? first.minute() : 0; minute < 60; ++minute) {
        const QDateTime candidate(date, QTime(hour, minute));
        if (Matches(candidate))
          return candidate;
      }
    }
  }
  return {};
}

QString TCrontab::DefaultProgram() {
  const QString program = QProcessEnvironment::systemEnvironment().value(QStringLiteral("GRAVELIN_CRONTAB"));
  return program.isEmpty() ? QStringLiteral("crontab") : program;
}

namespace {
struct TRun {
  int exitCode = -1;
  QByteArray out, err;
};

// Starts the program without a shell and feeds input on stdin; closing the write channel gives
// crontab end of input even when nothing was written.
TRun RunCrontab(const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted())
    throw EGravelin(QStringLiteral("Can not run \"%1\": %2").arg(program, process.errorString()));
  if (!input.isEmpty())
    process.write(input);
  process.closeWriteChannel();
  // A run longer than 30 seconds is killed and waited for before raising, so no process is left
  // behind.
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    throw EGravelin(QStringLiteral("\"%1\" did not finish.").arg(program));
  }
  TRun run;
  // A crash counts as exit code -1, so it can look neither like success nor like the "no crontab"
  // case.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

QString Failure(const QString &program, const TRun &run) {
  return QStringLiteral("\"%1\" failed (exit status %2): %3")
      .arg(program)
      .arg(run.exitCode)
      .arg(QString::fromLocal8Bit(run.err).trimmed());
}
} // namespace

QString TCrontab::Read() const {
  const TRun run = RunCrontab(Program, {QStringLiteral("-l")});
  if (run.exitCode == 0)
    return QString::fromUtf8(run.out);
  // crontab tells a missing crontab from other failures only by this text (with
  // exit status 1); any other failure must not pass for an empty crontab, since the
  // next write would then drop the user's lines.
  if (run.exitCode == 1 && run.out.isEmpty() && run.err.startsWith("no crontab for"))
    return QString();
  throw EGravelin(Failure(Program, run));
}

void TCrontab::Write(const QString &text) const {
  QByteArray bytes = text.toUtf8();
  if (!bytes.isEmpty() && !bytes.endsWith('\n'))
    bytes += '\n';
  // An empty crontab is written as one empty line, since no input at all would
  // leave crontab waiting for none.
  if (bytes.isEmpty())
    bytes = "\n";
  const TRun run = RunCrontab(Program, {QStringLiteral("-")}, bytes);
  if (run.exitCode != 0)
    throw EGravelin(Failure(Program, run));
}

QString TCrontab::EntryLine(const TCronSchedule &schedule, const QString &script) {
  // cron ends a job's line at a line break: the rest of such a path would be a line
  // of its own, a job with a schedule and command of the path's choosing.
  if (HasControlCharacter(script))
    throw EGravelin(TBatchOptions::ControlCharacterMessage(QStringLiteral("batch file"), script));
  QString quoted = script;
  // Escapes single quotes as ShellQuote does, so it's becomes it'\''s inside the quotes.
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  // cron turns an unescaped "%" into a line break.
  quoted.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  // For example, schedule "0 3 * * *" and /home/u/run.sh give 0 3 * * * '/home/u/run.sh' followed
  // by the marker.
  return schedule.Text() + QLatin1Char(' ') + QLatin1Char('\'') + quoted + QStringLiteral("' ") + Marker;
}

QList<TCronEntry> TCrontab::ParseEntries(const QString &crontab) {
  QList<TCronEntry> entries;
  for (const QString &line : crontab.split(QLatin1Char('\n'))) {
    // Only uncommented lines ending in Marker belong to the program; every other line is ignored
    // here.
    if (!line.endsWith(Marker) || line.trimmed().startsWith(QLatin1Char('#')))
      continue;
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 7)
      continue;
    TCronEntry entry;
    entry.Line = line;
    entry.Schedule = fields.mid(0, 5).join(QLatin1Char(' '));
    QString command = line.section(QLatin1Char(' '), 5, -1, QString::SectionSkipEmpty);
    command.chop(Marker.size());
    entry.Command = command.trimmed();
    // The script alone, as EntryLine quoted it.
    const QString &quoted = entry.Command;
    // Undoes EntryLine's escaping; a command not wrapped in single quotes is kept as its script
    // unchanged.
    if (quoted.size() >= 2 && quoted.startsWith(QLatin1Char('\'')) && quoted.endsWith(QLatin1Char('\'')))
      entry.Script = quoted.mid(1, quoted.size() - 2)
                         .replace(QStringLiteral("'\\''"), QStringLiteral("'"))
                         .replace(QStringLiteral("\\%"), QStringLiteral("%"));
    else
      entry.Script = quoted;
    entries << entry;
  }
  return entries;
}

QList<TCronEntry> TCrontab::Entries() const { return ParseEntries(Read()); }

bool TCrontab::AddEntry(const TCronSchedule &schedule, const QString &script) const {
  // Built before reading, so a bad script path raises before crontab is run.
  const QString line = EntryLine(schedule, script);
  QString text = Read();
  // Duplicates are judged on the unquoted script and the space-normalized schedule text, so a line
  // with the same fields but different spacing still counts as the same.
  for (const TCronEntry &entry : ParseEntries(text))
    if (entry.Script == script && entry.Schedule == schedule.Text())
      return false;
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
    text += QLatin1Char('\n');
  Write(text + line + QLatin1Char('\n'));
  return true;
}

bool TCrontab::RemoveEntry(const QString &line) const {
  const QString text = Read();
  // Splitting and joining on line breaks keeps the rest intact, including a final newline, which
  // shows up as a trailing empty element.
  QStringList lines = text.split(QLatin1Char('\n'));
  const qsizetype at = lines.indexOf(line);
  // Only a whole, exact line ending in the marker is removed, so lines the user wrote stay.
  if (at < 0 || !line.endsWith(Marker))
    return false;
  lines.removeAt(at);
  Write(lines.join(QLatin1Char('\n')));
  return true;
}
