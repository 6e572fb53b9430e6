#pragma once

#include "db/TableInfo.h"
#include "tablecreate/FieldTypeSqlMap.h"

#include <QString>
#include <QStringList>

// The proposal the create-table dialog starts from: a table name and either typed
// columns (name=type) or bare column names.
class TTableCreateHelper {
public:
  QString TableName;
  TNameValueList TypedColumns;
  QStringList ColumnNames;
  TFieldTypeSqlMap FieldTypeSqlMap;
};
