#pragma once

// QScintilla's headers use Qt's "signals" and "slots" keywords, which this project
// turns off (QT_NO_KEYWORDS); they are defined for these headers only.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
