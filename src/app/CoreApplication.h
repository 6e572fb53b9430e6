#pragma once

#include "util/Exception.h"

#include <QCoreApplication>

// The event loop of command-line mode: an exception that escapes an event handler
// goes to the application's handler instead of ending the process.
class TCoreApp : public QCoreApplication {
public:
  TCoreApp(int &argc, char **argv) : QCoreApplication(argc, argv) {}
  bool notify(QObject *receiver, QEvent *event) override;
};

// Shared by both event loops: forwards the exception to TApp::HandleAppException.
void HandleEventException(const std::exception *e);

// Runs dispatch; an exception it raises goes to the application's handler (a
// silent abort goes nowhere) and the event counts as not handled.
template <typename TDispatch> bool GuardedNotify(TDispatch &&dispatch) {
  try {
    return dispatch();
  } catch (const EAbort &) {
  } catch (const std::exception &e) {
    HandleEventException(&e);
  } catch (...) {
    HandleEventException(nullptr);
  }
  return false;
}
