#pragma once

#include <QStringList>

#include <memory>

class TUniConnection;
class TUniQuery;
class TDBObjectFactory;

// The columns of a result, split into LOB columns and the others; the transfer
// dialogs fill their column lists from it.
class TFieldTypesInfo {
public:
  virtual ~TFieldTypesInfo() = default;
  void Clear();

  QStringList FieldNames;     // every column, in result order
  QStringList BlobFieldNames; // the columns of a large-object kind
  QStringList OtherFieldNames;
};

// The columns of a statement's result, read from an empty open (no row is read).
class TQueryFieldTypesInfo : public TFieldTypesInfo {
public:
  TQueryFieldTypesInfo();
  ~TQueryFieldTypesInfo() override;
  void SetConnection(TUniConnection *connection);
  // Errors of the statement reach the caller.
  void Load(const QString &sql);

private:
  std::unique_ptr<TUniQuery> FQuery;
};

// The columns of a table: "select *" (with the row id, except on SQLite) over a
// condition that keeps the result empty.
class TTableFieldTypesInfo : public TFieldTypesInfo {
public:
  void UseObjectFactory(TDBObjectFactory *factory) { FObjectFactory = factory; }
  virtual void Load(const QString &schema, const QString &table);

private:
  TDBObjectFactory *FObjectFactory = nullptr; // not owned
};
