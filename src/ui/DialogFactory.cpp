/*
 * Shows the launch dialog at most once per run, only when the setting allows it and a workspace
 * exists.
 */
#include "ui/DialogFactory.h"

#include "settings/AppSettings.h"
#include "ui/WindowServices.h"
#include "ui/WorkspaceDialogs.h"

bool TDialogFactory::ShowLaunchDialogOnce() {
  if (FLaunchShown || !TAppSettings::ShowLaunch || !FServices.HasWorkspace())
    return false;
  FLaunchShown = true;
  FServices.Workspace(QStringLiteral("Start a Task")).ShowLaunchDialog();
  return true;
}
