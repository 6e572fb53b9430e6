/*
 * Ties a task file to the objects that load, run and log it by its extension alone. ExtensionOf
 * cuts the suffix, and IsSessionFile, CreateSession and CreateExecutor compare it with the same
 * two constants, so all three agree on which files are tasks. CreateOutputer looks at the log file
 * name only.
 */
#include "tasks/SessionObjectFactory.h"

#include "tasks/SessionExecutor.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LogConvertOutputer.h"

namespace {
const QLatin1String ImportExt(".ilt");
const QLatin1String ExportExt(".elt");
} // namespace

QString TGravelinSessionObjectFactory::ExtensionOf(const QString &fileName) {
  // "a.b.ilt" gives ".ilt"; "task" with no dot gives an empty text, which matches neither
  // extension.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : fileName.mid(dot);
}

bool TGravelinSessionObjectFactory::IsSessionFile(const QString &fileName) const {
  const QString ext = ExtensionOf(fileName);
  return ext == ImportExt || ext == ExportExt;
}

std::unique_ptr<TTaskSession> TGravelinSessionObjectFactory::CreateSession(const QString &fileName) const {
  const QString ext = ExtensionOf(fileName);
  std::unique_ptr<TTaskSession> task;
  if (ext == ImportExt)
    task = std::make_unique<TLobImportSession>();
  else if (ext == ExportExt)
    task = std::make_unique<TLobExportSession>();
  // Only a task of a known kind is loaded; any other extension returns a null pointer without
  // touching the file.
  if (task)
    task->LoadFromFile(fileName);
  return task;
}

std::unique_ptr<TSessionExecutor>
TGravelinSessionObjectFactory::CreateExecutor(const QString &fileName) const {
  const QString ext = ExtensionOf(fileName);
  if (ext == ImportExt)
    return std::make_unique<TLobImportSessionExecutor>();
  if (ext == ExportExt)
    return std::make_unique<TLobExportSessionExecutor>();
  // Null for any other extension, so a caller must check before running.
  return nullptr;
}

std::unique_ptr<TOutputer> TGravelinSessionObjectFactory::CreateOutputer(const QString &,
                                                                         const QString &logFileName) const {
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFileName(logFileName);
  return outputer;
}
