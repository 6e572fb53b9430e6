/*
 * Checks what the application object does with an exception that escapes an event handler: the
 * message goes to the error presenter, a warning-level note goes to the log, exactly one line is
 * written to exception.log in the test's own config folder, and event processing goes on. It also
 * checks the single-instance accessor with its GUI-mode flag, and the main form's title. TTestApp
 * registers itself as the instance for as long as it lives.
 */
#include "app/App.h"
#include "log/ErrorPresenter.h"
#include "log/ExceptionStat.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "support/TestEnvironment.h"
#include "ui/MainForm.h"
#include "ui/WindowServices.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QScopeGuard>

namespace {
// An application object for in-process tests: window mode without a main window.
class TTestApp : public TDataApp {
public:
  // Storing this in FInstance is what lets TApp::GetInstance answer this object, and the
  // destructor clears it. SingleInstanceAndItsMessages needs that, because it expects no instance
  // at its start.
  TTestApp() { FInstance = this; }
  ~TTestApp() override { FInstance = nullptr; }
  // Empty, so GUIMode can be switched on without a main window ever opening.
  void RunGUI() override {}
};

// Throws from its event handler, as a faulty slot would.
class TThrowingObject : public QObject {
public:
  bool event(QEvent *e) override {
    if (e->type() == QEvent::User)
      throw EGravelin(QStringLiteral("boom in a handler"));
    return QObject::event(e);
  }
};
} // namespace

TEST(AppException, EventHandlerExceptionIsLoggedShownAndTheLoopGoesOn) {
  TTempHome home;
  QStringList shown;
  const TErrorPresenterScope presenter([&](const QString &message) { shown.append(message); });
  QString log;
  {
    TTestApp app;
    app.GUIMode = true;
    app.OpenExceptionLog();
    log = home.ConfigPath() + QLatin1Char('/') + app.AppFolderName() + QStringLiteral("/exception.log");
    // This debug line is written before the fault. The single-line assertion at the end shows it
    // never reaches exception.log.
    TLog::Global()->Debug(QStringLiteral("debug line stays out of the exception log"));

    TMemoryLogAppender faults;
    faults.Level = llWarn;
    TLog::Global()->AddAppender(&faults);
    // Removes the appender before `faults` leaves scope, so the global log keeps no pointer to it.
    const auto detach = qScopeGuard([&faults] { TLog::Global()->RemoveAppender(&faults); });

    TThrowingObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // The throw happens inside this call. Reaching the next line is what shows the loop survived
    // it.
    QCoreApplication::processEvents();

    EXPECT_EQ(shown, QStringList({"boom in a handler"}));
    // Handlers are to catch their own: one that did not is noted as a fault.
    EXPECT_TRUE(faults.GetText().contains(
        QStringLiteral("An exception escaped a slot of QObject: boom in a handler")))
        << faults.GetText().toStdString();
    EXPECT_FALSE(TExceptionStat::HasLog()); // cleared after it was shown
    app.CloseExceptionLog();
  }
  const QStringList lines = QString::fromUtf8(ReadBytes(log)).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << log.toStdString();
  // Only the tail is fixed: whatever comes before "] [error]" is not checked.
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] [error]\tboom in a handler")));
}

TEST(AppException, SingleInstanceAndItsMessages) {
  // No TApp exists yet at this point, so the accessor throws.
  EXPECT_THROW(TApp::GetInstance(), EGravelin);
  try {
    TApp::GetInstance();
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "TApp not create.");
  }
  EXPECT_FALSE(TApp::IsGUIMode());
  TTestApp app;
  EXPECT_EQ(TApp::GetInstance(), &app);
  EXPECT_FALSE(TApp::IsGUIMode());
  app.GUIMode = true;
  EXPECT_TRUE(TApp::IsGUIMode());
  const QStringList info = app.GetSystemInfo().split('\n');
  ASSERT_EQ(info.size(), 3);
  EXPECT_TRUE(info[1].startsWith("System Language: "));
  EXPECT_TRUE(info[2].startsWith("System Decimal Separator: "));
}

TEST(MainForm, IsTitledAfterTheProgram) {
  const TWindowServices services{TWindowServices::TParts{}};
  TMainForm form(services);
  form.show();
  EXPECT_EQ(form.windowTitle(), "DB2Gravelin");
  EXPECT_NE(form.findChild<QObject *>("actExit"), nullptr);
}
