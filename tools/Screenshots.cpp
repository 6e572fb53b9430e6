// Pictures of the windows for the documentation and for review: starts the
// program's window mode on a database file (the demo's), logs on through the
// logon dialog as a user would and saves each window as it is on the X display
// (run under Xvfb): logon.png, main.png, query.png, query-sorted.png, query-filtered.png, query-delete.png,
// query-close.png, query-busy.png, query-error.png, options.png, log.png, about.png, the create-table dialog
// (create-table.png, create-table-sql.png, execute-sql.png, table-struct.png), the transfer dialogs
// (import.png, export-running.png, merge.png), save-task.png, batch.png, start.png and schedule.png. Usage:
// gravelin_screenshots <output folder> <SQLite database file>
#include "app/Gravelin.h"
#include "app/Modules.h"
#include "dataaccess/RowSet.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/SQLiteDBLogonOption.h"
#include "log/Logger.h"
#include "settings/AppSettings.h"
#include "settings/RegistryStore.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/CreateTableDlg.h"
#include "ui/GuiApplication.h"
#include "ui/LobExportForm.h"
#include "ui/MainForm.h"
#include "ui/QueryForm.h"
#include "ui/SqlForm.h"
#include "ui/TransferDialogs.h"
#include "ui/WindowHooks.h"
#include "ui/WindowServices.h"
#include "uikit/UIUtil.h"
#include "util/Exception.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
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

// Runs action on the next modal window (other than after), from inside its event
// loop; a window that never opens is a failure.
void OnModal(const QString &name, std::function<void(QDialog *)> action, QWidget *after = nullptr) {
  auto *timer = new QTimer(qApp);
  auto *clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, name, action, after] {
    auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (modal == after)
      modal = nullptr;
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

// A demo design: a key, a text with a default, a LOB, a time stamp and a unique
// index over two columns.
void DesignDemoTable(QDialog *dialog) {
  FindComponentOrFail<QLineEdit>(dialog, QStringLiteral("edtTableName"))->setText(QStringLiteral("NOTES"));
  auto *columns = FindComponentOrFail<QTableWidget>(dialog, QStringLiteral("grdColumns"));
  const QList<QStringList> rows = {
      {"ID", "integer", "", "1"},          {"TITLE", "varchar(255)", "untitled", "0"},
      {"AUTHOR", "varchar(255)", "", "0"}, {"BODY", "clob", "", "0"},
      {"PICTURE", "blob", "", "0"},        {"CREATED", "timestamp", "now", "0"}};
  for (const QStringList &row : rows) {
    FindComponentOrFail<QToolButton>(dialog, QStringLiteral("btnInsertColumn"))->click();
    const int at = columns->currentRow();
    for (int column = 0; column < 3; ++column)
      columns->item(at, column)->setText(row[column]);
    const Qt::CheckState key = row[3] == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    columns->item(at, TCreateTableDlg::colNotNull)->setCheckState(key);
    columns->item(at, TCreateTableDlg::colPrimaryKey)->setCheckState(key);
  }
  columns->item(1, TCreateTableDlg::colNotNull)->setCheckState(Qt::Checked);
  auto *indexes = FindComponentOrFail<QTableWidget>(dialog, QStringLiteral("grdIndexes"));
  FindComponentOrFail<QToolButton>(dialog, QStringLiteral("btnInsertIndex"))->click();
  indexes->item(0, TCreateTableDlg::idxName)->setText(QStringLiteral("UX_TITLE_AUTHOR"));
  indexes->item(0, TCreateTableDlg::idxColumns)->setText(QStringLiteral("TITLE,AUTHOR"));
  indexes->item(0, TCreateTableDlg::idxType)->setText(QStringLiteral("UNIQUE"));
  columns->setCurrentCell(1, 0);
}

// "Create Table" with the demo design, its SQL and the "Execute SQL" window (left
// with "Cancel"), then "View Table Struct" of the demo's first table.
void ShowCreateTable(TMainForm &main) {
  OnModal(QStringLiteral("create-table.png"), [](QDialog *dialog) {
    auto *design = qobject_cast<TCreateTableDlg *>(dialog);
    if (!design) {
      Failures << QStringLiteral("create-table.png (another window)");
      dialog->reject();
      return;
    }
    DesignDemoTable(dialog);
    Save(dialog, QStringLiteral("create-table.png"));
    design->ViewSql();
    Save(dialog, QStringLiteral("create-table-sql.png"));
    design->ViewForm();
    OnModal(
        QStringLiteral("execute-sql.png"),
        [](QDialog *form) {
          Save(form, QStringLiteral("execute-sql.png"));
          FindComponentOrFail<QPushButton>(form, QStringLiteral("btnCancel"))->click();
        },
        dialog);
    FindComponentOrFail<QPushButton>(dialog, QStringLiteral("OKBtn"))->click();
    design->Cancel();
  });
  FindComponentOrFail<QAction>(&main, QStringLiteral("mniCreateTable"))->trigger();

  auto *tree = FindComponentOrFail<QTreeWidget>(&main, QStringLiteral("tvDB"));
  if (QTreeWidgetItem *root = tree->topLevelItem(0))
    if (root->childCount() > 0 && root->child(0)->childCount() > 0)
      tree->setCurrentItem(root->child(0)->child(0));
  OnModal(QStringLiteral("table-struct.png"), [](QDialog *dialog) {
    Save(dialog, QStringLiteral("table-struct.png"));
    FindComponentOrFail<QPushButton>(dialog, QStringLiteral("OKBtn"))->click();
  });
  FindComponentOrFail<QAction>(&main, QStringLiteral("mniViewTableStruct"))->trigger();
}

void SetText(QWidget *form, const QString &name, const QString &text) {
  FindComponentOrFail<QLineEdit>(form, name)->setText(text);
}

// Shows a modal window through action, saves it as name and closes it.
void Shoot(const QString &name, const std::function<void()> &open) {
  OnModal(name, [name](QDialog *dialog) {
    Save(dialog, name);
    dialog->done(QDialog::Rejected);
  });
  open();
}

// The transfer dialogs over the table chosen in the tree, the export one while it
// runs; the task dialogs around them.
void TransferShots(TMainForm &main) {
  const auto action = [&main](const char *name) {
    return FindComponentOrFail<QAction>(&main, QLatin1String(name));
  };
  Shoot(QStringLiteral("import.png"), [&] { action("actImportLob")->trigger(); });
  Shoot(QStringLiteral("merge.png"), [&] { action("actMergeLOBs")->trigger(); });

  QTemporaryDir files;
  OnModal(QStringLiteral("export-running.png"), [&files](QDialog *dialog) {
    auto *form = dynamic_cast<TLobExportForm *>(dialog);
    if (!form) {
      Failures << QStringLiteral("export-running.png (no export dialog)");
      return;
    }
    SetText(form, QStringLiteral("deSaveTo"), files.path());
    bool shot = false;
    auto *watch = new QTimer(form);
    QObject::connect(watch, &QTimer::timeout, form, [form, watch, &shot] {
      if (!form->Running() || shot)
        return;
      shot = true;
      watch->stop();
      Save(form, QStringLiteral("export-running.png"));
    });
    watch->start(1);
    FindComponentOrFail<QPushButton>(form, QStringLiteral("btnExport"))->click();
    if (!shot)
      Failures << QStringLiteral("export-running.png (the run ended before it was seen)");
    dialog->done(QDialog::Rejected);
  });
  action("actExportLob")->trigger();

  OnModal(QStringLiteral("save-task.png"), [&files](QDialog *dialog) {
    SetText(dialog, QStringLiteral("deSaveTo"), files.path());
    OnModal(QStringLiteral("save-task.png"), [](QDialog *save) {
      SetText(save, QStringLiteral("edtSessionFile"), QStringLiteral("documents export"));
      Save(save, QStringLiteral("save-task.png"));
      save->done(QDialog::Rejected);
    });
    FindComponentOrFail<QPushButton>(dialog, QStringLiteral("btnSave"))->click();
    dialog->done(QDialog::Rejected);
  });
  action("actExportLob")->trigger();

  OnModal(QStringLiteral("batch.png"), [](QDialog *dialog) {
    if (auto *batch = dynamic_cast<TBatchFileCreateDlg *>(dialog))
      batch->SetSessionFile(QDir::homePath() + QStringLiteral("/Documents/DB2Gravelin/documents_export.elt"));
    Save(dialog, QStringLiteral("batch.png"));
    dialog->done(QDialog::Rejected);
  });
  action("actCreateBatchFile")->trigger();

  Shoot(QStringLiteral("start.png"),
        [&] { FindComponentOrFail<QToolButton>(&main, QStringLiteral("btnTaskList"))->click(); });
  Shoot(QStringLiteral("schedule.png"), [&] { action("mniScheduledTasks")->trigger(); });
}

// The field editor on the demo's values, each on the tab that shows it best.
void EditorShots(TMainForm &main) {
  FindComponentOrFail<QAction>(&main, QStringLiteral("actEditData"))->trigger();
  auto *form = dynamic_cast<TSqlForm *>(AsQueryForm(main.Workspace()->activeSubWindow()));
  if (!form) {
    Failures << QStringLiteral("editor-*.png (no query window)");
    return;
  }
  form->SetSqlText(QStringLiteral("select ID, NAME, EXT, CONTENT from DOCUMENTS order by ID"));
  form->RunSql();
  TRowSet &rows = form->Rows();
  const int content = rows.FieldIndex(QStringLiteral("CONTENT"));
  const int name = rows.FieldIndex(QStringLiteral("NAME"));
  struct TShot {
    const char *Row;
    const char *Tab;
    const char *File;
  };
  const TShot shots[] = {
      {"letter", "Rich", "editor-rich.png"},
      {"inventory", "Rich", "editor-rich-table.png"},
      {"catalog", "Xml", "editor-xml.png"},
      {"page", "Html", "editor-html.png"},
      {"settings", "JSON", "editor-json.png"},
      {"logo", "Image", "editor-image.png"},
      {"report", "PDF", "editor-pdf.png"},
      {"random", "Hex", "editor-hex.png"},
      {"readme", "Open With", "editor-openwith.png"},
  };
  for (const TShot &shot : shots) {
    const QString file = QString::fromLatin1(shot.File);
    int row = -1;
    for (int i = 0; rows.FetchTo(i); ++i)
      if (rows.DisplayText(i, name) == QLatin1String(shot.Row)) {
        row = i;
        break;
      }
    if (row < 0 || content < 0) {
      Failures << file + QStringLiteral(" (no demo row)");
      continue;
    }
    const QString tab = QString::fromLatin1(shot.Tab);
    OnModal(file, [file, tab](QDialog *dialog) {
      auto *tabs = FindComponentOrFail<QTabWidget>(dialog, QStringLiteral("pcViews"));
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == tab)
          tabs->setCurrentIndex(i);
      if (tabs->tabText(tabs->currentIndex()) != tab)
        Failures << file + QStringLiteral(" (no tab ") + tab + QLatin1Char(')');
      if (auto *viewer = dialog->findChild<QWidget *>(QStringLiteral("ExtDBViewForm")))
        if (tab == QLatin1String("Open With")) {
          if (auto *show = viewer->findChild<QAbstractButton *>(QStringLiteral("btnShowFormats")))
            if (show->isEnabled())
              show->click();
          // A double click on the plain-text type fills the extension and the program.
          if (auto *list = viewer->findChild<QListWidget *>(QStringLiteral("ListBox1")))
            for (int i = 0; i < list->count(); ++i)
              if (list->item(i)->text().endsWith(QStringLiteral("(.txt)"))) {
                list->setCurrentRow(i);
                Q_EMIT list->itemDoubleClicked(list->item(i));
                break;
              }
        }
      if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("stXmlTree")))
        if (tab == QLatin1String("Xml")) {
          tree->expandAll();
          const QAbstractItemModel *rows = tree->model();
          if (rows->rowCount() > 0) {
            const QModelIndex last = rows->index(rows->rowCount() - 1, 0);
            tree->setCurrentIndex(rows->rowCount(last) > 0 ? rows->index(0, 0, last) : last);
          }
        }
      Save(dialog, file);
      dialog->reject();
    });
    form->EditCell(row, content);
  }
  main.Workspace()->closeAllSubWindows();
}

// The DB2 page's SSH Tunnel group, filled as for a gateway that takes a key, then
// its Test: against the test sshd when GRAVELIN_SSH_* name one (its host key
// question shot as well), else against a port where nothing listens.
void SSHShots(QDialog *dialog) {
  auto *page = FindComponentOrFail<QWidget>(dialog, QStringLiteral("DB2LogonForm"));
  const auto check = [page](const QString &name, bool on) {
    FindComponentOrFail<QAbstractButton>(page, name)->setChecked(on);
  };
  check(QStringLiteral("rbProtocolTCPIP"), true);
  SetText(page, QStringLiteral("edtHostname"), QStringLiteral("127.0.0.1"));
  SetText(page, QStringLiteral("edtUsername"), QStringLiteral("db2inst1"));
  SetText(page, QStringLiteral("edtPassword"), QStringLiteral("secret"));
  check(QStringLiteral("chkUseSSH"), true);
  SetText(page, QStringLiteral("edtSSHHost"), QStringLiteral("gateway.example.com"));
  SetText(page, QStringLiteral("edtSSHUser"), QStringLiteral("tunnel"));
  check(QStringLiteral("rbSSHAuthKeyFile"), true);
  SetText(page, QStringLiteral("edtSSHKeyFile"), QStringLiteral("~/.ssh/id_ed25519"));
  SetText(page, QStringLiteral("edtSSHPassphrase"), QStringLiteral("passphrase"));
  // The note under the protocol made the window taller: all of it on the screen.
  dialog->adjustSize();
  dialog->move(dialog->x(), 0);
  Save(dialog, QStringLiteral("logon-db2-ssh.png"));

  const QString sshHost = qEnvironmentVariable("GRAVELIN_SSH_HOST");
  if (!sshHost.isEmpty()) {
    SetText(page, QStringLiteral("edtSSHHost"), sshHost);
    SetText(page, QStringLiteral("edtSSHPort"), qEnvironmentVariable("GRAVELIN_SSH_PORT"));
    SetText(page, QStringLiteral("edtSSHUser"), qEnvironmentVariable("GRAVELIN_SSH_USER"));
    check(QStringLiteral("rbSSHAuthPassword"), true);
    SetText(page, QStringLiteral("edtSSHPassword"), qEnvironmentVariable("GRAVELIN_SSH_PASSWORD"));
    // The database port at the SSH host: the test PostgreSQL's, else the sshd's own.
    const QString pgPort = qEnvironmentVariable("GRAVELIN_PG_PORT");
    SetText(page, QStringLiteral("edtPort"),
            pgPort.isEmpty() ? qEnvironmentVariable("GRAVELIN_SSH_PORT") : pgPort);
    OnModal(
        QStringLiteral("logon-ssh-hostkey.png"),
        [](QDialog *question) {
          Save(question, QStringLiteral("logon-ssh-hostkey.png"));
          if (auto *box = qobject_cast<QMessageBox *>(question))
            box->button(QMessageBox::Ok)->click();
        },
        dialog);
  } else {
    SetText(page, QStringLiteral("edtSSHHost"), QStringLiteral("127.0.0.1"));
    SetText(page, QStringLiteral("edtSSHPort"), QStringLiteral("1"));
  }
  FindComponentOrFail<QPushButton>(page, QStringLiteral("btnSSHTest"))->click();
  Save(dialog, QStringLiteral("logon-ssh-test.png"));
  check(QStringLiteral("chkUseSSH"), false);
}

void Run(TMainForm &main) {
  OnModal(QStringLiteral("logon.png"), [](QDialog *dialog) {
    Save(dialog, QStringLiteral("logon.png"));
    // The DB2 page as well, then back to the demo's kind.
    auto *kind = FindComponentOrFail<QComboBox>(dialog, QStringLiteral("cbbDBKind"));
    for (const QString &name : {QStringLiteral("DB2"), QStringLiteral("SQLite")}) {
      kind->setCurrentIndex(kind->findText(name));
      Q_EMIT kind->activated(kind->currentIndex());
      if (name == QLatin1String("DB2")) {
        Save(dialog, QStringLiteral("logon-db2.png"));
        SSHShots(dialog);
      }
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
    // The questions that keep a user's rows: a delete (answered No) and a close
    // with an unposted edit (answered Discard).
    if (auto *sql = dynamic_cast<TSqlForm *>(query)) {
      // Sorted by the name column, descending (two clicks), then as it was.
      sql->SortByColumn(1);
      sql->SortByColumn(1);
      Save(&main, QStringLiteral("query-sorted.png"));
      sql->SortByColumn(1);
      // Filtered by the kind column: the rows whose kind mentions "picture".
      if (auto *filter = sql->findChild<QLineEdit *>(QStringLiteral("edtFilter"))) {
        if (QTableView *grid = sql->findChild<QTableView *>(QStringLiteral("grdData")))
          grid->setCurrentIndex(grid->model()->index(0, std::min(3, grid->model()->columnCount() - 1)));
        filter->setText(QStringLiteral("picture"));
        sql->FilterRows();
        Save(&main, QStringLiteral("query-filtered.png"));
        filter->clear();
        sql->FilterRows();
      }
      OnModal(QStringLiteral("query-delete.png"), [](QDialog *dialog) {
        Save(dialog, QStringLiteral("query-delete.png"));
        dialog->reject();
      });
      FindComponentOrFail<QAction>(sql, QStringLiteral("actDelete"))->trigger();
      if (sql->Rows().Active() && sql->Rows().FieldCount() > 1 && !sql->Rows().IsEmpty()) {
        sql->Rows().SetAsString(1, sql->Rows().AsString(1) + QStringLiteral(" (edited)"));
        OnModal(QStringLiteral("query-close.png"), [](QDialog *dialog) {
          Save(dialog, QStringLiteral("query-close.png"));
          for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->text() == QLatin1String("Discard"))
              button->click();
        });
        main.Workspace()->activeSubWindow()->close();
        // The closed window goes (and its tab with it) when its deletion is
        // processed, as the event loop of the program would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        query = nullptr;
        FindComponentOrFail<QAction>(&main, QStringLiteral("actEditData"))->trigger();
        query = AsQueryForm(main.Workspace()->activeSubWindow());
      }
    }
  }
  if (query) {
    // A statement that runs long: the window goes on, and Cancel stops it.
    OnModal(QStringLiteral("query-busy.png"), [](QDialog *dialog) {
      Save(dialog, QStringLiteral("query-busy.png"));
      for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->text() == QLatin1String("Cancel"))
          button->click();
    });
    query->SetSqlText(QStringLiteral("with recursive s(x) as (select 1 union all select x + 1 from s where "
                                     "x < 5000000000) select count(*) from s"));
    query->RunSql();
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

  OnModal(QStringLiteral("about.png"), [](QDialog *dialog) {
    Save(dialog, QStringLiteral("about.png"));
    dialog->reject();
  });
  FindComponentOrFail<QAction>(&main, QStringLiteral("mniAbout"))->trigger();
  ShowCreateTable(main);
  TransferShots(main);
  EditorShots(main);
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
    {
      TDB2Gravelin app;
      app.Start();
      app.GUIMode = true;
      app.OpenExceptionLog();
      TGuiApplication guiApp(argc, argv);
      NameApplication();
      const TWindowHooks hooks;
      TTransferDialogs dialogs;
      const TWindowServices services(ProgramWindowParts(&dialogs));
      RememberLogon(database);
      // The start-a-task dialog is shot on its own, not at the first showing.
      TAppSettings::ShowLaunch = false;
      TLog::Global()->Info(QStringLiteral("Start DB2Gravelin"));
      {
        TMainForm main(services);
        main.resize(1100, 720);
        Run(main);
        main.close();
      }
      app.DBObjectFactory->GetDBLogon()->Logoff();
    }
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
