/*
 * A process-wide slot for the workspace dialogs. SetWorkspaceDialogs installs or clears it,
 * HasWorkspaceDialogs tests it, and WorkspaceDialogs answers it or raises an error naming the
 * window.
 */
#include "ui/WorkspaceDialogs.h"

#include "util/Exception.h"

namespace {
TWorkspaceDialogs *&Installed() {
  static TWorkspaceDialogs *dialogs = nullptr;
  return dialogs;
}
} // namespace

void SetWorkspaceDialogs(TWorkspaceDialogs *dialogs) { Installed() = dialogs; }

bool HasWorkspaceDialogs() { return Installed() != nullptr; }

TWorkspaceDialogs &WorkspaceDialogs(const QString &what) {
  // With what "import", the error reads "The import window is not part of this build."
  if (!Installed())
    throw EGravelin(QStringLiteral("The ") + what + QStringLiteral(" window is not part of this build."));
  return *Installed();
}
