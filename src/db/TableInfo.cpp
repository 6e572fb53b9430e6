#include "db/TableInfo.h"

int TNameValueList::IndexOf(const QString &name) const {
  for (int i = 0; i < FItems.size(); ++i)
    if (FItems[i].first.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString TNameValueList::Value(const QString &name) const {
  const int index = IndexOf(name);
  return index < 0 ? QString() : FItems[index].second;
}

void TNameValueList::SetValue(const QString &name, const QString &value) {
  const int index = IndexOf(name);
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
