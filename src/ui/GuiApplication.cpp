#include "ui/GuiApplication.h"

#include "app/CoreApplication.h"

bool TGuiApplication::notify(QObject *receiver, QEvent *event) {
  return GuardedNotify([&] { return QApplication::notify(receiver, event); });
}
