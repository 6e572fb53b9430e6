/*
 * A dialog with three checkboxes mirroring static options of TGravelinSettings. Each box starts
 * from its option when the dialog is built. Only OK writes all three back and saves them before
 * closing; Cancel rejects and leaves the options as they were.
 */
#include "ui/GravelinOptionDlg.h"

#include "settings/GravelinSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TGravelinOptionDlg::TGravelinOptionDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GravelinOptionDlg"));
  setWindowTitle(QStringLiteral("Options"));
  FUseLobValueAsName = new QCheckBox(
      QStringLiteral("Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  "), this);
  FUseLobValueAsName->setObjectName(QStringLiteral("chkUseLobValueAsName"));
  FUseLobValueAsName->setChecked(TGravelinSettings::UseLobValueAsName);
  FFirstViewFromContent = new QCheckBox(
      QStringLiteral("Open Large Objects On The View Their Content Calls For (Off: By Column Type)"), this);
  FFirstViewFromContent->setObjectName(QStringLiteral("chkFirstViewFromContent"));
  FFirstViewFromContent->setChecked(TGravelinSettings::FirstViewFromContent);
  FXmlKeepLayout = new QCheckBox(
      QStringLiteral("Keep The Layout Of Edited XML Documents (Off: Write Them Compact)"), this);
  FXmlKeepLayout->setObjectName(QStringLiteral("chkXmlKeepLayout"));
  FXmlKeepLayout->setChecked(TGravelinSettings::XmlKeepLayout);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOKBtn"));
  // The default button, so Enter confirms the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TGravelinOptionDlg::Ok);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancelBtn"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FUseLobValueAsName);
  layout->addWidget(FFirstViewFromContent);
  layout->addWidget(FXmlKeepLayout);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TGravelinOptionDlg::Ok() {
  TGravelinSettings::UseLobValueAsName = FUseLobValueAsName->isChecked();
  TGravelinSettings::FirstViewFromContent = FFirstViewFromContent->isChecked();
  TGravelinSettings::XmlKeepLayout = FXmlKeepLayout->isChecked();
  // All three options are written out before accept closes the dialog.
  TGravelinSettings::Save();
  accept();
}
