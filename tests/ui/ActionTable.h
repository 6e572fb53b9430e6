#pragma once

// The tables of the window tests that trigger every command of a window in a fixed
// state and check its effect.

#include "uikit/UIUtil.h"

#include <QAbstractButton>
#include <QAction>
#include <QString>

#include <functional>

// One command of a window in its case.
struct TActionCase {
  const char *Name;             // the command's object name
  std::function<void()> SetUp;  // from the fixed state to the case's own
  std::function<void()> Expect; // the command's effect
  const char *Note = "";        // tells apart cases of one command
};

// Triggers the command called name under root: an action, or else a button. A name
// "window/command" is the command of the window called so under root.
inline void TriggerCommand(QObject *root, const QString &name) {
  if (const qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0) {
    TriggerCommand(FindComponentOrFail(root, name.left(slash)), name.mid(slash + 1));
    return;
  }
  if (auto *action = root->findChild<QAction *>(name)) {
    action->trigger();
    return;
  }
  FindComponentOrFail<QAbstractButton>(root, name)->click();
}
