/*
 * Paints a "..." push button at the right edge of the cells in columns the predicate picks, and
 * reports clicks on it as ButtonClicked; other columns paint and edit as usual. Painting and
 * hit-testing use the same ButtonRect, so a click lands where the button is drawn. Line-edit
 * editors also report each user edit with the cell's persistent index.
 */
#include "ui/GridButtonDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

TGridButtonDelegate::TGridButtonDelegate(TIsButtonColumn isButtonColumn, QObject *parent)
    : QStyledItemDelegate(parent), FIsButtonColumn(std::move(isButtonColumn)) {}

// Up to 22 pixels or half the cell, inset by one pixel: a cell at x 0, 100 wide (right 99), gives
// x 78 and width 21; a 30-wide cell gives width 14.
QRect TGridButtonDelegate::ButtonRect(const QRect &cell) {
  const int width = std::min(22, cell.width() / 2);
  return QRect(cell.right() - width + 1, cell.top() + 1, width - 1, cell.height() - 2);
}

void TGridButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
  if (!FIsButtonColumn(index.column())) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem text = option;
  // The text is painted only to the left of the button, so the button does not cover it.
  text.rect.setRight(ButtonRect(option.rect).left() - 1);
  QStyledItemDelegate::paint(painter, text, index);
  QStyleOptionButton button;
  button.rect = ButtonRect(option.rect);
  button.text = QStringLiteral("...");
  button.state = QStyle::State_Enabled | QStyle::State_Raised;
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool TGridButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                      const QStyleOptionViewItem &option, const QModelIndex &index) {
  // A release or double click inside the button is consumed, so the cell does not start editing;
  // only the release emits ButtonClicked.
  if (FIsButtonColumn(index.column()) &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
      if (event->type() == QEvent::MouseButtonRelease)
        Q_EMIT ButtonClicked(index);
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *TGridButtonDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const {
  QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto *line = qobject_cast<QLineEdit *>(editor)) {
    // A persistent index stays on the same cell if rows are inserted or removed while the editor
    // is open.
    const QPersistentModelIndex cell(index);
    // createEditor is const, but the connection needs a non-const receiver to emit from.
    auto *self = const_cast<TGridButtonDelegate *>(this);
    connect(line, &QLineEdit::textEdited, self, [self, cell] { Q_EMIT self->EditorTextEdited(cell); });
  }
  return editor;
}
