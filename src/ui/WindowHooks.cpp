#include "ui/WindowHooks.h"

#include "app/CommandLineHelp.h"
#include "db/DBObjectFactory.h"
#include "ui/CreateTableDlg.h"
#include "ui/GuiApplication.h"
#include "ui/LogonDialog.h"
#include "ui/MainForm.h"
#include "ui/TransferDialogs.h"
#include "ui/WindowServices.h"
#include "uikit/Icons.h"
#include "uikit/UserDialogs.h"

#include "util/Exception.h"

#include <QApplication>

#include <cstdio>

namespace {
void ShowErrorDialog(const QString &message) {
  if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
    UserDialogs().ShowError(QApplication::activeWindow(), QString(), message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// An SSH server key the known-hosts file does not hold is accepted only when the
// user says so; command-line runs have no one to ask and refuse it.
bool AskAboutHostKey(const TSSHHostKeyInfo &info) {
  return UserDialogs().Confirm(QApplication::activeWindow(), SSHHostKeyQuestion(info));
}

// The logon dialog; choosing another database kind in it moves the application to
// a session of that kind.
bool RunLogonForm(TDBLogon &logon) {
  return RunLogonDialog(
      logon, [](const QString &kind) { return TGravelin::Instance()->UseDBKind(kind)->GetDBLogon(); });
}

// Qt ends the process when its window system is not there; the user is told how
// to run instead.
void CheckDisplay() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  const bool found = platform.isEmpty()                              ? x11 || wayland
                     : platform.startsWith(QLatin1String("xcb"))     ? x11
                     : platform.startsWith(QLatin1String("wayland")) ? wayland
                                                                     : true;
  if (!found)
    throw EGravelin(QStringLiteral("no display: run with a task= or sql= argument, or set DISPLAY"));
}

void RunWindowMode(TGravelin &) {
  CheckDisplay();
  TGuiApplication guiApp(TApp::Argc(), TApp::Argv());
  NameApplication();
  const TWindowHooks hooks;
  TTransferDialogs dialogs;
  const TWindowServices services(ProgramWindowParts(&dialogs));
  TMainForm mainForm(services);
  mainForm.SetFileToOpen(FileToOpenInWindow(TApp::Arguments()));
  mainForm.show();
  guiApp.exec();
}
} // namespace

TWindowHooks::TWindowHooks()
    : FLogonForm(RunLogonForm), FHostKeys(AskAboutHostKey),
      // Owned by its command, so it has no parent window; it opens centred on the screen.
      FCreateTable([] { return std::make_unique<TCreateTableDlg>(); }), FErrors(ShowErrorDialog) {}

void NameApplication() {
  QApplication::setApplicationName(QStringLiteral("DB2Gravelin"));
  // The desktop entry db2gravelin.desktop names the windows' icon and group.
  QApplication::setDesktopFileName(QStringLiteral("db2gravelin"));
  QApplication::setWindowIcon(AppIcon());
}

TGravelin::TGuiRunner WindowModeRunner() { return RunWindowMode; }
