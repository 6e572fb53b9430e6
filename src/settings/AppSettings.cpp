/*
 * Reads and writes the launch-dialog flag in the per-user store, stored inverted under the name
 * "NotShowLaunch".
 */
#include "settings/AppSettings.h"

#include "settings/RegistryStore.h"
#include "util/StrUtils.h"

bool TAppSettings::ShowLaunch = true;

void TAppSettings::Load() {
  const QString text = RegReadString(KeyPath, QStringLiteral("NotShowLaunch"));
  // A missing or unparsable value counts as false, so by default the dialog is shown.
  ShowLaunch = !StrToBoolDef(text, false);
}

void TAppSettings::Save() {
  RegWriteString(KeyPath, QStringLiteral("NotShowLaunch"), BoolToStr(!ShowLaunch));
}
