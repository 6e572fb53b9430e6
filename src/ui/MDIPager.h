#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPoint;
class QTabBar;
class TTabRenameDlg;

// Keeps a tab strip in step with the child windows of a frame: one tab per child,
// a click on a tab brings its child to the front, closing a child removes its tab,
// and the tab's popup menu closes or renames it. A child and its tab carry the
// same number (the child's "FormTag" property and the tab's data).
class TMDIPager : public QObject {
  Q_OBJECT
public:
  using TFormMaker = std::function<QWidget *(QWidget *parent)>;

  TMDIPager(QMdiArea *frame, QTabBar *strip);
  ~TMDIPager() override;

  // A maximised child showing the widget make builds, with a tab of caption. A
  // failure is shown in a "System Error" box and leaves no tab; answers nullptr then.
  QMdiSubWindow *AddForm(const TFormMaker &make, const QString &caption);
  void ActivatePage(int index);
  // Closes every child, from the last to the first; stops at a child that stays
  // open (it asked its user, who kept it) and answers false then.
  bool CloseAll();
  int PageCount() const;
  QMdiSubWindow *PageForm(int index) const;

  // Right click on the strip at pos (strip coordinates): remembers and activates
  // the tab there, then opens the popup menu.
  void TabContextPopup(const QPoint &pos);
  // The popup's "Close" and "Rename" on the remembered tab; nothing without one.
  void CloseRememberedTab();
  void RenameRememberedTab();

  QMenu *TabMenu() const { return FMenu; }
  TTabRenameDlg *RenameDialog() const;

private:
  void PageChanged(int index);
  void FormClosed(qint64 tag);
  void SubWindowActivated(QMdiSubWindow *window);
  int IndexOfTag(qint64 tag) const;
  void BringToFront(int index);

  QMdiArea *FFrame;       // not owned
  QTabBar *FStrip;        // not owned
  QMenu *FMenu = nullptr; // owned by the frame's window
  QAction *FRename = nullptr;
  QAction *FClose = nullptr;
  QPointer<TTabRenameDlg> FRenameDlg; // owned by the frame's window
  int FPopupIndex = -1;
  qint64 FNextTag = 1;
  QHash<qint64, QPointer<QMdiSubWindow>> FForms;
};
