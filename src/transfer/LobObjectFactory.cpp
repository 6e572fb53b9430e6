/*
 * Default factory: maps a field type to a LOB kind code and hands out new importer and exporter
 * objects, each owned by the caller through a unique_ptr.
 */
#include "transfer/LobObjectFactory.h"

#include "transfer/LobExporter.h"
#include "transfer/LobImporter.h"

QString TLobObjectFactory::GetBlobKindCode(TFieldType fieldType) const {
  return fieldType == ftMemo ? QStringLiteral("5") : QStringLiteral("1");
}

std::unique_ptr<TLobImporter> TLobObjectFactory::CreateImporter() const {
  return std::make_unique<TLobImporter>();
}

std::unique_ptr<TLobExporter> TLobObjectFactory::CreateExporter() const {
  return std::make_unique<TLobExporter>();
}
