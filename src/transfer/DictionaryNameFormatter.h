#pragma once

#include "db/DBDictionary.h"
#include "transfer/SqlNameFormatter.h"

// The connected kind's naming rules, as the dictionary answers them, for the code
// that builds statements from task settings.
class TDictionaryNameFormatter : public TSqlNameFormatter {
public:
  explicit TDictionaryNameFormatter(const TDBDictionary &dictionary) : FDictionary(dictionary) {}
  QString FormatObjectName(const QString &name) const override { return FDictionary.FormatObjectName(name); }
  QString GetQualifiedTableName(const QString &schema, const QString &table) const override {
    return FDictionary.GetQualifiedTableName(schema, table);
  }

private:
  const TDBDictionary &FDictionary;
};
