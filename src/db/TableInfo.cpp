/*
 * Looks up and stores name=value pairs by linear scan, matching names either without regard to
 * case or exact name first. A table description uses its FieldNames to choose the matching for a
 * column look-up: a real column name is looked up exactly, and any other name by the list's own
 * rule.
 */
#include "db/TableInfo.h"

int TNameValueList::IgnoreCaseIndexOf(const QString &name) const {
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i].first.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TNameValueList::ExactIndexOf(const QString &name) const {
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i].first == name)
      return i;
  return -1;
}

// In ExactFirst mode, a list holding "Id" then "ID" returns "ID" for "ID". For "id" neither name
// is exact, so the first case-insensitive hit, "Id", is returned.
int TNameValueList::IndexOf(const QString &name) const {
  if (FMatch == TNameMatch::IgnoreCase)
    return IgnoreCaseIndexOf(name);
  const int exact = ExactIndexOf(name);
  return exact >= 0 ? exact : IgnoreCaseIndexOf(name);
}

QString TNameValueList::Value(const QString &name) const {
  const int index = IndexOf(name);
  return index < 0 ? QString() : FItems[index].second;
}

QString TNameValueList::ExactValue(const QString &name) const {
  const int index = ExactIndexOf(name);
  return index < 0 ? QString() : FItems[index].second;
}

void TNameValueList::SetValue(const QString &name, const QString &value) {
  // An exact list never stores one name's value under another that differs in case.
  const int index = FMatch == TNameMatch::IgnoreCase ? IgnoreCaseIndexOf(name) : ExactIndexOf(name);
  // An empty value deletes the entry instead of storing it, so Value cannot tell an empty entry
  // from a missing one.
  if (value.isEmpty()) {
    if (index >= 0)
      FItems.removeAt(index);
    return;
  }
  if (index >= 0)
    FItems[index].second = value;
  else
    FItems.append(qMakePair(name, value));
}

QStringList TNameValueList::Names() const {
  QStringList names;
  for (const auto &item : FItems)
    names << item.first;
  return names;
}

QStringList TNameValueList::Lines() const {
  QStringList lines;
  for (const auto &item : FItems)
    lines << item.first + QLatin1Char('=') + item.second;
  return lines;
}

QString TTableInfo::ColumnValue(const TNameValueList &list, const QString &column) const {
  // A real column that has no entry reads as empty, even when a column whose name differs only in
  // case has one.
  return FieldNames.contains(column) ? list.ExactValue(column) : list.Value(column);
}

// Linear over FieldNames. With columns "Name" and "NAME", the name "name" resolves to whichever of
// them comes first in FieldNames.
QString TTableInfo::ResolveColumn(const QString &name) const {
  if (FieldNames.contains(name))
    return name;
  for (const QString &field : FieldNames)
    if (field.compare(name, Qt::CaseInsensitive) == 0)
      return field;
  return name;
}
