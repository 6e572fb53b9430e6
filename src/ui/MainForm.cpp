#include "ui/MainForm.h"

#include <QAction>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("DB2Gravelin"));
  FWorkspace = new QMdiArea(this);
  FWorkspace->setObjectName(QStringLiteral("MDIArea"));
  setCentralWidget(FWorkspace);
  BuildMenus();
  statusBar()->showMessage(QStringLiteral("Not logged on"));
  resize(1000, 700);
}

void TMainForm::BuildMenus() {
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction *exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("actExit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);
}
