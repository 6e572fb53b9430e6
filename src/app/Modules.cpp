#include "app/Modules.h"

#include "db/DBModule.h"
#include "log/DebugHelper.h"
#include "log/Logger.h"
#include "settings/AppSettings.h"
#include "settings/GravelinSettings.h"

void InitializeModules() {
  TDebugHelper::Initialize();
  TAppSettings::Load();
  TGravelinSettings::Load();
  InitializeDBModule();
}

void FinalizeModules() {
  TDebugHelper::Finalize();
  TLog::Finalize();
}
