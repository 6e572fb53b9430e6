/*
 * Base of the import, export and merge dialogs. Subclasses build their controls with the Build
 * helpers, which keep the shared widgets in the F fields, and then fill the pick lists with
 * InitLists. Database reads go through Guarded, so a missing session or a dictionary error is
 * shown to the user rather than leaving a slot. A run goes through RunGuarded, which disables
 * every other input in the application so that only Stop takes clicks while events are processed,
 * and which restores everything when the run returns or raises.
 */
#include "ui/TransferForm.h"

#include "uikit/GuardedSlot.h"

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "transfer/TransferHost.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TTransferForm::TTransferForm(QWidget *parent) : QDialog(parent) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TDBObjectFactory *TTransferForm::ObjectFactory() {
  // A missing host and a host without a current factory both count as not logged on, and both
  // raise.
  TTransferHost *host = TTransferHost::Installed();
  TDBObjectFactory *factory = host ? host->CurrentDBObjectFactory() : nullptr;
  if (!factory)
    throw EGravelin(QStringLiteral("Not logged on."));
  return factory;
}

TDBDictionary *TTransferForm::Dictionary() {
  // ObjectFactory has already raised when there is no session, so this check only covers a factory
  // without a dictionary.
  TDBDictionary *dictionary = ObjectFactory()->GetDBDictionary();
  if (!dictionary)
    throw EGravelin(QStringLiteral("Not logged on."));
  return dictionary;
}

QString TTransferForm::SchemaText() const { return FSchema->currentText(); }

QString TTransferForm::TableText() const { return FTable->currentText(); }

QLabel *TTransferForm::AddRow(QGridLayout *grid, int row, const QString &caption, QWidget *control,
                              const QString &labelName) {
  // The label gets the control's current parent, so the control must already have one. setBuddy
  // ties the label's mnemonic to the control.
  auto *label = new QLabel(caption, control->parentWidget());
  if (!labelName.isEmpty())
    label->setObjectName(labelName);
  label->setBuddy(control);
  grid->addWidget(label, row, 0);
  grid->addWidget(control, row, 1);
  return label;
}

QWidget *TTransferForm::PathRow(QLineEdit *edit, const QString &buttonName,
                                const std::function<void()> &browse) {
  auto *row = new QWidget(this);
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The edit is moved into the row whatever its parent was, so it sits to the left of the button.
  edit->setParent(row);
  layout->addWidget(edit);
  auto *button = new QToolButton(row);
  button->setObjectName(buttonName);
  button->setText(QStringLiteral("..."));
  // browse is copied into the lambda because the reference it came by ends with this call. Guarded
  // shows any error it raises instead of letting it leave the slot.
  connect(button, &QToolButton::clicked, this, [this, browse] { Guarded(browse); });
  layout->addWidget(button);
  return row;
}

void TTransferForm::BuildSchemaTable(bool editableTable) {
  FSchema = new QComboBox(this);
  FSchema->setObjectName(QStringLiteral("cbbSchema"));
  FSchema->setMinimumContentsLength(24);
  FTable = new QComboBox(this);
  FTable->setObjectName(QStringLiteral("cbTable"));
  FTable->setEditable(editableTable);
  FTable->setMinimumContentsLength(24);
  // activated fires only on a user's choice, not on setCurrentIndex. Filling the lists in code
  // therefore runs none of these handlers, which is why InitLists and cbbSchemaChange call
  // cbTableChange themselves.
  connect(FSchema, &QComboBox::activated, this, [this] { cbbSchemaChange(); });
  connect(FTable, &QComboBox::activated, this, [this] { cbTableChange(); });
  // A typed table name takes effect when editing ends; activated alone would miss it.
  if (editableTable)
    connect(FTable->lineEdit(), &QLineEdit::editingFinished, this, [this] { cbTableChange(); });
}

QTabWidget *TTransferForm::BuildOutputArea(const QString &logCaption) {
  FOutput = new QTabWidget(this);
  FOutput->setObjectName(QStringLiteral("pgcOutput"));
  auto *progress = new QWidget(FOutput);
  progress->setObjectName(QStringLiteral("tsProgress"));
  auto *page = new QVBoxLayout(progress);
  FNotify = new QLabel(progress);
  FNotify->setObjectName(QStringLiteral("lblNotify"));
  FBar = new QProgressBar(progress);
  FBar->setObjectName(QStringLiteral("pbSave"));
  FBar->setTextVisible(false);
  FPercent = new QLabel(progress);
  FPercent->setObjectName(QStringLiteral("lblPercent"));
  // Reserves the width of the widest text, so the bar does not jump as the percentage grows.
  FPercent->setMinimumWidth(FPercent->fontMetrics().horizontalAdvance(QStringLiteral("100 %  ")));
  FMessage = new QLabel(progress);
  FMessage->setObjectName(QStringLiteral("lblMessage"));
  FMessage->setWordWrap(true);
  auto *barRow = new QHBoxLayout;
  barRow->addWidget(FBar, 1);
  barRow->addWidget(FPercent);
  page->addWidget(FNotify);
  page->addLayout(barRow);
  page->addWidget(FMessage);
  page->addStretch();
  FOutput->addTab(progress, QStringLiteral("Progress"));
  FMemo = new QPlainTextEdit(FOutput);
  FMemo->setObjectName(QStringLiteral("memOutput"));
  FMemo->setReadOnly(true);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FOutput->addTab(FMemo, logCaption);
  // The dialog has the fixed size its layout asks for. Once the progress message
  // wraps, the layout asks the area for the height of its progress page only, so
  // without a floor of its full opening height the dialog would shrink after a run.
  FOutput->setMinimumHeight(qMax(150, FOutput->sizeHint().height()));
  // Hands the progress widgets to the outputer, which fills them during a run.
  FOutputer.Bind(FBar, FMessage, FNotify, FPercent, FMemo);
  return FOutput;
}

QWidget *TTransferForm::BuildButtons(const QList<QPushButton *> &startButtons) {
  auto *row = new QWidget(this);
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  // Kept so that RunGuarded can disable and re-enable exactly these buttons.
  FStartButtons = startButtons;
  for (QPushButton *button : startButtons) {
    button->setParent(row);
    layout->addWidget(button);
  }
  FStop = new QPushButton(QStringLiteral("Stop"), row);
  FStop->setObjectName(QStringLiteral("btnStop"));
  // Enabled only while RunGuarded is running.
  FStop->setEnabled(false);
  connect(FStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
  layout->addWidget(FStop);
  return row;
}

bool TTransferForm::Fail(const QString &message, QWidget *control) {
  UserDialogs().ShowMessage(this, message);
  FocusIfPossible(control);
  // Always false.
  return false;
}

// The global ::RunGuarded is meant here, not this class's member of the same name, which manages a
// run.
bool TTransferForm::Guarded(const std::function<void()> &code) { return ::RunGuarded(code); }

void TTransferForm::FillList(QComboBox *list, const QStringList &items, bool selectFirst) {
  list->clear();
  list->addItems(items);
  // When the list is editable, its text is cleared as well, so no stale name stays shown while no
  // item is selected.
  list->setCurrentIndex(selectFirst && !items.isEmpty() ? 0 : -1);
  if (list->isEditable() && list->currentIndex() < 0)
    list->setEditText(QString());
}

void TTransferForm::InitLists() {
  QStringList schemas;
  QString current;
  // On an error both lists are left as they were, and no table handling runs.
  if (!Guarded([&] {
        schemas = Dictionary()->GetSchemas();
        current = Dictionary()->GetCurrentSchema();
      }))
    return;
  FillList(FSchema, schemas, false);
  // findText answers -1 when the current schema is not listed, which leaves no schema selected.
  FSchema->setCurrentIndex(FSchema->findText(current));
  QStringList tables;
  // An error here leaves the schema list filled and the table list untouched.
  if (!Guarded([&] { tables = Dictionary()->GetTables(SchemaText()); }))
    return;
  FillList(FTable, tables, true);
  cbTableChange();
}

void TTransferForm::cbbSchemaChange() {
  // A field picked for the old schema's table does not belong to the new schema, so the pick is
  // dropped first.
  if (FLobField) {
    FLobField->setCurrentIndex(-1);
    if (FLobField->isEditable())
      FLobField->setEditText(QString());
  }
  QStringList tables;
  if (!Guarded([&] { tables = Dictionary()->GetTables(SchemaText()); }))
    return;
  // Read before clear(), which would also empty the text of an editable list.
  const QString table = TableText();
  FTable->clear();
  FTable->addItems(tables);
  const int kept = FTable->findText(table);
  // For example, ORDERS stays chosen when the new schema has ORDERS; otherwise the first table is
  // chosen. When there are no tables, an editable list shows the typed name again.
  if (kept >= 0)
    FTable->setCurrentIndex(kept);
  else if (!tables.isEmpty())
    FTable->setCurrentIndex(0);
  else if (FTable->isEditable())
    FTable->setEditText(table);
  cbTableChange();
}

void TTransferForm::RunGuarded(const std::function<void()> &run) {
  struct TRestore {
    TTransferForm *form;
    ~TRestore() {
      form->FStop->setEnabled(false);
      for (QPushButton *button : form->FStartButtons)
        button->setEnabled(true);
      form->FRunning = false;
    }
  };
  // The start buttons go off before the restorer exists, and its destructor turns them back on
  // whether run returns or raises.
  FRunning = true;
  for (QPushButton *button : FStartButtons)
    button->setEnabled(false);
  // Declared before release, so it is destroyed after release. The held widgets come back first,
  // and then Stop goes off and the start buttons return.
  TRestore restore{this};
  FStop->setEnabled(true);
  // The run lets events through between records so that Stop is seen: Stop is the
  // only control anywhere that takes input meanwhile, and the connection serves the
  // run alone.
  QList<QPointer<QWidget>> held;
  // Whether outer holds this dialog, across windows (a dialog is its parent
  // window's child: disabling that window would disable the dialog too).
  const auto holdsThis = [this](const QWidget *outer) {
    // True when outer is this dialog or one of its parent widgets.
    for (const QWidget *widget = this; widget; widget = widget->parentWidget())
      if (widget == outer)
        return true;
    return false;
  };
  for (QWidget *top : QApplication::topLevelWidgets()) {
    // The dialog's own window stays enabled. Hidden or already disabled windows are left alone, so
    // that the release does not enable them.
    if (top == window() || !top->isVisible() || !top->isEnabled())
      continue;
    // A window that does not hold the dialog is disabled whole.
    if (!holdsThis(top)) {
      held << top;
      continue;
    }
    // The window that holds the dialog cannot itself be disabled. Instead its direct non-window
    // children are disabled, except the branch that leads to the dialog.
    for (QObject *object : top->children())
      if (auto *part = qobject_cast<QWidget *>(object))
        if (!part->isWindow() && part->isEnabled() && !holdsThis(part))
          held << part;
  }
  // The start buttons are already disabled at this point, so only other inputs are collected.
  // Containers of Stop are skipped, because disabling them would disable Stop too.
  for (QWidget *child : findChildren<QWidget *>())
    if (child != FStop && child->isEnabled() && !child->isAncestorOf(FStop) &&
        (qobject_cast<QAbstractButton *>(child) || qobject_cast<QComboBox *>(child) ||
         qobject_cast<QLineEdit *>(child) || qobject_cast<QAbstractSpinBox *>(child) ||
         qobject_cast<QPlainTextEdit *>(child) || qobject_cast<QTextEdit *>(child) ||
         qobject_cast<QAbstractItemView *>(child)))
      held << child;
  for (QWidget *widget : std::as_const(held))
    widget->setEnabled(false);
  // QPointer turns a widget deleted during the run into null, so that widget is skipped.
  const auto release = qScopeGuard([&held] {
    for (const QPointer<QWidget> &widget : std::as_const(held))
      if (widget)
        widget->setEnabled(true);
  });
  run();
}

// Closing by Escape, the close button or the window frame all come here.
void TTransferForm::reject() {
  // An error in the question is shown and does not hold the dialog open.
  bool mayClose = true;
  // Guarded answers false on error, and mayClose then stays true.
  Guarded([&] { mayClose = FormCloseQuery(); });
  if (!mayClose)
    return;
  // A run in progress ends before its next record.
  if (FRunning)
    btnStopClick();
  QDialog::reject();
}
