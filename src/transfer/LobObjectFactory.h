#pragma once

#include "dataaccess/FieldType.h"

#include <QString>

#include <memory>

class TLobImporter;
class TLobExporter;

// Creates the importers and exporters of the transfer engine; the application
// object keeps one.
class TLobObjectFactory {
public:
  virtual ~TLobObjectFactory() = default;
  // "5" for character LOBs (the memo kind), "1" for any other kind.
  virtual QString GetBlobKindCode(TFieldType fieldType) const;
  // Nothing to show in this edition.
  virtual void ShowSupportInfo() {}
  // Both work on the application's connection; the caller owns the result.
  virtual std::unique_ptr<TLobImporter> CreateImporter() const;
  std::unique_ptr<TLobExporter> CreateExporter() const;
};
