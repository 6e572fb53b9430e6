// Pictures of the windows for the documentation and for review: starts the
// program's window mode on a database file (the demo's), logs on through the
// logon dialog as a user would and saves each window as it is on the X display
// (run under Xvfb): logon.png, main.png, query.png, query-error.png, options.png,
// log.png.
// Usage: gravelin_screenshots <output folder> <SQLite database file>
#include "app/Gravelin.h"
#include "app/Modules.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SQLiteDBLogonOption.h"
#include "log/Logger.h"
#include "settings/RegistryStore.h"
#include "ui/GuiApplication.h"
#include "ui/MainForm.h"
#include "ui/QueryForm.h"
#include "ui/UIUtil.h"
#include "ui/WidgetServices.h"
#include "util/Exception.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {
QString OutFolder;
QStringList Failures;

void Pause(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The window as the X server shows it (import), else as Qt paints it.
void Save(QWidget *window, const QString &name) {
  Pause(300);
  const QString file = OutFolder + QLatin1Char('/') + name;
  QFile::remove(file);
  if (!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty() &&
      QGuiApplication::platformName() == QLatin1String("xcb"))
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QString::number(window->winId()), file});
  if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0)
    window->grab().save(file);
  if (QFileInfo(file).isFile())
    std::printf("screenshots: %s (%dx%d)\n", qPrintable(file), window->width(), window->height());
  else
    Failures << name;
}

// Runs action on the next modal window, from inside its event loop; a window that
// never opens is a failure.
void OnModal(const QString &name, std::function<void(QDialog *)> action) {
  auto *timer = new QTimer(qApp);
  auto *clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, name, action] {
    auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!modal && clock->elapsed() < 20000)
      return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (!modal) {
      Failures << name;
      return;
    }
    action(modal);
  });
  timer->start(50);
}

// The demo database as the last logon, so the dialog opens with it.
void RememberLogon(const QString &database) {
  TSQLiteDBLogonOption option;
  option.Database = database;
  option.UseUnicode = QStringLiteral("True");
  option.SaveToRegistry(option.GetDescription());
  option.SetLastServer(option.GetDescription());
  RegWriteString(QStringLiteral("Software\\Tallowmark\\DB2Gravelin"), QStringLiteral("LastDBKind"),
                 QStringLiteral("SQLite"));
  RegWriteString(QStringLiteral("Software\\Tallowmark\\DB2Gravelin"), QStringLiteral("NotShowLaunch"),
                 QStringLiteral("-1"));
}

void Run(TMainForm &main) {
  OnModal(QStringLiteral("logon.png"), [](QDialog *dialog) {
    Save(dialog, QStringLiteral("logon.png"));
    // The DB2 page as well, then back to the demo's kind.
    auto *kind = FindComponentOrFail<QComboBox>(dialog, QStringLiteral("cbbDBKind"));
    for (const QString &name : {QStringLiteral("DB2"), QStringLiteral("SQLite")}) {
      kind->setCurrentIndex(kind->findText(name));
      Q_EMIT kind->activated(kind->currentIndex());
      if (name == QLatin1String("DB2"))
        Save(dialog, QStringLiteral("logon-db2.png"));
    }
    auto *page = FindComponentOrFail<QWidget>(dialog, QStringLiteral("SQLiteLogonForm"));
    FindComponentOrFail<QPushButton>(page, QStringLiteral("btnConnect"))->click();
  });
  main.show();
  QElapsedTimer clock;
  clock.start();
  while (main.windowTitle() == QLatin1String("DB2Gravelin") && clock.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (main.windowTitle() == QLatin1String("DB2Gravelin")) {
    Failures << QStringLiteral("main.png (not logged on)");
    return;
  }
  auto *tree = FindComponentOrFail<QTreeWidget>(&main, QStringLiteral("tvDB"));
  if (QTreeWidgetItem *root = tree->topLevelItem(0))
    if (root->childCount() > 0 && root->child(0)->childCount() > 0)
      tree->setCurrentItem(root->child(0)->child(0));
  Save(&main, QStringLiteral("main.png"));

  // The query window on the selected table (its LOB columns as pictures), then
  // with a statement the database refuses.
  FindComponentOrFail<QAction>(&main, QStringLiteral("actEditData"))->trigger();
  TQueryForm *query = AsQueryForm(main.Workspace()->activeSubWindow());
  if (!query) {
    Failures << QStringLiteral("query.png (no query window)");
  } else {
    Save(&main, QStringLiteral("query.png"));
    query->SetSqlText(QStringLiteral("select name, size from DOCUMENT_LIST where size > 0"));
    query->RunSql();
    Save(&main, QStringLiteral("query-error.png"));
    main.Workspace()->closeAllSubWindows();
  }

  OnModal(QStringLiteral("options.png"), [](QDialog *dialog) {
    Save(dialog, QStringLiteral("options.png"));
    dialog->reject();
  });
  FindComponentOrFail<QAction>(&main, QStringLiteral("mniOptions"))->trigger();

  OnModal(QStringLiteral("log.png"), [](QDialog *dialog) {
    Save(dialog, QStringLiteral("log.png"));
    dialog->reject();
  });
  FindComponentOrFail<QAction>(&main, QStringLiteral("mniShowLog"))->trigger();
}
} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gravelin_screenshots <output folder> <database file>\n");
    return 2;
  }
  int one = 1;
  TApp::SetCommandLine(one, argv); // window mode: no arguments
  OutFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString database = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  QDir().mkpath(OutFolder);
  try {
    InitializeModules();
    RegisterWidgetServices();
    TGravelin *app = TDB2Gravelin::GetInstance();
    app->GUIMode = true;
    app->OpenExceptionLog();
    TGuiApplication guiApp(argc, argv);
    guiApp.setApplicationName(QStringLiteral("DB2Gravelin"));
    guiApp.setApplicationDisplayName(QStringLiteral("DB2Gravelin"));
    InstallWindowServices();
    RememberLogon(database);
    TLog::Global()->Info(QStringLiteral("Start DB2Gravelin"));
    {
      TMainForm main;
      main.resize(1100, 720);
      Run(main);
      main.close();
    }
    app->DBObjectFactory->GetDBLogon()->Logoff();
    delete app;
    FinalizeModules();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "gravelin_screenshots: %s\n", qPrintable(ExceptionMessage(e)));
    return 1;
  }
  if (!Failures.isEmpty()) {
    std::fprintf(stderr, "gravelin_screenshots: not shown: %s\n",
                 qPrintable(Failures.join(QStringLiteral(", "))));
    return 1;
  }
  return 0;
}
