#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TUniConnection;
class TUniQuery;

// Catalog reads over the ODBC catalog functions, by kind:
// "Tables"       TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE
// "Columns"      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, POSITION, DATA_TYPE
//                (the type name), DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE (1/0), DEFAULT_VALUE
// "Indexes"      TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_CATALOG, INDEX_SCHEMA, INDEX_NAME, UNIQUE
// (1/0) "IndexColumns" TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, COLUMN_POSITION,
//                SORT_ORDER (ASC/DESC)
// "PrimaryKeys"  TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, KEY_SEQ, PK_NAME
// Restrictions are the result column names (TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE). A
// value in double quotation marks matches exactly that name; any other value is
// passed to the driver as it is. The catalog restriction is not used: a
// connection reaches one database.
class TUniMetaData {
public:
  explicit TUniMetaData(TUniConnection *connection = nullptr) : Connection(connection) {}

  TUniConnection *Connection;
  QString MetaDataKind;
  QMap<QString, QString> Restrictions;

  // Reads the whole (small) result; raises EDatabaseError on a driver failure or
  // an unknown kind.
  void Open();
  void Close();
  bool Eof() const { return FRow >= FRows.size(); }
  void Next() { ++FRow; }
  int RecordCount() const { return int(FRows.size()); }
  const QStringList &FieldNames() const { return FColumns; }
  // The current row's value of a column; raises for an unknown column.
  QString FieldByName(const QString &name) const;

private:
  // One per metadata kind: each runs its catalog function and keeps the rows.
  void OpenTables(TUniQuery &query);
  void OpenColumns(TUniQuery &query);
  void OpenIndexes(TUniQuery &query, bool indexColumns);
  void OpenPrimaryKeys(TUniQuery &query);

  QString Restriction(const QString &name) const;
  QStringList FColumns;
  QList<QStringList> FRows;
  qsizetype FRow = 0;
};
