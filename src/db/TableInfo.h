#pragma once

#include "util/RttiObject.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// How a name=value list matches names.
enum class TNameMatch {
  // Names compare without regard to case.
  IgnoreCase,
  // Names are stored under their exact spelling, so "B" and "b" are two entries;
  // a look-up prefers the exact name and falls back to one that differs in case.
  ExactFirst,
};

// A small ordered map of name=value pairs: names compare without regard to case
// (unless made with TNameMatch::ExactFirst), storing an empty value removes the
// entry.
class TNameValueList {
public:
  TNameValueList() = default;
  explicit TNameValueList(TNameMatch match) : FMatch(match) {}

  QString Value(const QString &name) const;
  // The value stored under exactly this name, letter case included.
  QString ExactValue(const QString &name) const;
  void SetValue(const QString &name, const QString &value);
  bool Contains(const QString &name) const { return IndexOf(name) >= 0; }
  int IndexOf(const QString &name) const;
  int ExactIndexOf(const QString &name) const;
  int Count() const { return int(FItems.size()); }
  QString Name(int index) const { return FItems.value(index).first; }
  QString ValueFromIndex(int index) const { return FItems.value(index).second; }
  QStringList Names() const;
  // "name=value" lines, in order.
  QStringList Lines() const;
  void Clear() { FItems.clear(); }

private:
  int IgnoreCaseIndexOf(const QString &name) const;

  QList<QPair<QString, QString>> FItems;
  TNameMatch FMatch = TNameMatch::IgnoreCase;
};

// The description of one table as the dictionary reads it. Flag values are "-1"
// (true) and "0" (false). The per-column lists keep every column under its exact
// name: a table may hold quoted columns whose names differ only in case.
class TTableInfo : public TObject {
public:
  QString SchemaName;
  QString TableName;
  QStringList FieldNames;
  TNameValueList FieldTypes{TNameMatch::ExactFirst};
  TNameValueList NotNulls{TNameMatch::ExactFirst};
  TNameValueList PrimaryKeys{TNameMatch::ExactFirst};
  TNameValueList AutoIncrements{TNameMatch::ExactFirst};
  TNameValueList DefaultValues{TNameMatch::ExactFirst};
  TNameValueList IndexColumns;
  TNameValueList IndexKinds;

  // The entry of a per-column list for column: a column of the table is looked up
  // by its exact name only (a missing entry is empty, never a namesake's), any
  // other name (one a user typed) as the list matches it.
  QString ColumnValue(const TNameValueList &list, const QString &column) const;
  // The table's column that name means: the exact one, else the first that
  // differs only in case, else name itself.
  QString ResolveColumn(const QString &name) const;
};

// One column as the table creator works on it.
class TFieldInfo : public TObject {
public:
  QString Name;
  QString FieldType;
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
  QString DefaultValue;
};
