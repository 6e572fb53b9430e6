#pragma once

#include "tasks/Crontab.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTimeEdit;
class QTreeWidget;
class TRadioGroup;

// "New Scheduled Task": when a batch script runs (hourly, daily at a time, weekly
// on a day at a time, or a cron schedule typed by hand); OK adds the line to the
// user's crontab.
class TScheduleEntryDlg : public QDialog {
public:
  explicit TScheduleEntryDlg(const QString &script, QWidget *parent = nullptr);

  // The schedule the controls describe; false (message shown, focus moved) when
  // the typed schedule is not valid.
  bool BuildSchedule(TCronSchedule &schedule);
  void rgWhenClick();
  void btnOKClick();

  TCrontab Crontab;

private:
  QString FScript;
  TRadioGroup *FWhen;
  QTimeEdit *FTime;
  QComboBox *FDay;
  QLineEdit *FExpression;
};

// "Scheduled Tasks": the lines of the user's crontab that run this program's
// batch scripts, with their next run; Delete removes the chosen one.
class TScheduledTasksForm : public QDialog {
public:
  explicit TScheduledTasksForm(QWidget *parent = nullptr);
  // Reads the crontab again; a failure is shown and leaves the list empty.
  void Reload();
  // Deletes the chosen entry after asking.
  void btnDeleteClick();
  QTreeWidget *List() const { return FList; }

  TCrontab Crontab;

private:
  QTreeWidget *FList;
  QList<TCronEntry> FEntries;
};

// The new-entry dialog for script, then the list of scheduled tasks.
void ShowScheduleTaskDialogs(const QString &script, QWidget *parent);
