/*
 * Turns month names in text into month numbers in two passes: the default locale's short month
 * names are first mapped to the English three-letter abbreviations, then the lower-cased text has
 * its first matching abbreviation replaced by the month's number.
 */
#include "transfer/DateLocaleTranslator.h"

#include <QLocale>

TDateLocaleTranslator::TDateLocaleTranslator()
    : EnglishMonthNames({QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                         QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                         QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                         QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")}) {
  const QLocale locale;
  // The list index follows month order, so LocalMonthNames.at(i) and EnglishMonthNames.at(i) name
  // the same month.
  for (int month = 1; month <= 12; ++month)
    LocalMonthNames.append(locale.monthName(month, QLocale::ShortFormat));
}

namespace {
void ReplaceFirst(QString &text, const QString &what, const QString &by) {
  // An empty name would match at position 0 of any text and insert the replacement there, so it is
  // skipped.
  if (what.isEmpty())
    return;
  const int at = text.indexOf(what, 0, Qt::CaseSensitive);
  if (at >= 0)
    text.replace(at, what.size(), by);
}
} // namespace

QString TDateLocaleTranslator::MonthNumber(const QString &text) const {
  QString result = text;
  for (int i = 0; i < 12; ++i)
    ReplaceFirst(result, LocalMonthNames.at(i), EnglishMonthNames.at(i));
  // Lower-casing comes after the locale pass, which compares case-sensitively, and before the
  // English pass, whose abbreviations are all lower case; so "MAR" becomes "mar" and then "3".
  result = result.toLower();
  for (int i = 0; i < 12; ++i)
    ReplaceFirst(result, EnglishMonthNames.at(i), QString::number(i + 1));
  return result;
}
