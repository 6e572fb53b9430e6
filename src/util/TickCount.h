#pragma once

#include <functional>

// Milliseconds of a monotonic clock (the system's tick counter): only differences
// between two readings mean anything.
double GetTickCountMs();

// Replaces the clock, so that a test can make time pass at will; an empty function
// restores the system's clock.
void SetTickCountSource(std::function<double()> source);
