#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// A titled group of radio buttons chosen by index, in a row.
class TRadioGroup : public QGroupBox {
public:
  TRadioGroup(const QString &name, const QString &title, const QStringList &items, QWidget *parent);
  int ItemIndex() const;
  // An index outside the items leaves the choice as it is.
  void SetItemIndex(int index);
  QButtonGroup *Buttons() const { return FButtons; }
  // Places widget in the row right after the button of item.
  void InsertAfter(int item, QWidget *widget);

private:
  QButtonGroup *FButtons; // owned through the Qt parent
};
