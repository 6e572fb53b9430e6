/*
 * Turns names and values into SQL text for each database kind. TDBHelper gives the defaults: names
 * stay as written, single quotes are doubled and no row limit is added. Its GetMergeSql and
 * UsesStringToDateFunction raise an EGravelin naming the concrete class unless a kind overrides
 * them. The DB2 and SQLite helpers quote names through QuoteUnlessQuoted and build an upsert: DB2
 * as a MERGE over one VALUES row, SQLite as INSERT ... ON CONFLICT. GetQualifiedName goes through
 * the virtual QuoteName, so its quoting is the kind's, while QuoteIdentifier and
 * GetExactQualifiedName always quote.
 */
#include "db/DBHelper.h"

#include "db/DB2RecordCounter.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

// Walks the inside of the quotes: each quotation mark must be followed by a second one that is not
// the closing mark, and the pair is then skipped. For "a""b" (six characters) the mark at 2 pairs
// with the one at 3, so the result is true. "a"b" fails at 2. """" holds one doubled mark and
// passes. "" is too short and fails.
bool TDBHelper::IsOneQuotedIdentifier(const QString &name) {
  if (name.size() < 3 || !name.startsWith(QLatin1Char('"')) || !name.endsWith(QLatin1Char('"')))
    return false;
  for (qsizetype i = 1; i < name.size() - 1; ++i) {
    if (name.at(i) != QLatin1Char('"'))
      continue;
    if (i + 1 >= name.size() - 1 || name.at(i + 1) != QLatin1Char('"'))
      return false;
    ++i;
  }
  return true;
}

// Example: "a""b" gives a"b, while abc or "a"b" comes back unchanged.
QString TDBHelper::UnquoteIdentifier(const QString &name) {
  if (!IsOneQuotedIdentifier(name))
    return name;
  return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
}

namespace {
QString QuoteUnlessQuoted(const QString &name) {
  // A name the user quoted already (to keep its letter case) stays as written;
  // anything else is one identifier whatever it holds, so no name can end the
  // identifier and carry SQL of its own.
  if (TDBHelper::IsOneQuotedIdentifier(name))
    return name;
  // Example: ab"c becomes "ab""c".
  QString inner = name;
  inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}
} // namespace

// Only doubles single quotes, so O'Brien becomes O''Brien; the caller adds the surrounding quotes.
QString TDBHelper::EscapeText(const QString &text) const {
  QString escaped = text;
  escaped.replace(QLatin1String("'"), QLatin1String("''"));
  return escaped;
}

QString TDBHelper::GetMergeSql(const QString &, const QString &, const QString &, const QStringList &,
                               const QStringList &) const {
  throw EGravelin(QStringLiteral("Class: ") + ClassName() + QStringLiteral(" Should implement GetMergeSql"));
}

bool TDBHelper::UsesStringToDateFunction() const {
  throw EGravelin(QStringLiteral("Class: ") + ClassName() +
                  QStringLiteral(" Should implement UsesStringToDateFunction"));
}

// A kind that says it uses a string-to-date function must name it; otherwise the base gives an
// empty name. A kind that overrides neither method still raises, from UsesStringToDateFunction.
QString TDBHelper::GetStringToDateFunction() const {
  if (UsesStringToDateFunction())
    throw EGravelin(QStringLiteral("Class: ") + ClassName() +
                    QStringLiteral(" Should implement GetStringToDateFunction"));
  return QString();
}

// Both parts are trimmed by TrimControl first, and a schema that is empty after that is left out.
// With the DB2 helper, schema S and table T give "S"."T"; with the base QuoteName they give S.T.
QString TDBHelper::GetQualifiedName(const QString &schema, const QString &table) const {
  const QString trimmedSchema = TrimControl(schema);
  QString result = QuoteName(TrimControl(table));
  if (!trimmedSchema.isEmpty())
    result = QuoteName(trimmedSchema) + QLatin1Char('.') + result;
  return result;
}

// Unlike QuoteUnlessQuoted, this quotes an already quoted name again: "x" becomes """x""".
QString TDBHelper::QuoteIdentifier(const QString &name) {
  QString inner = name;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

// The schema is tested as given, without trimming.
QString TDBHelper::GetExactQualifiedName(const QString &schema, const QString &table) {
  const QString quoted = QuoteIdentifier(table);
  return schema.isEmpty() ? quoted : QuoteIdentifier(schema) + QLatin1Char('.') + quoted;
}

QString TDB2DBHelper::QuoteName(const QString &name) const { return QuoteUnlessQuoted(name); }

// Example: table T with no schema, fields ID and NAME, values 1 and 'x', and key ID give MERGE
// INTO "T" AS tab USING (VALUES (1,'x')) AS merge ("ID","NAME") ON tab."ID" = merge."ID". Then
// follow an UPDATE SET of each field from merge and an INSERT of all columns from merge.
QString TDB2DBHelper::GetMergeSql(const QString &schema, const QString &table, const QString &keyField,
                                  const QStringList &fields, const QStringList &values) const {
  QStringList columns, sources, sets, items;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QString f = QuoteName(fields[i]);
    columns << f;
    sources << QStringLiteral("merge.") + f;
    sets << QStringLiteral("tab.") + f + QStringLiteral("=merge.") + f;
    // A missing value becomes an empty string, which leaves an empty slot in the row.
    items << values.value(i);
  }
  const QString crlf = QStringLiteral("\r\n");
  const QString tab = QStringLiteral("\t");
  const QString key = QuoteName(keyField);
  return QStringLiteral("MERGE INTO ") + GetQualifiedName(schema, table) + QStringLiteral(" AS tab") + crlf +
         QStringLiteral("USING (VALUES") + crlf + tab + QLatin1Char('(') + items.join(QLatin1Char(',')) +
         QLatin1Char(')') + crlf + QStringLiteral(") AS merge (") + columns.join(QLatin1Char(',')) +
         QLatin1Char(')') + crlf + QStringLiteral("ON tab.") + key + QStringLiteral(" = merge.") + key +
         crlf + QStringLiteral("WHEN MATCHED THEN") + crlf + tab + QStringLiteral("UPDATE SET ") +
         sets.join(QLatin1Char(',')) + crlf + QStringLiteral("WHEN NOT MATCHED THEN") + crlf + tab +
         QStringLiteral("INSERT (") + columns.join(QLatin1Char(',')) + QLatin1Char(')') + crlf + tab +
         QStringLiteral("VALUES (") + sources.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The clause is appended at the end, so sql must be a complete query that can take it; count 10
// adds " fetch first 10 rows only".
QString TDB2DBHelper::LimitRows(const QString &sql, int count) const {
  return sql + QStringLiteral(" fetch first ") + QString::number(count) + QStringLiteral(" rows only");
}

// Asks a DB2 record counter on this connection whether the server is version 6.
bool TDB2DBHelper::CheckServerVersion(TUniConnection *connection) const {
  TDB2RecordCounter counter;
  counter.SetConnection(connection);
  return !counter.IsVersion6();
}

QString TSQLiteDBHelper::QuoteName(const QString &name) const { return QuoteUnlessQuoted(name); }

// Example: fields ID and NAME with key ID give INSERT INTO "T" ("ID","NAME") VALUES (...) ON
// CONFLICT ("ID") DO UPDATE SET "ID"=excluded."ID","NAME"=excluded."NAME". SQLite needs a unique
// index or key on the conflict column for this form.
QString TSQLiteDBHelper::GetMergeSql(const QString &schema, const QString &table, const QString &keyField,
                                     const QStringList &fields, const QStringList &values) const {
  QStringList columns, sets;
  for (const QString &field : fields) {
    const QString f = QuoteName(field);
    columns << f;
    sets << f + QStringLiteral("=excluded.") + f;
  }
  return QStringLiteral("INSERT INTO ") + GetQualifiedName(schema, table) + QStringLiteral(" (") +
         columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + values.join(QLatin1Char(',')) +
         QStringLiteral(") ON CONFLICT (") + QuoteName(keyField) + QStringLiteral(") DO UPDATE SET ") +
         sets.join(QLatin1Char(','));
}

// Count 5 appends " limit 5".
QString TSQLiteDBHelper::LimitRows(const QString &sql, int count) const {
  return sql + QStringLiteral(" limit ") + QString::number(count);
}
