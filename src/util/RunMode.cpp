#include "util/RunMode.h"

namespace {
TWindowModeQuery WindowModeQuery = nullptr;
}

void SetWindowModeQuery(TWindowModeQuery query) { WindowModeQuery = query; }

bool IsWindowMode() { return WindowModeQuery && WindowModeQuery(); }
