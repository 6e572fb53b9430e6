#include "ui/QueryForm.h"

#include "util/Exception.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace {
TQueryFormMaker &Maker() {
  static TQueryFormMaker maker;
  return maker;
}
} // namespace

void SetQueryFormMaker(TQueryFormMaker maker) { Maker() = std::move(maker); }

TQueryForm *CreateQueryForm(QWidget *parent) {
  if (!Maker())
    throw EGravelin(QStringLiteral("The query window is not part of this build."));
  return Maker()(parent);
}

TQueryForm *AsQueryForm(QWidget *widget) {
  if (auto *window = qobject_cast<QMdiSubWindow *>(widget))
    widget = window->widget();
  return dynamic_cast<TQueryForm *>(widget);
}
