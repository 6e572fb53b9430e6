#pragma once

#include <QString>

#include <functional>

class QWidget;

#include "dataaccess/DatabaseError.h"

// What a step raises when it was cancelled and ended with a failure.
class EStepCancelled : public EDatabaseError {
public:
  EStepCancelled() : EDatabaseError(QStringLiteral("Cancelled.")) {}
};

// Runs a slow step (database or file work that touches no widget) on a worker thread
// while the window's thread goes on painting. User input is held back; when the step
// lasts longer than a moment, a dialog (object name "dlgBusy") says what runs and
// offers Cancel, which calls cancel in the window's thread. An exception of the work
// is raised again here; work that failed after Cancel raises EStepCancelled instead.
void RunBusyStep(QWidget *parent, const QString &what, const std::function<void()> &work,
                 const std::function<void()> &cancel);

// How long a step runs before its dialog shows.
constexpr int BusyStepDelayMs = 300;
