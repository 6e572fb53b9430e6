#pragma once

#include "app/Gravelin.h"
#include "ui/QueryForm.h"
#include "ui/WindowHooks.h"
#include "ui/WindowServices.h"
#include "ui/WorkspaceDialogs.h"
#include "uikit/UserDialogs.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QQueue>
#include <QStringList>
#include <QUrl>

#include "support/RowSetSupport.h"

#include <functional>

class QTemporaryDir;
class TUniConnection;
class TWindowTestApp;

// Answers the program's questions and file dialogs from a script and records
// every message; installed for as long as it lives.
class TScriptedDialogs : public TUserDialogs {
public:
  TScriptedDialogs() : FScope(this) {}

  void ShowMessage(QWidget *parent, const QString &text) override;
  void ShowError(QWidget *parent, const QString &title, const QString &text) override;
  bool Confirm(QWidget *parent, const QString &text) override;
  bool Ask(QWidget *parent, const QString &title, const QString &text, bool yesByDefault = true) override;
  TUserChoice Choose(QWidget *parent, const QString &title, const QString &text,
                     const QString &yesCaption = QString(), const QString &noCaption = QString()) override;
  QString GetText(QWidget *parent, const QString &title, const QString &prompt,
                  const QString &proposed) override;
  bool GetFont(QWidget *parent, QFont &font) override;
  QString GetOpenFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix) override;
  QString GetSaveFileName(QWidget *parent, const QString &filter, const QString &defaultSuffix) override;
  QString GetExistingDirectory(QWidget *parent, const QString &start) override;
  bool OpenUrl(const QUrl &url) override;
  bool StartProgram(const QString &program, const QStringList &arguments) override;

  QStringList Messages;
  QStringList Errors;
  QStringList ErrorTitles;
  QStringList Questions;
  QStringList FileFilters;
  QList<QUrl> OpenedUrls;
  QQueue<bool> ConfirmAnswers;        // an unscripted question is answered Cancel
  QQueue<QString> FileAnswers;        // an unscripted file dialog is cancelled
  QStringList AskTitles;              // titles of Ask, whose texts go to Questions
  QQueue<bool> AskAnswers;            // an unscripted Yes/No question is answered No
  QList<bool> AskYesByDefault;        // per Ask: whether Yes was the default button
  QStringList Choices;                // texts of Choose, with " [yes/no captions]"
  QQueue<TUserChoice> ChoiceAnswers;  // an unscripted three-way question is cancelled
  QStringList ChoiceButtons;          // yes and no texts of each Choose, "Yes/No"; texts go to Questions too
  QStringList TextPrompts;            // title + ": " + prompt of each text question
  QQueue<QString> TextAnswers;        // an unscripted text question is cancelled
  QQueue<QFont> FontAnswers;          // an unscripted font dialog is cancelled
  QList<QStringList> StartedPrograms; // program, then its arguments

private:
  TUserDialogsScope FScope;
};

// Moves app's session to backend's kind, connects it (an SQLite file in dir) and
// answers its connection in connection; a failure fails the test.
void ConnectBackend(TWindowTestApp &app, TBackend backend, const QTemporaryDir &dir,
                    TUniConnection *&connection);

// In the logon window modal: chooses the SQLite kind, types file under "Database
// File" and presses "Connect", as a person does.
void TypeSQLiteLogon(QWidget *modal, const QString &file);

// Runs action on the next modal window that opens (the one active after the
// current ones), from inside its event loop.
void WhenModalShows(std::function<void(QWidget *modal)> action);
// Processes events until done() holds or timeoutMs pass; answers done().
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 15000);

// An application object for window tests: the DB2 session of a real start, the
// engine's hooks into the windows (logon dialog, host-key question, create-table
// dialog, error box) installed while it lives, and the program's window services
// (no workspace dialogs) for the windows a test makes; freed with the test.
class TWindowTestApp : public TGravelin {
public:
  TWindowTestApp();
  ~TWindowTestApp() override;
  std::unique_ptr<TLobObjectFactory> CreateLobObjectFactory() override;
  TWindowServices Services;

private:
  std::unique_ptr<TWindowHooks> FHooks;
};

// A stand-in query window: its text in an editor, its runs counted.
class TTestQueryForm : public QPlainTextEdit, public TQueryForm {
public:
  using QPlainTextEdit::QPlainTextEdit;
  QWidget *Widget() override { return this; }
  void SetConnection(TUniConnection *connection) override { Connection = connection; }
  void SetSqlText(const QString &sql) override { setPlainText(sql); }
  QString SqlText() const override { return toPlainText(); }
  void RunSql() override { ++Runs; }
  TUniConnection *Connection = nullptr;
  int Runs = 0;
};

// Makes services make the stand-in as the query window for as long as it lives.
class TTestQueryForms {
public:
  explicit TTestQueryForms(TWindowServices &services);
  ~TTestQueryForms();

private:
  TWindowServices &FServices;
  TQueryFormMaker FPrevious;
};

// Records which of the modules' dialogs were asked for.
// Services hand out these dialogs for as long as they live.
class TRecordingWorkspaceDialogs : public TWorkspaceDialogs {
public:
  explicit TRecordingWorkspaceDialogs(TWindowServices &services)
      : FServices(services), FPrevious(std::exchange(services.Parts().Workspace, this)) {}
  ~TRecordingWorkspaceDialogs() override { FServices.Parts().Workspace = FPrevious; }
  void ShowImportForm(const QString &schema, const QString &table) override {
    Calls << "import " + schema + "." + table;
  }
  void ShowExportForm(const QString &schema, const QString &table) override {
    Calls << "export " + schema + "." + table;
  }
  void ShowMergeForm() override { Calls << "merge"; }
  void OpenImportTask(const QString &fileName) override { Calls << "import task " + fileName; }
  void OpenExportTask(const QString &fileName) override { Calls << "export task " + fileName; }
  void ShowLaunchDialog() override { Calls << "launch"; }
  void ShowBatchFileDialog() override { Calls << "batch"; }
  void ShowTaskList() override { Calls << "task list"; }
  QStringList Calls;

private:
  TWindowServices &FServices;
  TWorkspaceDialogs *FPrevious;
};
