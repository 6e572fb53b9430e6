/*
 * Reads ODBC catalog results (tables, columns, indexes, index columns, primary keys) into a small
 * in-memory table of strings, which callers walk with Eof, Next and FieldByName. Open chooses the
 * kind without regard to case and runs one catalog function through a local TUniQuery's
 * OpenCatalog. The Open* method for that kind then copies each driver row into its own column
 * order in FRows, and the query is gone once Open returns. Restrictions are looked up by name
 * without regard to case. A double-quoted restriction becomes an exact name, and for the pattern
 * arguments of SQLTables and SQLColumns its wildcards are escaped.
 */
#include "dataaccess/MetaData.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"

namespace {
// The size check of at least 2 keeps a lone '"' from counting as quoted, so Unquote always has
// both quotation marks to strip.
bool IsQuoted(const QString &value) {
  return value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
}

// Strips the outer quotation marks and turns each doubled quotation mark into one. For example,
// "My""Tab" becomes My"Tab.
QString Unquote(const QString &value) {
  QString inner = value.mid(1, value.size() - 2);
  inner.replace(QLatin1String("\"\""), QLatin1String("\""));
  return inner;
}

// For the pattern arguments of SQLTables and SQLColumns: an exact name has its
// wildcard characters escaped.
QString PatternArgument(const QString &value, QChar escape) {
  // An unquoted value goes to the driver untouched, so any % or _ in it still acts as a wildcard.
  if (!IsQuoted(value))
    return value;
  const QString name = Unquote(value);
  // With no escape character reported by the connection, the exact name is passed as it is, and
  // its % and _ still match as wildcards.
  if (escape.isNull())
    return name;
  // Escapes each wildcard and the escape character itself. With the escape \, "A_B" becomes A\_B,
  // which matches only the name A_B.
  QString out;
  for (const QChar c : name) {
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == escape)
      out += escape;
    out += c;
  }
  return out;
}

// For ordinary arguments (SQLStatistics): the name itself.
QString PlainArgument(const QString &value) { return IsQuoted(value) ? Unquote(value) : value; }

// An empty value becomes a null pointer with length 0, so that argument does not narrow the
// catalog call. The returned pointer points into value's own data, so value must outlive the ODBC
// call. The length is given in UTF-16 code units.
SQLWCHAR *Arg(const QString &value, SQLSMALLINT &length) {
  if (value.isEmpty()) {
    length = 0;
    return nullptr;
  }
  length = SQLSMALLINT(value.size());
  return Odbc::W(value);
}

// Reads every row from left to right, column by column, each as a string; a null becomes a null
// QString. Because the whole result is read here, the query can be dropped when Open ends.
QList<QStringList> ReadAll(TUniQuery &query) {
  QList<QStringList> rows;
  while (!query.Eof()) {
    QStringList row;
    for (int i = 0; i < query.FieldCount(); ++i)
      row << (query.IsNull(i) ? QString() : query.AsString(i));
    rows << row;
    query.Next();
  }
  return rows;
}
} // namespace

// Returns the first key in the map's sorted order that equals name without regard to case. A
// missing key gives an empty string, which means no restriction.
QString TUniMetaData::Restriction(const QString &name) const {
  for (auto it = Restrictions.constBegin(); it != Restrictions.constEnd(); ++it)
    if (it.key().compare(name, Qt::CaseInsensitive) == 0)
      return it.value();
  return QString();
}

void TUniMetaData::Open() {
  // Closing first means that an Open that throws leaves no columns and no rows from an earlier
  // Open.
  Close();
  if (!Connection)
    throw EDatabaseError(QStringLiteral("Connection is not set."));
  Connection->CheckConnected();
  TUniQuery query(Connection);
  const QString kind = MetaDataKind.trimmed().toLower();
  if (kind == QLatin1String("tables"))
    OpenTables(query);
  else if (kind == QLatin1String("columns"))
    OpenColumns(query);
  else if (kind == QLatin1String("indexes"))
    OpenIndexes(query, false);
  else if (kind == QLatin1String("indexcolumns"))
    OpenIndexes(query, true);
  else if (kind == QLatin1String("primarykeys"))
    OpenPrimaryKeys(query);
  else
    throw EDatabaseError(QStringLiteral("Unknown metadata kind: ") + MetaDataKind);
}

void TUniMetaData::OpenTables(TUniQuery &query) {
  // The escape character is asked from the connection once and used for both pattern arguments.
  const QChar escape = Connection->SearchPatternEscape();
  const QString schema = PatternArgument(Restriction(QStringLiteral("TABLE_SCHEMA")), escape);
  const QString table = PatternArgument(Restriction(QStringLiteral("TABLE_NAME")), escape);
  // TABLE_TYPE is passed to the driver as given, never unquoted or escaped.
  const QString type = Restriction(QStringLiteral("TABLE_TYPE"));
  // Named, so the text the driver reads outlives the call: utf16() of a literal
  // makes a copy owned by the string it is called on.
  const QString tablePattern = table.isEmpty() ? QStringLiteral("%") : table;
  query.OpenCatalog([&](void *stmt) {
    SQLSMALLINT ls, lt, ly;
    // tablePattern is never empty (it defaults to "%"), so t is always set here.
    SQLWCHAR *s = Arg(schema, ls), *t = Arg(tablePattern, lt), *y = Arg(type, ly);
    if (!t)
      lt = 0;
    return SQLTablesW(static_cast<SQLHSTMT>(stmt), nullptr, 0, s, ls, t, lt, y, ly);
  });
  FColumns = {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
              QStringLiteral("TABLE_TYPE")};
  // Only the first four driver columns are kept; any further columns of SQLTables are dropped.
  for (const QStringList &row : ReadAll(query))
    FRows << QStringList{row.value(0), row.value(1), row.value(2), row.value(3)};
}

void TUniMetaData::OpenColumns(TUniQuery &query) {
  const QChar escape = Connection->SearchPatternEscape();
  const QString schema = PatternArgument(Restriction(QStringLiteral("TABLE_SCHEMA")), escape);
  const QString table = PatternArgument(Restriction(QStringLiteral("TABLE_NAME")), escape);
  const QString column = PatternArgument(Restriction(QStringLiteral("COLUMN_NAME")), escape);
  // An empty column restriction becomes "%", so every column matches. The table restriction, by
  // contrast, is passed as empty (a null argument) when it is not given.
  const QString columnPattern = column.isEmpty() ? QStringLiteral("%") : column;
  query.OpenCatalog([&](void *stmt) {
    SQLSMALLINT ls, lt, lc;
    SQLWCHAR *s = Arg(schema, ls), *t = Arg(table, lt), *c = Arg(columnPattern, lc);
    return SQLColumnsW(static_cast<SQLHSTMT>(stmt), nullptr, 0, s, ls, t, lt, c, lc);
  });
  FColumns = {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),   QStringLiteral("TABLE_NAME"),
              QStringLiteral("COLUMN_NAME"),   QStringLiteral("POSITION"),       QStringLiteral("DATA_TYPE"),
              QStringLiteral("DATA_LENGTH"),   QStringLiteral("DATA_PRECISION"), QStringLiteral("DATA_SCALE"),
              QStringLiteral("NULLABLE"),      QStringLiteral("DEFAULT_VALUE")};
  // SQLColumns: 1 TABLE_CAT, 2 TABLE_SCHEM, 3 TABLE_NAME, 4 COLUMN_NAME, 6 TYPE_NAME,
  // 7 COLUMN_SIZE, 9 DECIMAL_DIGITS, 11 NULLABLE, 13 COLUMN_DEF, 17 ORDINAL_POSITION.
  for (const QStringList &row : ReadAll(query))
    FRows << QStringList{
        row.value(0),  row.value(1),
        row.value(2),  row.value(3),
        row.value(16), row.value(5),
        row.value(6),  row.value(6),
        row.value(8),  row.value(10) == QLatin1String("0") ? QStringLiteral("0") : QStringLiteral("1"),
        row.value(12)};
}

void TUniMetaData::OpenIndexes(TUniQuery &query, bool indexColumns) {
  // SQLStatistics takes names, not patterns, so a quoted value is only unquoted, never escaped.
  const QString schema = PlainArgument(Restriction(QStringLiteral("TABLE_SCHEMA")));
  const QString table = PlainArgument(Restriction(QStringLiteral("TABLE_NAME")));
  // Checked before any driver call, so the error names the kind that was asked for.
  if (table.isEmpty())
    throw EDatabaseError(QStringLiteral("The metadata kind ") + MetaDataKind +
                         QStringLiteral(" needs the restriction TABLE_NAME."));
  query.OpenCatalog([&](void *stmt) {
    SQLSMALLINT ls, lt;
    SQLWCHAR *s = Arg(schema, ls), *t = Arg(table, lt);
    return SQLStatisticsW(static_cast<SQLHSTMT>(stmt), nullptr, 0, s, ls, t, lt, SQL_INDEX_ALL, SQL_QUICK);
  });
  // SQLStatistics: 1 TABLE_CAT, 2 TABLE_SCHEM, 3 TABLE_NAME, 4 NON_UNIQUE,
  // 5 INDEX_QUALIFIER, 6 INDEX_NAME, 7 TYPE, 8 ORDINAL_POSITION, 9 COLUMN_NAME, 10 ASC_OR_DESC.
  const QList<QStringList> rows = ReadAll(query);
  if (!indexColumns) {
    FColumns = {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
                QStringLiteral("INDEX_CATALOG"), QStringLiteral("INDEX_SCHEMA"), QStringLiteral("INDEX_NAME"),
                QStringLiteral("UNIQUE")};
    QStringList seen;
    for (const QStringList &row : rows) {
      const QString index = row.value(5);
      // Skips statistics rows (TYPE equal to SQL_TABLE_STAT) and rows without an index name.
      // SQLStatistics returns one row per index column, so only the first row seen for each index
      // name is kept.
      if (index.isEmpty() || row.value(6) == QString::number(SQL_TABLE_STAT) || seen.contains(index))
        continue;
      seen << index;
      FRows << QStringList{row.value(0),
                           row.value(1),
                           row.value(2),
                           row.value(0),
                           row.value(4).isEmpty() ? row.value(1) : row.value(4),
                           index,
                           row.value(3) == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0")};
    }
  } else {
    FColumns = {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"),
                QStringLiteral("TABLE_NAME"),    QStringLiteral("INDEX_NAME"),
                QStringLiteral("COLUMN_NAME"),   QStringLiteral("COLUMN_POSITION"),
                QStringLiteral("SORT_ORDER")};
    for (const QStringList &row : rows) {
      // Keeps every column row of every real index, so an index on two columns yields two rows,
      // told apart by COLUMN_POSITION.
      if (row.value(5).isEmpty() || row.value(6) == QString::number(SQL_TABLE_STAT))
        continue;
      FRows << QStringList{row.value(0),
                           row.value(1),
                           row.value(2),
                           row.value(5),
                           row.value(8),
                           row.value(7),
                           row.value(9) == QLatin1String("D") ? QStringLiteral("DESC")
                                                              : QStringLiteral("ASC")};
    }
  }
}

void TUniMetaData::OpenPrimaryKeys(TUniQuery &query) {
  const QString schema = PlainArgument(Restriction(QStringLiteral("TABLE_SCHEMA")));
  // Unlike the index kinds, an empty TABLE_NAME here is not an error; it goes to the driver as a
  // null argument.
  const QString table = PlainArgument(Restriction(QStringLiteral("TABLE_NAME")));
  query.OpenCatalog([&](void *stmt) {
    SQLSMALLINT ls, lt;
    SQLWCHAR *s = Arg(schema, ls), *t = Arg(table, lt);
    return SQLPrimaryKeysW(static_cast<SQLHSTMT>(stmt), nullptr, 0, s, ls, t, lt);
  });
  // SQLPrimaryKeys: 1 TABLE_CAT, 2 TABLE_SCHEM, 3 TABLE_NAME, 4 COLUMN_NAME, 5 KEY_SEQ, 6 PK_NAME.
  FColumns = {QStringLiteral("TABLE_CATALOG"), QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
              QStringLiteral("COLUMN_NAME"),   QStringLiteral("KEY_SEQ"),      QStringLiteral("PK_NAME")};
  for (const QStringList &row : ReadAll(query))
    FRows << QStringList{row.value(0), row.value(1), row.value(2), row.value(3), row.value(4), row.value(5)};
}

void TUniMetaData::Close() {
  FColumns.clear();
  FRows.clear();
  // Resets the cursor to the first row, so after Close Eof() is true until Open fills FRows again.
  FRow = 0;
}

QString TUniMetaData::FieldByName(const QString &name) const {
  // The name is upper-cased and then compared exactly. Since every column name above is
  // upper-case, the lookup ignores the caller's case.
  const qsizetype column = FColumns.indexOf(name.toUpper());
  if (column < 0)
    throw EDatabaseError(QStringLiteral("Field '") + name + QStringLiteral("' not found"));
  // Checked after the column lookup, so an unknown name is reported even at the end of the rows.
  if (Eof())
    throw EDatabaseError(QStringLiteral("No current row."));
  return FRows[FRow].value(column);
}
