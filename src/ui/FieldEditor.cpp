/*
 * Keeps one editor maker in a function-local static; CreateFieldEditor gives nullptr until a maker
 * is installed.
 */
#include "ui/FieldEditor.h"

namespace {
TFieldEditorMaker &Maker() {
  static TFieldEditorMaker maker;
  return maker;
}
} // namespace

void SetFieldEditorMaker(TFieldEditorMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<TFieldEditor> CreateFieldEditor(TFieldEditorKind kind, QWidget *owner) {
  return Maker() ? Maker()(kind, owner) : nullptr;
}
