/*
 * Makes names that do not clash. MakeUniqueName counts a numeric suffix up within a length limit,
 * while NumberedName and NextNumberedName append the first free number from 2 against a list,
 * ignoring letter case.
 */
#include "tablecreate/UniqueName.h"

#include <algorithm>

QString MakeUniqueName(const QString &name, int maxLength, int digits) {
  const int headLength = std::max(0, maxLength - digits);
  const QString head = name.left(headLength);
  qint64 number = 1;
  // Only a name longer than the head can already carry a suffix: with maxLength 10 and digits 3,
  // "abcdefg_04" has tail "_04", so k is 4 and the result is "abcdefg_05".
  if (name.size() > headLength) {
    const QString tail = name.mid(headLength);
    if (tail.startsWith(QLatin1Char('_'))) {
      bool ok = false;
      const qint64 k = tail.mid(1).toLongLong(&ok);
      if (ok && k >= 0)
        number = k + 1;
    }
  }
  return head + QLatin1Char('_') +
         QString::number(number).rightJustified(std::max(0, digits - 1), QLatin1Char('0'));
}

QString NumberedName(const QString &name, const QStringList &names) {
  if (!names.contains(name, Qt::CaseInsensitive))
    return name;
  return NextNumberedName(name, names);
}

QString NextNumberedName(const QString &name, const QStringList &names) {
  for (int n = 2;; ++n) {
    const QString candidate = name + QLatin1Char('_') + QString::number(n);
    if (!names.contains(candidate, Qt::CaseInsensitive))
      return candidate;
  }
}
