/*
 * A pair of dialogs for running a batch script on a cron schedule. TScheduleEntryDlg turns its
 * radio group, time, weekday and expression controls into a TCronSchedule and adds it with the
 * script to its TCrontab. TScheduledTasksForm reads that crontab's entries, works out each one's
 * next run and removes a chosen entry by its line. ShowScheduleTaskDialogs shows the entry dialog
 * and then the list, whether or not the new entry was accepted.
 */
#include "ui/ScheduleTaskDlg.h"

#include "tasks/BatchOptions.h"
#include "ui/RadioGroup.h"
#include "uikit/UIUtil.h"
#include "uikit/UserDialogs.h"
#include "util/StrUtils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The values match the order of the "When" radio buttons, so ItemIndex can be compared with them
// directly.
enum TWhen { wHourly, wDaily, wWeekly, wExpression };
}

TScheduleEntryDlg::TScheduleEntryDlg(const QString &script, QWidget *parent)
    : QDialog(parent), FScript(script) {
  setObjectName(QStringLiteral("ScheduleEntryDlg"));
  setWindowTitle(QStringLiteral("New Scheduled Task"));
  auto *scriptLabel = new QLabel(QStringLiteral("Runs: ") + script, this);
  scriptLabel->setObjectName(QStringLiteral("lblScript"));
  scriptLabel->setWordWrap(true);
  FWhen = new TRadioGroup(QStringLiteral("rgWhen"), QStringLiteral("When"),
                          {QStringLiteral("Hourly"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                           QStringLiteral("Cron schedule")},
                          this);
  // Daily at 02:00 is what the dialog proposes first.
  FWhen->SetItemIndex(wDaily);
  FTime = new QTimeEdit(QTime(2, 0), this);
  FTime->setObjectName(QStringLiteral("edtTime"));
  FTime->setDisplayFormat(QStringLiteral("HH:mm"));
  FDay = new QComboBox(this);
  FDay->setObjectName(QStringLiteral("cbbDay"));
  const QLocale english(QLocale::English);
  for (int day = 0; day < 7; ++day)
    FDay->addItem(english.dayName(day == 0 ? 7 : day), day);
  FExpression = new QLineEdit(this);
  FExpression->setObjectName(QStringLiteral("edtCronSchedule"));
  FExpression->setPlaceholderText(QStringLiteral("minute hour day month weekday, e.g. 30 2 * * 1-5"));

  auto *form = new QFormLayout;
  form->addRow(QStringLiteral("At (time):"), FTime);
  form->addRow(QStringLiteral("On (weekly):"), FDay);
  form->addRow(QStringLiteral("Cron schedule:"), FExpression);
  FExpression->setMinimumWidth(320);

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(scriptLabel);
  layout->addWidget(FWhen);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The dialog keeps the size its contents need and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(FWhen->Buttons(), &QButtonGroup::idClicked, this, &TScheduleEntryDlg::rgWhenClick);
  // An exception from OK is shown as an application error instead of leaving the slot.
  connect(ok, &QPushButton::clicked, this, [this] {
    try {
      btnOKClick();
    } catch (const std::exception &e) {
      ShowAppError(e);
    }
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Sets the enabled state of the time, day and expression fields for the default choice before
  // the dialog appears.
  rgWhenClick();
}

void TScheduleEntryDlg::rgWhenClick() {
  const int when = FWhen->ItemIndex();
  // The time applies to every choice except a typed expression; Hourly reads only its minute.
  FTime->setEnabled(when == wDaily || when == wWeekly || when == wHourly);
  FDay->setEnabled(when == wWeekly);
  FExpression->setEnabled(when == wExpression);
}

bool TScheduleEntryDlg::BuildSchedule(TCronSchedule &schedule) {
  const QTime time = FTime->time();
  // For example, Weekly with Monday and 02:30 builds WeeklyAt(1, 2, 30), while Hourly with the
  // same time builds Hourly(30) and ignores the hour.
  switch (FWhen->ItemIndex()) {
  case wHourly:
    schedule = TCronSchedule::Hourly(time.minute());
    return true;
  case wWeekly:
    schedule = TCronSchedule::WeeklyAt(FDay->currentData().toInt(), time.hour(), time.minute());
    return true;
  case wExpression: {
    QString error;
    // Parse fills schedule in place; on failure its error text goes to the message box and the
    // dialog stays open.
    if (schedule.Parse(FExpression->text(), &error))
      return true;
    UserDialogs().ShowMessage(this, error);
    FocusIfPossible(FExpression);
    return false;
  }
  // Only wDaily reaches this branch, because the other three values have their own cases.
  default:
    schedule = TCronSchedule::DailyAt(time.hour(), time.minute());
    return true;
  }
}

void TScheduleEntryDlg::btnOKClick() {
  // A script path holding control characters is refused before any schedule is built or the
  // crontab touched.
  if (HasControlCharacter(FScript)) {
    UserDialogs().ShowMessage(this,
                              TBatchOptions::ControlCharacterMessage(QStringLiteral("batch file"), FScript));
    return;
  }
  TCronSchedule schedule;
  if (!BuildSchedule(schedule))
    return;
  // A false answer means the same schedule and script are already present; the message says so,
  // and the dialog still closes as accepted.
  if (!Crontab.AddEntry(schedule, FScript))
    UserDialogs().ShowMessage(this,
                              QStringLiteral("The task is scheduled at \"%1\" already; the crontab stays "
                                             "as it was.")
                                  .arg(schedule.Text()));
  accept();
}

TScheduledTasksForm::TScheduledTasksForm(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScheduledTasksForm"));
  setWindowTitle(QStringLiteral("Scheduled Tasks"));
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("lvTasks"));
  FList->setRootIsDecorated(false);
  FList->setHeaderLabels(
      {QStringLiteral("Schedule"), QStringLiteral("Next Run"), QStringLiteral("Batch File")});
  FList->header()->setStretchLastSection(true);
  FList->setMinimumSize(640, 220);
  FList->setColumnWidth(0, 130);
  FList->setColumnWidth(1, 150);
  auto *remove = new QPushButton(QStringLiteral("Delete"), this);
  remove->setObjectName(QStringLiteral("btnDelete"));
  auto *close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(remove);
  buttons->addWidget(close);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(FList);
  layout->addLayout(buttons);
  connect(remove, &QPushButton::clicked, this, [this] {
    try {
      btnDeleteClick();
    } catch (const std::exception &e) {
      ShowAppError(e);
    }
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// Both the view and FEntries are cleared first, so a read failure leaves an empty list and Delete
// finds nothing to remove.
void TScheduledTasksForm::Reload() {
  FList->clear();
  FEntries.clear();
  try {
    FEntries = Crontab.Entries();
  } catch (const std::exception &e) {
    ShowAppError(e);
    return;
  }
  const QDateTime now = QDateTime::currentDateTime();
  // Items are added in FEntries order, so a top-level row index is also that entry's index.
  for (const TCronEntry &entry : FEntries) {
    TCronSchedule schedule;
    QString next;
    // An entry whose schedule does not parse shows an empty "Next Run"; one that parses but has no
    // future time shows "never".
    if (schedule.Parse(entry.Schedule)) {
      const QDateTime run = schedule.NextRun(now);
      next = run.isValid() ? run.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("never");
    }
    auto *item = new QTreeWidgetItem(FList, {entry.Schedule, next, entry.Script});
    item->setToolTip(2, entry.Script);
  }
  if (FList->topLevelItemCount() > 0)
    FList->setCurrentItem(FList->topLevelItem(0));
}

void TScheduledTasksForm::btnDeleteClick() {
  // With no current item the row is -1 and nothing is deleted.
  const int row = FList->currentItem() ? FList->indexOfTopLevelItem(FList->currentItem()) : -1;
  if (row < 0 || row >= FEntries.size())
    return;
  if (!UserDialogs().Confirm(this,
                             QStringLiteral("Delete the scheduled task\n") + FEntries[row].Script + '?'))
    return;
  // The entry is removed by its crontab line, and the list is then read again rather than patched
  // by hand.
  Crontab.RemoveEntry(FEntries[row].Line);
  Reload();
}

void ShowScheduleTaskDialogs(const QString &script, QWidget *parent) {
  TScheduleEntryDlg entry(script, parent);
  entry.exec();
  TScheduledTasksForm list(parent);
  list.Reload();
  list.exec();
}
