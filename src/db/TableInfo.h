#pragma once

#include "util/RttiObject.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A small ordered map of name=value pairs: names compare without regard to case,
// storing an empty value removes the entry.
class TNameValueList {
public:
  QString Value(const QString &name) const;
  void SetValue(const QString &name, const QString &value);
  bool Contains(const QString &name) const { return IndexOf(name) >= 0; }
  int IndexOf(const QString &name) const;
  int Count() const { return int(FItems.size()); }
  QString Name(int index) const { return FItems.value(index).first; }
  QString ValueFromIndex(int index) const { return FItems.value(index).second; }
  QStringList Names() const;
  // "name=value" lines, in order.
  QStringList Lines() const;
  void Clear() { FItems.clear(); }

private:
  QList<QPair<QString, QString>> FItems;
};

// The description of one table as the dictionary reads it. Flag values are "-1"
// (true) and "0" (false).
class TTableInfo : public TObject {
public:
  QString SchemaName;
  QString TableName;
  QStringList FieldNames;
  TNameValueList FieldTypes;
  TNameValueList NotNulls;
  TNameValueList PrimaryKeys;
  TNameValueList AutoIncrements;
  TNameValueList DefaultValues;
  TNameValueList IndexColumns;
  TNameValueList IndexKinds;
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
