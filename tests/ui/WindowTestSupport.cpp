#include "WindowTestSupport.h"

#include "db/DBLogon.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "support/DatabaseSupport.h"
#include "tablecreate/TableCreateModule.h"
#include "transfer/LobObjectFactory.h"
#include "uikit/UIUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void TScriptedDialogs::ShowMessage(QWidget *, const QString &text) { Messages << text; }

void TScriptedDialogs::ShowError(QWidget *, const QString &title, const QString &text) {
  ErrorTitles << title;
  Errors << text;
}

bool TScriptedDialogs::Confirm(QWidget *, const QString &text) {
  Questions << text;
  // With no scripted answer the question counts as declined; each answer is used once.
  return !ConfirmAnswers.isEmpty() && ConfirmAnswers.dequeue();
}

bool TScriptedDialogs::Ask(QWidget *, const QString &title, const QString &text, bool yesByDefault) {
  AskTitles << title;
  Questions << text;
  AskYesByDefault << yesByDefault;
  return !AskAnswers.isEmpty() && AskAnswers.dequeue();
}

TUserChoice TScriptedDialogs::Choose(QWidget *, const QString &, const QString &text,
                                     const QString &yesCaption, const QString &noCaption) {
  // Recorded as the text with both captions: "Save?" with "Yes" and "No" becomes "Save? [Yes/No]".
  Choices << text + QStringLiteral(" [") + yesCaption + QLatin1Char('/') + noCaption + QLatin1Char(']');
  ChoiceButtons << yesCaption + QLatin1Char('/') + noCaption;
  Questions << text;
  return ChoiceAnswers.isEmpty() ? TUserChoice::Cancel : ChoiceAnswers.dequeue();
}

QString TScriptedDialogs::GetText(QWidget *, const QString &title, const QString &prompt,
                                  const QString &proposed) {
  TextPrompts << title + QStringLiteral(": ") + prompt;
  // Unscripted, this returns the proposed text unchanged.
  return TextAnswers.isEmpty() ? proposed : TextAnswers.dequeue();
}

bool TScriptedDialogs::GetFont(QWidget *, QFont &font) {
  // Returning false leaves the caller's font untouched.
  if (FontAnswers.isEmpty())
    return false;
  font = FontAnswers.dequeue();
  return true;
}

// Records the command line but starts nothing, and always reports success.
bool TScriptedDialogs::StartProgram(const QString &program, const QStringList &arguments) {
  StartedPrograms << (QStringList{program} + arguments);
  return true;
}

QString TScriptedDialogs::GetOpenFileName(QWidget *, const QString &filter, const QString &) {
  FileFilters << filter;
  return FileAnswers.isEmpty() ? QString() : FileAnswers.dequeue();
}

QString TScriptedDialogs::GetSaveFileName(QWidget *, const QString &filter, const QString &) {
  FileFilters << filter;
  return FileAnswers.isEmpty() ? QString() : FileAnswers.dequeue();
}

QString TScriptedDialogs::GetExistingDirectory(QWidget *, const QString &) {
  // Shares FileAnswers with the open and save dialogs, so scripted names are used in call order
  // across all three. No filter is recorded here.
  return FileAnswers.isEmpty() ? QString() : FileAnswers.dequeue();
}

bool TScriptedDialogs::OpenUrl(const QUrl &url) {
  OpenedUrls << url;
  return true;
}

void WhenModalShows(std::function<void(QWidget *modal)> action) {
  // The modal already active is remembered so it is not mistaken for the new one. QPointer turns
  // null if that modal is destroyed.
  QPointer<QWidget> before = QApplication::activeModalWidget();
  // Parented to qApp so the timer outlives this call. It fires every 10 ms from whatever event
  // loop is running, including the modal's exec loop.
  auto *timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, before, action] {
    QWidget *modal = QApplication::activeModalWidget();
    // Keeps polling while there is no modal, only the old one, or a new one not yet visible.
    if (!modal || modal == before || !modal->isVisible())
      return;
    // The timer is stopped before the action runs. The action may start nested event loops, and a
    // running timer could fire again inside them.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

// Processes events in slices of up to 20 ms between checks. done() is asked once more at the end,
// so a condition met at the deadline still counts.
bool WaitFor(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Windows closed outside an event loop are freed only when asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

// Services is built in the initializer, before the modules and collaborators are set up. The hooks
// are made last and are freed with the object.
TWindowTestApp::TWindowTestApp() : Services(ProgramWindowParts(nullptr)) {
  InitializeDBModule();
  InitializeTableCreateModule();
  CreateCollaborators();
  GUIMode = true;
  FHooks = std::make_unique<TWindowHooks>();
}

TWindowTestApp::~TWindowTestApp() = default;

std::unique_ptr<TLobObjectFactory> TWindowTestApp::CreateLobObjectFactory() {
  return std::make_unique<TLobObjectFactory>();
}

// Swaps in a maker of TTestQueryForm and keeps the old maker, which the destructor puts back.
// Nested instances therefore restore in reverse order.
TTestQueryForms::TTestQueryForms(TWindowServices &services)
    : FServices(services),
      FPrevious(std::exchange(services.Parts().QueryForms, [](const TWindowServices &, QWidget *parent) {
        return new TTestQueryForm(parent);
      })) {}

TTestQueryForms::~TTestQueryForms() { FServices.Parts().QueryForms = FPrevious; }

void ConnectBackend(TWindowTestApp &app, TBackend backend, const QTemporaryDir &dir,
                    TUniConnection *&connection) {
  // Postgres uses the app's own factory; any other backend first switches the app to the SQLite
  // kind.
  TDBObjectFactory *factory =
      backend == bPostgres ? app.DBObjectFactory.get() : app.UseDBKind(QStringLiteral("SQLite"));
  connection = factory->GetConnection();
  if (backend == bPostgres)
    ConnectPg(*connection);
  else
    ConnectSQLite(*connection, dir);
}

void TypeSQLiteLogon(QWidget *modal, const QString &file) {
  auto *kind = FindComponentOrFail<QComboBox>(modal, "cbbDBKind");
  kind->setCurrentIndex(kind->findText("SQLite"));
  // setCurrentIndex alone does not emit activated, the signal a user's pick sends, so it is
  // emitted by hand.
  Q_EMIT kind->activated(kind->currentIndex());
  // Controls are looked up within the page that holds the file edit, so a same-named control on
  // another kind's page is not picked.
  QWidget *page =
      FindComponentOrFail(modal, "SQLiteLogonForm")->findChild<QWidget *>("edtDatabaseFile")->parentWidget();
  auto *edit = FindComponentOrFail<QLineEdit>(page, "edtDatabaseFile");
  edit->clear();
  QTest::keyClicks(edit, file);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
}
