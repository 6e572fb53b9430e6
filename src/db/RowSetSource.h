#pragma once

#include "dataaccess/RowSet.h"

#include <QString>

class TDBDictionary;

// The one table a select statement reads, when it reads exactly one: the name as
// written after "from" and the select list's plain column names ("*" for all).
struct TSelectSource {
  QString Schema; // as written, quotes removed; empty when not qualified
  QString Table;
  bool SchemaQuoted = false;
  bool TableQuoted = false;
  // Plain column names of the select list; empty for "*".
  QStringList Columns;
  bool AllColumns = false;
  // The statement reads every row of the table: no condition and no row limit.
  bool EveryRow = true;
};

// Whether sql is a select of plain columns from one table (no join, union, grouping,
// expression or second table), and which.
[[nodiscard]] bool ParseSelectSource(const QString &sql, TSelectSource &source);

// sql (a select of one table, as ParseSelectSource takes it) ordered by order
// instead of its own order ("" for none); empty when it cannot be reordered (not one
// table, or a row limit that another order would change).
[[nodiscard]] QString WithOrderBy(const QString &sql, const QString &order);

// sql (a select of one table) with condition added to its own (both must hold);
// empty when it is not one table or has a row limit.
[[nodiscard]] QString WithCondition(const QString &sql, const QString &condition);

// How the rows of sql's result (a select of one table with a key) are read a page at
// a time in one definite order: the statement's own order, then the table's key.
// limitWords: the row limit is written "limit n offset m" (SQLite), else "offset m
// rows fetch first n rows only". None when the result is not one table with a key.
[[nodiscard]] TRowSetPaging MakeRowSetPaging(const QString &sql, const TRowSetTable &table, bool limitWords);

// Where the rows of sql's result can be written, from the catalog: the table, the
// table column behind each result column and the key (the primary key, else a
// unique index). An empty answer (no table) leaves the result read-only.
TRowSetTable ResolveRowSetTable(TDBDictionary &dictionary, const QString &sql,
                                const QStringList &resultColumns);
