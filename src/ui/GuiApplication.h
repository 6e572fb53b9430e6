#pragma once

#include <QApplication>

// The event loop of window mode: an exception that escapes an event handler is
// logged and shown by the application's handler, and the program goes on.
class TGuiApplication : public QApplication {
public:
  TGuiApplication(int &argc, char **argv) : QApplication(argc, argv) {}
  bool notify(QObject *receiver, QEvent *event) override;
};
