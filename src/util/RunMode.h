#pragma once

// Whether the program runs with its windows. The application object answers once
// it exists; library code run without one (tests, tools) counts as unattended.
using TWindowModeQuery = bool (*)();
void SetWindowModeQuery(TWindowModeQuery query);
bool IsWindowMode();
