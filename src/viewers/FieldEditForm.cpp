/*
 * A modal dialog shows one field of the current row through tabbed views. It steps between rows
 * and rebinds shared search menu entries and tool buttons to whichever view is current.
 * TFieldEditForm holds the link, the selector and the row number, while TCommonFieldEditForm
 * builds the menus, tool bar and status label and creates the actions and buttons that the base
 * methods dereference. Moving to another row first writes the current view's pending edit and asks
 * the save question, then moves the row set and reloads a view. SetSelector must come before
 * ShowRow, MoveRow or FinishEditing, which use FSelector unchecked.
 */
#include "viewers/FieldEditForm.h"

#include "uikit/GuardedSlot.h"

#include "dataaccess/RowSet.h"
#include "uikit/Icons.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "viewers/DBViewForm.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldLink.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TFieldEditForm::TFieldEditForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FieldEditForm"));
  setWindowTitle(QStringLiteral("Field Data Editor"));
  FTabs = new QTabWidget(this);
  FTabs->setObjectName(QStringLiteral("pcViews"));
  FTabs->setDocumentMode(true);
  GuardedConnect(FTabs, &QTabWidget::currentChanged, this, &TFieldEditForm::TabChanged);
}

TFieldEditForm::~TFieldEditForm() = default;

void TFieldEditForm::SetLink(TFieldLink *link) {
  FLink = link;
  // FLoad is null until a subclass builds its commands, hence the check; loading is offered only
  // for a link that is not read-only.
  if (FLoad)
    FLoad->setEnabled(FLink && !FLink->ReadOnly());
}

void TFieldEditForm::SetSelector(TDBViewFormSelector *selector) {
  FSelector = selector;
  FSelector->SetTabs(FTabs);
}

void TFieldEditForm::BindSearchCommands() {
  // Every entry and button is disabled first, so with no selector or no current view all three
  // stay off.
  for (int i = 0; i < 3; ++i) {
    FSearchItems[i]->disconnect(this);
    FSearchItems[i]->setEnabled(false);
    FSearchButtons[i]->setDefaultAction(nullptr);
    FSearchButtons[i]->setEnabled(false);
  }
  TDBViewForm *view = FSelector ? FSelector->CurrentView() : nullptr;
  if (!view)
    return;
  const TSearchCommands commands = view->SearchCommands();
  // The order must match FSearchItems and FSearchButtons: find, find next, replace; a view with a
  // null action leaves that slot disabled.
  QAction *const own[3] = {commands.Find, commands.FindNext, commands.Replace};
  for (int i = 0; i < 3; ++i) {
    QAction *command = own[i];
    if (!command)
      continue;
    command->setIcon(FSearchItems[i]->icon());
    FSearchItems[i]->setEnabled(true);
    // The shared menu entry fires the view's own action; the tool button already triggers the
    // entry, so it reaches the view through this connection too.
    connect(FSearchItems[i], &QAction::triggered, command, &QAction::trigger);
    FSearchButtons[i]->setEnabled(true);
  }
}

void TFieldEditForm::ShowRow() {
  // RecNo is read from the row set before any view changes, and it feeds the status label below,
  // e.g. "Row 3".
  FRowNumber = FLink->DataSource()->RecNo();
  // The view of the previous row unloads before the selector picks a page, so the chosen view
  // loads from the link afresh.
  if (TDBViewForm *view = FSelector->CurrentView())
    view->UnloadView();
  FSelector->SelectPage();
  if (TDBViewForm *view = FSelector->CurrentView())
    view->LoadView(FLink);
  BindSearchCommands();
  FRowLabel->setText(QStringLiteral("Row %1").arg(FRowNumber));
}

void TFieldEditForm::UpdateRowCommands() {
  const TRowSet *rows = FLink ? FLink->DataSource() : nullptr;
  // Prior needs a record number above 1 as well as not being at Bof; e.g. at RecNo 1 it is
  // disabled. Next depends only on Eof.
  FPrior->setEnabled(rows && !rows->Bof() && rows->RecNo() > 1);
  FNext->setEnabled(rows && !rows->Eof());
}

void TFieldEditForm::AskToSave() {
  // Nothing is asked unless the link reports edit or insert state on a modifiable field.
  if (!FLink || !FLink->Editing())
    return;
  TRowSet *rows = FLink->DataSource();
  if (UserDialogs().Ask(this, QStringLiteral("Save"), QStringLiteral("Save Changes?"))) {
    // UpdateRecord signals the bound controls to write their pending edits into the field, so the
    // Post that follows includes them.
    FLink->UpdateRecord();
    rows->Post();
  } else {
    // Answering No discards the row's pending changes.
    rows->Cancel();
  }
}

void TFieldEditForm::FinishEditing() {
  // The view writes its unapplied edit before the question, so that edit counts and is posted or
  // cancelled with the row.
  if (TDBViewForm *view = FSelector->CurrentView())
    view->ApplyChanges();
  AskToSave();
}

void TFieldEditForm::MoveRow(bool forward) {
  // The save question comes before the move, because the pending edit belongs to the row being
  // left.
  FinishEditing();
  if (TDBViewForm *view = FSelector->CurrentView())
    view->UnloadView();
  TRowSet *rows = FLink->DataSource();
  if (forward)
    rows->Next();
  else
    rows->Prior();
  // DataChange makes the link drop what it kept of the previous row's value and tells the bound
  // controls.
  FLink->DataChange();
  ShowRow();
  // The commands are rechecked at the new position, e.g. after Prior reaches record 1, Prior turns
  // off.
  UpdateRowCommands();
  update();
}

void TFieldEditForm::Prior() { MoveRow(false); }

void TFieldEditForm::Next() { MoveRow(true); }

void TFieldEditForm::TabChanged(int index) {
  // An index the selector already reports as current is ignored, as is any change before a
  // selector is set.
  if (!FSelector || index == FSelector->CurrentIndex())
    return;
  FSelector->BeforePageChange();
  FSelector->PageChanged(index);
  // The new view loads only while the link is bound to an open row set that has the field;
  // otherwise it stays empty.
  if (TDBViewForm *view = FSelector->CurrentView())
    if (FLink && FLink->Active())
      view->LoadView(FLink);
  // The search commands belong to the view, so they are rebound after every page switch.
  BindSearchCommands();
}

// ---------------------------------------------------------------- the common window

TCommonFieldEditForm::TCommonFieldEditForm(QWidget *parent) : TFieldEditForm(parent) {
  // The actions the base class checks or dereferences (FLoad, FPrior, FNext, the search items and
  // buttons, FRowLabel) exist only after this call.
  BuildCommands();
  resize(760, 560);
}

void TCommonFieldEditForm::BuildCommands() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *menus = new QMenuBar(this);
  menus->setObjectName(QStringLiteral("MainMenu"));
  auto *tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("ToolBar"));
  tools->setIconSize(QSize(20, 20));
  layout->setMenuBar(menus);
  layout->addWidget(tools);
  // The tab control gets stretch 1, so it takes all the height left by the tool bar and status
  // bar.
  layout->addWidget(FTabs, 1);
  auto *status = new QStatusBar(this);
  status->setSizeGripEnabled(true);
  // ShowRow writes the row number into this label.
  FRowLabel = new QLabel(status);
  FRowLabel->setObjectName(QStringLiteral("lblRow"));
  status->addWidget(FRowLabel);
  layout->addWidget(status);

  // Each action is parented to the form, which owns it and deletes it with the form.
  const auto action = [this](const char *name, const QString &text, const QIcon &icon) {
    auto *result = new QAction(icon, text, this);
    result->setObjectName(QString::fromLatin1(name));
    return result;
  };
  FLoad = action("actLoad", QStringLiteral("Load"),
                 ThemeIcon(QStringLiteral("document-open"), QStringLiteral("file-load")));
  FLoad->setToolTip(QStringLiteral("Load from file"));
  FLoad->setShortcut(QKeySequence::Open);
  GuardedConnect(FLoad, &QAction::triggered, this, &TCommonFieldEditForm::LoadFile);
  FSave = action("actSave", QStringLiteral("Save"),
                 ThemeIcon(QStringLiteral("document-save"), QStringLiteral("file-save")));
  FSave->setToolTip(QStringLiteral("Save to file"));
  FSave->setShortcut(QKeySequence::Save);
  GuardedConnect(FSave, &QAction::triggered, this, &TCommonFieldEditForm::SaveFile);
  FFont = action("actFont", QStringLiteral("Font"),
                 ThemeIcon(QStringLiteral("preferences-desktop-font"), QStringLiteral("font")));
  GuardedConnect(FFont, &QAction::triggered, this, &TCommonFieldEditForm::ChooseFont);
  FPrior = action("actPrior", QStringLiteral("Prior"),
                  ThemeIcon(QStringLiteral("go-previous"), QStringLiteral("nav-prior")));
  FPrior->setToolTip(QStringLiteral("Prior row"));
  GuardedConnect(FPrior, &QAction::triggered, this, &TFieldEditForm::Prior);
  FNext = action("actNext", QStringLiteral("Next"),
                 ThemeIcon(QStringLiteral("go-next"), QStringLiteral("nav-next")));
  FNext->setToolTip(QStringLiteral("Next row"));
  GuardedConnect(FNext, &QAction::triggered, this, &TFieldEditForm::Next);

  const char *const searchNames[3] = {"actFind", "actFindNext", "actReplace"};
  const QString searchTexts[3] = {QStringLiteral("Find"), QStringLiteral("Find Next"),
                                  QStringLiteral("Replace")};
  const QIcon searchIcons[3] = {ThemeIcon(QStringLiteral("edit-find"), QStringLiteral("find")),
                                ThemeIcon(QStringLiteral("go-down-search"), QStringLiteral("find-next")),
                                ThemeIcon(QStringLiteral("edit-find-replace"), QStringLiteral("replace"))};
  const char *const buttonNames[3] = {"btnFind", "btnFindNext", "btnReplace"};
  // The search entries start disabled; BindSearchCommands enables those the current view supplies.
  for (int i = 0; i < 3; ++i) {
    FSearchItems[i] = action(searchNames[i], searchTexts[i], searchIcons[i]);
    FSearchItems[i]->setEnabled(false);
    FSearchButtons[i] = new QToolButton(tools);
    FSearchButtons[i]->setObjectName(QString::fromLatin1(buttonNames[i]));
    FSearchButtons[i]->setIcon(searchIcons[i]);
    FSearchButtons[i]->setToolTip(searchTexts[i]);
    FSearchButtons[i]->setAutoRaise(true);
    FSearchButtons[i]->setEnabled(false);
    // A click on the button triggers the shared entry, and BindSearchCommands forwards the entry
    // to the view's action.
    connect(FSearchButtons[i], &QToolButton::clicked, FSearchItems[i], &QAction::trigger);
  }

  QMenu *file = menus->addMenu(QStringLiteral("&File"));
  file->addAction(FLoad);
  file->addAction(FSave);
  file->addSeparator();
  QAction *close = file->addAction(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("actClose"));
  // Close accepts the dialog, which ends the modal exec run by the editor.
  connect(close, &QAction::triggered, this, &QDialog::accept);

  QMenu *edit = menus->addMenu(QStringLiteral("&Edit"));
  struct TEditCommand {
    const char *Name;
    const char *Text;
    QKeySequence::StandardKey Key;
    const char *Slot;
  };
  const TEditCommand editCommands[] = {
      {"actUndo", "&Undo", QKeySequence::Undo, "undo"},
      {"actCut", "Cu&t", QKeySequence::Cut, "cut"},
      {"actCopy", "&Copy", QKeySequence::Copy, "copy"},
      {"actPaste", "&Paste", QKeySequence::Paste, "paste"},
      {"actSelectAll", "Select &All", QKeySequence::SelectAll, "selectAll"},
  };
  for (const TEditCommand &command : editCommands) {
    QAction *entry = edit->addAction(QString::fromLatin1(command.Text));
    entry->setObjectName(QString::fromLatin1(command.Name));
    entry->setShortcut(command.Key);
    // The focused text control takes its own shortcuts; the menu serves the mouse.
    entry->setShortcutContext(Qt::WidgetShortcut);
    const char *slot = command.Slot;
    // The slot name is invoked by name on whatever widget holds focus when the entry fires.
    GuardedConnect(entry, &QAction::triggered, this, [this, slot] { RunOnFocusedEditor(slot); });
    // A separator follows Undo, putting it apart from the clipboard commands.
    if (command.Key == QKeySequence::Undo)
      edit->addSeparator();
  }

  QMenu *view = menus->addMenu(QStringLiteral("&View"));
  view->addAction(FFont);
  QMenu *search = menus->addMenu(QStringLiteral("&Search"));
  for (QAction *item : FSearchItems)
    search->addAction(item);
  QMenu *help = menus->addMenu(QStringLiteral("&Help"));
  QAction *guide = help->addAction(QIcon::fromTheme(QStringLiteral("help-contents")),
                                   QStringLiteral("Field Editor &Help"));
  guide->setObjectName(QStringLiteral("actHelp"));
  guide->setShortcut(QKeySequence::HelpContents);
  connect(guide, &QAction::triggered, this,
          [] { UserDialogs().OpenUrl(HelpPageUrl(QStringLiteral("field-editor.html"))); });

  tools->addAction(FLoad);
  tools->addAction(FSave);
  tools->addSeparator();
  for (QToolButton *button : FSearchButtons)
    tools->addWidget(button);
  tools->addSeparator();
  tools->addAction(FPrior);
  tools->addAction(FNext);
}

void TCommonFieldEditForm::RunOnFocusedEditor(const char *slot) {
  // If the focused widget has no slot of that name, invokeMethod returns false and nothing
  // happens; the result is ignored.
  if (QWidget *focused = QApplication::focusWidget())
    QMetaObject::invokeMethod(focused, slot);
}

void TCommonFieldEditForm::LoadFile() {
  // Without a selector or a current view, Load does nothing; Save and Font below follow the same
  // rule.
  if (TDBViewForm *view = FSelector ? FSelector->CurrentView() : nullptr)
    view->LoadFromFile();
}

void TCommonFieldEditForm::SaveFile() {
  if (TDBViewForm *view = FSelector ? FSelector->CurrentView() : nullptr)
    view->SaveToFile();
}

void TCommonFieldEditForm::ChooseFont() {
  if (TDBViewForm *view = FSelector ? FSelector->CurrentView() : nullptr)
    view->ChooseFont();
}
