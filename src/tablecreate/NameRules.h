#pragma once

#include <QString>
#include <QStringList>

// The characters a table, column or index name may not keep: quotes are dropped,
// forbidden characters are dropped (and reported by the checks), separators become
// "_" (and are reported too). A table creator owns one and adds its kind's length
// limits and letter case.
class TNameRules {
public:
  TNameRules();

  const QStringList &QuoteChars() const { return FQuoteChars; }
  const QStringList &ForbiddenChars() const { return FForbiddenChars; }
  const QStringList &SeparatorChars() const { return FSeparatorChars; }
  const QStringList &WideParentheses() const { return FWideParentheses; }

  // Drops quotes and forbidden characters from a trimmed name.
  QString RemoveUnwanted(const QString &name) const;
  // Replaces separators and wide parentheses by "_".
  QString ReplaceSeparators(const QString &name) const;
  // Trim, drop, replace, cut to maxLength (letter case is the caller's).
  QString Clean(const QString &name, int maxLength) const;
  // The message for a name that is too long or holds forbidden characters or
  // separators; empty when the name is acceptable. what is "Table Name",
  // "Field Name" or "Index Name".
  QString Check(const QString &name, const QString &what, int maxLength) const;

  // Shortens a dotted column name taken from a nested source ("items.item" gives
  // "item", "order-item.item_id" gives "order.item_id").
  static QString CollapseDottedName(const QString &name);

private:
  QStringList FQuoteChars;
  QStringList FForbiddenChars;
  QStringList FSeparatorChars;
  QStringList FWideParentheses;
  // The separators with the longest first, so "<br/>" is replaced whole before "/".
  QStringList FReplaceOrder;
};
