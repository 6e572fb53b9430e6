#include "ui/WidgetServices.h"

#include "app/Gravelin.h"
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

void RunWindowMode(TGravelin &app) {
  TGuiApplication guiApp(TApp::Argc(), TApp::Argv());
  guiApp.setApplicationName(QStringLiteral("DB2Gravelin"));
  guiApp.setApplicationDisplayName(QStringLiteral("DB2Gravelin"));
  TMainForm mainForm;
  mainForm.show();
  guiApp.exec();
}
} // namespace

void RegisterWidgetServices() {
  SetErrorPresenter(ShowErrorDialog);
  TGravelin::SetGuiRunner(RunWindowMode);
}
