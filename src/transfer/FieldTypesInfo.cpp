/*
 * Finds the column names of a statement's or a table's result and sorts them into LOB columns and
 * the others. TQueryFieldTypesInfo opens its own forward-only query, reads the field list and
 * closes the query again. TTableFieldTypesInfo builds a select over the table that never returns
 * rows, using the factory's dictionary for the table name. It hands that select to a temporary
 * TQueryFieldTypesInfo and copies the lists back.
 */
#include "transfer/FieldTypesInfo.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "util/Exception.h"

void TFieldTypesInfo::Clear() {
  FieldNames.clear();
  BlobFieldNames.clear();
  OtherFieldNames.clear();
}

TQueryFieldTypesInfo::TQueryFieldTypesInfo() : FQuery(std::make_unique<TUniQuery>()) {
  // The query is set forward-only with FetchRows 1, since only the field list of the opened result
  // is read.
  FQuery->UniDirectional = true;
  FQuery->FetchRows = 1;
}

TQueryFieldTypesInfo::~TQueryFieldTypesInfo() = default;

void TQueryFieldTypesInfo::SetConnection(TUniConnection *connection) { FQuery->SetConnection(connection); }

void TQueryFieldTypesInfo::Load(const QString &sql) {
  // The lists are cleared first, so a statement that fails to open leaves them empty rather than
  // holding the previous result.
  Clear();
  FQuery->Close();
  FQuery->SetSQL(sql);
  FQuery->Open();
  for (int i = 0; i < FQuery->FieldCount(); ++i) {
    const TUniField &field = FQuery->Field(i);
    // Each column lands in FieldNames and in exactly one of the two split lists, keeping result
    // order in all three.
    FieldNames << field.Name;
    (field.IsLob() ? BlobFieldNames : OtherFieldNames) << field.Name;
  }
  FQuery->Close();
}

void TTableFieldTypesInfo::Load(const QString &schema, const QString &table) {
  Clear();
  if (!FObjectFactory)
    throw EGravelin(QStringLiteral("There is no database connection."));
  TUniConnection *connection = FObjectFactory->GetConnection();
  TQueryFieldTypesInfo info;
  info.SetConnection(connection);
  // The provider name is compared in lower case; only SQLite gets a plain "*", and every other
  // provider is first asked for the row id as well.
  const QString columns = connection->ProviderName.toLower() == QLatin1String("sqlite")
                              ? QStringLiteral("*")
                              : QStringLiteral("*,rowid");
  const QString from = QStringLiteral(" from ") +
                       FObjectFactory->GetDBDictionary()->GetQualifiedTableName(schema, table) +
                       QStringLiteral(" where 1=0");
  try {
    info.Load(QStringLiteral("select ") + columns + from);
  } catch (const std::exception &) {
    // A server without a row-id column still lists the table's own columns; a
    // missing table fails again here and reaches the caller.
    if (columns == QLatin1String("*"))
      throw;
    // This retry runs only after the statement with the row id has failed; an exception from the
    // plain statement propagates.
    info.Load(QStringLiteral("select *") + from);
  }
  // The lists are copied only after a successful load, so an exception leaves this object's lists
  // empty after the Clear above.
  FieldNames = info.FieldNames;
  BlobFieldNames = info.BlobFieldNames;
  OtherFieldNames = info.OtherFieldNames;
}
