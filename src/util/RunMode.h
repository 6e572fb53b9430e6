#pragma once

#include "util/HookScope.h"

// Whether the program runs with its windows. The application object answers once
// it exists; library code run without one (tests, tools) counts as unattended.
using TWindowModeQuery = bool (*)();
// Installs query for the life of the object.
class TWindowModeQueryScope : public THookScope<TWindowModeQuery> {
public:
  explicit TWindowModeQueryScope(TWindowModeQuery query);
};
bool IsWindowMode();
