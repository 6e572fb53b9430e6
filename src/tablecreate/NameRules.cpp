/*
 * Holds the character lists for names and applies them in two stages: removal of quotes and
 * forbidden characters, then replacement of separators and wide parentheses by "_". Clean runs
 * both and cuts to length, while Check only reports. CollapseDottedName works apart from the
 * lists.
 */
#include "tablecreate/NameRules.h"

#include <algorithm>

TNameRules::TNameRules() {
  FQuoteChars = {QStringLiteral("\""), QStringLiteral("["), QStringLiteral("]")};
  FForbiddenChars = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"), QStringLiteral("#"),
                     QStringLiteral("$")};
  FSeparatorChars = {QStringLiteral(" "), QStringLiteral("\t"),    QStringLiteral("|"),
                     QStringLiteral("/"), QStringLiteral("."),     QStringLiteral(","),
                     QStringLiteral(";"), QStringLiteral(":"),     QStringLiteral("-"),
                     QStringLiteral("+"), QStringLiteral("<br/>"), QStringLiteral("<br>")};
  // The fullwidth left and right parentheses, U+FF08 and U+FF09.
  FWideParentheses = {QString(QChar(0xFF08)), QString(QChar(0xFF09))};
  FReplaceOrder = FSeparatorChars;
  // The stable sort keeps the listed order among separators of equal length.
  std::stable_sort(FReplaceOrder.begin(), FReplaceOrder.end(),
                   [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

// Characters are removed anywhere in the name, not just at its ends: "[my(name)]" becomes
// "myname".
QString TNameRules::RemoveUnwanted(const QString &name) const {
  QString result = name;
  for (const QString &ch : FQuoteChars)
    result.remove(ch);
  for (const QString &ch : FForbiddenChars)
    result.remove(ch);
  return result;
}

QString TNameRules::ReplaceSeparators(const QString &name) const {
  QString result = name;
  for (const QString &sep : FReplaceOrder)
    result.replace(sep, QStringLiteral("_"));
  for (const QString &paren : FWideParentheses)
    result.replace(paren, QStringLiteral("_"));
  return result;
}

QString TNameRules::Clean(const QString &name, int maxLength) const {
  // The name is trimmed before replacement and cut only after it, so " a b " with maxLength 2
  // gives "a_b" and then "a_".
  QString result = ReplaceSeparators(RemoveUnwanted(name.trimmed()));
  if (result.size() > maxLength)
    result.truncate(maxLength);
  return result;
}

QString TNameRules::Check(const QString &name, const QString &what, int maxLength) const {
  // Length is tested first, so a name that is too long reports only its length. Quote characters
  // and wide parentheses are never reported.
  if (name.size() > maxLength)
    return what + QStringLiteral(" length can not > ") + QString::number(maxLength) + QStringLiteral(".");
  QString found;
  for (const QString &ch : FForbiddenChars)
    if (name.contains(ch))
      found += ch + QLatin1Char(' ');
  for (const QString &sep : FSeparatorChars)
    if (name.contains(sep))
      found += sep + QLatin1Char(' ');
  if (found.isEmpty())
    return QString();
  return what + QStringLiteral(" can not contain char \" ") + found + QStringLiteral(" \".");
}

QString TNameRules::CollapseDottedName(const QString &name) {
  const QStringList parts = name.split(QLatin1Char('.'));
  QString result = name;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString &part = parts[i];
    const QString &next = parts[i + 1];
    // A plural before its singular drops the plural: with "items.item", "items." is cut and "item"
    // remains.
    if (part == next + QLatin1Char('s')) {
      const QString prefix = part + QLatin1Char('.');
      const qsizetype at = result.indexOf(prefix);
      if (at >= 0)
        result = result.mid(at + prefix.size());
      continue;
    }
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    if (dash < 0 || !next.startsWith(part.mid(dash + 1)))
      continue;
    const qsizetype at = result.indexOf(part);
    if (at < 0)
      continue;
    // Keeps only the text before the dash: in "order-item.item_id", "item" starts "item_id", so
    // "order-item" becomes "order".
    result = result.left(at) + part.left(dash) + result.mid(at + part.size());
  }
  return result;
}
