#pragma once

#include <QStringList>

// Turns a month name (the locale's short name or the English abbreviation) into
// the month's number, as text.
class TDateLocaleTranslator {
public:
  // Takes the short month names of the default locale (QLocale()).
  TDateLocaleTranslator();

  // The text with the first locale month name replaced by the English abbreviation
  // (letter case must match), lower-cased, then with the first English abbreviation
  // replaced by its number; "Mar" gives "3", "September" gives "9tember".
  QString MonthNumber(const QString &text) const;

  QStringList LocalMonthNames;
  QStringList EnglishMonthNames;
};
