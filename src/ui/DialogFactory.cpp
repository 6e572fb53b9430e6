#include "ui/DialogFactory.h"

#include "settings/AppSettings.h"
#include "ui/WorkspaceDialogs.h"

bool TDialogFactory::ShowLaunchDialogOnce() {
  if (FLaunchShown || !TAppSettings::ShowLaunch || !HasWorkspaceDialogs())
    return false;
  FLaunchShown = true;
  WorkspaceDialogs(QStringLiteral("Start a Task")).ShowLaunchDialog();
  return true;
}
