/*
 * A query window: SQL is typed in a QScintilla editor and run either as one select opened in a
 * grid or as a script whose last result is shown. Rows live in FRows, a TRowSet, and the view sees
 * them through TRowSetModel; navigator actions change FRows via RowCommand, which turns database
 * errors into red info lines and moves the grid to the row set's current row. Sorting and
 * filtering rewrite the statement and reopen it when the server can do it, and otherwise sort only
 * the rows fetched. Anything that reopens or closes first settles a pending edit.
 */
#include "ui/SqlForm.h"

#include "uikit/BusyStep.h"
#include "uikit/GuardedSlot.h"

#include "uikit/SqlEditor.h"

#include "app/Gravelin.h"
#include "dataaccess/Script.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "db/RowSetSource.h"
#include "transfer/LobObjectFactory.h"
#include "ui/GridButtonDelegate.h"
#include "ui/RowSetModel.h"
#include "ui/WindowServices.h"
#include "uikit/Icons.h"
#include "uikit/Scintilla.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/FileUtils.h"
#include "util/TextCodec.h"
#include "util/TickCount.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The most a LOB value's "Copy Value" puts on the clipboard.
constexpr qint64 kCopyValueLimit = 16 * 1024 * 1024;
// Used in Qt's filter format by both the open and save file dialogs.
const QString kSqlFilter = QStringLiteral("Sql file (*.sql)");
// Widest a column starts out; the user may widen it.
constexpr int kMaxColumnWidth = 300;
// LOB columns show a picture or short label, so their cap is lower than that of plain columns.
constexpr int kMaxLobColumnWidth = 220;
// Columns sized from their contents when the grid opens; the rest keep the default.
constexpr int kSizedColumns = 60;
} // namespace

TSqlForm::TSqlForm(const TWindowServices &services, QWidget *parent) : QWidget(parent), FServices(services) {
  setObjectName(QStringLiteral("SqlForm"));
  setWindowTitle(QStringLiteral("Query"));
  // The model is made before BuildLayout, which hands it to the grid and connects to its signals.
  FModel = new TRowSetModel(FRows, this);
  // Running and counting go on while the window paints, with Cancel after a moment.
  FRows.StepRunner = [this](const QString &what, const std::function<void()> &work) { RunStep(what, work); };
  if (TGravelin *app = TGravelin::FindInstance())
    if (const TLobObjectFactory *lobs = app->CurrentLobObjectFactory())
      FModel->SetKindCode([lobs](TFieldType type) { return lobs->GetBlobKindCode(type); });
  // ilGrid: 0 empty value, 1 binary LOB, 5 character LOB.
  const QIcon empty = OwnIcon(QStringLiteral("lob-empty"));
  const QIcon binary = ThemeIcon(QStringLiteral("application-octet-stream"), QStringLiteral("lob-binary"));
  const QIcon text = ThemeIcon(QStringLiteral("text-x-generic"), QStringLiteral("lob-text"));
  // Indices 1 to 4 all show the binary picture, so index 5 is the character-LOB picture and every
  // code from 0 to 5 has an icon.
  FModel->SetPictures({empty, binary, binary, binary, binary, text});
  // BuildActions must run before BuildLayout, which looks the actions up by object name.
  BuildActions();
  BuildLayout();
  connect(FModel, &TRowSetModel::Failed, this, &TSqlForm::UpdateFailed);
  connect(FModel, &TRowSetModel::CurrentRowChanged, this, &TSqlForm::RowSetRowChanged);
  connect(FModel, &TRowSetModel::RowStateChanged, this, &TSqlForm::UpdateNavigator);
  FStringEditor = FServices.MakeCellEditor(TCellEditorKind::String, this);
  FBinaryEditor = FServices.MakeCellEditor(TCellEditorKind::Binary, this);
  FBlobEditor = FServices.MakeCellEditor(TCellEditorKind::Blob, this);
  // Gives the actions their enabled state before any statement has run.
  UpdateNavigator();
}

TSqlForm::~TSqlForm() {
  // The model lets go of the rows before they close.
  delete FModel;
  FModel = nullptr;
  FRows.Close();
}

QAction *TSqlForm::NewAction(const QString &name, const QString &caption, const QString &hint,
                             const QIcon &icon, void (TSqlForm::*command)()) {
  auto *action = new QAction(icon, caption, this);
  action->setObjectName(name);
  // An empty hint falls back to the caption, as it does for every navigator action.
  action->setToolTip(hint.isEmpty() ? caption : hint);
  GuardedConnect(action, &QAction::triggered, this, command);
  // Adding the action to the form makes its shortcut live while focus is inside the form.
  addAction(action);
  return action;
}

void TSqlForm::BuildActions() {
  NewAction(QStringLiteral("actLoadSql"), QStringLiteral("Open"), QStringLiteral("Open Sql File"),
            ThemeIcon(QStringLiteral("document-open"), QStringLiteral("open-sql")), &TSqlForm::LoadSqlFile);
  NewAction(QStringLiteral("actSaveSql"), QStringLiteral("Save"), QStringLiteral("Save Sql"),
            ThemeIcon(QStringLiteral("document-save"), QStringLiteral("save-sql")), &TSqlForm::SaveSqlFile);
  NewAction(QStringLiteral("actClear"), QStringLiteral("Clear"), QStringLiteral("Clear Text"),
            ThemeIcon(QStringLiteral("edit-clear"), QStringLiteral("clear")), &TSqlForm::ClearText);
  QAction *run =
      NewAction(QStringLiteral("actRunSql"), QStringLiteral("Run"), QStringLiteral("Execute"),
                ThemeIcon(QStringLiteral("media-playback-start"), QStringLiteral("run")), &TSqlForm::RunSql);
  // Both F8 and F5 run the SQL; the widget-with-children context keeps them limited to this
  // window.
  run->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  run->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  NewAction(QStringLiteral("actGridFont"), QStringLiteral("Font"), QStringLiteral("Grid Font"),
            ThemeIcon(QStringLiteral("preferences-desktop-font"), QStringLiteral("font")),
            &TSqlForm::ChooseGridFont);

  struct TNav {
    const char *Name;
    const char *Caption;
    const char *Theme;
    const char *Own;
    void (TSqlForm::*Command)();
  };
  // The order of this table is the order of the navigator's buttons, and FNavActions keeps it.
  const TNav nav[] = {
      {"actFirst", "First", "go-first", "nav-first", &TSqlForm::First},
      {"actPrior", "Prior", "go-previous", "nav-prior", &TSqlForm::Prior},
      {"actNext", "Next", "go-next", "nav-next", &TSqlForm::Next},
      {"actLast", "Last", "go-last", "nav-last", &TSqlForm::Last},
      {"actInsert", "Insert", "list-add", "nav-insert", &TSqlForm::InsertRow},
      {"actDelete", "Delete", "list-remove", "nav-delete", &TSqlForm::DeleteRow},
      {"actEdit", "Edit", "document-edit", "nav-edit", &TSqlForm::EditRow},
      {"actPost", "Post", "dialog-ok-apply", "nav-post", &TSqlForm::PostRow},
      {"actCancel", "Cancel", "dialog-cancel", "nav-cancel", &TSqlForm::CancelRow},
      {"actRefresh", "Refresh", "view-refresh", "refresh", &TSqlForm::RefreshRows},
  };
  for (const TNav &item : nav)
    FNavActions << NewAction(QString::fromLatin1(item.Name), QString::fromLatin1(item.Caption), QString(),
                             ThemeIcon(QString::fromLatin1(item.Theme), QString::fromLatin1(item.Own)),
                             item.Command);
  QAction *setNull =
      NewAction(QStringLiteral("actSetNull"), QStringLiteral("Set to NULL"),
                QStringLiteral("Set the value of the current cell to NULL"), QIcon(), &TSqlForm::SetCellNull);
  // Ctrl+Shift+Delete sets the current cell to NULL while focus is inside the form.
  setNull->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
  setNull->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  NewAction(QStringLiteral("actCountRows"), QStringLiteral("Count"),
            QStringLiteral("Count all rows of the result"), OwnIcon(QStringLiteral("count")),
            &TSqlForm::CountRows);
  QAction *copy = NewAction(QStringLiteral("actCopyCells"), QStringLiteral("Copy"),
                            QStringLiteral("Copy the selected cells as tab-separated text"),
                            QIcon::fromTheme(QStringLiteral("edit-copy")), &TSqlForm::CopyCells);
  copy->setShortcut(QKeySequence::Copy);
  // Under WidgetShortcut, Ctrl+C fires only while a widget the action was added to has focus
  // itself, so Ctrl+C in the SQL editor stays the editor's.
  copy->setShortcutContext(Qt::WidgetShortcut);
  NewAction(QStringLiteral("actCopyValue"), QStringLiteral("Copy Value"),
            QStringLiteral("Copy the text of the current LOB value"), QIcon(), &TSqlForm::CopyValue);
}

void TSqlForm::BuildLayout() {
  auto *tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("tbSql"));
  tools->setOrientation(Qt::Vertical);
  tools->setIconSize(QSize(20, 20));
  // FindComponentOrFail fails if any of these names was not created in BuildActions.
  for (const char *name : {"actLoadSql", "actSaveSql", "actClear", "actRunSql"})
    tools->addAction(FindComponentOrFail<QAction>(this, QString::fromLatin1(name)));
  FWrapButton = new QToolButton(tools);
  FWrapButton->setObjectName(QStringLiteral("btnWrap"));
  FWrapButton->setCheckable(true);
  FWrapButton->setIcon(ThemeIcon(QStringLiteral("format-justify-fill"), QStringLiteral("wrap")));
  FWrapButton->setToolTip(QStringLiteral("Word Wrap"));
  tools->addWidget(FWrapButton);
  tools->addAction(FindComponentOrFail<QAction>(this, QStringLiteral("actGridFont")));

  // Courier New at 10 points with a monospace hint, so that a fixed-pitch face is picked where
  // Courier New is not installed.
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  FEditor = CreateSqlEditor(this, QStringLiteral("edtSql"), false, font);
  connect(FWrapButton, &QToolButton::toggled, this,
          [this](bool on) { FEditor->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone); });

  FGridPanel = new QWidget(this);
  FGridPanel->setObjectName(QStringLiteral("pnlGrid"));
  FNavigator = new QToolBar(FGridPanel);
  FNavigator->setObjectName(QStringLiteral("navQuery"));
  FNavigator->setIconSize(QSize(16, 16));
  for (QAction *action : std::as_const(FNavActions))
    FNavigator->addAction(action);
  FNavigator->addAction(FindComponentOrFail<QAction>(this, QStringLiteral("actCountRows")));
  FFilterBox = new QLineEdit(FNavigator);
  FFilterBox->setObjectName(QStringLiteral("edtFilter"));
  FFilterBox->setPlaceholderText(QStringLiteral("Filter"));
  FFilterBox->setToolTip(QStringLiteral("Rows whose current column contains this text"));
  FFilterBox->setClearButtonEnabled(true);
  FFilterBox->setMaximumWidth(200);
  FNavigator->addSeparator();
  FNavigator->addWidget(FFilterBox);
  GuardedConnect(FFilterBox, &QLineEdit::returnPressed, this, &TSqlForm::FilterRows);
  auto *spacer = new QWidget(FNavigator);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  FNavigator->addWidget(spacer);
  FRowCount = new QLabel(FNavigator);
  FRowCount->setObjectName(QStringLiteral("lblRowCount"));
  FRowCount->setContentsMargins(4, 0, 6, 0);
  FNavigator->addWidget(FRowCount);
  FGrid = new QTableView(FGridPanel);
  FGrid->setObjectName(QStringLiteral("grdData"));
  // Setting the model creates the selection model that is connected further down, so this line has
  // to come before that connection.
  FGrid->setModel(FModel);
  // Rows far from the top come with their page: once the grid stops moving, columns
  // grow to show what the rows on view hold.
  FWidenTimer = new QTimer(this);
  FWidenTimer->setSingleShot(true);
  FWidenTimer->setInterval(80);
  connect(FWidenTimer, &QTimer::timeout, this, &TSqlForm::WidenColumnsForRowsOnView);
  // Every scroll step restarts the 80 ms single-shot timer, so widening runs once, after the
  // scroll bar has been still for that long.
  connect(FGrid->verticalScrollBar(), &QScrollBar::valueChanged, FWidenTimer, qOverload<>(&QTimer::start));
  FGrid->setShowGrid(true);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Contiguous selection keeps the copied cells a rectangle, which CopyCells writes out one line
  // per row.
  FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  // Row height is the font height plus 6 pixels; ChooseGridFont recomputes it the same way.
  FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
  FGrid->verticalHeader()->setMinimumWidth(22);
  // The delegate asks IsButtonColumn per column, so it follows whichever result is open.
  FDelegate = new TGridButtonDelegate([this](int column) { return IsButtonColumn(column); }, FGrid);
  FGrid->setItemDelegate(FDelegate);
  FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (const char *name : {"actCopyCells", "actCopyValue", "actSetNull"})
    FGrid->addAction(FindComponentOrFail<QAction>(this, QString::fromLatin1(name)));
  // The filter lets eventFilter open a LOB cell's editor on Enter or F2.
  FGrid->installEventFilter(this);
  FGrid->horizontalHeader()->setSectionsClickable(true);
  GuardedConnect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TSqlForm::SortByColumn);
  // The row-count label follows each insert, removal and reset of the model.
  connect(FModel, &QAbstractItemModel::rowsInserted, this, &TSqlForm::UpdateRowCount);
  connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TSqlForm::UpdateRowCount);
  connect(FModel, &QAbstractItemModel::modelReset, this, &TSqlForm::UpdateRowCount);
  GuardedConnect(FDelegate, &TGridButtonDelegate::ButtonClicked, this,
                 [this](const QModelIndex &index) { EditCell(index.row(), index.column()); });
  GuardedConnect(FDelegate, &TGridButtonDelegate::EditorTextEdited, this, &TSqlForm::CellTyped);
  GuardedConnect(FGrid, &QTableView::clicked, this, &TSqlForm::CellClicked);
  // currentRowChanged from the view becomes a row move in FRows, unless FSyncing shows that the
  // move came from the row set.
  GuardedConnect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                 [this](const QModelIndex &current, const QModelIndex &) { GridRowChanged(current.row()); });
  auto *gridLayout = new QVBoxLayout(FGridPanel);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->setSpacing(2);
  gridLayout->addWidget(FNavigator);
  gridLayout->addWidget(FGrid, 1);

  FInfoPanel = new QWidget(this);
  FInfoPanel->setObjectName(QStringLiteral("pnlInfo"));
  FInfo = new QPlainTextEdit(FInfoPanel);
  FInfo->setObjectName(QStringLiteral("memInfo"));
  FInfo->setReadOnly(true);
  FInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto *infoLayout = new QVBoxLayout(FInfoPanel);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(FInfo);

  auto *results = new QSplitter(Qt::Vertical, this);
  results->setObjectName(QStringLiteral("splResults"));
  results->addWidget(FGridPanel);
  results->addWidget(FInfoPanel);
  results->setStretchFactor(0, 3);
  results->setStretchFactor(1, 1);
  results->setChildrenCollapsible(false);
  // Neither panel appears until the first run picks one to show.
  FGridPanel->hide();
  FInfoPanel->hide();

  FSplitter = new QSplitter(Qt::Vertical, this);
  FSplitter->setObjectName(QStringLiteral("splSql"));
  FSplitter->addWidget(FEditor);
  FSplitter->addWidget(results);
  FSplitter->setStretchFactor(1, 1);
  FSplitter->setSizes({160, 400});

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(tools);
  layout->addWidget(FSplitter, 1);
  // Focusing the form focuses the editor.
  setFocusProxy(FEditor);
  resize(800, 560);
}

void TSqlForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  FocusIfPossible(FEditor);
}

bool TSqlForm::eventFilter(QObject *watched, QEvent *event) {
  // Enter or F2 on a LOB cell opens its editor, as a click does (keys typed into
  // a cell's own editor are not the grid's).
  if (watched == FGrid && event->type() == QEvent::KeyPress && FGrid->hasFocus()) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only bare keys count: Shift+Enter or Ctrl+F2 go on to the grid's usual handling.
    const bool opens =
        key->modifiers() == Qt::NoModifier &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F2);
    const QModelIndex cell = FGrid->currentIndex();
    if (opens && cell.isValid() && FRows.Active() && cell.column() < FRows.FieldCount() &&
        FRows.Field(cell.column()).IsLob()) {
      RunGuarded([this, cell] { EditCell(cell.row(), cell.column()); });
      // Consuming the key stops the grid from also starting its own in-place editing.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSqlForm::FocusResult() {
  // Focus goes to the grid only when it is shown with an open, non-empty result.
  if (FGridPanel->isVisible() && FRows.Active() && !FRows.IsEmpty())
    FGrid->setFocus();
}

void TSqlForm::SetConnection(TUniConnection *connection) {
  FConnection = connection;
  FRows.SetConnection(connection);
}

void TSqlForm::SetSqlText(const QString &sql) { FEditor->setText(sql); }

QString TSqlForm::SqlText() const { return FEditor->text(); }

QString TSqlForm::StatementText() const {
  // The editor's own "has a selection" flag follows repaints, not typing: text typed
  // over a selection leaves it set until the next paint. The positions are current.
  const auto from = int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  const auto to = int(FEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
  // With no selection (from equal to to) the whole text is the statement.
  return from != to ? FEditor->text(from, to) : FEditor->text();
}

QString TSqlForm::InfoText() const { return FInfo->toPlainText(); }

TDBDictionary *TSqlForm::Dictionary() const {
  TGravelin *app = TGravelin::FindInstance();
  TDBObjectFactory *factory = app ? app->CurrentDBObjectFactory() : nullptr;
  // The dictionary is used only when the current factory works on this window's connection;
  // otherwise null, and the update-table resolver then answers an empty table.
  if (!factory || factory->GetConnection() != FConnection)
    return nullptr;
  return factory->GetDBDictionary();
}

// ---------------------------------------------------------------- running

void TSqlForm::RunStep(const QString &what, const std::function<void()> &work) {
  // The connection is captured now, so Cancel reaches the one the step started on even if
  // SetConnection runs meanwhile.
  TUniConnection *connection = FConnection;
  // The grid paints from memory meanwhile: the connection is the step's.
  const bool held = FRows.HoldReads(true);
  // The guard restores the earlier hold state when the step ends or throws, so steps nested inside
  // each other do not release one another's hold.
  const auto release = qScopeGuard([this, held] { FRows.HoldReads(held); });
  RunBusyStep(this, what, work, [connection] {
    if (connection)
      connection->CancelRunning();
  });
}

void TSqlForm::RunSql() {
  // Rows being edited go with the grid: they are settled first.
  if (!SettlePendingEdit())
    return;
  const double start = GetTickCountMs();
  ClearInfo();
  // A new statement drops the previous sort and filter along with their header indicator and
  // filter box text.
  FSortBase.clear();
  FSortColumn = -1;
  FFilter.clear();
  FFilterColumn = -1;
  if (FFilterBox)
    FFilterBox->clear();
  if (FGrid)
    FGrid->horizontalHeader()->setSortIndicatorShown(false);
  const QString text = StatementText().trimmed();
  const QStringList statements = TUniScript::SplitStatements(text);
  if (statements.isEmpty()) {
    ShowInfo();
    // The message tells apart an empty editor from a selection that holds no statement.
    AddInfo(FEditor->text().trimmed().isEmpty()
                ? QStringLiteral("Nothing to run: there is no statement.")
                : QStringLiteral("Nothing to run: the selected text holds no statement."),
            true);
    return;
  }
  // One query opens in the grid; a text of several statements runs as a script,
  // each statement once, and shows what the last one returned.
  if (statements.size() == 1 && text.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
    ShowGrid();
    OpenQuery(text);
    return;
  }
  // A statement that returned rows is shown from the result it left open: running
  // it again would repeat what it did (an insert, a sequence's next value).
  QString withRows;
  std::unique_ptr<TUniQuery> result = RunScript(text, withRows);
  if (result) {
    ShowGrid();
    // The grid shows the result the script left open, with the statement that produced it as its
    // SQL.
    OpenResult(withRows, std::move(result));
    if (statements.size() > 1) {
      // The grid shows one statement's rows: the others ran too, and that is said.
      FInfoPanel->show();
      AddInfo(QStringLiteral("%1 statements ran. The rows are those of: %2")
                  .arg(statements.size())
                  .arg(withRows.simplified()),
              false);
    }
    return;
  }
  // A script that left no rows ends in the info panel with its running time.
  ShowInfo();
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  // Seconds with three decimals and no grouping, such as "1234.500 seconds. " in an English
  // locale; the time includes the set-up steps of this method.
  AddInfo(locale.toString((GetTickCountMs() - start) / 1000.0, 'f', 3) + QStringLiteral(" seconds. "), false);
}

std::unique_ptr<TUniQuery> TSqlForm::RunScript(const QString &text, QString &resultStatement) {
  TBusyCursor busy(FEditor);
  ShowInfo();
  TUniScript script(FConnection);
  script.SQL = text;
  script.KeepLastResult = true;
  script.StepRunner = [this](const QString &what, const std::function<void()> &work) { RunStep(what, work); };
  // The first failing statement writes its message and a blank line in red and aborts the rest of
  // the script.
  script.OnError = [this](const EDatabaseError &error, const QString &, TErrorAction &action) {
    AddInfo(error.Message(), true);
    AddInfo(QString(), true);
    action = eaAbort;
  };
  script.Execute();
  resultStatement = script.LastResultStatement;
  // The script's last result is moved out, so the caller now owns the still-open query.
  return std::move(script.LastResult);
}

void TSqlForm::OpenQuery(const QString &given) {
  QString text = (given.isEmpty() ? StatementText() : given).trimmed();
  // One trailing semicolon is dropped: "select * from t;" becomes "select * from t".
  if (text.endsWith(QLatin1Char(';')))
    text.chop(1);
  OpenRows(text, nullptr);
}

void TSqlForm::OpenResult(const QString &statement, std::unique_ptr<TUniQuery> result) {
  OpenRows(statement, std::move(result));
}

void TSqlForm::OpenRows(const QString &text, std::unique_ptr<TUniQuery> result, const QString &source) {
  // The old result is closed and its SQL cleared before anything new is set, so a failure below
  // does not leave the previous statement active.
  FRows.Close();
  FRows.SetSQL(QString());
  {
    TBusyCursor busy(FEditor);
    FGrid->setUpdatesEnabled(false);
    try {
      FRows.SetSQL(text);
      FRows.SetUpdateTable(TRowSetTable());
      TDBDictionary *dictionary = Dictionary();
      // The table is resolved from the statement as the user wrote it; ReopenShaped passes its
      // base here, so a sort or filter does not hide the table.
      const QString written = source.isEmpty() ? text : source;
      FRows.UpdateTableResolver = [dictionary, written](const QStringList &names) {
        return dictionary ? ResolveRowSetTable(*dictionary, written, names) : TRowSetTable();
      };
      // Rows far from the top are read a page at a time, in the table's key order
      // where the statement gives none.
      const bool limitWords = FConnection && FConnection->ProviderName == QLatin1String("SQLite");
      FRows.PagingResolver = [text, limitWords](const TRowSetTable &table) {
        return MakeRowSetPaging(text, table, limitWords);
      };
      // Each open gets a new number, and the delayed count below runs only if no later open has
      // replaced this one.
      ++FOpenCount;
      if (result)
        FRows.Open(std::move(result));
      else
        FRows.Open();
      SetUpColumns();
      // Every row of one table: counting them is cheap, and done once the first
      // page is on view.
      TSelectSource source;
      // Only a statement that reads every row of one table, and whose rows are not all fetched
      // yet, gets an automatic count.
      if (!FRows.AllFetched() && FRows.CanRefresh() && ParseSelectSource(text, source) && source.EveryRow) {
        const int opened = FOpenCount;
        QTimer::singleShot(0, this, [this, opened] {
          // The count is dropped if the result was reopened or closed, is already counted, or
          // reads are held by a running step.
          if (opened == FOpenCount && FRows.Active() && FRows.TotalRows() < 0 && !FRows.ReadsHeld())
            RunGuarded([this] { CountRows(); });
        });
      }
    } catch (const std::exception &e) {
      FRows.Close();
      ShowInfo();
      AddInfo(ExceptionMessage(e), true);
    }
    // Updates are turned back on whether or not the open succeeded.
    FGrid->setUpdatesEnabled(true);
  }
  // The title uses the editor's first line, even when only a selection was run.
  setWindowTitle(QStringLiteral("Query - ") + FEditor->text().section(QLatin1Char('\n'), 0, 0).trimmed());
  UpdateNavigator();
}

void TSqlForm::SetUpColumns() {
  // Columns this method does not size keep the default of 100 pixels.
  FGrid->horizontalHeader()->setDefaultSectionSize(100);
  const int count = FRows.FieldCount();
  for (int i = 0; i < count; ++i) {
    // Within the first 60 columns, a LOB column is sized to its contents and clamped to 48–220
    // pixels; beyond that it takes its header's hint, at least 48.
    if (FRows.Field(i).IsLob() && i < kSizedColumns) {
      // A label of the kind and size, or a text's first line: wide enough for it.
      FGrid->resizeColumnToContents(i);
      FGrid->setColumnWidth(i, std::clamp(FGrid->columnWidth(i), 48, kMaxLobColumnWidth));
    } else if (FRows.Field(i).IsLob()) {
      FGrid->setColumnWidth(i, std::max(48, FGrid->horizontalHeader()->sectionSizeHint(i)));
    } else if (i < kSizedColumns) {
      FGrid->resizeColumnToContents(i);
      // A plain column wanting 340 pixels gets 300, and 322 when it has a "..." button.
      int width = std::min(FGrid->columnWidth(i), kMaxColumnWidth);
      if (IsButtonColumn(i))
        width += 22;
      FGrid->setColumnWidth(i, width);
    }
  }
  if (!FRows.IsEmpty())
    FGrid->setCurrentIndex(FModel->index(0, 0));
}

void TSqlForm::WidenColumnsForRowsOnView() {
  // Only a paged result needs this, because later pages bring rows that SetUpColumns never
  // measured.
  if (!FRows.Active() || !FRows.Paged() || FModel->rowCount() == 0)
    return;
  const int top = std::max(0, FGrid->rowAt(0));
  // rowAt returns -1 when the last row ends above the viewport's bottom edge; the last model row
  // is then used.
  int bottom = FGrid->rowAt(FGrid->viewport()->height() - 1);
  if (bottom < 0)
    bottom = FModel->rowCount() - 1;
  const QFontMetrics metrics(FGrid->font());
  const int count = std::min(FRows.FieldCount(), kSizedColumns);
  for (int column = 0; column < count; ++column) {
    if (FRows.Field(column).IsLob())
      continue;
    int width = 0;
    // Each column is measured over the visible rows only, from the display text of each.
    for (int row = top; row <= bottom; ++row)
      width = std::max(width, metrics.horizontalAdvance(FModel->index(row, column).data().toString()));
    // The cell's own margins, as the contents sizing leaves them.
    width =
        std::min(width + 2 * FGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8, kMaxColumnWidth);
    if (IsButtonColumn(column))
      width += 22;
    // Columns only grow, so a width the user widened or one set earlier is never made smaller.
    if (width > FGrid->columnWidth(column))
      FGrid->setColumnWidth(column, width);
  }
}

bool TSqlForm::IsButtonColumn(int column) const {
  // Out-of-range columns, including -1, are never button columns.
  return column >= 0 && column < FRows.FieldCount() &&
         GridColumnKind(FRows.Field(column).DataType) == TGridColumnKind::Button;
}

// ---------------------------------------------------------------- panels

void TSqlForm::ShowGrid() {
  FInfoPanel->hide();
  FGridPanel->show();
}

void TSqlForm::ShowInfo() {
  FGridPanel->hide();
  FInfoPanel->show();
}

void TSqlForm::ClearInfo() {
  FInfo->clear();
  FShowsError = false;
  // Clearing also removes the red colour set by an earlier error.
  FInfo->setStyleSheet(QString());
}

void TSqlForm::AddInfo(const QString &line, bool error) {
  FInfo->appendPlainText(line);
  // The first error line turns the whole panel red until the next ClearInfo; later lines do not
  // change it.
  if (error && !FShowsError) {
    FShowsError = true;
    FInfo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; }"));
  }
}

void TSqlForm::UpdateFailed(const QString &message) {
  // The grid stays in view: the message shows under it.
  FInfoPanel->show();
  AddInfo(message, true);
  // The blank line separates one failure's message from the next.
  AddInfo(QString(), true);
}

// ---------------------------------------------------------------- rows

void TSqlForm::RowCommand(const std::function<void()> &command) {
  {
    // Rows coming and going move the grid's current cell: that is not the user
    // choosing another row.
    const QScopedValueRollback<bool> syncing(FSyncing, true);
    try {
      // FSyncing is restored when the block ends, thrown or not, so GridRowChanged ignores the
      // grid moves that the command itself caused.
      command();
    } catch (const ERowChangedError &e) {
      UpdateFailed(e.Message());
      // The user's change stays pending until they choose to see the row as stored.
      if (FServices.Dialogs().Ask(
              this, QStringLiteral("Row Changed"),
              QStringLiteral("Another user changed this record since it was read. Reload it "
                             "and discard your changes to it?"),
              false)) {
        try {
          FRows.ReloadCurrent();
        } catch (const EDatabaseError &reload) {
          UpdateFailed(reload.Message());
        }
      }
    } catch (const EDatabaseError &e) {
      UpdateFailed(e.Message());
    } catch (const EInOutError &e) {
      UpdateFailed(e.Message());
    }
  }
  // After the command, even a failed one, the navigator is refreshed and the grid is moved to the
  // row set's current row.
  UpdateNavigator();
  RowSetRowChanged(FRows.CurrentRow());
}

void TSqlForm::First() {
  RowCommand([this] { FRows.First(); });
}

void TSqlForm::Prior() {
  RowCommand([this] { FRows.Prior(); });
}

void TSqlForm::Next() {
  RowCommand([this] { FRows.Next(); });
}

void TSqlForm::Last() {
  RowCommand([this] { FRows.Last(); });
}

void TSqlForm::InsertRow() {
  RowCommand([this] { FRows.Insert(); });
  // The new row is typed into at once.
  if (FRows.State() == rsInsert) {
    FGrid->setCurrentIndex(FModel->index(FRows.CurrentRow(), 0));
    FGrid->setFocus();
  }
}

void TSqlForm::DeleteRow() {
  if (!FRows.Active() || FRows.IsEmpty())
    return;
  // A row still being inserted is only dropped from the grid; a stored one goes
  // from the table for good, so the user says so first.
  if (FRows.State() != rsInsert &&
      !FServices.Dialogs().Ask(this, QStringLiteral("Delete"), QStringLiteral("Delete this record?"), false))
    return;
  RowCommand([this] { FRows.Delete(); });
}

void TSqlForm::EditRow() {
  RowCommand([this] { FRows.Edit(); });
}

void TSqlForm::PostRow() {
  // A cell still being typed in is handed to the row first.
  QWidget *focus = QApplication::focusWidget();
  if (focus && focus != FGrid && FGrid->isAncestorOf(focus))
    FGrid->setFocus();
  // Moving focus to the grid closes the cell editor, so its text reaches the row before Post.
  RowCommand([this] { FRows.Post(); });
}

void TSqlForm::CancelRow() {
  // A cell still being typed in is closed without handing its text to the row.
  QWidget *focus = QApplication::focusWidget();
  if (focus && focus != FGrid && FGrid->isAncestorOf(focus))
    Q_EMIT FDelegate->closeEditor(focus, QAbstractItemDelegate::RevertModelCache);
  RowCommand([this] { FRows.Cancel(); });
}

void TSqlForm::CellTyped(const QModelIndex &index) {
  // Typing in a cell starts the row's edit, as the navigator shows.
  if (!index.isValid() || !FRows.Active() || FRows.State() != rsBrowse || !FRows.CanModify())
    return;
  RowCommand([this, &index] {
    if (FRows.CurrentRow() != index.row())
      FRows.MoveTo(index.row());
    FRows.Edit();
  });
}

bool TSqlForm::CanReshape(int column, const QString &what) {
  const QString base = FSortBase.isEmpty() ? FRows.SQL() : FSortBase;
  // Only a statement that can run again is sorted or filtered, by the server: the
  // whole result is never loaded to be sorted or searched here.
  const bool oneTable = FRows.CanRefresh() && !WithOrderBy(base, QString()).isEmpty();
  if (oneTable && !FRows.Field(column).IsLob())
    return true;
  FInfoPanel->show();
  // The message names the action, with the ORDER BY hint for sorting and the WHERE hint for
  // filtering.
  AddInfo(FRows.Field(column).IsLob()
              ? QStringLiteral("A LOB column can not be %1 by.").arg(what)
              : QStringLiteral("Only the rows of one table can be %1 here: add %2 to the statement instead.")
                    .arg(what, what == QLatin1String("sorted") ? QStringLiteral("an ORDER BY")
                                                               : QStringLiteral("a WHERE condition")),
          false);
  return false;
}

void TSqlForm::ReopenShaped() {
  // base is always the statement as run before any sort or filter, so a new sort or filter
  // replaces the old one instead of piling onto it.
  const QString base = FSortBase.isEmpty() ? FRows.SQL() : FSortBase;
  QString sql = base;
  // The filter condition is added first and the ORDER BY last, on the quoted column name, with "
  // desc" when descending.
  if (!FFilter.isEmpty())
    sql = WithCondition(sql, FFilter);
  if (FSortColumn >= 0)
    sql = WithOrderBy(sql, TDBHelper::QuoteIdentifier(FRows.Field(FSortColumn).Name) +
                               (FSortOrder == Qt::DescendingOrder ? QStringLiteral(" desc") : QString()));
  const int currentColumn = std::max(0, FGrid->currentIndex().column());
  const bool shaped = FSortColumn >= 0 || !FFilter.isEmpty();
  // Once neither sort nor filter is left, the base is forgotten and the plain statement becomes
  // the SQL again.
  FSortBase = shaped ? base : QString();
  OpenRows(sql, nullptr, base);
  FGrid->horizontalHeader()->setSortIndicatorShown(FSortColumn >= 0);
  if (FSortColumn >= 0)
    FGrid->horizontalHeader()->setSortIndicator(FSortColumn, FSortOrder);
  if (FRows.Active() && !FRows.IsEmpty())
    FGrid->setCurrentIndex(FModel->index(0, std::min(currentColumn, FRows.FieldCount() - 1)));
}

void TSqlForm::SortByColumn(int column) {
  if (!FRows.Active() || column < 0 || column >= FRows.FieldCount())
    return;
  const QString base = FSortBase.isEmpty() ? FRows.SQL() : FSortBase;
  // A non-LOB column on a result the server cannot reorder is sorted in memory; a LOB column goes
  // on to CanReshape, which explains why it is refused.
  if (!FRows.Field(column).IsLob() && (!FRows.CanRefresh() || WithOrderBy(base, QString()).isEmpty())) {
    SortFetchedRows(column);
    return;
  }
  if (!CanReshape(column, QStringLiteral("sorted")))
    return;
  if (!SettlePendingEdit())
    return;
  // Clicks on one column cycle ascending, descending, then unsorted; clicking another column
  // starts again at ascending.
  if (column != FSortColumn) {
    FSortColumn = column;
    FSortOrder = Qt::AscendingOrder;
  } else if (FSortOrder == Qt::AscendingOrder) {
    FSortOrder = Qt::DescendingOrder;
  } else {
    // Unsorted again: the statement as it was run, its own order included.
    FSortColumn = -1;
  }
  ReopenShaped();
}

void TSqlForm::SortFetchedRows(int column) {
  // Not a table the server can sort: the rows fetched so far are sorted here, and
  // the window says that is all it sorted.
  if (!SettlePendingEdit())
    return;
  if (column != FSortColumn) {
    FSortColumn = column;
    FSortOrder = Qt::AscendingOrder;
  } else {
    // An in-memory sort only swaps between ascending and descending, and is never undone by a
    // click.
    FSortOrder = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  }
  const int currentColumn = std::max(0, FGrid->currentIndex().column());
  // Sorting runs inside RowCommand, so a failure becomes an info line and the grid follows the row
  // set's current row.
  RowCommand([this, column] { FRows.SortFetched(column, FSortOrder == Qt::DescendingOrder); });
  FGrid->horizontalHeader()->setSortIndicatorShown(true);
  FGrid->horizontalHeader()->setSortIndicator(column, FSortOrder);
  if (FRows.CurrentRow() >= 0)
    FGrid->setCurrentIndex(FModel->index(FRows.CurrentRow(), currentColumn));
  FInfoPanel->show();
  AddInfo(
      FRows.AllFetched()
          ? QStringLiteral("Sorted here: this result does not come from one table the database can sort.")
          : QStringLiteral("Only the %1 rows fetched so far are sorted: rows fetched later come after them. "
                           "Add an ORDER BY to the statement to sort them all.")
                .arg(FRows.RowCount()),
      false);
}

void TSqlForm::FilterRows() {
  const QString text = FFilterBox->text();
  const QModelIndex cell = FGrid->currentIndex();
  if (!FRows.Active())
    return;
  // With no row on view there is no current cell: the column filtered before.
  const int column = text.isEmpty() || !cell.isValid() ? std::max(0, FFilterColumn) : cell.column();
  // Nothing happens when the box is empty and no filter is set.
  if (text.isEmpty() && FFilter.isEmpty())
    return;
  if (text.isEmpty() && FFilterColumn < 0)
    return;
  if (column < 0 || column >= FRows.FieldCount() || !CanReshape(column, QStringLiteral("filtered")))
    return;
  QString condition;
  if (!text.isEmpty()) {
    const TUniField &field = FRows.Field(column);
    const QString name = TDBHelper::QuoteIdentifier(field.Name);
    // The value typed goes into the statement as a quoted literal only: it can never
    // become a part of the statement.
    const auto literal = [](QString value) {
      // Quotes are doubled, so O'Brien becomes 'O''Brien'.
      return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    };
    switch (field.DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: {
      QString pattern = text;
      // '!' is the escape character, so it is doubled first and '%' and '_' are escaped after:
      // typing 50%_a! gives like '%50!%!_a!!%' escape '!'.
      pattern.replace(QLatin1Char('!'), QStringLiteral("!!"))
          .replace(QLatin1Char('%'), QStringLiteral("!%"))
          .replace(QLatin1Char('_'), QStringLiteral("!_"));
      condition = name + QStringLiteral(" like ") + literal(QLatin1Char('%') + pattern + QLatin1Char('%')) +
                  QStringLiteral(" escape '!'");
      break;
    }
    default: {
      bool number = false;
      // The trimmed text parsed as a 64-bit integer decides the comparison; "3.5" does not parse.
      const qint64 value = text.trimmed().toLongLong(&number);
      // A binary column is never filtered, and an integer column only by a whole number; both say
      // why in the info panel.
      if (field.IsBinary() || (IsIntegerFieldType(field.DataType) && !number)) {
        FInfoPanel->show();
        AddInfo(field.IsBinary()
                    ? QStringLiteral("A binary column can not be filtered by.")
                    : QStringLiteral("\"%1\" holds whole numbers: type one to filter it by.").arg(field.Name),
                false);
        return;
      }
      // A number compares unquoted, as in = 42; other text compares as a quoted literal, as in =
      // '3.5'.
      condition = number ? name + QStringLiteral(" = ") + QString::number(value)
                         : name + QStringLiteral(" = ") + literal(text.trimmed());
    }
    }
  }
  // The pending edit is settled only after the condition is built, so a refused filter never asks
  // about saving.
  if (!SettlePendingEdit())
    return;
  FFilter = condition;
  // An empty condition clears the filter and forgets its column.
  FFilterColumn = condition.isEmpty() ? -1 : column;
  ReopenShaped();
  FFilterBox->setToolTip(condition.isEmpty() ? QStringLiteral("Rows whose current column contains this text")
                                             : QStringLiteral("Filtered: ") + condition);
}

void TSqlForm::CountRows() {
  if (!FRows.CanRefresh() || !FConnection)
    return;
  TBusyCursor busy(FGrid);
  try {
    FRows.CountAll();
  } catch (const EStepCancelled &) {
    // Asked not to count: the count stays unknown.
  } catch (const EGravelin &e) {
    UpdateFailed(QStringLiteral("The rows could not be counted: ") + e.Message());
  }
  // The label is refreshed whether the count succeeded, was cancelled or failed.
  UpdateRowCount();
}

QString TSqlForm::RowCountText() const { return FRowCount ? FRowCount->text() : QString(); }

void TSqlForm::UpdateRowCount() {
  if (!FRowCount)
    return;
  const QLocale locale;
  const int fetched = FRows.Active() ? FRows.RowCount() : 0;
  QString text;
  if (!FRows.Active())
    text.clear();
  else if (FRows.AllFetched())
    text = fetched == 1 ? QStringLiteral("1 row") : locale.toString(fetched) + QStringLiteral(" rows");
  else if (FRows.TotalRows() >= 0)
    text = locale.toString(fetched) + QStringLiteral(" / ") + locale.toString(FRows.TotalRows()) +
           QStringLiteral(" rows fetched");
  else
    text = locale.toString(fetched) + QStringLiteral(" rows fetched, more to come");
  FRowCount->setText(text);
}

void TSqlForm::CopyCells() {
  const QModelIndexList selected = FGrid->selectionModel()->selectedIndexes();
  QList<QModelIndex> cells(selected.begin(), selected.end());
  if (cells.isEmpty() && FGrid->currentIndex().isValid())
    cells << FGrid->currentIndex();
  if (cells.isEmpty())
    return;
  // Selected indexes come in no set order; sorting by row and then column lays them out as the
  // grid shows them.
  std::sort(cells.begin(), cells.end(), [](const QModelIndex &a, const QModelIndex &b) {
    return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
  });
  // Tabs and line ends inside a value would break the table: they become blanks.
  const auto clean = [](QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
  };
  QString text;
  int row = cells.first().row();
  QStringList line;
  for (const QModelIndex &cell : std::as_const(cells)) {
    if (cell.row() != row) {
      // Each grid row becomes one tab-separated line, and the text ends with a line break.
      text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
      line.clear();
      row = cell.row();
    }
    line << clean(cell.data(Qt::DisplayRole).toString());
  }
  text += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
  QGuiApplication::clipboard()->setText(text);
}

void TSqlForm::CopyValue() {
  const QModelIndex cell = FGrid->currentIndex();
  if (!cell.isValid() || !FRows.Active() || !FRows.Field(cell.column()).IsLob())
    return;
  // The row set is moved to the cell's row first; if that move fails, nothing is copied.
  RowCommand([this, &cell] {
    if (FRows.CurrentRow() != cell.row())
      FRows.MoveTo(cell.row());
  });
  if (FRows.CurrentRow() != cell.row())
    return;
  // Asking for one byte past the limit shows whether the value is larger: 16 MiB plus one byte
  // returned means too big.
  const QByteArray head = FRows.ReadPrefix(cell.column(), kCopyValueLimit + 1);
  if (head.size() > kCopyValueLimit) {
    UpdateFailed(
        QStringLiteral("The value is larger than %1: it was not copied. Export it to a file instead.")
            .arg(QLocale().formattedDataSize(kCopyValueLimit)));
    return;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder.decode(head);
  // Bytes that are not valid UTF-8, or that hold a NUL, are refused as not being text.
  if (decoder.hasError() || text.contains(QChar(0))) {
    UpdateFailed(QStringLiteral("The value is not text: it was not copied."));
    return;
  }
  QGuiApplication::clipboard()->setText(text);
}

void TSqlForm::SetCellNull() {
  const QModelIndex cell = FGrid->currentIndex();
  if (!cell.isValid() || !FRows.Active() || !FRows.CanModify())
    return;
  // A cell still being typed in is closed first: its text would come after.
  QWidget *focus = QApplication::focusWidget();
  if (focus && focus != FGrid && FGrid->isAncestorOf(focus))
    Q_EMIT FDelegate->closeEditor(focus, QAbstractItemDelegate::RevertModelCache);
  RowCommand([this, &cell] {
    if (FRows.CurrentRow() != cell.row())
      FRows.MoveTo(cell.row());
    FRows.SetNull(cell.column());
  });
}

void TSqlForm::RefreshRows() {
  if (!SettlePendingEdit())
    return;
  RowCommand([this] {
    FRows.Refresh();
    // Columns are sized again because a refreshed result may bring different contents.
    SetUpColumns();
  });
}

void TSqlForm::GridRowChanged(int row) {
  // A move caused by syncing, or to the row already current, is ignored; a failed move is followed
  // by RowCommand putting the grid back on the row set's row.
  if (FSyncing || row < 0 || row == FRows.CurrentRow())
    return;
  RowCommand([this, row] { FRows.MoveTo(row); });
}

void TSqlForm::RowSetRowChanged(int row) {
  if (row < 0 || FSyncing)
    return;
  const QModelIndex current = FGrid->currentIndex();
  if (current.row() == row)
    return;
  // FSyncing stops the grid's currentRowChanged from being turned back into a row-set move, and
  // the column the user was in is kept.
  FSyncing = true;
  FGrid->setCurrentIndex(FModel->index(row, std::max(0, current.column())));
  FSyncing = false;
}

void TSqlForm::UpdateNavigator() {
  const bool open = FRows.Active();
  const bool rows = open && !FRows.IsEmpty();
  const bool browse = FRows.State() == rsBrowse;
  const bool editing = FRows.State() == rsEdit || FRows.State() == rsInsert;
  const bool modify = open && FRows.CanModify();
  const auto enable = [this](const char *name, bool on) {
    FindComponentOrFail<QAction>(this, QString::fromLatin1(name))->setEnabled(on);
  };
  // First and Prior need a row before the current one; Next and Last need one after it.
  enable("actFirst", rows && !FRows.Bof());
  enable("actPrior", rows && !FRows.Bof());
  enable("actNext", rows && !FRows.Eof());
  enable("actLast", rows && !FRows.Eof());
  enable("actInsert", modify);
  enable("actDelete", modify && rows);
  // Edit is offered only in browse state, and Post and Cancel only while editing or inserting.
  enable("actEdit", modify && rows && browse);
  enable("actPost", editing);
  enable("actCancel", editing);
  enable("actRefresh", FRows.CanRefresh());
  enable("actSetNull", modify && rows);
  // Count is offered only while rows remain to fetch and the statement can run again.
  enable("actCountRows", FRows.CanRefresh() && !FRows.AllFetched());
  enable("actCopyCells", rows);
  const QModelIndex cell = FGrid ? FGrid->currentIndex() : QModelIndex();
  // Copy Value applies only when the current cell is in a LOB column.
  enable("actCopyValue",
         rows && cell.isValid() && cell.column() < FRows.FieldCount() && FRows.Field(cell.column()).IsLob());
  UpdateRowCount();
}

void TSqlForm::CellClicked(const QModelIndex &index) {
  // A single click on a LOB cell opens its editor, since such a cell is never edited in place.
  if (index.isValid() && FRows.Active() && FRows.Field(index.column()).IsLob())
    EditCell(index.row(), index.column());
}

bool TSqlForm::EditCell(int row, int column) {
  if (!FRows.Active() || column < 0 || column >= FRows.FieldCount())
    return false;
  const TFieldType type = FRows.Field(column).DataType;
  TCellEditor *editor = nullptr;
  // LOB types get the blob editor, ftBytes and ftVarBytes the binary one, other button columns the
  // string one; any other column has no editor and answers false.
  if (IsLobFieldType(type))
    editor = FBlobEditor.get();
  else if (type == ftBytes || type == ftVarBytes)
    editor = FBinaryEditor.get();
  else if (GridColumnKind(type) == TGridColumnKind::Button)
    editor = FStringEditor.get();
  if (!editor)
    return false;
  bool ran = false;
  RowCommand([this, row] { FRows.MoveTo(row); });
  // If the move to the row failed, for example because a pending row could not be posted, no
  // editor opens.
  if (FRows.CurrentRow() != row)
    return false;
  editor->SetDataField(FRows.Field(column).Name);
  editor->SetDataSource(&FRows);
  editor->SetReadOnly(!FRows.CanModify());
  // The grid is disabled while the editor runs so it cannot change the row underneath it.
  FGrid->setEnabled(false);
  try {
    ran = editor->Edit();
  } catch (...) {
    FGrid->setEnabled(true);
    editor->SetDataSource(nullptr);
    editor->SetDataField(QString());
    throw;
  }
  FGrid->setEnabled(true);
  FGrid->viewport()->update();
  editor->SetDataSource(nullptr);
  editor->SetDataField(QString());
  // The editor may have moved the row set, so the grid follows it and then returns to the column
  // the editor was opened from.
  RowSetRowChanged(FRows.CurrentRow());
  UpdateNavigator();
  // Back on the cell the editor was opened from.
  if (FRows.CurrentRow() >= 0)
    FGrid->setCurrentIndex(FModel->index(FRows.CurrentRow(), column));
  FGrid->setFocus();
  return ran;
}

bool TSqlForm::HasPendingEdit() const {
  // An edit with no changes is not pending; a row being inserted always is.
  return FRows.Active() && (FRows.State() == rsInsert || (FRows.State() == rsEdit && FRows.Modified()));
}

bool TSqlForm::SettlePendingEdit() {
  // A cell still being typed in is handed to the row first.
  QWidget *focus = QApplication::focusWidget();
  if (focus && focus != FGrid && FGrid->isAncestorOf(focus))
    FGrid->setFocus();
  if (!HasPendingEdit()) {
    // An unchanged edit is cancelled without a question, so callers start from browse state.
    if (FRows.Active() && FRows.State() == rsEdit)
      FRows.Cancel();
    return true;
  }
  switch (
      FServices.Dialogs().Choose(this, QStringLiteral("Unsaved Changes"),
                                 QStringLiteral("The record being edited has not been saved. Save it now?"),
                                 QStringLiteral("Save"), QStringLiteral("Discard"))) {
  case TUserChoice::Yes:
    // Yes posts; if the post fails, the row stays pending and the caller is told to stop.
    PostRow();
    // A refused write stays on view with its message.
    return !HasPendingEdit();
  case TUserChoice::No:
    CancelRow();
    return true;
  case TUserChoice::Cancel:
    break;
  }
  return false;
}

void TSqlForm::closeEvent(QCloseEvent *event) {
  // Closing is refused while an edit is unsettled, so an unsaved row is never lost without a
  // question.
  if (!SettlePendingEdit()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- commands

void TSqlForm::LoadSqlFile() {
  const QString fileName = FServices.Dialogs().GetOpenFileName(this, kSqlFilter, QStringLiteral("sql"));
  if (fileName.isEmpty())
    return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  // DecodeText turns the file's bytes into text; SaveSqlFile writes through EncodeText.
  FEditor->setText(DecodeText(file.readAll()));
}

void TSqlForm::SaveSqlFile() {
  const QString fileName = FServices.Dialogs().GetSaveFileName(this, kSqlFilter, QStringLiteral("sql"));
  if (fileName.isEmpty())
    return;
  WriteWholeFile(fileName, EncodeText(FEditor->text()));
}

void TSqlForm::ClearText() { FEditor->clear(); }

void TSqlForm::ChooseGridFont() {
  // Asked through the window's services, like its other questions.
  QFont font = FGrid->font();
  if (!FServices.Dialogs().GetFont(this, font))
    return;
  FGrid->setFont(font);
  // Row height is kept at the new font's height plus 6 pixels, as BuildLayout sets it.
  FGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}
