/*
 * Builds a titled row of radio buttons whose group ids equal their item indexes, so ItemIndex and
 * SetItemIndex map straight between an index and its button.
 */
#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent), FButtons(new QButtonGroup(this)) {
  setObjectName(name);
  auto *row = new QHBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto *button = new QRadioButton(items[i], this);
    button->setObjectName(name + QStringLiteral("Item") + QString::number(i));
    FButtons->addButton(button, i);
    row->addWidget(button);
  }
  row->addStretch();
}

// Gives -1 while no button is checked.
int TRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton *button = FButtons->button(index))
    button->setChecked(true);
}

void TRadioGroup::InsertAfter(int item, QWidget *widget) {
  auto *row = static_cast<QHBoxLayout *>(layout());
  widget->setParent(this);
  // Inserting at the button's layout position plus one places the widget just after it, and the
  // trailing stretch stays last.
  row->insertWidget(row->indexOf(FButtons->button(item)) + 1, widget);
}
