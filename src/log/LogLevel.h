#pragma once

#include <QString>

enum TLogLevel : unsigned char { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// "[debug]\t" ... "[fatal]\t"; any value outside 1..4 is tagged as debug.
QString LogLevelTag(int level);
