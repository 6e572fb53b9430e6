/*
 * Reads a text in a named format into a wall-clock value. TryParseDateTime matches the detector's
 * expression for that name, compiled once in FExpressions. The three spreadsheet formats are read
 * as serial numbers. All others go through BuildFromGroups, which lists the expression's
 * parenthesised groups in GroupPatterns, names each through TokenPatterns and sends the capture at
 * the same position to year, month, day, time or fraction.
 */
#include "transfer/DateFormatParser.h"

#include <QRegularExpression>

namespace {

// Compared with a group's text directly, as it has no token; it opens the "yyyymmdd" and "yyyymm"
// expressions.
const QString kCenturyGroup = QStringLiteral("(19|20)");
const QString kYear2 = QStringLiteral("YEAR_2_REG");
const QString kSecond = QStringLiteral("SECOND_REG");
const QString kExcelTime = QStringLiteral("Excel Time");
const QString kExcelDate = QStringLiteral("Excel Date");
const QString kExcelDateTime = QStringLiteral("Excel DateTime");
constexpr qint64 kMsPerDay = 86400000;

// An empty or non-numeric part falls back to def, so a missing day becomes 1.
int ToIntDef(const QString &text, int def) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : def;
}

// Milliseconds of a decimal fraction of a second given by its digits ("5" is 500,
// "045" is 45, "1234567" is 123): digits beyond the third are cut off.
int FractionToMs(const QString &digits) {
  QString ms = digits.left(3);
  while (ms.size() < 3)
    ms += QLatin1Char('0');
  return ToIntDef(ms, 0);
}

// Milliseconds of a fraction of a day given by the digits after the point.
qint64 DayFractionToMs(const QString &digits) {
  if (digits.isEmpty())
    return 0;
  const double fraction = (QStringLiteral("0.") + digits).toDouble();
  // "5" is 0.5 of a day, 43200000 ms (noon). "9999999999" rounds to 86400000, and the cap keeps it
  // at 86399999 so the time stays within the day.
  return qMin<qint64>(qRound64(fraction * kMsPerDay), kMsPerDay - 1);
}

} // namespace

TDateFormatParser::TDateFormatParser()
    : Detector(std::make_unique<TDateFormatDetector>()),
      Translator(std::make_unique<TDateLocaleTranslator>()) {
  // Lookup is by exact text and the first equal pair wins, so these strings must match kPieces and
  // the written expressions character for character. "(\d{2})" serves both "yy" and "ff", so a
  // two-digit fraction also reads as YEAR_2_REG.
  TokenPatterns = {
      {QStringLiteral(R"re((\d{4}))re"), QStringLiteral("YEAR_4_REG")},
      {QStringLiteral(R"re((\d{2}))re"), QStringLiteral("YEAR_2_REG")},
      {QStringLiteral(R"re((1[0-2]|0?[0-9]))re"), QStringLiteral("MONTH_D_REG")},
      {QStringLiteral(R"re((1[0-2]|0[0-9]))re"), QStringLiteral("MONTH_D_2_REG")},
      {QStringLiteral(R"re(([^\d\s\-\\]*))re"), QStringLiteral("MONTH_W_REG")},
      {QStringLiteral(R"re(([1|2][0-9]|3[0-1]|0?[0-9]))re"), QStringLiteral("DAY_REG")},
      {QStringLiteral(R"re(([1|2][0-9]|3[0-1]|0[0-9]))re"), QStringLiteral("DAY_2_REG")},
      {QStringLiteral(R"re((2[0-4]|1[0-9]|0?[0-9]))re"), QStringLiteral("HOUR_REG")},
      {QStringLiteral(R"re(([0-5]?[0-9]))re"), QStringLiteral("MINUTE_REG")},
      {QStringLiteral(R"re((0?[0-9]|[1-5][0-9]))re"), QStringLiteral("SECOND_REG")},
      {QStringLiteral(R"re((\d{3}))re"), QStringLiteral("F3_REG")},
      {QStringLiteral(R"re((\d{6}))re"), QStringLiteral("F6_REG")},
      {QStringLiteral(R"re((\d{7}))re"), QStringLiteral("F7_REG")},
      {QStringLiteral(R"re((\d{9}))re"), QStringLiteral("F9_REG")},
  };
  for (const auto &[pattern, name] : Detector->Formats())
    FormatPatterns.append({name, pattern});
}

QString TDateFormatParser::DetectFormat(const QString &text) {
  GroupPatterns.clear();
  return Detector->Detect(text);
}

QDateTime TDateFormatParser::DefaultDateTime() { return QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC); }

QString TDateFormatParser::NoMatchMessage(const QString &text, const QString &format) {
  return QLatin1Char('"') + text + QStringLiteral("\" does not match the date format \"") + format +
         QLatin1Char('"');
}

QDateTime TDateFormatParser::ParseDateTime(const QString &text, const QString &format) {
  QDateTime value;
  return TryParseDateTime(text, format, value) ? value : DefaultDateTime();
}

QDateTime TDateFormatParser::ParseMatchingDateTime(const QString &text, const QString &format) {
  QDateTime value;
  if (!TryParseDateTime(text, format, value))
    throw EConvertError(NoMatchMessage(text, format));
  return value;
}

const QRegularExpression &TDateFormatParser::Expression(const QString &pattern) {
  auto it = FExpressions.find(pattern);
  if (it == FExpressions.end())
    it = FExpressions.insert(pattern, QRegularExpression(pattern));
  return *it;
}

QString TDateFormatParser::TokenOf(const QString &groupPattern) const {
  for (const auto &[pattern, token] : TokenPatterns) {
    if (pattern == groupPattern)
      return token;
  }
  // A group with no token, such as "(GMT)", "(UTC)" or the AM word group, gives an empty token,
  // and BuildFromGroups ignores its capture.
  return QString();
}

void TDateFormatParser::ListGroupPatterns(const QString &pattern) {
  // Each "(...)" without an inner "(" counts as one group, so list position i matches capture i+1
  // only while no group nests.
  static const QRegularExpression group(QStringLiteral(R"re(\([^\(]*\))re"));
  GroupPatterns.clear();
  auto it = group.globalMatch(pattern);
  while (it.hasNext())
    GroupPatterns.append(it.next().captured(0));
}

bool TDateFormatParser::TryParseDateTime(const QString &text, const QString &format, QDateTime &value) {
  const QString pattern = Detector->PatternOf(format);
  if (pattern.isEmpty())
    return false;
  // The text is matched as given: unlike Detect, there is no trimming, upper-casing or dequoting
  // here, so a text Detect accepted with blanks or quotes around it fails.
  const QRegularExpressionMatch match = Expression(pattern).match(text);
  if (!match.hasMatch())
    return false;
  if (format == kExcelTime || format == kExcelDate || format == kExcelDateTime)
    value = BuildSpreadsheetValue(text, format, match);
  else
    value = BuildFromGroups(text, format, match);
  return true;
}

QDateTime TDateFormatParser::BuildFromGroups(const QString &text, const QString &format,
                                             const QRegularExpressionMatch &match) {
  ListGroupPatterns(match.regularExpression().pattern());
  QString year, month, day, hour, minute, second, fraction, century;
  bool secondSeen = false, hourSeen = false, minuteSeen = false;
  for (int i = 0; i < GroupPatterns.size(); ++i) {
    if (i + 1 > match.lastCapturedIndex())
      break;
    const QString piece = GroupPatterns.at(i);
    const QString part = match.captured(i + 1).trimmed();
    const QString token = TokenOf(piece);
    // For example, "19991231" read as "yyyymmdd" makes "19" the century, and the "99" after it
    // forms 1999.
    if (piece == kCenturyGroup) {
      century = part;
    } else if (token == kYear2 && secondSeen) {
      // Two digits after the seconds are hundredths of a second, not a year.
      fraction = part;
    } else if (token == QLatin1String("YEAR_4_REG")) {
      year = part;
    } else if (token == kYear2) {
      // Without a century group the year falls in the 2000s: "991231" read as "yymmdd" gives
      // 2099-12-31.
      year = (century.isEmpty() ? QStringLiteral("20") : century) + part;
    } else if (token == QLatin1String("MONTH_D_REG") || token == QLatin1String("MONTH_D_2_REG")) {
      month = part;
    } else if (token == QLatin1String("MONTH_W_REG")) {
      month = Translator->MonthNumber(part);
    } else if (token == QLatin1String("DAY_REG") || token == QLatin1String("DAY_2_REG")) {
      day = part;
    } else if (token == QLatin1String("HOUR_REG")) {
      // A zone offset such as "+02:00" has hour and minute groups with the same text as the time's
      // own, so only the first of each is kept: "10:30:00.1234567 +02:00" keeps hour 10 and minute
      // 30.
      if (!hourSeen)
        hour = part;
      hourSeen = true;
    } else if (token == QLatin1String("MINUTE_REG")) {
      if (!minuteSeen)
        minute = part;
      minuteSeen = true;
    } else if (token == kSecond) {
      second = part;
      secondSeen = true;
    } else if (token.contains(QLatin1Char('F'))) {
      fraction = part;
    }
  }

  int h = ToIntDef(hour, 0);
  const QString upper = text.toUpper();
  // Any "PM" in the text moves hours 1 to 11 on by twelve: "03:15 PM" is 15:15, while "12:00 PM"
  // stays 12.
  if (upper.contains(QLatin1String("PM"))) {
    if (h < 12)
      h += 12;
  } else if (h == 12 && format.contains(QLatin1String("AM")) && upper.contains(QLatin1String("AM"))) {
    h = 0; // 12 AM is the first hour of the day
  }
  // Parts the format lacks take 1900, January, day 1 and zero time, so "hh24:mi:ss" texts fall on
  // 1 January 1900.
  const QDate date(ToIntDef(year, 1900), ToIntDef(month, 1), ToIntDef(day, 1));
  const QTime time(h, ToIntDef(minute, 0), ToIntDef(second, 0), FractionToMs(fraction));
  // The expressions admit values that QDate or QTime reject: "02/30/2020" read as "mm/dd/yyyy", or
  // an hour "24", matches and then raises here.
  if (!date.isValid() || !time.isValid())
    throw EConvertError(QLatin1Char('"') + text +
                        QStringLiteral("\" is not a valid date or time (format \"") + format +
                        QStringLiteral("\")"));
  return QDateTime(date, time, Qt::UTC);
}

QDate TDateFormatParser::SpreadsheetSerialToDate(qint64 serial) {
  // Those programs count a 29 February 1900 (serial 60), so serials from 61 on are
  // days since 30 December 1899 and the ones below 60 are one day later.
  if (serial == 60)
    throw EConvertError(QStringLiteral("Serial day 60 names 29 February 1900, a day that does not exist"));
  // Serial 1 is 1 January 1900 and 59 is 28 February 1900; 61 counts from 30 December 1899 and
  // gives 1 March 1900.
  if (serial < 60)
    return QDate(1899, 12, 31).addDays(serial);
  return QDate(1899, 12, 30).addDays(serial);
}

QDateTime TDateFormatParser::BuildSpreadsheetValue(const QString &text, const QString &format,
                                                   const QRegularExpressionMatch &match) {
  QDate date(1900, 1, 1);
  qint64 ms = 0;
  if (format == kExcelTime) {
    // "0.5" gives 12:00:00; "0." has no digits and gives midnight.
    ms = DayFractionToMs(match.captured(1));
  } else {
    date = SpreadsheetSerialToDate(match.captured(1).toLongLong());
    if (format == kExcelDateTime)
      ms = DayFractionToMs(match.captured(2));
  }
  // The cap in DayFractionToMs keeps ms below one day, so the int cast holds it and addMSecs
  // cannot wrap past midnight; "1.25" as a spreadsheet date-time is 1 January 1900, 06:00.
  return QDateTime(date, QTime(0, 0).addMSecs(static_cast<int>(ms)), Qt::UTC);
}
