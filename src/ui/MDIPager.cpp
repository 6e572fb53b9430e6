/*
 * Pairs a QTabBar with the subwindows of a QMdiArea through a numeric tag stored on each subwindow
 * and in its tab's data. AddForm creates the subwindow and its tab together, and the subwindow's
 * destroyed signal removes the tab. Tab clicks, subwindow activation and the popup menu each bring
 * the other side into step. Tab switches the pager makes itself are done under a signal blocker,
 * so currentChanged neither brings a window forward twice nor loops back through
 * SubWindowActivated.
 */
#include "ui/MDIPager.h"

#include "log/Logger.h"
#include "ui/TabRenameDlg.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

namespace {
const char *const kTagProperty = "FormTag";
}

TMDIPager::TMDIPager(QMdiArea *frame, QTabBar *strip) : FFrame(frame), FStrip(strip) {
  connect(FStrip, &QTabBar::currentChanged, this, &TMDIPager::PageChanged);
  FStrip->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FStrip, &QWidget::customContextMenuRequested, this, &TMDIPager::TabContextPopup);
  connect(FFrame, &QMdiArea::subWindowActivated, this, &TMDIPager::SubWindowActivated);
  FMenu = new QMenu(FStrip->window());
  FMenu->setObjectName(QStringLiteral("pmTab"));
  FClose = FMenu->addAction(QStringLiteral("Close"));
  FClose->setObjectName(QStringLiteral("mniCloseTab"));
  FRename = FMenu->addAction(QStringLiteral("Rename"));
  FRename->setObjectName(QStringLiteral("mniRenameTab"));
  connect(FClose, &QAction::triggered, this, &TMDIPager::CloseRememberedTab);
  connect(FRename, &QAction::triggered, this, &TMDIPager::RenameRememberedTab);
  FRenameDlg = new TTabRenameDlg(FStrip->window());
  // The strip stays hidden until the first tab is added, and FormClosed hides it again once the
  // last tab goes.
  FStrip->hide();
}

TMDIPager::~TMDIPager() {
  // Children closing after the pager is gone must not reach it.
  for (const QPointer<QMdiSubWindow> &form : std::as_const(FForms))
    if (form)
      form->disconnect(this);
}

QMdiSubWindow *TMDIPager::AddForm(const TFormMaker &make, const QString &caption) {
  QMdiSubWindow *window = nullptr;
  try {
    QWidget *form = make(nullptr);
    if (!form)
      throw EGravelin(QStringLiteral("No window was made for ") + caption);
    // Both the widget and its subwindow are deleted on close, so closing either one ends in the
    // subwindow's destroyed signal and FormClosed.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // The caption goes to the child, whose own later titles (a query window names
    // its statement) the frame's window then follows; a title given to the frame's
    // window itself would stop it following.
    form->setWindowTitle(caption);
    window = FFrame->addSubWindow(form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Tags count up from 1 and are never reused, so a tag keeps naming the same child after other
    // tabs are removed and indexes shift.
    const qint64 tag = FNextTag++;
    window->setProperty(kTagProperty, tag);
    FForms.insert(tag, window);
    connect(window, &QObject::destroyed, this, [this, tag] { FormClosed(tag); });
    // Blocked so that currentChanged does not call BringToFront here; the window is maximised and
    // activated explicitly below.
    const QSignalBlocker block(FStrip);
    const int index = FStrip->addTab(caption);
    FStrip->setTabData(index, tag);
    FStrip->setCurrentIndex(index);
    FStrip->show();
    window->showMaximized();
    FFrame->setActiveSubWindow(window);
    return window;
  } catch (const std::exception &e) {
    TLog::Global()->Error(QStringLiteral("Form create error: ") + ExceptionMessage(e));
    // A subwindow already added is deleted later, and if its tag was registered, its destroyed
    // signal removes the tab as well.
    if (window)
      window->deleteLater();
    UserDialogs().ShowError(FFrame->window(), QStringLiteral("System Error"),
                            QStringLiteral("Form create error!"));
    return nullptr;
  }
}

TTabRenameDlg *TMDIPager::RenameDialog() const { return FRenameDlg; }

int TMDIPager::PageCount() const { return FStrip->count(); }

// A linear search over the tabs' data; answers -1 when no tab carries the tag.
int TMDIPager::IndexOfTag(qint64 tag) const {
  for (int i = 0; i < FStrip->count(); ++i)
    if (FStrip->tabData(i).toLongLong() == tag)
      return i;
  return -1;
}

QMdiSubWindow *TMDIPager::PageForm(int index) const {
  if (index < 0 || index >= FStrip->count())
    return nullptr;
  // Null for an index out of range, or for a child already destroyed, whose QPointer in FForms has
  // been cleared.
  return FForms.value(FStrip->tabData(index).toLongLong());
}

void TMDIPager::BringToFront(int index) {
  if (QMdiSubWindow *window = PageForm(index)) {
    window->showMaximized();
    FFrame->setActiveSubWindow(window);
  }
}

void TMDIPager::ActivatePage(int index) {
  if (index < 0 || index >= FStrip->count())
    return;
  const QSignalBlocker block(FStrip);
  FStrip->setCurrentIndex(index);
  BringToFront(index);
}

void TMDIPager::PageChanged(int index) { BringToFront(index); }

void TMDIPager::SubWindowActivated(QMdiSubWindow *window) {
  // A child brought forward another way (the Window menu) shows its own tab.
  if (!window)
    return;
  const int index = IndexOfTag(window->property(kTagProperty).toLongLong());
  // Blocked because currentChanged would otherwise call BringToFront on the window that is already
  // active.
  if (index >= 0 && index != FStrip->currentIndex()) {
    const QSignalBlocker block(FStrip);
    FStrip->setCurrentIndex(index);
  }
}

void TMDIPager::FormClosed(qint64 tag) {
  // The tab is found by tag because indexes may have shifted, and it is removed with signals
  // blocked, so the strip's own choice of current tab does not bring a child forward.
  FForms.remove(tag);
  const int index = IndexOfTag(tag);
  if (index >= 0) {
    {
      const QSignalBlocker block(FStrip);
      FStrip->removeTab(index);
    }
    if (FStrip->count() > 0) {
      // The neighbour on the left becomes current, and when the first tab closes, the last one
      // does. Example: closing B in A, B, C activates A; closing A leaves B, C and activates index
      // 2 - 1 = 1, which is C.
      const int next = index > 0 ? index - 1 : FStrip->count() - 1;
      ActivatePage(next);
    }
  }
  if (FStrip->count() == 0)
    FStrip->hide();
}

bool TMDIPager::CloseAll() {
  // Walks from the last tab down, so a tab removed by a close does not shift the indexes still to
  // be visited.
  for (int i = FStrip->count() - 1; i >= 0; --i)
    if (QMdiSubWindow *window = PageForm(i))
      if (!window->close())
        return false;
  // Children without a tab (statement files opened directly) close as well.
  const QList<QMdiSubWindow *> rest = FFrame->subWindowList();
  for (auto it = rest.crbegin(); it != rest.crend(); ++it)
    if (!(*it)->close())
      return false;
  return true;
}

void TMDIPager::TabContextPopup(const QPoint &pos) {
  // tabAt answers -1 when the click is off every tab; the menu still opens, and its Close and
  // Rename then do nothing.
  FPopupIndex = FStrip->tabAt(pos);
  if (FPopupIndex >= 0)
    ActivatePage(FPopupIndex);
  FMenu->popup(FStrip->mapToGlobal(pos));
}

void TMDIPager::CloseRememberedTab() {
  if (QMdiSubWindow *window = PageForm(FPopupIndex))
    window->close();
}

void TMDIPager::RenameRememberedTab() {
  const int index = FPopupIndex;
  if (index < 0 || index >= FStrip->count())
    return;
  const qint64 tag = FStrip->tabData(index).toLongLong();
  // The dialog starts from the tab's current text; cancelling it changes nothing.
  if (!FRenameDlg->Execute(FStrip->tabText(index)))
    return;
  const QString name = FRenameDlg->NewName();
  const int now = IndexOfTag(tag); // the child may have closed meanwhile
  // A blank or all-space name is ignored.
  if (name.trimmed().isEmpty() || now < 0)
    return;
  FStrip->setTabText(now, name);
  // The title goes to the child widget when there is one, so the subwindow's title follows it, as
  // with the caption in AddForm.
  if (QMdiSubWindow *window = FForms.value(tag))
    (window->widget() ? window->widget() : static_cast<QWidget *>(window))->setWindowTitle(name);
}
