#include "db/RowSetSource.h"

#include "db/DBDictionary.h"
#include "db/DBHelper.h"

#include <QRegularExpression>

namespace {
struct TToken {
  QString Text; // identifiers without their quotes
  bool Quoted = false;
  bool Word = false;
  QChar Symbol;
  qsizetype At = 0; // where the token starts in the text
};

QList<TToken> Tokenize(const QString &sql) {
  QList<TToken> tokens;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (c.isSpace()) {
      ++i;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
      i = j < 0 ? n : j;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
      const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
      i = j < 0 ? n : j + 2;
    } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      QString text;
      qsizetype j = i + 1;
      while (j < n) {
        if (sql.at(j) == c) {
          if (j + 1 < n && sql.at(j + 1) == c) {
            text += c;
            j += 2;
            continue;
          }
          break;
        }
        text += sql.at(j++);
      }
      TToken token;
      token.Text = text;
      token.Quoted = c == QLatin1Char('"');
      token.Word = token.Quoted;
      token.Symbol = token.Quoted ? QChar() : QLatin1Char('\'');
      token.At = i;
      tokens << token;
      i = j + 1;
    } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
               c == QLatin1Char('#')) {
      qsizetype j = i;
      while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                       sql.at(j) == QLatin1Char('$') || sql.at(j) == QLatin1Char('#')))
        ++j;
      TToken token;
      token.Text = sql.mid(i, j - i);
      token.Word = true;
      token.At = i;
      tokens << token;
      i = j;
    } else {
      TToken token;
      token.Symbol = c;
      token.At = i;
      tokens << token;
      ++i;
    }
  }
  return tokens;
}

bool IsKeyword(const TToken &token, const char *word) {
  return token.Word && !token.Quoted && token.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsSymbol(const TToken &token, char symbol) { return !token.Word && token.Symbol == QLatin1Char(symbol); }

// A name, the name of a catalog object as stored: quoted as written, else folded
// the way the database folds plain names (tried both ways by the caller).
QString Stored(const QString &text, bool quoted, bool upper) {
  return quoted ? text : upper ? text.toUpper() : text;
}
} // namespace

bool ParseSelectSource(const QString &sql, TSelectSource &source) {
  source = TSelectSource();
  const QList<TToken> tokens = Tokenize(sql);
  qsizetype i = 0;
  const qsizetype n = tokens.size();
  if (n == 0 || !IsKeyword(tokens[0], "select"))
    return false;
  ++i;
  if (i < n && IsKeyword(tokens[i], "all"))
    ++i;
  // The select list: "*" or plain (optionally qualified) names, separated by commas.
  for (;;) {
    if (i >= n)
      return false;
    if (IsSymbol(tokens[i], '*')) {
      source.AllColumns = true;
      ++i;
    } else if (tokens[i].Word && !IsKeyword(tokens[i], "from") && !IsKeyword(tokens[i], "distinct")) {
      QString name = tokens[i].Text;
      ++i;
      while (i + 1 < n && IsSymbol(tokens[i], '.')) {
        if (IsSymbol(tokens[i + 1], '*')) {
          source.AllColumns = true;
          name.clear();
          i += 2;
          break;
        }
        if (!tokens[i + 1].Word)
          return false;
        name = tokens[i + 1].Text;
        i += 2;
      }
      if (!name.isEmpty())
        source.Columns << name;
    } else {
      return false;
    }
    if (i < n && IsSymbol(tokens[i], ',')) {
      ++i;
      continue;
    }
    break;
  }
  if (i >= n || !IsKeyword(tokens[i], "from"))
    return false;
  ++i;
  if (i >= n || !tokens[i].Word)
    return false;
  source.Table = tokens[i].Text;
  source.TableQuoted = tokens[i].Quoted;
  ++i;
  if (i + 1 < n && IsSymbol(tokens[i], '.') && tokens[i + 1].Word) {
    source.Schema = source.Table;
    source.SchemaQuoted = source.TableQuoted;
    source.Table = tokens[i + 1].Text;
    source.TableQuoted = tokens[i + 1].Quoted;
    i += 2;
  }
  // An alias may follow; then only a condition, an order, a row limit or a lock
  // clause. A second table, a join or a set operation makes it more than one table.
  if (i < n && IsKeyword(tokens[i], "as"))
    ++i;
  static const char *const clauses[] = {"where", "order", "fetch", "for", "limit", "with", "optimize"};
  const auto isClause = [](const TToken &token) {
    for (const char *clause : clauses)
      if (IsKeyword(token, clause))
        return true;
    return false;
  };
  if (i < n && tokens[i].Word && !isClause(tokens[i]))
    ++i;
  if (i < n && !isClause(tokens[i]) && !IsSymbol(tokens[i], ';'))
    return false;
  static const char *const others[] = {"join", "union", "intersect", "except", "group", "having"};
  static const char *const limits[] = {"where", "fetch", "limit", "offset"};
  int depth = 0;
  for (; i < n; ++i) {
    if (IsSymbol(tokens[i], '('))
      ++depth;
    else if (IsSymbol(tokens[i], ')'))
      --depth;
    else if (depth == 0) {
      for (const char *word : others)
        if (IsKeyword(tokens[i], word))
          return false;
      for (const char *word : limits)
        if (IsKeyword(tokens[i], word))
          source.EveryRow = false;
    }
  }
  return true;
}

namespace {
// Where the top-level clauses of a select of one table begin.
struct TClauses {
  qsizetype Where = -1;
  qsizetype Order = -1;
  qsizetype Trailing;   // a lock, isolation or optimize clause, or the final ";"
  bool Limited = false; // a row limit: another order or condition shows other rows
};

bool FindClauses(const QString &sql, TClauses &clauses) {
  TSelectSource source;
  if (!ParseSelectSource(sql, source))
    return false;
  clauses.Trailing = sql.size();
  int depth = 0;
  for (const TToken &token : Tokenize(sql)) {
    if (IsSymbol(token, '('))
      ++depth;
    else if (IsSymbol(token, ')'))
      --depth;
    if (depth != 0)
      continue;
    if (IsKeyword(token, "fetch") || IsKeyword(token, "limit") || IsKeyword(token, "offset"))
      clauses.Limited = true;
    else if (IsKeyword(token, "where") && clauses.Where < 0)
      clauses.Where = token.At;
    else if (IsKeyword(token, "order") && clauses.Order < 0)
      clauses.Order = token.At;
    else if (IsKeyword(token, "for") || IsKeyword(token, "with") || IsKeyword(token, "optimize") ||
             IsSymbol(token, ';')) {
      clauses.Trailing = token.At;
      break;
    }
  }
  return !clauses.Limited;
}

// head, then what is added, then the trailing clauses of sql from the position to.
QString Joined(const QString &head, const QString &added, const QString &sql, qsizetype to) {
  QString tail = sql.mid(to).trimmed();
  while (tail.endsWith(QLatin1Char(';')))
    tail = tail.chopped(1).trimmed();
  QString result = head.trimmed() + added;
  if (!tail.isEmpty())
    result += QLatin1Char(' ') + tail;
  return result;
}
} // namespace

QString WithOrderBy(const QString &sql, const QString &order) {
  TClauses clauses;
  if (!FindClauses(sql, clauses))
    return QString();
  const qsizetype end = clauses.Order >= 0 ? clauses.Order : clauses.Trailing;
  return Joined(sql.left(end), order.isEmpty() ? QString() : QStringLiteral(" order by ") + order, sql,
                clauses.Trailing);
}

QString WithCondition(const QString &sql, const QString &condition) {
  TClauses clauses;
  if (!FindClauses(sql, clauses))
    return QString();
  const qsizetype end = clauses.Order >= 0 ? clauses.Order : clauses.Trailing;
  if (clauses.Where < 0)
    return Joined(sql.left(end), QStringLiteral(" where ") + condition, sql, end);
  // The statement's own condition and this one must both hold.
  const qsizetype own = clauses.Where + 5; // after "where"
  return Joined(sql.left(own) + QStringLiteral(" (") + sql.mid(own, end - own).trimmed() + QLatin1Char(')'),
                QStringLiteral(" and (") + condition + QLatin1Char(')'), sql, end);
}

TRowSetPaging MakeRowSetPaging(const QString &sql, const TRowSetTable &table, bool limitWords) {
  TClauses clauses;
  if (!table.IsSet() || table.KeyFields.isEmpty() || !FindClauses(sql, clauses))
    return {};
  QStringList keys, reversed;
  // The key is named by its result columns, which an order may name.
  for (const QString &key : table.KeyFields) {
    keys << TDBHelper::QuoteIdentifier(key);
    reversed << TDBHelper::QuoteIdentifier(key) + QStringLiteral(" desc");
  }
  // The statement's own order, without "order by".
  QString own;
  if (clauses.Order >= 0) {
    const qsizetype by =
        sql.indexOf(QRegularExpression(QStringLiteral("\\bby\\b"), QRegularExpression::CaseInsensitiveOption),
                    clauses.Order);
    if (by < 0 || by >= clauses.Trailing)
      return {};
    own = sql.mid(by + 2, clauses.Trailing - by - 2).trimmed();
  }
  const QString order = own.isEmpty() ? keys.join(QStringLiteral(", "))
                                      : own + QStringLiteral(", ") + keys.join(QStringLiteral(", "));
  TRowSetPaging paging;
  paging.Ordered = WithOrderBy(sql, order);
  if (paging.Ordered.isEmpty())
    return {};
  // Only the key's order can be turned round: the last rows are then read first.
  paging.FromEnd = own.isEmpty();
  const QString backwards = reversed.join(QStringLiteral(", "));
  paging.Page = [sql, order, backwards, limitWords](qint64 offset, int count, bool fromEnd) {
    const QString limit =
        limitWords ? QStringLiteral(" limit %1 offset %2").arg(count).arg(offset)
                   : QStringLiteral(" offset %2 rows fetch first %1 rows only").arg(count).arg(offset);
    return WithOrderBy(sql, (fromEnd ? backwards : order) + limit);
  };
  return paging;
}

TRowSetTable ResolveRowSetTable(TDBDictionary &dictionary, const QString &sql,
                                const QStringList &resultColumns) {
  TSelectSource source;
  if (!ParseSelectSource(sql, source))
    return {};
  std::unique_ptr<TTableInfo> info;
  // Plain names are stored folded: upper case on DB2, lower case elsewhere; try both.
  for (const bool upper : {true, false}) {
    QString schema = source.Schema.isEmpty() ? QString() : Stored(source.Schema, source.SchemaQuoted, upper);
    if (schema.isEmpty() && dictionary.SupportsSchemas())
      schema = dictionary.GetCurrentSchema();
    const QString table = Stored(source.Table, source.TableQuoted, upper);
    try {
      info = dictionary.GetTableInfo(schema, table);
    } catch (const std::exception &) {
      info.reset();
    }
    if (info && !info->FieldNames.isEmpty())
      break;
    info.reset();
  }
  if (!info)
    return {};
  // A view's rows are shown, never written: whether a server lets a view be
  // written, and which table row a view row is, is not known here.
  try {
    const QStringList views = dictionary.GetViews(info->SchemaName);
    // A server that ignores the case of names (SQLite) found the view by a name
    // spelt another way: it is one when no table is spelt like it.
    if (views.contains(info->TableName) ||
        (views.contains(info->TableName, Qt::CaseInsensitive) &&
         !dictionary.GetTables(info->SchemaName).contains(info->TableName, Qt::CaseInsensitive)))
      return {};
  } catch (const std::exception &) {
    // A catalog that cannot list views: the name was found as a table above.
  }
  TRowSetTable table;
  table.Schema = info->SchemaName;
  table.Table = info->TableName;
  // The table's column of each result column: the exact name, else the only one
  // that differs in letter case.
  const auto tableColumn = [&info](const QString &name) {
    if (info->FieldNames.contains(name))
      return name;
    QString found;
    for (const QString &column : std::as_const(info->FieldNames))
      if (column.compare(name, Qt::CaseInsensitive) == 0) {
        if (!found.isEmpty())
          return QString();
        found = column;
      }
    return found;
  };
  for (const QString &name : resultColumns)
    table.Columns << tableColumn(name);
  const auto resultOf = [&](const QString &column) {
    for (qsizetype i = 0; i < table.Columns.size(); ++i)
      if (table.Columns[i] == column)
        return resultColumns[i];
    return QString();
  };
  QStringList key;
  for (int i = 0; i < info->PrimaryKeys.Count(); ++i)
    if (info->PrimaryKeys.ValueFromIndex(i) == QLatin1String("-1"))
      key << info->PrimaryKeys.Name(i);
  if (key.isEmpty()) {
    for (int i = 0; i < info->IndexKinds.Count(); ++i) {
      if (info->IndexKinds.ValueFromIndex(i) != QLatin1String("UNIQUE"))
        continue;
      key = info->IndexColumns.Value(info->IndexKinds.Name(i)).split(QLatin1Char(','), Qt::SkipEmptyParts);
      for (QString &column : key)
        column = column.trimmed();
      break;
    }
  }
  // A key the result does not show cannot find its rows: they are then found by
  // their values.
  for (const QString &column : std::as_const(key)) {
    const QString field = resultOf(column);
    if (field.isEmpty()) {
      table.KeyFields.clear();
      break;
    }
    table.KeyFields << field;
  }
  return table;
}
