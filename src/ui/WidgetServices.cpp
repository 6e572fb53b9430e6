#include "ui/WidgetServices.h"

#include "app/Gravelin.h"
#include "db/SSHConnection.h"
#include "log/ErrorPresenter.h"
#include "ui/GuiApplication.h"
#include "ui/MainForm.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {
void ShowErrorDialog(const QString &message) {
  if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("DB2Gravelin"), message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// An SSH server key the known-hosts file does not hold is accepted only when the
// user says so; command-line runs have no one to ask and refuse it.
bool AskAboutHostKey(const TSSHHostKeyInfo &info) {
  return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("DB2Gravelin"),
                               SSHHostKeyQuestion(info)) == QMessageBox::Yes;
}

void RunWindowMode(TGravelin &app) {
  TGuiApplication guiApp(TApp::Argc(), TApp::Argv());
  guiApp.setApplicationName(QStringLiteral("DB2Gravelin"));
  guiApp.setApplicationDisplayName(QStringLiteral("DB2Gravelin"));
  TSSHConnection::SetDefaultHostKeyHandler(AskAboutHostKey);
  TMainForm mainForm;
  mainForm.show();
  guiApp.exec();
}
} // namespace

void RegisterWidgetServices() {
  SetErrorPresenter(ShowErrorDialog);
  TGravelin::SetGuiRunner(RunWindowMode);
}
