#include "app/Modules.h"

#include "db/DBModule.h"
#include "log/DebugHelper.h"
#include "log/Logger.h"
#include "settings/AppSettings.h"
#include "settings/GravelinSettings.h"
#include "settings/UserPath.h"
#include "tablecreate/TableCreateModule.h"

void InitializeModules() {
  TDebugHelper::Initialize();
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
