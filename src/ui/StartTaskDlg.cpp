/*
 * Builds the start dialog: links for a new import or export, links and recent-file buttons for
 * saved tasks, and a check box for showing the dialog at start. Every choice goes through Run,
 * which hides the dialog before calling the matching command from TCommands. The recent menus are
 * filled once, at construction, from the recent lists under each session's key. The check box
 * writes the setting and saves it on every click.
 */
#include "ui/StartTaskDlg.h"

#include "settings/AppSettings.h"
#include "settings/MruList.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "uikit/UIUtil.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TStartTaskDlg::TStartTaskDlg(TCommands commands, QWidget *parent)
    : QDialog(parent), FCommands(std::move(commands)), FImportTasks(new QMenu(this)),
      FExportTasks(new QMenu(this)) {
  setObjectName(QStringLiteral("StartTaskDlg"));
  setWindowTitle(QStringLiteral("Start a task - DB2Gravelin"));
  FImportTasks->setObjectName(QStringLiteral("pmImportTasks"));
  FExportTasks->setObjectName(QStringLiteral("pmExportTasks"));
  // A bold label 15% larger than the dialog's font; a 9-point font becomes 10.35 points.
  const auto heading = [this](const QString &name, const QString &caption) {
    auto *label = new QLabel(caption, this);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    label->setFont(font);
    return label;
  };

  auto *grid = new QGridLayout;
  // Column 0 is a 16-pixel indent; headings span all three columns, links sit in column 1 and the
  // recent buttons in column 2.
  grid->setColumnMinimumWidth(0, 16);
  grid->addWidget(heading(QStringLiteral("lbl2"), QStringLiteral("Start New Task")), 0, 0, 1, 3);
  grid->addWidget(Link(QStringLiteral("alblNewImportLob"), QStringLiteral("Import LOB From Files"),
                       [this] { FCommands.ImportLob(); }),
                  1, 1);
  grid->addWidget(Link(QStringLiteral("alblNewExportLob"), QStringLiteral("Export LOB To Files"),
                       [this] { FCommands.ExportLob(); }),
                  2, 1);
  grid->addWidget(Link(QStringLiteral("alblEditLob"), QStringLiteral("View/Edit LOB data"), [] {}), 3, 1);
  grid->addWidget(heading(QStringLiteral("lbl3"), QStringLiteral("Load Saved Task")), 4, 0, 1, 3);
  grid->addWidget(Link(QStringLiteral("alblLoadImportTask"), QStringLiteral("Import LOB From Files"),
                       [this] { FCommands.OpenImportTaskFile(); }),
                  5, 1);
  grid->addWidget(RecentButton(QStringLiteral("btnImportTasks"), FImportTasks,
                               [this] { FCommands.OpenImportTaskFile(); }),
                  5, 2);
  grid->addWidget(Link(QStringLiteral("alblLoadExportTask"), QStringLiteral("Export LOB To Files"),
                       [this] { FCommands.OpenExportTaskFile(); }),
                  6, 1);
  grid->addWidget(RecentButton(QStringLiteral("btnExportTasks"), FExportTasks,
                               [this] { FCommands.OpenExportTaskFile(); }),
                  6, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(1, 260);
  grid->setVerticalSpacing(8);

  FNotShow = new QCheckBox(QStringLiteral("Do not show on start"), this);
  FNotShow->setObjectName(QStringLiteral("chkNotShow"));
  // The box shows the inverse of ShowLaunch: checked means the dialog is not shown at start.
  FNotShow->setChecked(!TAppSettings::ShowLaunch);
  auto *close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(FNotShow);
  bottom->addStretch();
  bottom->addWidget(close);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(12);
  layout->addLayout(bottom);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(360);

  // Each menu entry opens its own file directly, with no file dialog.
  FillRecent(FImportTasks, TLobImportSession::RecentKey,
             [this](const QString &file) { FCommands.OpenImportTask(file); });
  FillRecent(FExportTasks, TLobExportSession::RecentKey,
             [this](const QString &file) { FCommands.OpenExportTask(file); });
  connect(FNotShow, &QCheckBox::clicked, this, &TStartTaskDlg::chkNotShowClick);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QWidget *TStartTaskDlg::Link(const QString &name, const QString &caption,
                             const std::function<void()> &command) {
  // The caption is HTML-escaped so a & or < in it shows as text in the rich-text label. The href
  // is only a marker, since any activation runs command.
  auto *label =
      new QLabel(QStringLiteral("<a href=\"run\">") + caption.toHtmlEscaped() + QStringLiteral("</a>"), this);
  label->setObjectName(name);
  label->setCursor(Qt::PointingHandCursor);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setFocusPolicy(Qt::StrongFocus);
  // command is captured by value because the reference passed to Link does not outlive this call.
  connect(label, &QLabel::linkActivated, this, [this, command] { Run(command); });
  return label;
}

QToolButton *TStartTaskDlg::RecentButton(const QString &name, QMenu *menu,
                                         const std::function<void()> &command) {
  auto *button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(QStringLiteral("..."));
  button->setMenu(menu);
  // The button's main part emits clicked and opens the file dialog, while its arrow drops down the
  // recent menu.
  button->setPopupMode(QToolButton::MenuButtonPopup);
  button->setToolTip(QStringLiteral("Recent tasks"));
  connect(button, &QToolButton::clicked, this, [this, command] { Run(command); });
  return button;
}

void TStartTaskDlg::FillRecent(QMenu *menu, const QString &subKey,
                               const std::function<void(const QString &)> &open) {
  const TMruList recent(subKey);
  for (const QString &file : recent.Items()) {
    // "&" would mark a shortcut letter; doubled, the path shows as it is.
    QAction *action = menu->addAction(QString(file).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The data holds the path as stored, unlike the text, which has its ampersands doubled.
    action->setData(file);
    connect(action, &QAction::triggered, this, [this, open, file] { Run([open, file] { open(file); }); });
  }
}

// accept hides the dialog and sets exec to return, but exec only returns after this slot ends. So
// command runs with the dialog hidden yet still on the stack.
void TStartTaskDlg::Run(const std::function<void()> &command) {
  accept();
  command();
}

void TStartTaskDlg::chkNotShowClick() {
  // The setting is saved at once on each click, not when the dialog closes.
  TAppSettings::ShowLaunch = !FNotShow->isChecked();
  TAppSettings::Save();
}
