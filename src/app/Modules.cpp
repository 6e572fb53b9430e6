#include "app/Modules.h"

#include "db/DBModule.h"
#include "log/DebugHelper.h"
#include "log/Logger.h"
#include "settings/AppSettings.h"
#include "settings/GravelinSettings.h"
#include "tablecreate/TableCreateModule.h"

void InitializeModules() {
  TDebugHelper::Initialize();
  TAppSettings::Load();
  TGravelinSettings::Load();
  InitializeDBModule();
  InitializeTableCreateModule();
}

void FinalizeModules() {
  TDebugHelper::Finalize();
  TLog::Finalize();
}
