#pragma once

#include <QString>

// How a database kind writes names into SQL: a quoted identifier and a table name
// with its schema. The database dictionary answers these for the connected kind.
class TSqlNameFormatter {
public:
  virtual ~TSqlNameFormatter() = default;
  virtual QString FormatObjectName(const QString &name) const = 0;
  virtual QString GetQualifiedTableName(const QString &schema, const QString &table) const = 0;
};
