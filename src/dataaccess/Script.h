#pragma once

#include "dataaccess/DatabaseError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TUniConnection;
class TUniQuery;

// What a script does after a failed statement.
enum TErrorAction { eaFail, eaAbort, eaContinue };

// Runs a text of several statements, split at ";" outside quotes and comments, in
// order on one connection.
class TUniScript {
public:
  explicit TUniScript(TUniConnection *connection = nullptr);
  ~TUniScript();
  TUniScript(const TUniScript &) = delete;
  TUniScript &operator=(const TUniScript &) = delete;

  TUniConnection *Connection;
  QString SQL;
  // Called for every failed statement with the driver's error; action starts as
  // eaFail (the error leaves Execute), the handler may choose eaAbort (stop
  // quietly) or eaContinue. The handler may also raise its own exception.
  std::function<void(const EDatabaseError &error, const QString &statement, TErrorAction &action)> OnError;

  // The last statement of the latest Execute that returned rows; empty when none did.
  QString LastResultStatement;
  // Set before Execute: the result of that statement is kept open in LastResult,
  // unread, so that it can be shown without running the statement again.
  bool KeepLastResult = false;
  std::unique_ptr<TUniQuery> LastResult;

  // Runs every statement; answers the number that ran without error.
  int Execute();
  // Runs each statement's execution (database work only), as a row set's StepRunner
  // does; none runs it here and now.
  std::function<void(const QString &what, const std::function<void()> &work)> StepRunner;
  // Statements of a text, trimmed, empty ones left out.
  static QStringList SplitStatements(const QString &text);
};
