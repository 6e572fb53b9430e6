/*
 * Finds the query form behind a widget, looking inside an MDI sub-window first.
 */
#include "ui/QueryForm.h"

#include "util/Exception.h"

#include <QMdiSubWindow>
#include <QWidget>

TQueryForm *AsQueryForm(QWidget *widget) {
  if (auto *window = qobject_cast<QMdiSubWindow *>(widget))
    widget = window->widget();
  return dynamic_cast<TQueryForm *>(widget);
}
