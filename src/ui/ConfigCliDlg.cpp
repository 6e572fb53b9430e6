/*
 * Dialog that edits one folder path kept in the settings store under a fixed key and value name.
 * Execute loads the stored folder into the edit, resets the result and runs the dialog modally;
 * Save stores the trimmed text and accepts, Cancel rejects, and the result tells whether a folder
 * was written. The browse button and the download link only help fill the edit and never store
 * anything themselves.
 */
#include "ui/ConfigCliDlg.h"

#include "settings/RegistryStore.h"
#include "uikit/UserDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString kListKey = QStringLiteral("Software\\Tallowmark\\DB2List");
const QString kFolderValue = QStringLiteral("CLIDriverFolder");
} // namespace

const QString TConfigCliDlg::DownloadUrl = QStringLiteral(
    "https://www.ibm.com/support/pages/db2-odbc-cli-driver-download-and-installation-information");

TConfigCliDlg::TConfigCliDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ConfigCliDlg"));
  setWindowTitle(QStringLiteral("Configure DB2 CLI Driver"));
  FFolder = new QLineEdit(this);
  FFolder->setObjectName(QStringLiteral("edtFolder"));
  FFolder->setMinimumWidth(320);
  auto *browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("btnBrowseFolder"));
  browse->setText(QStringLiteral("..."));
  browse->setToolTip(QStringLiteral("Choose the folder"));
  connect(browse, &QToolButton::clicked, this, &TConfigCliDlg::BrowseFolder);
  auto *label = new QLabel(QStringLiteral("DB2 CLI Driver Folder"), this);
  label->setObjectName(QStringLiteral("lblFolder"));
  label->setBuddy(FFolder);
  auto *link = new QLabel(QStringLiteral("<a href=\"download\">Download DB2 CLI Driver</a>"), this);
  link->setObjectName(QStringLiteral("lnkDownload"));
  connect(link, &QLabel::linkActivated, this, &TConfigCliDlg::OpenDownloadPage);
  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnSave"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TConfigCliDlg::Save);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(cancel, &QPushButton::clicked, this, &TConfigCliDlg::Cancel);

  auto *folderRow = new QHBoxLayout;
  folderRow->addWidget(FFolder, 1);
  folderRow->addWidget(browse);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(link);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(folderRow);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // The fixed size constraint makes the dialog take its layout's size hint and keeps the user from
  // resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Static, so the stored folder can be read without building or showing the dialog.
QString TConfigCliDlg::StoredFolder() { return RegReadString(kListKey, kFolderValue); }

bool TConfigCliDlg::Execute() {
  FFolder->setText(StoredFolder());
  // Reset before exec so a result left from an earlier run of the same dialog is not reported
  // again.
  FResult = false;
  exec();
  return FResult;
}

void TConfigCliDlg::Save() {
  // Whitespace around the path is dropped; a blank entry keeps the dialog open with the focus back
  // on the edit, and nothing is written.
  const QString folder = FFolder->text().trimmed();
  if (folder.isEmpty()) {
    UserDialogs().ShowMessage(this, QStringLiteral("Please enter DB2 CLI driver folder."));
    FFolder->setFocus();
    return;
  }
  RegWriteString(kListKey, kFolderValue, folder);
  FResult = true;
  accept();
}

void TConfigCliDlg::Cancel() {
  FResult = false;
  reject();
}

void TConfigCliDlg::BrowseFolder() {
  // The chooser starts at the folder currently typed; an empty answer leaves the edit as it was.
  const QString folder = UserDialogs().GetExistingDirectory(this, FFolder->text().trimmed());
  if (!folder.isEmpty())
    FFolder->setText(folder);
}

// Opens the fixed DownloadUrl; the link's own href text plays no part.
void TConfigCliDlg::OpenDownloadPage() { UserDialogs().OpenUrl(QUrl(DownloadUrl)); }
