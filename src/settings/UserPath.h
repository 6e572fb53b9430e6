#pragma once

#include <QString>

// Adds folder to the user's program search path when it is not yet part of it:
// the per-user value "Environment"/"Path" of the store (":"-separated) and this
// process's PATH, so programs started from now on find what the folder holds.
void AddFolderToUserPath(const QString &folder);
// Re-applies the stored user path: appends each stored folder missing
// from this process's PATH (called at start-up).
void ApplyUserPath();
