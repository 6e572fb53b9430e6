#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QsciScintilla;
class TTableCreator;
class TTableInfo;

// "Execute SQL": the statements that create a designed table, open for a last edit,
// run by the table creator. The window stays open after a failure so the user can
// mend the SQL and try again; its status tells the create-table dialog what became
// of the table.
class TTableCreateExecuteForm : public QDialog {
  Q_OBJECT
public:
  explicit TTableCreateExecuteForm(QWidget *parent = nullptr);

  void SetTableCreator(TTableCreator *creator) { FTableCreator = creator; }
  // Lets the creator generate the SQL of info, shows it and waits for the user.
  void ShowSqlFor(TTableInfo &info);
  // Empty until a run ends; then "created", "failed" or "canceled". Kept between runs.
  const QString &Status() const { return FStatus; }

  // "Execute": runs the editor's whole text. A database error is shown by the
  // standard error display and leaves the window open with the status unchanged.
  void Execute();
  // "Cancel".
  void Cancel();

  QsciScintilla *SqlEditor() const { return FSql; }

private:
  TTableCreator *FTableCreator = nullptr; // not owned
  QString FStatus;
  QsciScintilla *FSql = nullptr;
};
