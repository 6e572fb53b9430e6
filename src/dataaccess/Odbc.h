#pragma once

// Small helpers over the ODBC API shared by the connection, query and metadata
// classes. Only the data-access layer includes this header.

#include "dataaccess/DatabaseError.h"
#include "dataaccess/OdbcHandle.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QString>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16 code units");

namespace Odbc {
// The diagnostic records of a handle as one text, and the first SQLSTATE.
QString Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, QString *sqlState = nullptr,
                    int *nativeError = nullptr);
// Raises EDatabaseError with the handle's diagnostics when ret is not a success.
// fallback is the message when the driver left no diagnostic.
void Check(SQLRETURN ret, SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback);
inline SQLWCHAR *W(const QString &text) {
  return reinterpret_cast<SQLWCHAR *>(
      const_cast<char16_t *>(reinterpret_cast<const char16_t *>(text.utf16())));
}
inline QString FromW(const SQLWCHAR *text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}
} // namespace Odbc
