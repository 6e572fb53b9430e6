/*
 * Holds the query a TWindowModeQueryScope installs; with none installed, IsWindowMode answers
 * false.
 */
#include "util/RunMode.h"

namespace {
TWindowModeQuery WindowModeQuery = nullptr;
}

TWindowModeQueryScope::TWindowModeQueryScope(TWindowModeQuery query) : THookScope(WindowModeQuery, query) {}

bool IsWindowMode() { return WindowModeQuery && WindowModeQuery(); }
