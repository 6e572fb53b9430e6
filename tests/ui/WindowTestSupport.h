#pragma once

#include "app/Gravelin.h"
#include "ui/QueryForm.h"
#include "ui/UserDialogs.h"
#include "ui/WorkspaceDialogs.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QQueue>
#include <QStringList>
#include <QUrl>

#include <functional>

// Answers the program's questions and file dialogs from a script and records
// every message; installed for as long as it lives.
class TScriptedDialogs : public TUserDialogs {
public:
  TScriptedDialogs();
  ~TScriptedDialogs() override;

  void ShowMessage(QWidget *parent, const QString &text) override;
  void ShowError(QWidget *parent, const QString &title, const QString &text) override;
  bool Confirm(QWidget *parent, const QString &text) override;
  bool Ask(QWidget *parent, const QString &title, const QString &text) override;
  TUserChoice Choose(QWidget *parent, const QString &title, const QString &text, const QString &yesText,
                     const QString &noText) override;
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
  QStringList ChoiceButtons;          // yes and no texts of each Choose, "Yes/No"; texts go to Questions
  QQueue<TUserChoice> ChoiceAnswers;  // an unscripted three-way question is answered Cancel
  QStringList TextPrompts;            // title + ": " + prompt of each text question
  QQueue<QString> TextAnswers;        // an unscripted text question is cancelled
  QQueue<QFont> FontAnswers;          // an unscripted font dialog is cancelled
  QList<QStringList> StartedPrograms; // program, then its arguments
};

// Runs action on the next modal window that opens (the one active after the
// current ones), from inside its event loop.
void WhenModalShows(std::function<void(QWidget *modal)> action);
// Processes events until done() holds or timeoutMs pass; answers done().
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 15000);

// An application object for window tests: the DB2 session of a real start, the
// windows' logon dialog installed; freed with the test.
class TWindowTestApp : public TGravelin {
public:
  TWindowTestApp();
  ~TWindowTestApp() override;
  std::unique_ptr<TLobObjectFactory> CreateLobObjectFactory() override;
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

// Installs the stand-in as the query window for as long as it lives.
class TTestQueryForms {
public:
  TTestQueryForms();
  ~TTestQueryForms();
};

// Records which of the modules' dialogs were asked for.
class TRecordingWorkspaceDialogs : public TWorkspaceDialogs {
public:
  TRecordingWorkspaceDialogs() { SetWorkspaceDialogs(this); }
  ~TRecordingWorkspaceDialogs() override { SetWorkspaceDialogs(nullptr); }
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
};
