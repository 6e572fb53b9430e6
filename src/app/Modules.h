#pragma once

// Start-up and shut-down of the process-wide services, in dependency order:
// the logger registry and the debug memory log, the settings, the class registry.
// Initialization failures raise (the caller ends the process with status 1).
void InitializeModules();
void FinalizeModules();
