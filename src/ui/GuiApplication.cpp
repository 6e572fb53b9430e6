#include "ui/GuiApplication.h"

#include "app/CoreApplication.h"
#include "log/Logger.h"

namespace {
// Slots run their work through RunGuarded; an exception that still reaches the event
// loop is a fault of the window code, noted as such before the application's
// handler shows it.
void NoteEscapedException(const QObject *receiver, const QString &message) {
  try {
    TLog::Global()->Warn(QStringLiteral("An exception escaped a slot of ") +
                         QString::fromLatin1(receiver ? receiver->metaObject()->className() : "an object") +
                         QStringLiteral(": ") + message);
  } catch (...) {
    // the handler below still shows the message
  }
}
} // namespace

bool TGuiApplication::notify(QObject *receiver, QEvent *event) {
  return GuardedNotify([&] {
    try {
      return QApplication::notify(receiver, event);
    } catch (const EAbort &) {
      throw;
    } catch (const std::exception &e) {
      NoteEscapedException(receiver, ExceptionMessage(e));
      throw;
    } catch (...) {
      NoteEscapedException(receiver, QStringLiteral("Unknown exception"));
      throw;
    }
  });
}
