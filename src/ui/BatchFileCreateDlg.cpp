/*
 * Dialog that collects a session or task file, a log file and a batch file name, then writes a
 * shell script through its Options object. OK and Create && Schedule Task both validate and write
 * the script, then set Result and close. Create && Schedule Task also hands the script to the
 * schedule-task dialogs. Setting the session file fills in the log and batch names from it. The
 * logon subclass adds two framed panels above the file rows. They show the source and target
 * database types and command lines, with the password hidden. The free functions build that
 * subclass from a TLogonBatchFileCreator and run it.
 */
#include "ui/BatchFileCreateDlg.h"

#include "uikit/GuardedSlot.h"

#include "db/DBLogonOption.h"
#include "tasks/LogonBatchFileCreator.h"
#include "ui/ScheduleTaskDlg.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Swaps the last suffix and keeps the folder only when the name had one: "task.ilt" gives
// "task.log", "dir/task.ilt" gives "dir/task.log", "./task.ilt" keeps its "./", and "a.b.ilt"
// gives "a.b.log".
QString WithSuffix(const QString &fileName, const QString &suffix) {
  const QFileInfo info(fileName);
  const QString dir = info.path() == QLatin1String(".") && !fileName.startsWith(QLatin1String("./"))
                          ? QString()
                          : info.path() + QLatin1Char('/');
  return dir + info.completeBaseName() + suffix;
}

QLineEdit *FileEdit(QWidget *parent, const QString &name) {
  auto *edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumWidth(560);
  return edit;
}
} // namespace

TBatchFileCreateDlg::TBatchFileCreateDlg(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BatchFileCreateDlg"));
  setWindowTitle(QStringLiteral("Create Batch File"));
  FPanels = new QWidget(this);
  FSessionLabel = new QLabel(QStringLiteral("Session File"), this);
  FSessionLabel->setObjectName(QStringLiteral("lblSessionFile"));
  FSessionFile = FileEdit(this, QStringLiteral("edtSessionFile"));
  FLogFile = FileEdit(this, QStringLiteral("edtLogFile"));
  FBatchFile = FileEdit(this, QStringLiteral("edtBatchFile"));

  auto *grid = new QGridLayout;
  // Each row gets its label as buddy, the edit, and a browse button named after the edit plus
  // "Browse". save picks a save dialog rather than an open dialog, and a cancelled dialog (empty
  // name) leaves the edit unchanged.
  const auto addRow = [&](int row, QLabel *label, QLineEdit *edit, const QString &filter, const QString &ext,
                          bool save) {
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    auto *browse = new QToolButton(this);
    browse->setObjectName(edit->objectName() + QStringLiteral("Browse"));
    browse->setText(QStringLiteral("..."));
    // edit, filter, ext and save are captured by value because the click comes after addRow and
    // the constructor have returned.
    connect(browse, &QToolButton::clicked, this, [this, edit, filter, ext, save] {
      const QString file = save ? UserDialogs().GetSaveFileName(this, filter, ext)
                                : UserDialogs().GetOpenFileName(this, filter, ext);
      if (!file.isEmpty())
        edit->setText(file);
    });
    grid->addWidget(browse, row, 2);
  };
  auto *logLabel = new QLabel(QStringLiteral("Log File"), this);
  logLabel->setObjectName(QStringLiteral("lblLogFile"));
  auto *batchLabel = new QLabel(QStringLiteral("Batch File"), this);
  batchLabel->setObjectName(QStringLiteral("lblBatchFile"));
  // The session row passes no default extension, unlike the log and batch rows.
  addRow(0, FSessionLabel, FSessionFile, QStringLiteral("Task files (*.ilt *.elt);;All files (*)"), QString(),
         false);
  addRow(1, logLabel, FLogFile, QStringLiteral("Log files (*.log);;All files (*)"), QStringLiteral("log"),
         true);
  addRow(2, batchLabel, FBatchFile, QStringLiteral("Shell scripts (*.sh)"), QStringLiteral("sh"), true);

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  // "&&" shows one ampersand; a single "&" would mark the next letter as a mnemonic.
  auto *schedule = new QPushButton(QStringLiteral("Create && Schedule Task"), this);
  schedule->setObjectName(QStringLiteral("btnScheduleTask"));
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(schedule);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FPanels);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // SetFixedSize holds the dialog at its layout's size, so the user cannot resize it and it
  // follows the layout when panel texts change.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Both button handlers run inside Guarded, which hands them to RunGuarded; Cancel only rejects.
  connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
  connect(schedule, &QPushButton::clicked, this, [this] { Guarded([this] { btnScheduleTaskClick(); }); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TBatchFileCreateDlg::Guarded(const std::function<void()> &code) { RunGuarded(code); }

void TBatchFileCreateDlg::SetSessionParamKey(const QString &key) {
  // Only "task", in any case, changes anything; any other key leaves the "Session File" label and
  // the Options key as they were.
  if (key.toLower() != QLatin1String("task"))
    return;
  FSessionLabel->setText(QStringLiteral("Task File"));
  Options.SessionParamKey = QStringLiteral("task");
}

void TBatchFileCreateDlg::SetSessionFile(const QString &fileName) {
  // Log and batch names are derived afresh on each call, overwriting what was in those edits.
  FSessionFile->setText(fileName);
  FLogFile->setText(WithSuffix(fileName, QStringLiteral(".log")));
  FBatchFile->setText(WithSuffix(fileName, QStringLiteral(".sh")));
}

bool TBatchFileCreateDlg::Execute() {
  // Result is reset before each showing, so a cancelled run returns false even after an earlier
  // success.
  Result = false;
  exec();
  return Result;
}

bool TBatchFileCreateDlg::WriteBatch() {
  // The edits are copied into Options before validating, so even a rejected attempt leaves the
  // typed names in Options.
  Options.SessionFile = FSessionFile->text();
  Options.LogFile = FLogFile->text();
  Options.BatchFile = FBatchFile->text();
  if (!Options.Validate()) {
    UserDialogs().ShowMessage(this, Options.ErrorMessage);
    return false;
  }
  // Reached only when validation passed; a failure is shown with Options.ErrorMessage and the
  // dialog stays open.
  Options.WriteBatch();
  return true;
}

void TBatchFileCreateDlg::btnOKClick() {
  if (!WriteBatch())
    return;
  // Result becomes true only after the script was written; the script is then opened through a
  // file URL of its absolute path.
  UserDialogs().ShowMessage(this, QStringLiteral("File ") + Options.BatchFile + QStringLiteral(" Created."));
  Result = true;
  UserDialogs().OpenUrl(QUrl::fromLocalFile(QFileInfo(Options.BatchFile).absoluteFilePath()));
  accept();
}

void TBatchFileCreateDlg::btnScheduleTaskClick() {
  if (!WriteBatch())
    return;
  // The schedule dialogs get the absolute path, since the name in the edit may be relative.
  ShowScheduleTaskDialogs(QFileInfo(Options.BatchFile).absoluteFilePath(), this);
  Result = true;
  accept();
}

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget *parent) : TBatchFileCreateDlg(parent) {
  setObjectName(QStringLiteral("LogonBatchFileCreateDlg"));
  // No margins, so the panels take the full width of FPanels.
  auto *panels = new QVBoxLayout(FPanels);
  panels->setContentsMargins(0, 0, 0, 0);
  // type and options are references to member pointers, so each call stores the labels it creates
  // into the dialog's members.
  const auto panel = [&](const QString &name, QLabel *&type, const QString &typeName, QLabel *&options,
                         const QString &optionsName) {
    auto *frame = new QFrame(FPanels);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *rows = new QVBoxLayout(frame);
    type = new QLabel(frame);
    type->setObjectName(typeName);
    QFont bold = type->font();
    bold.setBold(true);
    type->setFont(bold);
    options = new QLabel(frame);
    options->setObjectName(optionsName);
    options->setWordWrap(true);
    options->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(type);
    rows->addWidget(options);
    panels->addWidget(frame);
  };
  panel(QStringLiteral("pnlSourceDB"), FSourceType, QStringLiteral("lblSourceDBType"), FSourceOptions,
        QStringLiteral("lblSourceDBOptionString"));
  panel(QStringLiteral("pnlDestDB"), FDestType, QStringLiteral("lblDestDBType"), FDestOptions,
        QStringLiteral("lblDestDBOptionString"));
}

void TLogonBatchFileCreateDlg::ShowLogonOptions() {
  const auto show = [](TDBLogonOption *option, QLabel *type, QLabel *text, const QString &role) {
    // A missing logon option blanks both labels; otherwise the type name is shown with the role
    // after it, e.g. the name plus " (Source DB)".
    const QString name = option ? option->GetDBTypeName() : QString();
    type->setText(name.isEmpty() ? QString() : name + role);
    // The command line is shown only after HidePassword has masked its password.
    text->setText(option ? TLogonBatchOptions::HidePassword(option->GetCmdLine()) : QString());
  };
  show(Options.SourceLogonOption, FSourceType, FSourceOptions, QStringLiteral(" (Source DB)"));
  show(Options.TargetLogonOption, FDestType, FDestOptions, QStringLiteral(" (Target DB)"));
}

bool TLogonBatchFileCreateDlg::Execute() {
  // The panels are filled just before showing, so they reflect logon options set after
  // construction.
  ShowLogonOptions();
  return TBatchFileCreateDlg::Execute();
}

std::unique_ptr<TLogonBatchFileCreateDlg> CreateBatchFileDialog(const TLogonBatchFileCreator &creator,
                                                                QWidget *parent) {
  auto dialog = std::make_unique<TLogonBatchFileCreateDlg>(parent);
  dialog->Options.SourceLogonOption = creator.SourceLogonOption;
  dialog->Options.TargetLogonOption = creator.TargetLogonOption;
  // Set after the logon options; it can only relabel the session row and change
  // Options.SessionParamKey.
  dialog->SetSessionParamKey(creator.SessionParamKey);
  return dialog;
}

void ShowBatchFileDialog(const TLogonBatchFileCreator &creator, QWidget *parent) {
  CreateBatchFileDialog(creator, parent)->Execute();
}

void ShowBatchFileDialogForSession(const TLogonBatchFileCreator &creator, const QString &fileName,
                                   QWidget *parent) {
  auto dialog = CreateBatchFileDialog(creator, parent);
  // The session file also fills in the log and batch names before the dialog is shown.
  dialog->SetSessionFile(fileName);
  dialog->Execute();
}

void TBatchFileCreateDlg::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Run on each show, after the base class has handled the event, so the tab order can follow the
  // positions the widgets have ended up in.
  OrderTabsByPosition(this);
}
