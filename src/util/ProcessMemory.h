#pragma once

#include <QtGlobal>

// Peak resident memory of this process in bytes (-1 when unknown), and a reset of
// that mark so the next measurement starts from the current size (Linux).
qint64 PeakRss();
void ResetPeakRss();
