/*
 * Wraps ODBC diagnostics and handle release. Check turns a failed return code into an
 * EDatabaseError that carries the handle's diagnostic text, SQLSTATE and native code. The Free
 * functions are the deleters that the handle owners in OdbcHandle.h call.
 */
#include "dataaccess/Odbc.h"

#include <QStringList>

namespace Odbc {

QString Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, QString *sqlState, int *nativeError) {
  QStringList messages;
  // Reads at most 19 diagnostic records and stops at the first record the driver does not return.
  for (SQLSMALLINT record = 1; record < 20; ++record) {
    // Holds the five SQLSTATE characters plus the terminator the driver writes.
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR text[2048];
    SQLSMALLINT length = 0;
    const SQLRETURN ret = SQLGetDiagRecW(handleType, handle, record, state, &native, text,
                                         SQLSMALLINT(sizeof(text) / sizeof(text[0])), &length);
    if (!SQL_SUCCEEDED(ret))
      break;
    // Only the first record supplies the SQLSTATE and native error; any later records add only
    // their text.
    if (record == 1) {
      if (sqlState)
        *sqlState = FromW(state, 5);
      if (nativeError)
        *nativeError = int(native);
    }
    // The driver reports the full message length even when it cut the text to fit the buffer, so
    // the length is clamped to the 2047 characters that can be there.
    length = std::min<SQLSMALLINT>(length, SQLSMALLINT(sizeof(text) / sizeof(text[0]) - 1));
    messages << FromW(text, length).trimmed();
  }
  return messages.join(QLatin1Char('\n'));
}

void Check(SQLRETURN ret, SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback) {
  // SQL_NO_DATA counts as success, so a catalog call or fetch with nothing to return raises no
  // error.
  if (SQL_SUCCEEDED(ret) || ret == SQL_NO_DATA)
    return;
  QString state;
  int native = 0;
  // Without a handle there are no diagnostics to read, so the fallback message is used.
  QString message = handle ? Diagnostics(handleType, handle, &state, &native) : QString();
  if (message.isEmpty())
    message = fallback;
  throw EDatabaseError(message, state, native);
}

void FreeEnvironment(void *handle) { SQLFreeHandle(SQL_HANDLE_ENV, handle); }

void FreeConnection(void *handle) {
  // Disconnects before freeing, because a connection handle that is still connected cannot be
  // freed.
  SQLDisconnect(handle);
  SQLFreeHandle(SQL_HANDLE_DBC, handle);
}

void FreeStatement(void *handle) {
  SQLFreeStmt(handle, SQL_CLOSE);
  SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

} // namespace Odbc
