#pragma once

// Upper bound on how many records may pass between two progress updates; the
// application sets it when it starts.
inline int MaxProgressInterval = 1000;
