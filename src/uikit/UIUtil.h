#pragma once

#include "util/Exception.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QComboBox;
class QWidget;

// The child of form named name (its objectName); raises "Can not find '<name>' in
// '<form name>'" when there is none of that name and type.
QObject *FindComponentOrFail(const QObject *form, const QString &name);
template <class T> T *FindComponentOrFail(const QObject *form, const QString &name) {
  if (auto *typed = qobject_cast<T *>(FindComponentOrFail(form, name)))
    return typed;
  throw EGravelin(QStringLiteral("Can not find '") + name + QStringLiteral("' in '") + form->objectName() +
                  QLatin1Char('\''));
}
// Selects the item equal to text when there is one; otherwise nothing changes.
void SelectComboItem(QComboBox *combo, const QString &text);
// Focuses control when it is enabled and visible.
void FocusIfPossible(QWidget *control);
// Puts the controls of a shown window in reading order for Tab: row by row from the
// top, left to right within a row (a browse button after its box, a box after the
// choice it belongs to). Controls inside another control (a spin box's text) keep
// their place in it.
void OrderTabsByPosition(QWidget *window);

// The application's standard error display: the message is logged on "Global" at
// error level and shown in a message box.
void ShowAppError(const QString &message);
void ShowAppError(const std::exception &e);

// A page of the program's own guide (docs/<page>), opened with the desktop's handler.
QUrl HelpPageUrl(const QString &page);

// Shows the busy cursor over a widget for as long as it lives; the cursor the
// widget had comes back also when the work raises.
class TBusyCursor {
public:
  explicit TBusyCursor(QWidget *widget, Qt::CursorShape shape = Qt::WaitCursor);
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor &) = delete;
  TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
  QPointer<QWidget> FWidget;
  bool FHadCursor = false;
  QCursor FOld;
};
