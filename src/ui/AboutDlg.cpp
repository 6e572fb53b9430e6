/*
 * Builds the About dialog in code. The app icon sits on the left. To its right are the program
 * name and version in a larger bold font, a purpose line, one row per component version and the
 * licence. An OK button below accepts the dialog.
 */
#include "ui/AboutDlg.h"

#include "app/ProgramInfo.h"
#include "uikit/Icons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Labels can be selected with the mouse so their text can be copied, and each gets an object name
// by which it can be found.
QLabel *NewLabel(const QString &name, const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
} // namespace

TAboutDlg::TAboutDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutDlg"));
  setWindowTitle(QStringLiteral("About ") + ProgramName());

  auto *picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgIcon"));
  // The icon is drawn at 64 by 64 and aligned to the top, so it stays level with the name when the
  // text column grows.
  picture->setPixmap(AppIcon().pixmap(64, 64));
  picture->setAlignment(Qt::AlignTop);

  QLabel *name =
      NewLabel(QStringLiteral("lblProgram"), ProgramName() + QLatin1Char(' ') + ProgramVersion(), this);
  QFont bigger = name->font();
  bigger.setPointSizeF(bigger.pointSizeF() * 1.4);
  bigger.setBold(true);
  name->setFont(bigger);
  QLabel *purpose = NewLabel(QStringLiteral("lblPurpose"),
                             QStringLiteral("Views, edits, imports and exports the large-object columns of "
                                            "IBM DB2 databases."),
                             this);
  purpose->setWordWrap(true);

  auto *versions = new QFormLayout;
  for (const TComponentVersion &component : ComponentVersions()) {
    // A component with an empty version shows "not found" rather than a blank row.
    const QString text = component.Version.isEmpty() ? QStringLiteral("not found") : component.Version;
    QString name = component.Name;
    // Blanks become underscores only in the label's object name; the row caption keeps the name as
    // it is, so "A B" gives lblVersion_A_B.
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    versions->addRow(component.Name + QLatin1Char(':'),
                     NewLabel(QStringLiteral("lblVersion_") + name, text, this));
  }

  QLabel *licence = NewLabel(QStringLiteral("lblLicence"), ProgramLicence(), this);
  licence->setWordWrap(true);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("btnOK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto *text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(purpose);
  text->addSpacing(8);
  text->addLayout(versions);
  text->addSpacing(8);
  text->addWidget(licence);
  auto *top = new QHBoxLayout;
  top->addWidget(picture);
  top->addSpacing(12);
  // Stretch factor 1 gives the text column all spare width.
  top->addLayout(text, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  setMinimumWidth(440);
}
