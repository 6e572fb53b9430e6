#include "app/Modules.h"

#include "db/DBModule.h"
#include "log/DebugHelper.h"
#include "log/Logger.h"
#include "settings/AppSettings.h"
#include "settings/GravelinSettings.h"
#include "settings/UserPath.h"
#include "tablecreate/TableCreateModule.h"
#include "util/Exception.h"
#include "util/Folders.h"

#include <cstdio>

namespace {
// A run that needs no settings goes on without the configuration folder (a read-only
// home, a home that is a file): said once, here, and not again by each reader.
void WarnWithoutConfigFolder() {
  try {
    GetAppDataFolder();
  } catch (const std::exception &e) {
    const QString text =
        ExceptionMessage(e) +
        QStringLiteral(": settings are neither read nor kept; the run goes on without them.");
    std::fprintf(stderr, "db2gravelin: warning: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
  }
}
} // namespace

void InitializeModules() {
  TDebugHelper::Initialize();
  WarnWithoutConfigFolder();
  TAppSettings::Load();
  TGravelinSettings::Load();
  ApplyUserPath();
  InitializeDBModule();
  InitializeTableCreateModule();
}

void FinalizeModules() {
  TDebugHelper::Finalize();
  TLog::Finalize();
}
