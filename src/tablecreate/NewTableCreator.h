#pragma once

#include <QString>

class TDBObjectFactory;

// The object tree's "Create Table": a creator of the session's kind, a command and
// an empty proposal, shown in the create-table dialog.
class TNewTableCreator {
public:
  // True when a table was created.
  bool Execute(TDBObjectFactory *factory);
  // The table name the dialog ended with.
  const QString &TableName() const { return FTableName; }

private:
  QString FTableName;
};
