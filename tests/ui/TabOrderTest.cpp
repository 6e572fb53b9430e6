// Tab walks the controls of each dialog in reading order: row by row from the top,
// left to right within a row. (The logon window keeps an order of its own, tested
// with it.)
#include "WindowTestSupport.h"

#include "support/TestEnvironment.h"
#include "ui/AboutDlg.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/ConfigCliDlg.h"
#include "ui/CreateTableDlg.h"
#include "ui/GravelinOptionDlg.h"
#include "ui/LobExportForm.h"
#include "ui/LobImportForm.h"
#include "ui/LobMergeForm.h"
#include "ui/LogViewerForm.h"
#include "ui/ScheduleTaskDlg.h"
#include "ui/SessionSaveDlg.h"
#include "ui/StartTaskDlg.h"
#include "ui/TabRenameDlg.h"
#include "ui/TableCreateExecuteForm.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>

namespace {
// The controls Tab reaches, in its order, each with where it is in the window.
QStringList StepsBackward(QWidget &window) {
  QStringList backward;
  QPoint last(-1, -1);
  int lastHeight = 0;
  // Walks the focus chain from the control after the window until it comes back round to the
  // window; the guard stops it after 1000 steps if the chain never does.
  QWidget *widget = window.nextInFocusChain();
  for (int guard = 0; widget != &window && guard < 1000; ++guard, widget = widget->nextInFocusChain()) {
    // Only controls Tab can land on are counted: visible, enabled, accepting Tab focus, and inside
    // this window rather than in another top-level window.
    if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
        widget->window() != &window)
      continue;
    // A control inside a parent that itself takes Tab focus is skipped, so only the outermost
    // focusable control's place is compared.
    bool inner = false;
    for (QWidget *up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
      inner = inner || (up->focusPolicy() & Qt::TabFocus);
    if (inner)
      continue;
    // Rows are matched by vertical middle with 8 pixels of slack. For example, a 20-high edit at
    // y=100 (middle 110) and a 24-high button at y=98 (middle 110) share a row, so only x decides
    // between them. A middle more than 8 above the previous one counts as a step back up.
    const QPoint at = widget->mapTo(&window, QPoint(0, 0));
    const int middle = at.y() + widget->height() / 2;
    const int lastMiddle = last.y() + lastHeight / 2;
    // Up a row, or left within the same row.
    if (last.y() >= 0 &&
        (middle < lastMiddle - 8 || (std::abs(middle - lastMiddle) <= 8 && at.x() < last.x())))
      backward << widget->objectName();
    // Updated for every counted control, so each one is compared only with the control Tab reached
    // just before it.
    last = at;
    lastHeight = widget->height();
  }
  return backward;
}
} // namespace

TEST(TabOrder, EveryDialogIsWalkedInReadingOrder) {
  TTempHome home;
  TScriptedDialogs dialogs;
  TWindowTestApp app;
  const QList<std::pair<const char *, std::function<std::unique_ptr<QWidget>()>>> windows = {
      {"create table", [] { return std::make_unique<TCreateTableDlg>(); }},
      {"options", [] { return std::make_unique<TGravelinOptionDlg>(); }},
      {"import", [] { return std::make_unique<TLobImportForm>(); }},
      {"export", [] { return std::make_unique<TLobExportForm>(); }},
      {"merge", [] { return std::make_unique<TLobMergeForm>(); }},
      {"batch file", [] { return std::make_unique<TBatchFileCreateDlg>(); }},
      {"save task", [] { return std::make_unique<TSessionSaveDlg>(); }},
      {"schedule", [] { return std::make_unique<TScheduleEntryDlg>(QStringLiteral("/tmp/task.sh")); }},
      {"scheduled tasks", [] { return std::make_unique<TScheduledTasksForm>(); }},
      {"start", [] { return std::make_unique<TStartTaskDlg>(TStartTaskDlg::TCommands{}); }},
      {"tab name", [] { return std::make_unique<TTabRenameDlg>(); }},
      {"driver set-up", [] { return std::make_unique<TConfigCliDlg>(); }},
      {"about", [] { return std::make_unique<TAboutDlg>(); }},
      {"log", [] { return std::make_unique<TLogViewerForm>(); }},
      {"execute sql", [] { return std::make_unique<TTableCreateExecuteForm>(); }},
  };
  for (const auto &[name, make] : windows) {
    SCOPED_TRACE(name);
    std::unique_ptr<QWidget> window = make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // An empty list means no Tab step in this window went up a row or left within a row.
    EXPECT_EQ(StepsBackward(*window), QStringList());
  }
}
