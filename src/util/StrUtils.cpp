/*
 * Small string helpers: splitting, cutting at a substring, padding, trimming, and the lenient
 * integer and boolean reading that stored texts need.
 */
#include "util/StrUtils.h"

// Example: " a,,b " gives a, an empty item and b; an empty text gives one empty item.
void SplitString(const QString &text, QChar separator, QStringList &list) {
  list.clear();
  QString rest = text.trimmed();
  qsizetype pos;
  while ((pos = rest.indexOf(separator)) >= 0) {
    list.append(rest.left(pos));
    rest = rest.mid(pos + 1);
  }
  list.append(rest);
}

// Uses the first occurrence; a missing sub gives the same empty string as a sub at the very end.
QString TextAfter(const QString &text, const QString &sub) {
  qsizetype pos = text.indexOf(sub);
  return pos < 0 ? QString() : text.mid(pos + sub.size());
}

QString TextBefore(const QString &text, const QString &sub) {
  qsizetype pos = text.indexOf(sub);
  return pos < 0 ? QString() : text.left(pos);
}

QString PadLeft(const QString &text, int width, QChar ch) {
  if (text.size() >= width)
    return text;
  return QString(width - text.size(), ch) + text;
}

// A count of the text's length or more gives an empty string; zero or less returns text as it is.
QString DropRight(const QString &text, int count) {
  if (count <= 0)
    return text;
  return text.left(qMax<qsizetype>(0, text.size() - count));
}

QString RemoveTrailingChar(const QString &text, QChar ch) {
  if (!text.isEmpty() && text.back() == ch)
    return text.left(text.size() - 1);
  return text;
}

QString StripLeadingDot(const QString &ext) { return ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext; }

// The sign comes before any "$" or "0x" prefix, so "-$1F" reads as -31. Reading into 64 bits and
// checking the int range after the sign lets "-2147483648" pass while "2147483648" fails instead
// of wrapping; value is untouched on failure.
bool TryStrToInt(const QString &text, int &value) {
  QString t = text.trimmed();
  bool ok = false;
  bool negative = false;
  QString digits = t;
  if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
    negative = digits.startsWith(QLatin1Char('-'));
    digits = digits.mid(1);
  }
  qlonglong v = 0;
  if (digits.startsWith(QLatin1Char('$')))
    v = digits.mid(1).toLongLong(&ok, 16);
  else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = digits.mid(2).toLongLong(&ok, 16);
  else if (!digits.isEmpty() && digits.front().isDigit())
    v = digits.toLongLong(&ok, 10);
  if (!ok)
    return false;
  if (negative)
    v = -v;
  if (v < INT_MIN || v > INT_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

int StrToIntDef(const QString &text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

bool TryStrToBool(const QString &text, bool &value) {
  QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
    value = true;
    return true;
  }
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
    value = false;
    return true;
  }
  bool ok = false;
  double d = t.toDouble(&ok);
  if (!ok)
    return false;
  value = d != 0.0;
  return true;
}

bool StrToBoolDef(const QString &text, bool def) {
  bool v;
  return TryStrToBool(text, v) ? v : def;
}

// TryStrToBool reads "-1" back as true.
QString BoolToStr(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }

// NUL and tab count as well; only the two ends are trimmed.
QString TrimControl(const QString &text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text.at(b).unicode() <= 0x20)
    ++b;
  while (e > b && text.at(e - 1).unicode() <= 0x20)
    --e;
  return text.mid(b, e - b);
}

bool HasControlCharacter(const QString &text) {
  for (const QChar c : text) {
    const QChar::Category category = c.category();
    if (category == QChar::Other_Control || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph)
      return true;
  }
  return false;
}
