#include "db/SQLiteDBDictionary.h"

#include "dataaccess/Query.h"
#include "db/DBHelper.h"
#include "log/Logger.h"
#include "util/StrUtils.h"

QString TSQLiteDBDictionary::Text(const QString &name) const { return Helper()->EscapeText(name); }

QStringList TSQLiteDBDictionary::GetObjectNames(const QString &schema, const QString &type) {
  try {
    return TUniDBDictionary::GetObjectNames(QString(), type);
  } catch (const std::exception &) {
    QStringList names;
    const QString kind = type.compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("view")
                             : QStringLiteral("table");
    // The escaped underscore in the LIKE pattern keeps SQLite's own tables such as sqlite_sequence
    // out of the list; an unescaped "_" would match any single character.
    CollectColumn(QStringLiteral("select name from sqlite_master where type='") + kind +
                      QStringLiteral("' and name not like 'sqlite\\_%' escape '\\' order by name"),
                  names);
    return names;
  }
}

void TSQLiteDBDictionary::GetFields(const QString &schema, const QString &table, TTableInfo &info) {
  // The base fills a separate TTableInfo, and its fields are copied only after it returns, so a
  // lookup that raises part-way leaves info untouched for the fallback.
  TTableInfo primary;
  try {
    TUniDBDictionary::GetFields(QString(), table, primary);
    info.FieldNames << primary.FieldNames;
    for (const QString &name : primary.FieldNames) {
      info.FieldTypes.SetValue(name, primary.FieldTypes.ExactValue(name));
      info.NotNulls.SetValue(name, primary.NotNulls.ExactValue(name));
      info.DefaultValues.SetValue(name, primary.DefaultValues.ExactValue(name));
    }
    return;
  } catch (const std::exception &) {
  }
  // Fallback failures are swallowed: info keeps whatever columns were read before the error,
  // possibly none.
  try {
    std::unique_ptr<TUniQuery> query = CreateQuery();
    query->SetSQL(QStringLiteral("select name, type, \"notnull\", dflt_value from pragma_table_info('") +
                  Text(table) + QStringLiteral("') order by cid"));
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const QString name = query->AsString(0);
      info.FieldNames << name;
      info.FieldTypes.SetValue(name, query->AsString(1).trimmed().toLower());
      info.NotNulls.SetValue(name, query->AsString(2) == QLatin1String("1") ? QStringLiteral("-1")
                                                                            : QStringLiteral("0"));
      info.DefaultValues.SetValue(name, query->AsString(3));
    }
  } catch (const std::exception &) {
  }
}

void TSQLiteDBDictionary::GetIndexes(const QString &schema, const QString &table, TTableInfo &info) {
  try {
    TTableInfo primary;
    TUniDBDictionary::GetIndexes(QString(), table, primary);
    for (int i = 0; i < primary.IndexKinds.Count(); ++i)
      info.IndexKinds.SetValue(primary.IndexKinds.Name(i), primary.IndexKinds.ValueFromIndex(i));
    for (int i = 0; i < primary.IndexColumns.Count(); ++i)
      info.IndexColumns.SetValue(primary.IndexColumns.Name(i), primary.IndexColumns.ValueFromIndex(i));
    return;
  } catch (const std::exception &) {
  }
  try {
    std::unique_ptr<TUniQuery> query = CreateQuery();
    // The join yields one row per indexed column, ordered by index and then by position within it,
    // so the columns of one index arrive together and in key order.
    query->SetSQL(QStringLiteral("select il.name, il.\"unique\", ii.name from pragma_index_list('") +
                  Text(table) +
                  QStringLiteral("') il join pragma_index_info(il.name) ii order by il.seq, ii.seqno"));
    query->Open();
    for (; !query->Eof(); query->Next()) {
      const QString index = query->AsString(0);
      info.IndexKinds.SetValue(index, query->AsString(1) == QLatin1String("1")
                                          ? QStringLiteral("UNIQUE")
                                          : QStringLiteral("NON_UNIQUE"));
      // Columns accumulate comma-separated: an index idx on (a, b) gives two rows and ends as
      // "a,b"; its kind is set again with the same value on each row.
      const QString columns = info.IndexColumns.Value(index);
      info.IndexColumns.SetValue(index, columns.isEmpty() ? query->AsString(2)
                                                          : columns + QLatin1Char(',') + query->AsString(2));
    }
  } catch (const std::exception &) {
  }
}

void TSQLiteDBDictionary::GetConstraints(const QString &schema, const QString &table, TTableInfo &info) {
  TLog::Global()->Info(QStringLiteral("TSQLiteDBDictionary.GetConstraints: ") + table);
  std::unique_ptr<TUniQuery> query = CreateQuery();
  // The scalar subquery repeats the number of key columns on every row; pk itself is the column's
  // 1-based place in the primary key, 0 outside it.
  query->SetSQL(QStringLiteral("select name, type, pk, (select count(*) from pragma_table_info('") +
                Text(table) + QStringLiteral("') where pk > 0) from pragma_table_info('") + Text(table) +
                QStringLiteral("') order by cid"));
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QString name = query->AsString(0);
    const bool key = StrToIntDef(query->AsString(2), 0) > 0;
    info.PrimaryKeys.SetValue(name, key ? QStringLiteral("-1") : QStringLiteral("0"));
    // A lone INTEGER primary key is the row id, which SQLite fills itself.
    const bool rowId =
        key && query->AsString(1).trimmed().compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0 &&
        StrToIntDef(query->AsString(3), 0) == 1;
    // Example: id INTEGER PRIMARY KEY gives a count of 1 and is marked; a key (a INTEGER, b TEXT)
    // gives a count of 2, so neither column is.
    info.AutoIncrements.SetValue(name, rowId ? QStringLiteral("-1") : QStringLiteral("0"));
  }
}
