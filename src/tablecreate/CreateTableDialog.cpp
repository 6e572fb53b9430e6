/*
 * Holds one process-wide dialog factory that TCreateTableDialogFactoryScope fills through
 * THookScope. It builds each dialog from that factory and raises when none is installed or the
 * factory returns null.
 */
#include "tablecreate/CreateTableDialog.h"

#include "util/Exception.h"

namespace {
TCreateTableDialogFactory &Factory() {
  static TCreateTableDialogFactory factory;
  return factory;
}
} // namespace

TCreateTableDialogFactoryScope::TCreateTableDialogFactoryScope(TCreateTableDialogFactory factory)
    : THookScope(Factory(), std::move(factory)) {}

std::unique_ptr<TCreateTableDialog> CreateCreateTableDialog() {
  std::unique_ptr<TCreateTableDialog> dialog;
  if (Factory())
    dialog = Factory()();
  if (!dialog)
    throw EGravelin(QStringLiteral("TCreateTableDlg not create."));
  return dialog;
}
