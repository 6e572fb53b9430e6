/*
 * Holds one process-wide factory for cell editors; CreateCellEditor returns null until
 * SetCellEditorMaker installs one.
 */
#include "ui/CellEditor.h"

namespace {
TCellEditorMaker &Maker() {
  static TCellEditorMaker maker;
  return maker;
}
} // namespace

void SetCellEditorMaker(TCellEditorMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<TCellEditor> CreateCellEditor(TCellEditorKind kind, QWidget *owner) {
  return Maker() ? Maker()(kind, owner) : nullptr;
}
