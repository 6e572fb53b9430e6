/*
 * Runs work on a worker thread while this thread spins a local event loop: for a short delay with
 * user input held back, then, if the work still runs, under an application-modal busy dialog.
 * After the join, the work's exception is raised again, or EStepCancelled when Cancel had been
 * pressed; a cancelled step that ends without an exception returns normally.
 */
#include "uikit/BusyStep.h"

#include "uikit/GuardedSlot.h"
#include "util/Exception.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

void RunBusyStep(QWidget *parent, const QString &what, const std::function<void()> &work,
                 const std::function<void()> &cancel) {
  QEventLoop loop;
  std::exception_ptr failure;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // done is set before the quit is queued, so the loop that wakes up sees it.
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // A short step shows nothing: paint goes on, user input waits.
  QTimer moment;
  moment.setSingleShot(true);
  QObject::connect(&moment, &QTimer::timeout, &loop, &QEventLoop::quit);
  moment.start(BusyStepDelayMs);
  if (!done)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  moment.stop();
  bool cancelled = false;
  if (!done) {
    // The dialog is modal to the whole program: nothing else can use what the step
    // uses until it ends.
    QProgressDialog dialog(what, QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("dlgBusy"));
    dialog.setWindowTitle(QStringLiteral("Please wait"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
      if (cancelled)
        return;
      cancelled = true;
      dialog.setLabelText(QStringLiteral("Cancelling…"));
      dialog.setCancelButtonText(QString());
      RunGuarded(cancel);
    });
    dialog.show();
    // exec is entered again until done, so an earlier quit, such as the timer's, does not end the
    // wait.
    while (!done)
      loop.exec();
  }
  worker.join();
  if (!failure)
    return;
  if (!cancelled)
    std::rethrow_exception(failure);
  throw EStepCancelled();
}
