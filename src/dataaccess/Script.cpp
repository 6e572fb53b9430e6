/*
 * Splits a script into statements and runs them one by one on the shared connection, each through
 * a new TUniQuery. SplitStatements scans the text once: it copies quoted literals whole, drops
 * comments and cuts at each semicolon. Execute runs each piece in order and records the last one
 * that returned columns. OnError decides whether a failure ends the run.
 */
#include "dataaccess/Script.h"

#include "dataaccess/Query.h"

TUniScript::TUniScript(TUniConnection *connection) : Connection(connection) {}

TUniScript::~TUniScript() = default;

QStringList TUniScript::SplitStatements(const QString &text) {
  QStringList statements;
  QString current;
  const qsizetype n = text.size();
  qsizetype i = 0;
  // Trims what has gathered and keeps it only when non-empty, so ";;" or a trailing ";" adds no
  // empty statement.
  const auto flush = [&]() {
    const QString statement = current.trimmed();
    if (!statement.isEmpty())
      statements << statement;
    current.clear();
  };
  while (i < n) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      qsizetype j = i + 1;
      while (j < n) {
        if (text.at(j) == c) {
          // A doubled quote is an escaped quote, so 'it''s; ok' stays one literal with its
          // semicolon. An unclosed literal runs to the end of the text.
          if (j + 1 < n && text.at(j + 1) == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      current += text.mid(i, j - i + 1);
      i = j + 1;
    } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
      // A line comment is dropped: alone it would be a statement of its own.
      qsizetype j = text.indexOf(QLatin1Char('\n'), i);
      i = j < 0 ? n : j;
    } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
      const qsizetype j = text.indexOf(QLatin1String("*/"), i + 2);
      i = j < 0 ? n : j + 2;
      current += QLatin1Char(' ');
    } else if (c == QLatin1Char(';')) {
      flush();
      ++i;
    } else {
      current += c;
      ++i;
    }
  }
  flush();
  return statements;
}

int TUniScript::Execute() {
  if (!Connection)
    throw EDatabaseError(QStringLiteral("Connection is not set."));
  int succeeded = 0;
  // Results of an earlier call are cleared first, so both fields describe only this call.
  LastResultStatement.clear();
  LastResult.reset();
  const QStringList statements = SplitStatements(SQL);
  for (const QString &statement : statements) {
    try {
      auto query = std::make_unique<TUniQuery>(Connection);
      query->ParamCheck = false;
      query->SetSQL(statement);
      if (StepRunner)
        StepRunner(QStringLiteral("Running the statement…"), [&query] { query->Execute(); });
      else
        query->Execute();
      if (query->FieldCount() > 0) {
        LastResultStatement = statement;
        // Moving the query out keeps it open after the loop. Otherwise it is destroyed at the end
        // of this iteration.
        if (KeepLastResult)
          LastResult = std::move(query);
      }
      ++succeeded;
    } catch (const EDatabaseError &error) {
      TErrorAction action = eaFail;
      if (OnError)
        OnError(error, statement, action);
      // eaFail rethrows the driver's error. eaAbort leaves the loop and returns the count so far.
      // eaContinue goes on to the next statement. A failed statement never counts.
      if (action == eaFail)
        throw;
      if (action == eaAbort)
        break;
    }
  }
  return succeeded;
}
