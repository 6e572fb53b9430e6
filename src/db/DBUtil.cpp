/*
 * Small helpers for the database code: the qualified class name of a kind's role, a one-line text
 * of a connection's logon target, and which field types count as numbers.
 */
#include "db/DBUtil.h"

#include "dataaccess/Connection.h"

QString GetDBClassName(const QString &kind, const QString &role) {
  return QStringLiteral("U") + kind + role + QStringLiteral(".T") + kind + role;
}

QString GetConnectionDescription(const TUniConnection &connection) {
  QString text;
  if (!connection.Username.isEmpty())
    text += connection.Username + QLatin1Char('@');
  if (!connection.Server.isEmpty())
    text += connection.Server + QLatin1Char(':');
  if (connection.Port > 0)
    text += QString::number(connection.Port) + QLatin1Char(':');
  if (!connection.Database.isEmpty())
    text += connection.Database;
  // Only the one separator left when nothing follows it is dropped: user "sa", server "db", port
  // 0, no database gives "sa@db:" and then "sa@db".
  if (text.endsWith(QLatin1Char(':')))
    text.chop(1);
  return text;
}

bool IsNumericFieldType(TFieldType fieldType) {
  switch (fieldType) {
  case ftSmallint:
  case ftInteger:
  case ftWord:
  case ftFloat:
  case ftCurrency:
  case ftBCD:
  case ftAutoInc:
  case ftLargeint:
  case ftShortint:
    return true;
  default:
    return false;
  }
}
