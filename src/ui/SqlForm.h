#pragma once

#include "dataaccess/RowSet.h"
#include "ui/QueryForm.h"
#include "uikit/CellEditor.h"

#include <QWidget>

#include <functional>

#include <memory>

class QAction;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QTimer;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QsciScintilla;
class TDBDictionary;
class TGridButtonDelegate;
class TRowSetModel;
class TWindowServices;

// The query window: an SQL editor above either the rows of a query in an editable
// grid or the messages of other statements.
class TSqlForm : public QWidget, public TQueryForm {
  Q_OBJECT
public:
  // services: its cell editors and questions; kept, not owned.
  explicit TSqlForm(const TWindowServices &services, QWidget *parent = nullptr);
  ~TSqlForm() override;

  QWidget *Widget() override { return this; }
  void SetConnection(TUniConnection *connection) override;
  void SetSqlText(const QString &sql) override;
  QString SqlText() const override;
  void RunSql() override;

  // The statement text of a run: the selection, else the whole text.
  QString StatementText() const;
  // Opens text as the grid's query (the run's statement text when empty).
  void OpenQuery(const QString &text);
  // Shows the rows of a statement that already ran, without running it again.
  void OpenResult(const QString &statement, std::unique_ptr<TUniQuery> result);
  // Whether the grid holds a row being inserted or an edit not yet posted.
  bool HasPendingEdit() const;
  // Before the grid's rows go (close, a new run, refresh): a pending edit is saved,
  // discarded or kept, as the user chooses; false when it stays (cancelled, or the
  // save was refused).
  bool SettlePendingEdit();
  TRowSet &Rows() { return FRows; }
  TRowSetModel *Model() const { return FModel; }
  QTableView *Grid() const { return FGrid; }
  // The message box's text colour is red after an error.
  bool ShowsError() const { return FShowsError; }
  QString InfoText() const;
  void FocusResult() override;
  // "rows fetched / total" as the grid's status shows it.
  QString RowCountText() const;

  // Navigator commands.
  void First();
  void Prior();
  void Next();
  void Last();
  void InsertRow();
  void DeleteRow();
  void EditRow();
  void PostRow();
  void CancelRow();
  void RefreshRows();
  // The current cell's value becomes NULL (written with the row).
  void SetCellNull();
  // Counts the rows of the result with a count statement.
  void CountRows();
  // A click on a column's header: ascending, descending, then the statement's own
  // order again, run on the server.
  void SortByColumn(int column);
  // The text of the filter box as a condition on the grid's current column (a text
  // column contains it, another equals it), run on the server; an empty box shows
  // every row again.
  void FilterRows();
  // The selected cells as lines of tab-separated values (a LOB cell as its label).
  void CopyCells();
  // A LOB cell's value, when it is text, up to the viewers' limit.
  void CopyValue();
  // The cell's editor (the blob editor for LOB cells, the string or binary editor
  // for button cells); false when none ran.
  bool EditCell(int row, int column);

  void LoadSqlFile();
  void SaveSqlFile();
  void ClearText();
  void ChooseGridFont();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void BuildActions();
  void BuildLayout();
  QAction *NewAction(const QString &name, const QString &caption, const QString &hint, const QIcon &icon,
                     void (TSqlForm::*command)());
  // Answers the open result of the last statement that returned rows (null when
  // none did) and that statement's text.
  std::unique_ptr<TUniQuery> RunScript(const QString &text, QString &resultStatement);
  // source: the statement the rows are written through when text is that statement
  // reordered (empty: text itself).
  void OpenRows(const QString &text, std::unique_ptr<TUniQuery> result, const QString &source = QString());

  void ShowGrid();
  void ShowInfo();
  void AddInfo(const QString &line, bool error);
  void ClearInfo();
  // The update-error handler: the message in red, the update abandoned.
  void UpdateFailed(const QString &message);
  // Runs a row command; a refused write goes to the update-error handler.
  void RowCommand(const std::function<void()> &command);
  void SetUpColumns();
  // Widens columns too narrow for the values of the rows on view (a paged result).
  void WidenColumnsForRowsOnView();
  QTimer *FWidenTimer = nullptr;
  void UpdateNavigator();
  void GridRowChanged(int row);
  void RowSetRowChanged(int row);
  void CellClicked(const QModelIndex &index);
  void CellTyped(const QModelIndex &index);
  TDBDictionary *Dictionary() const;
  bool IsButtonColumn(int column) const;

  const TWindowServices &FServices;
  TUniConnection *FConnection = nullptr;
  // Runs a slow database step off the window's thread (see RunBusyStep).
  void RunStep(const QString &what, const std::function<void()> &work);
  TRowSet FRows;
  TRowSetModel *FModel = nullptr;
  QsciScintilla *FEditor = nullptr;
  QSplitter *FSplitter = nullptr;
  QWidget *FGridPanel = nullptr;
  QTableView *FGrid = nullptr;
  TGridButtonDelegate *FDelegate = nullptr;
  QToolBar *FNavigator = nullptr;
  QWidget *FInfoPanel = nullptr;
  QPlainTextEdit *FInfo = nullptr;
  QToolButton *FWrapButton = nullptr;
  bool FShowsError = false;
  QLabel *FRowCount = nullptr;
  // Results opened so far: a count asked for an older one is not shown.
  int FOpenCount = 0;
  // The statement as run before the grid sorted it, the column sorted by (-1:
  // none) and its direction.
  QString FSortBase;
  int FSortColumn = -1;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  // The condition the filter box added (empty: none) and its column.
  QString FFilter;
  int FFilterColumn = -1;
  QLineEdit *FFilterBox = nullptr;
  // Whether a sort or a filter can be run on the server for column; says why not.
  bool CanReshape(int column, const QString &what);
  // Runs the statement as it was run, filtered and sorted as the grid asks.
  void ReopenShaped();
  // Sorts the rows fetched so far, for a result the server cannot be asked to sort.
  void SortFetchedRows(int column);
  void UpdateRowCount();
  bool FSyncing = false;
  QList<QAction *> FNavActions;
  std::unique_ptr<TCellEditor> FStringEditor;
  std::unique_ptr<TCellEditor> FBinaryEditor;
  std::unique_ptr<TCellEditor> FBlobEditor;
};
