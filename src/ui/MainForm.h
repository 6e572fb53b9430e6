#pragma once

#include <QMainWindow>

class QMdiArea;

// The main window: a workspace for child windows under the program's menus.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *parent = nullptr);

  QMdiArea *Workspace() const { return FWorkspace; }

private:
  void BuildMenus();
  QMdiArea *FWorkspace = nullptr;
};
