/*
 * Supplies SQLite's type lists, its helper and its default-value clauses to the shared table
 * creator. The constructor runs Initialize, which pulls the type lists and the helper from the
 * overrides below.
 */
#include "tablecreate/SQLiteTableCreator.h"

#include "db/DBHelper.h"

// Initialize is called here, not in the base constructor, so its virtual calls reach these
// overrides.
TSQLiteTableCreator::TSQLiteTableCreator() { Initialize(); }

std::unique_ptr<TDBHelper> TSQLiteTableCreator::CreateDBHelper() const {
  return std::make_unique<TSQLiteDBHelper>();
}

void TSQLiteTableCreator::InitFieldTypes(QStringList &types, QString &defaultType) const {
  types = {QStringLiteral("integer"),   QStringLiteral("bigint"),       QStringLiteral("real"),
           QStringLiteral("double"),    QStringLiteral("numeric"),      QStringLiteral("decimal(18, 2)"),
           QStringLiteral("char(254)"), QStringLiteral("varchar(255)"), QStringLiteral("text"),
           QStringLiteral("date"),      QStringLiteral("time"),         QStringLiteral("timestamp"),
           QStringLiteral("boolean"),   QStringLiteral("blob"),         QStringLiteral("clob")};
  // Initialize may replace this with the import settings' default type.
  defaultType = QStringLiteral("varchar(255)");
}

void TSQLiteTableCreator::InitLobTypes(QStringList &types) const {
  // Initialize adds the helper's wide clob type name when it is missing from this list.
  types = {QStringLiteral("blob"), QStringLiteral("clob"), QStringLiteral("text")};
}

// Text defaults are quoted with their own quotes doubled; numbers and booleans
// stay bare so the column's affinity keeps them numeric.
QString TSQLiteTableCreator::GetDefaultValueSql(const QString &fieldType, const QString &value) const {
  const QString type = fieldType.toLower();
  // The whole lowercased type must equal "timestamp", so "timestamp(3)" gets an ordinary default.
  // The value itself is ignored.
  if (type == QLatin1String("timestamp"))
    return QStringLiteral(" DEFAULT CURRENT_TIMESTAMP ");
  // A boolean value other than true or false falls through, so "1" still gives " DEFAULT 1 ".
  if (type == QLatin1String("boolean")) {
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      return QStringLiteral(" DEFAULT 1 ");
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      return QStringLiteral(" DEFAULT 0 ");
  }
  bool number = false;
  value.toDouble(&number);
  if (number)
    return QStringLiteral(" DEFAULT ") + value + QLatin1Char(' ');
  return QStringLiteral(" DEFAULT '") + DBHelper()->EscapeText(value) + QStringLiteral("' ");
}
