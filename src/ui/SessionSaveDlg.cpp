/*
 * The "Save Session" dialog: SetSession fills it from a task, Browse offers a save-file dialog,
 * and ValidateFileName completes and checks the typed name before either OK or "Save & Make Batch
 * File" accepts. Execute resets and then returns Saved, and a caller reads FileName and MakeBatch
 * once it returns. The task's filter in "|" form is converted for Qt's file dialog by QtFilter.
 */
#include "ui/SessionSaveDlg.h"

#include "transfer/TaskSession.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/FileUtils.h"
#include "util/Folders.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// "Text (*.x)|*.x|..." to Qt's "Text (*.x);;...".
QString QtFilter(const QString &filter) {
  // Parts alternate between a name and its pattern; only the names at even positions are kept,
  // because each of them already holds its pattern. "Import Lob Task (*.ilt)|*.ilt" gives "Import
  // Lob Task (*.ilt)", and two pairs are joined with ";;".
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList names;
  for (int i = 0; i < parts.size(); i += 2)
    names << parts[i];
  return names.join(QStringLiteral(";;"));
}
} // namespace

TSessionSaveDlg::TSessionSaveDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SessionSaveDlg"));
  setWindowTitle(QStringLiteral("Save Session"));
  FDesc = new QLabel(this);
  FDesc->setObjectName(QStringLiteral("lblSessionDesc"));
  FDesc->setWordWrap(true);
  auto *fileLabel = new QLabel(QStringLiteral("Session File"), this);
  fileLabel->setObjectName(QStringLiteral("lblSessionFile"));
  FFile = new QLineEdit(this);
  FFile->setObjectName(QStringLiteral("edtSessionFile"));
  FFile->setMinimumWidth(380);
  fileLabel->setBuddy(FFile);
  auto *browse = new QToolButton(this);
  browse->setObjectName(QStringLiteral("btnBrowseSessionFile"));
  browse->setText(QStringLiteral("..."));

  auto *save = new QPushButton(QStringLiteral("OK"), this);
  save->setObjectName(QStringLiteral("btnSave"));
  save->setDefault(true);
  // "&&" shows a literal ampersand instead of marking a mnemonic.
  auto *batch = new QPushButton(QStringLiteral("Save && Make Batch File"), this);
  batch->setObjectName(QStringLiteral("btnBatch"));
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));

  auto *grid = new QGridLayout(this);
  grid->addWidget(FDesc, 0, 0, 1, 3);
  grid->addWidget(fileLabel, 1, 0);
  grid->addWidget(FFile, 1, 1);
  grid->addWidget(browse, 1, 2);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(batch);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 2, 0, 1, 3);
  // The dialog keeps the size its layout needs.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(browse, &QToolButton::clicked, this, &TSessionSaveDlg::Browse);
  connect(save, &QPushButton::clicked, this, &TSessionSaveDlg::btnSaveClick);
  connect(batch, &QPushButton::clicked, this, &TSessionSaveDlg::btnBatchClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSessionSaveDlg::SetSession(const TTaskSession &task) {
  QString name = task.GetDisplayName();
  // "\r\n" is replaced before the bare '\n', so a CRLF becomes two blanks rather than a carriage
  // return followed by blanks.
  name.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
  name.replace(QLatin1Char('\n'), QStringLiteral("  "));
  FDesc->setText(QStringLiteral("Save Session (") + name + QLatin1Char(')'));
  // FileFilter and DefaultExt are taken from the task too, and Browse and ValidateFileName use
  // them.
  FFile->setText(task.FileName);
  FileFilter = task.FileFilter;
  DefaultExt = task.FileExt;
}

QString TSessionSaveDlg::FileName() const { return FFile->text(); }

void TSessionSaveDlg::SetFileName(const QString &fileName) { FFile->setText(fileName); }

bool TSessionSaveDlg::Execute() {
  // Both flags are reset, so a dialog closed by Cancel or the window frame answers false with
  // MakeBatch off.
  Saved = false;
  MakeBatch = false;
  exec();
  return Saved;
}

void TSessionSaveDlg::Browse() {
  const QString file = UserDialogs().GetSaveFileName(this, QtFilter(FileFilter), DefaultExt);
  if (!file.isEmpty())
    FFile->setText(file);
}

bool TSessionSaveDlg::ValidateFileName() {
  QString name = FFile->text();
  // Blanks and control characters at the ends do not make a name.
  const auto isSpace = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
  // Blanks and control characters are removed by hand from both ends; a name made only of them
  // ends up empty.
  qsizetype start = 0, end = name.size();
  while (start < end && isSpace(name[start]))
    ++start;
  while (end > start && isSpace(name[end - 1]))
    --end;
  name = name.mid(start, end - start);
  if (name.isEmpty()) {
    UserDialogs().ShowMessage(this, QStringLiteral("Please choose/enter Session file."));
    FocusIfPossible(FFile);
    return false;
  }
  // A name without '/' counts as bare: "my task" becomes "<documents>/DB2Gravelin/my_task" before
  // the extension step.
  if (!name.contains(QLatin1Char('/'))) {
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString folder = GetDocumentsFolder() + QStringLiteral("/DB2Gravelin");
    // The documents folder itself may be missing on a fresh account.
    QDir().mkpath(folder);
    name = folder + QLatin1Char('/') + name;
  }
  // The extension is added only when the name has no suffix: with "ilt", "my_task" becomes
  // "my_task.ilt" while "a.txt" is left alone.
  if (QFileInfo(name).suffix().isEmpty() && !DefaultExt.isEmpty())
    name += QLatin1Char('.') + DefaultExt;
  // The completed name is written back, so FileName returns what was checked.
  FFile->setText(name);
  // An existing file is accepted without a probe; only a new name goes through CheckFileCreatable,
  // whose empty answer means success.
  if (QFileInfo::exists(name))
    return true;
  const QString failure = CheckFileCreatable(name);
  if (failure.isEmpty())
    return true;
  UserDialogs().ShowMessage(this, QStringLiteral("Can not create Session file \"") + name +
                                      QStringLiteral("\": ") + failure +
                                      QStringLiteral(", please select another file."));
  FocusIfPossible(FFile);
  return false;
}

void TSessionSaveDlg::btnSaveClick() {
  if (!ValidateFileName())
    return;
  // Saved is set only after the name passes, so a failed check keeps the dialog open and the flag
  // false.
  Saved = true;
  accept();
}

void TSessionSaveDlg::btnBatchClick() {
  if (!ValidateFileName())
    return;
  Saved = true;
  // Same as OK, but also asks the caller to go on to the batch-file dialog.
  MakeBatch = true;
  accept();
}
