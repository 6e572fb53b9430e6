#include "db/DBHelper.h"

#include "db/DB2RecordCounter.h"
#include "util/Exception.h"
#include "util/StrUtils.h"

namespace {
QString QuoteUnlessQuoted(const QString &name) {
  // A name that already holds a double quotation mark was quoted by the caller.
  if (name.contains(QLatin1Char('"')))
    return name;
  return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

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

QString TDBHelper::GetStringToDateFunction() const {
  if (UsesStringToDateFunction())
    throw EGravelin(QStringLiteral("Class: ") + ClassName() +
                    QStringLiteral(" Should implement GetStringToDateFunction"));
  return QString();
}

QString TDBHelper::GetQualifiedName(const QString &schema, const QString &table) const {
  const QString trimmedSchema = TrimControl(schema);
  QString result = QuoteName(TrimControl(table));
  if (!trimmedSchema.isEmpty())
    result = QuoteName(trimmedSchema) + QLatin1Char('.') + result;
  return result;
}

QString TDBHelper::QuoteIdentifier(const QString &name) {
  QString inner = name;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString TDBHelper::GetExactQualifiedName(const QString &schema, const QString &table) {
  const QString quoted = QuoteIdentifier(table);
  return schema.isEmpty() ? quoted : QuoteIdentifier(schema) + QLatin1Char('.') + quoted;
}

QString TDB2DBHelper::QuoteName(const QString &name) const { return QuoteUnlessQuoted(name); }

QString TDB2DBHelper::GetMergeSql(const QString &schema, const QString &table, const QString &keyField,
                                  const QStringList &fields, const QStringList &values) const {
  QStringList columns, sources, sets, items;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QString f = QuoteName(fields[i]);
    columns << f;
    sources << QStringLiteral("merge.") + f;
    sets << QStringLiteral("tab.") + f + QStringLiteral("=merge.") + f;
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

QString TDB2DBHelper::LimitRows(const QString &sql, int count) const {
  return sql + QStringLiteral(" fetch first ") + QString::number(count) + QStringLiteral(" rows only");
}

bool TDB2DBHelper::CheckServerVersion(TUniConnection *connection) const {
  TDB2RecordCounter counter;
  counter.SetConnection(connection);
  return !counter.IsVersion6();
}

QString TSQLiteDBHelper::QuoteName(const QString &name) const { return QuoteUnlessQuoted(name); }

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

QString TSQLiteDBHelper::LimitRows(const QString &sql, int count) const {
  return sql + QStringLiteral(" limit ") + QString::number(count);
}
