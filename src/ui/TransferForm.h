#pragma once

#include "ui/ProgressConvertOutputer.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TDBDictionary;
class TDBObjectFactory;

// What the import, export and merge dialogs share: the schema and table lists of
// the current session, the output area of a run (progress page and text page), the
// Stop button, and a run that keeps its start buttons disabled until it ends.
class TTransferForm : public QDialog {
public:
  explicit TTransferForm(QWidget *parent);

  // Schema list := the session's schemas with the current one selected; table list
  // := that schema's tables, the first selected; then the table-change handling.
  void InitLists();
  // Table list := the chosen schema's tables, keeping the chosen table when it is
  // among them; then the table-change handling.
  void cbbSchemaChange();
  virtual void cbTableChange() = 0;
  virtual void btnStopClick() = 0;

  QString SchemaText() const;
  QString TableText() const;
  bool Running() const { return FRunning; }
  // Closing by Escape, the close button or the window frame: the close question is
  // asked first; when the dialog may close, a run in progress is stopped.
  void reject() override;

protected:
  // The session in use; raises when there is none.
  static TDBObjectFactory *ObjectFactory();
  static TDBDictionary *Dictionary();

  // Adds "label  control" as a row of the grid; the label gets name when given.
  static QLabel *AddRow(QGridLayout *grid, int row, const QString &caption, QWidget *control,
                        const QString &labelName = QString());
  // A line edit with a "..." button that runs browse.
  QWidget *PathRow(QLineEdit *edit, const QString &buttonName, const std::function<void()> &browse);
  // The schema and table pick lists, wired to their change handling.
  void BuildSchemaTable(bool editableTable);
  // The output area below the controls; logCaption names its text page.
  QTabWidget *BuildOutputArea(const QString &logCaption);
  // The button row: the given start buttons, then Stop.
  QWidget *BuildButtons(const QList<QPushButton *> &startButtons);

  // Shows message, moves the focus to control; answers false.
  bool Fail(const QString &message, QWidget *control);
  // Runs code that reads the database; an error goes to the application's error
  // display and answers false.
  bool Guarded(const std::function<void()> &code);
  // Fills a pick list with items, selecting the first when select is set, and
  // clearing the text otherwise.
  static void FillList(QComboBox *list, const QStringList &items, bool selectFirst);
  // Runs run with the start buttons disabled and Stop enabled; Stop is disabled
  // again and the buttons come back also when run raises.
  void RunGuarded(const std::function<void()> &run);

  // Asked when the dialog is to close, before it hides: whether it may close. An
  // error it raises is shown and the dialog closes.
  virtual bool FormCloseQuery() { return true; }

  QComboBox *FSchema = nullptr;
  QComboBox *FTable = nullptr;
  QComboBox *FLobField = nullptr; // emptied when the schema changes
  QTabWidget *FOutput = nullptr;
  QProgressBar *FBar = nullptr;
  QLabel *FNotify = nullptr;
  QLabel *FPercent = nullptr;
  QLabel *FMessage = nullptr;
  QPlainTextEdit *FMemo = nullptr;
  QPushButton *FStop = nullptr;
  QList<QPushButton *> FStartButtons;
  TProgressConvertOutputer FOutputer;

private:
  bool FRunning = false;
};
