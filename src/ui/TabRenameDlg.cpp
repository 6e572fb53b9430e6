/*
 * Builds the rename dialog and runs it through Execute, which puts the current name in the label
 * and the box, selects it for overtyping and shows the dialog modally. OK and Cancel set the
 * result flag before closing, and a caller reads NewName after a true answer.
 */
#include "ui/TabRenameDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TTabRenameDlg::TTabRenameDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TabRenameDlg"));
  setWindowTitle(QStringLiteral("Rename Tab Name"));
  FCurrentName = new QLabel(this);
  FCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
  FNewName = new QLineEdit(this);
  FNewName->setObjectName(QStringLiteral("edtNewName"));
  FNewName->setMinimumWidth(240);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  // OK is the default button, so Enter in the box accepts the typed name.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TTabRenameDlg::Ok);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(cancel, &QPushButton::clicked, this, &TTabRenameDlg::Cancel);

  auto *form = new QFormLayout;
  auto *currentLabel = new QLabel(QStringLiteral("Current Tab name: "), this);
  currentLabel->setObjectName(QStringLiteral("lblCurrent"));
  auto *newLabel = new QLabel(QStringLiteral("New Tab name: "), this);
  newLabel->setObjectName(QStringLiteral("lblNewName"));
  newLabel->setBuddy(FNewName);
  form->addRow(currentLabel, FCurrentName);
  form->addRow(newLabel, FNewName);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TTabRenameDlg::Execute(const QString &current) {
  FCurrentName->setText(current);
  FNewName->setText(current);
  // The whole name is selected so that typing replaces it.
  FNewName->selectAll();
  FNewName->setFocus();
  // The flag is reset before each run, so closing with Escape or the title bar, which skip Cancel,
  // still answers false.
  FResult = false;
  exec();
  return FResult;
}

// The box's text as typed, without trimming.
QString TTabRenameDlg::NewName() const { return FNewName->text(); }

void TTabRenameDlg::Ok() {
  FResult = true;
  accept();
}

void TTabRenameDlg::Cancel() {
  FResult = false;
  reject();
}
