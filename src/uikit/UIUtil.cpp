/*
 * Helpers the windows share, mostly thin wrappers over Qt calls; errors are logged before the
 * installed user dialogs show them. The longest, OrderTabsByPosition, collects the window's
 * tab-focusable controls, sorts them by vertical middle, cuts them into rows and chains
 * setTabOrder through them left to right.
 */
#include "uikit/UIUtil.h"

#include "log/Logger.h"
#include "uikit/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

QObject *FindComponentOrFail(const QObject *form, const QString &name) {
  if (auto *found = form->findChild<QObject *>(name))
    return found;
  throw EGravelin(QStringLiteral("Can not find '") + name + QStringLiteral("' in '") + form->objectName() +
                  QLatin1Char('\''));
}

void SelectComboItem(QComboBox *combo, const QString &text) {
  const int index = combo->findText(text, Qt::MatchExactly);
  if (index >= 0)
    combo->setCurrentIndex(index);
}

void FocusIfPossible(QWidget *control) {
  if (control && control->isEnabled() && control->isVisible())
    control->setFocus(Qt::OtherFocusReason);
}

void ShowAppError(const QString &message) {
  TLog::Global()->Error(message);
  // The box goes to whatever window is active; the empty title lets the dialogs pick their own.
  UserDialogs().ShowError(QApplication::activeWindow(), QString(), message);
}

void ShowAppError(const std::exception &e) { ShowAppError(ExceptionMessage(e)); }

QUrl HelpPageUrl(const QString &page) {
  // Installed: <prefix>/bin/db2gravelin with the guide in <prefix>/share/db2gravelin (kept
  // when a system leaves out /usr/share/doc) or <prefix>/share/doc/db2gravelin; in a build
  // tree the guide is the checkout's docs folder.
  const QString appDir = QCoreApplication::applicationDirPath();
  const QStringList folders = {appDir + QStringLiteral("/../share/db2gravelin"),
                               appDir + QStringLiteral("/../share/doc/db2gravelin"),
                               appDir + QStringLiteral("/docs"), appDir + QStringLiteral("/../../docs"),
                               appDir + QStringLiteral("/../docs")};
  // The first folder holding the page wins, in the order listed.
  for (const QString &folder : folders)
    if (QFileInfo::exists(folder + QLatin1Char('/') + page))
      return QUrl::fromLocalFile(QDir::cleanPath(folder + QLatin1Char('/') + page));
  // Without a match, the first, installed location is still given.
  return QUrl::fromLocalFile(QDir::cleanPath(folders.constFirst() + QLatin1Char('/') + page));
}

TBusyCursor::TBusyCursor(QWidget *widget, Qt::CursorShape shape) : FWidget(widget) {
  if (!widget)
    return;
  // Restoring its own cursor or unsetting it lets an inherited cursor be inherited again.
  FHadCursor = widget->testAttribute(Qt::WA_SetCursor);
  FOld = widget->cursor();
  widget->setCursor(shape);
}

TBusyCursor::~TBusyCursor() {
  if (!FWidget)
    return;
  if (FHadCursor)
    FWidget->setCursor(FOld);
  else
    FWidget->unsetCursor();
}

void OrderTabsByPosition(QWidget *window) {
  struct TPlace {
    QWidget *Widget;
    QPoint At;
    int Height;
  };
  QList<TPlace> places;
  const QList<QWidget *> children = window->findChildren<QWidget *>();
  for (QWidget *widget : children) {
    // Only controls reached by Tab, belonging to this very window (not a child dialog), and shown
    // when window is shown take part.
    if (!(widget->focusPolicy() & Qt::TabFocus) || widget->window() != window || !widget->isVisibleTo(window))
      continue;
    // A part of another control that takes Tab itself (a spin box's text, a tab
    // widget's bar) goes with it.
    bool inner = false;
    for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
      inner = inner || (up->focusPolicy() & Qt::TabFocus);
    if (!inner)
      places.append({widget, widget->mapTo(window, QPoint(0, 0)), widget->height()});
  }
  if (places.size() < 2)
    return;
  // Sorting by the middle keeps a short button level with a tall box beside it; the stable sort
  // keeps the find order for ties.
  std::stable_sort(places.begin(), places.end(), [](const TPlace &a, const TPlace &b) {
    return a.At.y() + a.Height / 2 < b.At.y() + b.Height / 2;
  });
  // Rows: controls whose middles are within a few pixels of the row's first.
  QList<QList<TPlace>> rows;
  for (const TPlace &place : std::as_const(places)) {
    const int middle = place.At.y() + place.Height / 2;
    // Example: for middles 10, 17 and 20, 17 is 7 below the row's first and joins it, while 20 is
    // 10 below and starts a new row.
    if (rows.isEmpty() || middle - (rows.last().first().At.y() + rows.last().first().Height / 2) > 8)
      rows.append(QList<TPlace>());
    rows.last().append(place);
  }
  QWidget *previous = nullptr;
  for (QList<TPlace> &row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const TPlace &a, const TPlace &b) { return a.At.x() < b.At.x(); });
    for (const TPlace &place : std::as_const(row)) {
      if (previous)
        QWidget::setTabOrder(previous, place.Widget);
      previous = place.Widget;
    }
  }
}
