#pragma once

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
