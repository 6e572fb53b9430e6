#include "app/Modules.h"

#include "db/DBModule.h"
#include "log/DebugHelper.h"
#include "log/Logger.h"
#include "settings/AppSettings.h"
#include "settings/GravelinSettings.h"
#include "settings/UserPath.h"

void InitializeModules() {
  TDebugHelper::Initialize();
  TAppSettings::Load();
  TGravelinSettings::Load();
  ApplyUserPath();
  InitializeDBModule();
}

void FinalizeModules() {
  TDebugHelper::Finalize();
  TLog::Finalize();
}
