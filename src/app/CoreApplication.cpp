/*
 * Hands exceptions that escape event dispatch in command-line mode to the application's handler.
 */
#include "app/CoreApplication.h"

#include "app/App.h"
#include "log/Logger.h"
#include "util/Exception.h"

void HandleEventException(const std::exception *e) {
  const QString message = e ? ExceptionMessage(*e) : QStringLiteral("Unknown exception");
  try {
    TApp::GetInstance()->HandleAppException(message);
  } catch (...) {
    // The handler itself failing must not throw out of notify, so the message goes to the debug
    // log instead.
    TLog::Global()->Debug(message);
  }
}

bool TCoreApp::notify(QObject *receiver, QEvent *event) {
  return GuardedNotify([&] { return QCoreApplication::notify(receiver, event); });
}
