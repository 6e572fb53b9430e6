#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws the grid's cells and, in button columns, a "..." button at the cell's right
// edge; a click on it reports the cell instead of starting an in-place edit.
class TGridButtonDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using TIsButtonColumn = std::function<bool(int column)>;
  TGridButtonDelegate(TIsButtonColumn isButtonColumn, QObject *parent);

  // Where a cell's button is drawn.
  static QRect ButtonRect(const QRect &cell);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override;

Q_SIGNALS:
  void ButtonClicked(const QModelIndex &index);
  // The user changed the text of an in-place editor (each keystroke).
  void EditorTextEdited(const QModelIndex &index);

private:
  TIsButtonColumn FIsButtonColumn;
};
