#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QTabWidget;
class QToolButton;
class TDBViewFormSelector;
class TFieldLink;

// The base of the field editor window: the row it shows, the link, the row and
// search commands and the tab control of the views.
class TFieldEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TFieldEditForm(QWidget *parent = nullptr);
  ~TFieldEditForm() override;

  QTabWidget *Tabs() const { return FTabs; }
  void SetLink(TFieldLink *link);
  TFieldLink *Link() const { return FLink; }
  // The selector receives the tab control and creates its views.
  void SetSelector(TDBViewFormSelector *selector);
  TDBViewFormSelector *Selector() const { return FSelector; }

  // The current row: the current view unloads, the selector chooses a view, which
  // loads the value; the search commands follow the view.
  void ShowRow();
  // "Prior" / "Next" enabled from the row set's position.
  void UpdateRowCommands();
  // Asks "Save Changes?" when the row is being edited: Yes posts, No cancels.
  void AskToSave();
  // The current view writes its pending edit, then the save question.
  void FinishEditing();
  void Prior();
  void Next();
  int RowNumber() const { return FRowNumber; }

protected:
  // The user picked another tab.
  void TabChanged(int index);
  void BindSearchCommands();
  void MoveRow(bool forward);

  QTabWidget *FTabs = nullptr;
  TFieldLink *FLink = nullptr;
  TDBViewFormSelector *FSelector = nullptr;
  QAction *FPrior = nullptr;
  QAction *FNext = nullptr;
  QAction *FLoad = nullptr;
  QAction *FSave = nullptr;
  QAction *FFont = nullptr;
  // Menu entries and tool buttons of the search commands, in the order find, find
  // next, replace.
  QAction *FSearchItems[3] = {};
  QToolButton *FSearchButtons[3] = {};
  QLabel *FRowLabel = nullptr;
  int FRowNumber = 0;
};

// The window of all three field editors: File, Edit, View and Search menus, a tool
// bar and the views' tabs.
class TCommonFieldEditForm : public TFieldEditForm {
  Q_OBJECT
public:
  explicit TCommonFieldEditForm(QWidget *parent = nullptr);

private:
  void BuildCommands();
  void RunOnFocusedEditor(const char *slot);
  void LoadFile();
  void SaveFile();
  void ChooseFont();
};
