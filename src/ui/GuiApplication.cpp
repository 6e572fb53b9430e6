#include "ui/GuiApplication.h"

#include "app/CoreApplication.h"
#include "util/Exception.h"

bool TGuiApplication::notify(QObject *receiver, QEvent *event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EAbort &) {
    return false;
  } catch (const std::exception &e) {
    HandleEventException(&e);
  } catch (...) {
    HandleEventException(nullptr);
  }
  return false;
}
