// Saving tasks, their batch scripts, the start-a-task dialog and the scheduled
// tasks in the user's crontab (a test crontab program over a file of the test).
#include "WindowTestSupport.h"

#include "db/DB2DBLogonOption.h"
#include "settings/AppSettings.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "tasks/Crontab.h"
#include "tasks/LogonBatchFileCreator.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "ui/BatchFileCreateDlg.h"
#include "ui/LobExportForm.h"
#include "ui/LobImportForm.h"
#include "ui/ScheduleTaskDlg.h"
#include "ui/SessionSaveDlg.h"
#include "ui/StartTaskDlg.h"
#include "uikit/UIUtil.h"
#include "util/Exception.h"
#include "util/Folders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
// Clears first so the text replaces any default instead of being appended; keyClicks sends real
// key presses, so the edit reacts as it would to a user typing.
void Type(QWidget *form, const QString &name, const QString &text) {
  auto *edit = FindComponentOrFail<QLineEdit>(form, name);
  edit->clear();
  QTest::keyClicks(edit, text);
}

void Click(QWidget *form, const QString &name) {
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form, name), Qt::LeftButton);
}

// Members are built in order: temporary home, scripted dialogs, then the application. They are
// destroyed in reverse, so the application goes first while the scripted dialogs and the temporary
// home still exist.
class TaskDialogsTest : public ::testing::Test {
protected:
  QString Documents() const { return GetDocumentsFolder() + "/DB2Gravelin"; }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  std::unique_ptr<TWindowTestApp> FApp = std::make_unique<TWindowTestApp>();
  QTemporaryDir FWork;
};
} // namespace

TEST_F(TaskDialogsTest, CloseQuestionSavesABareNameIntoTheDocumentsFolder) {
  {
    // Nothing chosen: nothing to ask about.
    TLobImportForm blank;
    blank.show();
    blank.reject();
    EXPECT_TRUE(FDialogs.Questions.isEmpty());
  }
  const QString expected = Documents() + "/my_task.ilt";
  {
    TLobImportForm form;
    form.show();
    Type(&form, "edtLoadFolder", FWork.path());
    // The answer is queued before reject(), because the question is asked during reject() and
    // takes its answer from this queue.
    FDialogs.ChoiceAnswers.enqueue(TUserChoice::Yes);
    // The handler fills in the save dialog that opens from inside the question asked by reject().
    WhenModalShows([](QWidget *modal) {
      EXPECT_EQ(modal->windowTitle(), "Save Session");
      EXPECT_TRUE(
          FindComponentOrFail<QLabel>(modal, "lblSessionDesc")->text().startsWith("Save Session (From : "));
      // A bare name with a space; the expected file shows it is stored in Documents() as
      // my_task.ilt, with the space replaced and the import extension added.
      Type(modal, "edtSessionFile", "my task");
      Click(modal, "btnSave");
    });
    form.reject();
    ASSERT_EQ(FDialogs.Questions.size(), 1);
    EXPECT_TRUE(FDialogs.Questions[0].startsWith("Save changed session now?\nFrom : "));
    EXPECT_EQ(form.Task().FileName, expected);
  }
  ASSERT_TRUE(QFile::exists(expected));
  // The first save of a new task had no former file to keep.
  EXPECT_FALSE(QFile::exists(expected + ".bak"));
  EXPECT_TRUE(ReadBytes(expected).contains("[Import]"));

  // Loaded and left unchanged, it closes without a question.
  {
    TLobImportForm form;
    form.LoadTask(expected);
    form.show();
    form.reject();
    // Still one question in total: the unchanged loaded task asked nothing new.
    EXPECT_EQ(FDialogs.Questions.size(), 1);
  }

  // The start dialog lists it first among the recent import tasks.
  QStringList opened;
  TStartTaskDlg::TCommands commands;
  commands.OpenImportTask = [&](const QString &file) { opened << file; };
  TStartTaskDlg start(commands);
  ASSERT_FALSE(start.ImportTasksMenu()->actions().isEmpty());
  // The menu entry's text is the task's full path, and triggering it passes that same path to
  // OpenImportTask.
  EXPECT_EQ(start.ImportTasksMenu()->actions().first()->text(), expected);
  EXPECT_TRUE(start.ExportTasksMenu()->actions().isEmpty());
  start.ImportTasksMenu()->actions().first()->trigger();
  EXPECT_EQ(opened, QStringList{expected});
}

TEST_F(TaskDialogsTest, CloseQuestionCancelKeepsTheDialogAndTheTask) {
  TLobExportForm form;
  form.show();
  Type(&form, "deSaveTo", FWork.path());
  const QString task = FWork.filePath("kept.elt");
  int saveDialogs = 0;

  // Cancel: the dialog stays with what was typed, nothing is written.
  form.reject();
  ASSERT_EQ(FDialogs.Questions.size(), 1);
  EXPECT_TRUE(FDialogs.Questions[0].startsWith("Save changed session now?\nFrom : "));
  // The recorded buttons of the single question asked so far.
  EXPECT_EQ(FDialogs.ChoiceButtons, QStringList{"&Yes/&No"});
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(FindComponentOrFail<QLineEdit>(&form, "deSaveTo")->text(), FWork.path());

  // Yes, then the save dialog cancelled: still nothing saved, so the dialog stays.
  FDialogs.ChoiceAnswers.enqueue(TUserChoice::Yes);
  WhenModalShows([&](QWidget *save) {
    ++saveDialogs;
    Click(save, "btnCancel");
  });
  form.reject();
  EXPECT_EQ(saveDialogs, 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(QFile::exists(task));

  // Yes and a file name: saved, and the dialog closes.
  FDialogs.ChoiceAnswers.enqueue(TUserChoice::Yes);
  WhenModalShows([&](QWidget *save) {
    ++saveDialogs;
    Type(save, "edtSessionFile", task);
    Click(save, "btnSave");
  });
  form.reject();
  EXPECT_EQ(saveDialogs, 2);
  EXPECT_FALSE(form.isVisible());
  ASSERT_TRUE(QFile::exists(task));
  // The saved task keeps the typed folder under the UnloadFolder key.
  EXPECT_TRUE(ReadBytes(task).contains("UnloadFolder=" + FWork.path().toUtf8()));

  // A changed task closed with No: closes, the file keeps the saved settings.
  form.show();
  Type(&form, "deSaveTo", FWork.filePath("elsewhere"));
  FDialogs.ChoiceAnswers.enqueue(TUserChoice::No);
  form.reject();
  // Four questions: the cancelled one, Yes with the save cancelled, Yes with a file name, and this
  // No.
  EXPECT_EQ(FDialogs.Questions.size(), 4);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(ReadBytes(task).contains("elsewhere"));
}

TEST_F(TaskDialogsTest, SaveDialogCompletesOrRefusesNames) {
  struct Case {
    QString typed, shown, message;
  };
  // Each case gives the typed name, the name shown after validation, and the expected message
  // prefix. Whitespace is refused and left as typed. A name without an extension gets .elt,
  // because the session is an export. An existing extension is kept. A folder that cannot be
  // created still gets .elt but is refused.
  const Case cases[] = {
      {"  ", "  ", "Please choose/enter Session file."},
      {FWork.filePath("my job"), FWork.filePath("my job.elt"), ""},
      {FWork.filePath("kept.txt"), FWork.filePath("kept.txt"), ""},
      {"/proc/no such folder/x", "/proc/no such folder/x.elt",
       "Can not create Session file \"/proc/no such folder/x.elt\": "},
  };
  for (const Case &c : cases) {
    // Cleared per case, so each case sees only its own messages.
    FDialogs.Messages.clear();
    TSessionSaveDlg dialog;
    TLobExportSession task;
    dialog.SetSession(task);
    dialog.SetFileName(c.typed);
    EXPECT_EQ(dialog.ValidateFileName(), c.message.isEmpty()) << c.typed.toStdString();
    EXPECT_EQ(dialog.FileName(), c.shown);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(FDialogs.Messages.isEmpty());
    } else {
      ASSERT_EQ(FDialogs.Messages.size(), 1);
      EXPECT_TRUE(FDialogs.Messages[0].startsWith(c.message)) << FDialogs.Messages[0].toStdString();
    }
  }
  // Messages is cleared at each case, so after the loop it holds only the last case's refusal.
  EXPECT_TRUE(FDialogs.Messages[0].endsWith(", please select another file."));
}

TEST_F(TaskDialogsTest, SaveAndMakeBatchFileWritesTheScriptAndTheLogonSections) {
  // Logon values the batch dialog shows and writes; the password is set so the test can check it
  // never appears in clear.
  auto *option = static_cast<TDB2DBLogonOption *>(FApp->BatchFileCreator->SourceLogonOption);
  option->Username = "db2inst1";
  option->Password = "s3cret";
  option->Database = "SAMPLE";
  option->Protocol = "Standard";
  const QString task = FWork.filePath("job.elt");
  TLobExportForm form;
  form.show();
  Type(&form, "deSaveTo", FWork.path());
  // The handlers are nested: the save dialog's Batch button opens the batch dialog, so its handler
  // is registered just before that click.
  WhenModalShows([&](QWidget *save) {
    Type(save, "edtSessionFile", task);
    WhenModalShows([&](QWidget *batch) {
      EXPECT_EQ(batch->windowTitle(), "Create Batch File");
      EXPECT_EQ(FindComponentOrFail<QLabel>(batch, "lblSessionFile")->text(), "Task File");
      EXPECT_EQ(FindComponentOrFail<QLineEdit>(batch, "edtLogFile")->text(), FWork.filePath("job.log"));
      EXPECT_EQ(FindComponentOrFail<QLineEdit>(batch, "edtBatchFile")->text(), FWork.filePath("job.sh"));
      const QString shown = FindComponentOrFail<QLabel>(batch, "lblSourceDBOptionString")->text();
      // The password is shown masked, never as the value set above.
      EXPECT_TRUE(shown.contains("password=\"******\"")) << shown.toStdString();
      EXPECT_FALSE(shown.contains("s3cret"));
      EXPECT_EQ(FindComponentOrFail<QLabel>(batch, "lblSourceDBType")->text(), "DB2 (Source DB)");
      // Incomplete: refused, nothing written.
      FindComponentOrFail<QLineEdit>(batch, "edtLogFile")->clear();
      Click(batch, "btnOK");
      // Message 0 is the refusal of the empty log file; message 1, checked after the dialogs
      // close, is the confirmation that the script was created.
      EXPECT_EQ(FDialogs.Messages.value(0), "Please enter log file name.");
      Type(batch, "edtLogFile", FWork.filePath("job.log"));
      Click(batch, "btnOK");
    });
    Click(save, "btnBatch");
  });
  Click(&form, "btnSave");
  const QString script = FWork.filePath("job.sh");
  ASSERT_TRUE(QFile::exists(script));
  EXPECT_EQ(FDialogs.Messages.value(1), "File " + script + " Created.");
  EXPECT_EQ(FDialogs.OpenedUrls.value(0), QUrl::fromLocalFile(script));
  // The script is made executable, and the system is asked to open it as a local file URL.
  EXPECT_TRUE(QFileInfo(script).isExecutable());
  const QByteArray text = ReadBytes(script);
  // The script names the task file and a log file, but not the password.
  EXPECT_TRUE(text.contains("task='" + task.toUtf8() + "' logfile='")) << text.constData();
  EXPECT_FALSE(text.contains("s3cret"));
  const QByteArray taskText = ReadBytes(task);
  EXPECT_TRUE(taskText.contains("[Export]"));
  EXPECT_TRUE(taskText.contains("[SourceDB]"));
  EXPECT_TRUE(taskText.contains("[TargetDB]"));
}

TEST_F(TaskDialogsTest, StartDialogRemembersDoNotShow) {
  // ShowLaunch is global: it is forced true here and written back true at the end, so the setting
  // saved on disk is left showing the dialog for later runs.
  TAppSettings::ShowLaunch = true;
  bool imported = false;
  TStartTaskDlg::TCommands commands;
  commands.ImportLob = [&] { imported = true; };
  {
    TStartTaskDlg start(commands);
    EXPECT_EQ(start.windowTitle(), "Start a task - DB2Gravelin");
    auto *box = FindComponentOrFail<QCheckBox>(&start, "chkNotShow");
    EXPECT_FALSE(box->isChecked());
    start.show();
    // Clicks 6 pixels from the left edge so the click lands on the box itself, not past its text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_FALSE(TAppSettings::ShowLaunch);
    // Emitting linkActivated acts as a click on the link; the ImportLob command runs and the start
    // dialog hides.
    Q_EMIT FindComponentOrFail<QLabel>(&start, "alblNewImportLob")->linkActivated("run");
    EXPECT_TRUE(imported);
    EXPECT_FALSE(start.isVisible());
  }
  TAppSettings::ShowLaunch = true;
  // Resetting the value in memory and then loading proves that unchecking was saved to disk.
  TAppSettings::Load();
  EXPECT_FALSE(TAppSettings::ShowLaunch);
  TStartTaskDlg again(commands);
  EXPECT_TRUE(FindComponentOrFail<QCheckBox>(&again, "chkNotShow")->isChecked());
  TAppSettings::ShowLaunch = true;
  TAppSettings::Save();
}

namespace {
// A crontab program over a file: "-l" lists it (or reports none), "-" replaces it.
class TFakeCrontab {
public:
  // The script answers "-l" by printing the file, or by failing with exit 1 and a no-crontab
  // message when the file is missing; it answers "-" by replacing the file with standard input,
  // and any other argument exits with 2.
  TFakeCrontab() {
    Program = FDir.filePath("crontab");
    File = FDir.filePath("tab");
    WriteBytes(Program,
               "#!/bin/sh\nf='" + File.toUtf8() +
                   "'\ncase \"$1\" in\n"
                   "-l) [ -f \"$f\" ] || { echo \"no crontab for tester\" >&2; exit 1; }; cat \"$f\";;\n"
                   "-) cat > \"$f\";;\n*) exit 2;;\nesac\n");
    // Only the owner may read, write and run the script.
    QFile::setPermissions(Program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // A TCrontab pointed at this script, for calling the crontab code without a dialog.
  TCrontab Crontab() const {
    TCrontab crontab;
    crontab.Program = Program;
    return crontab;
  }
  QTemporaryDir FDir;
  QString Program, File;
};

// Radio buttons are named group + "Item" + index, for example "rgWhenItem3".
void Choose(QWidget *form, const QString &group, int item) {
  auto *button = FindComponentOrFail<QRadioButton>(form, group + "Item" + QString::number(item));
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}
} // namespace

TEST_F(TaskDialogsTest, SchedulesAndDeletesACrontabEntryKeepingOtherLines) {
  TFakeCrontab fake;
  const QString script = FWork.filePath("nightly job's 100%.sh");
  // No crontab yet: the first entry makes it.
  {
    TScheduleEntryDlg entry(script);
    entry.Crontab.Program = fake.Program;
    entry.show();
    // Item 3 is the choice whose schedule is typed into edtCronSchedule.
    Choose(&entry, "rgWhen", 3);
    Type(&entry, "edtCronSchedule", "61 * * * *");
    Click(&entry, "btnOK");
    // The minute 61 is out of range, so it is refused and no crontab file is written.
    EXPECT_EQ(FDialogs.Messages, QStringList{"Invalid minute \"61\"."});
    EXPECT_FALSE(QFile::exists(fake.File));
    Type(&entry, "edtCronSchedule", "30 2 * * 1-5");
    Click(&entry, "btnOK");
  }
  // Within single quotes, the quote in the path becomes '\'' and the percent sign is escaped as
  // \%, because cron treats an unescaped % in the command specially.
  const QByteArray quoted = "'" + FWork.filePath("nightly job'\\''s 100\\%.sh").toUtf8() + "'";
  // An entry line is the schedule, the quoted script, then a marker comment that identifies the
  // line.
  EXPECT_EQ(ReadBytes(fake.File), "30 2 * * 1-5 " + quoted + " # DB2Gravelin task\n");

  // Lines of other programs stay as they were, comments and blank lines included.
  const QByteArray others = "MAILTO=me@example.org\n\n# backups\n*/5 * * * *  /usr/bin/other --x %%\n";
  WriteBytes(fake.File, others);
  {
    TScheduleEntryDlg entry(script);
    entry.Crontab.Program = fake.Program;
    entry.show();
    Choose(&entry, "rgWhen", 2);
    Click(&entry, "btnOK");
  }
  const QByteArray added = ReadBytes(fake.File);
  ASSERT_TRUE(added.startsWith(others)) << added.constData();
  // Item 2 writes "0 2 * * 0", appended after the existing lines without changing them.
  EXPECT_EQ(added.mid(others.size()), "0 2 * * 0 " + quoted + " # DB2Gravelin task\n");

  TScheduledTasksForm list;
  list.Crontab.Program = fake.Program;
  list.Reload();
  // Only the marked line is listed; the other program's line and the MAILTO setting are not.
  ASSERT_EQ(list.List()->topLevelItemCount(), 1);
  EXPECT_EQ(list.List()->topLevelItem(0)->text(0), "0 2 * * 0");
  // Column 1 is only checked for being non-empty.
  EXPECT_FALSE(list.List()->topLevelItem(0)->text(1).isEmpty());
  EXPECT_EQ(list.List()->topLevelItem(0)->text(2), script);
  // The confirmation is queued before Delete asks for it.
  FDialogs.ConfirmAnswers.enqueue(true);
  list.show();
  Click(&list, "btnDelete");
  EXPECT_EQ(list.List()->topLevelItemCount(), 0);
  // Deleting removes only the marked line, leaving the file byte for byte as it was.
  EXPECT_EQ(ReadBytes(fake.File), others);
}

namespace {
// While it lives, every modal dialog that opens is noted by its title and closed.
class TModalCloser {
public:
  TModalCloser() {
    // The timer fires every 10 ms while a modal dialog runs its own event loop, so any dialog that
    // opens is recorded and rejected instead of blocking the test.
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible())
        return;
      Titles << dialog->windowTitle();
      dialog->reject();
    });
    FTimer.start(10);
  }
  QStringList Titles;

private:
  QTimer FTimer;
};

// A folder whose name carries a second crontab line.
QString InjectingFolder(const QTemporaryDir &work) {
  // The folder name holds a line break followed by text shaped like a second crontab entry.
  const QString folder = work.filePath("tasks\n* * * * * touch " + work.filePath("pwned") + " #\n");
  QDir().mkpath(folder);
  return folder;
}
} // namespace

TEST_F(TaskDialogsTest, CreateAndScheduleRefusesAPathWithALineBreak) {
  TFakeCrontab fake;
  // The batch dialog's crontab cannot be set directly here, so for this scope the environment
  // variable points it at the fake program.
  TEnvironmentVariableScope crontab("GRAVELIN_CRONTAB", QFile::encodeName(fake.Program));
  const QString folder = InjectingFolder(FWork);
  const QString task = folder + "/job.elt";
  auto *option = static_cast<TDB2DBLogonOption *>(FApp->BatchFileCreator->SourceLogonOption);
  option->Username = "db2inst1";
  option->Password = "s3cret";
  option->Database = "SAMPLE";
  option->Protocol = "Standard";
  auto dialog = CreateBatchFileDialog(*FApp->BatchFileCreator, nullptr);
  dialog->SetSessionFile(task);
  dialog->show();
  {
    TModalCloser closer;
    Click(dialog.get(), "btnScheduleTask");
    // No modal dialog opened, so the refusal came before any scheduling dialog.
    EXPECT_TRUE(closer.Titles.isEmpty()) << closer.Titles.join(", ").toStdString();
  }
  ASSERT_EQ(FDialogs.Messages.size(), 1);
  EXPECT_TRUE(FDialogs.Messages[0].contains("holds a line break or another control character"))
      << FDialogs.Messages[0].toStdString();
  EXPECT_TRUE(FDialogs.Messages[0].contains("\\u000a")) << FDialogs.Messages[0].toStdString();
  EXPECT_FALSE(dialog->Result);
  EXPECT_TRUE(dialog->isVisible());
  // Nothing written: neither the task's logon sections, nor the script, nor a crontab.
  EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_FALSE(QFile::exists(fake.File));
}

TEST_F(TaskDialogsTest, ScheduleDialogRefusesControlCharactersAndAddsEachScheduleOnce) {
  TFakeCrontab fake;
  // The paths hold a line feed, a carriage return, the Unicode line separator U+2028, and a tab
  // with a bell character.
  const QStringList refused = {InjectingFolder(FWork) + "/job.sh", FWork.filePath("carriage\rreturn.sh"),
                               FWork.filePath(QString::fromUtf8("line\u2028separator.sh")),
                               FWork.filePath("tab\tbell\a.sh")};
  for (const QString &script : refused) {
    SCOPED_TRACE(script.toStdString());
    FDialogs.Messages.clear();
    TScheduleEntryDlg entry(script);
    entry.Crontab.Program = fake.Program;
    entry.show();
    Click(&entry, "btnOK");
    ASSERT_EQ(FDialogs.Messages.size(), 1);
    EXPECT_TRUE(FDialogs.Messages[0].contains("control character")) << FDialogs.Messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(fake.File));
    // The engine refuses such a line too, whoever asks.
    TCronSchedule daily = TCronSchedule::DailyAt(2, 0);
    // AddEntry refuses the path by throwing EGravelin even when called directly, not only through
    // the dialog.
    EXPECT_THROW(fake.Crontab().AddEntry(daily, script), EGravelin);
    EXPECT_FALSE(QFile::exists(fake.File));
  }

  const QString script = FWork.filePath("nightly.sh");
  const QByteArray daily = "0 2 * * * '" + script.toUtf8() + "' # DB2Gravelin task\n";
  const QByteArray weekly = "0 2 * * 0 '" + script.toUtf8() + "' # DB2Gravelin task\n";
  struct TStep {
    int When;
    QByteArray Crontab;
    int Messages;
  };
  // Each step gives the choice, the expected file, and the running message count. Daily is added;
  // daily again leaves the file unchanged and adds one message; weekly is appended; weekly again
  // adds a second message.
  const QList<TStep> steps = {{1, daily, 0}, {1, daily, 1}, {2, daily + weekly, 1}, {2, daily + weekly, 2}};
  FDialogs.Messages.clear();
  for (const TStep &step : steps) {
    TScheduleEntryDlg entry(script);
    entry.Crontab.Program = fake.Program;
    entry.show();
    Choose(&entry, "rgWhen", step.When);
    Click(&entry, "btnOK");
    // The dialog closes even when the entry was already there.
    EXPECT_FALSE(entry.isVisible());
    EXPECT_EQ(ReadBytes(fake.File), step.Crontab);
    ASSERT_EQ(FDialogs.Messages.size(), step.Messages);
  }
  EXPECT_EQ(FDialogs.Messages.value(0),
            "The task is scheduled at \"0 2 * * *\" already; the crontab stays as it was.");
}

TEST(CronSchedule, NextRunFollowsTheFields) {
  struct Case {
    const char *schedule, *from, *next;
  };
  // Each case is schedule, start time, and expected next run. A start equal to a match yields the
  // following match. When both day fields are restricted, either one matching is enough. February
  // 29 next falls in 2028. February 31 never occurs, so the result is an invalid time, shown as an
  // empty string.
  const Case cases[] = {
      {"30 2 * * *", "2026-03-10 01:00", "2026-03-10 02:30"},
      {"30 2 * * *", "2026-03-10 02:30", "2026-03-11 02:30"},
      {"0 * * * *", "2026-03-10 23:59", "2026-03-11 00:00"},
      {"0 9 * * 1", "2026-03-10 10:00", "2026-03-16 09:00"}, // a Tuesday; next Monday
      {"*/15 8-9 * * mon-fri", "2026-03-13 09:50", "2026-03-16 08:00"},
      {"0 0 1,15 * 0", "2026-03-02 00:00", "2026-03-08 00:00"}, // day of month or Sunday
      {"0 0 29 feb *", "2026-03-01 00:00", "2028-02-29 00:00"},
      {"0 0 31 2 *", "2026-03-01 00:00", ""},
  };
  for (const Case &c : cases) {
    TCronSchedule schedule;
    ASSERT_TRUE(schedule.Parse(c.schedule)) << c.schedule;
    const QDateTime next =
        schedule.NextRun(QDateTime::fromString(QString::fromLatin1(c.from), "yyyy-MM-dd HH:mm"));
    EXPECT_EQ(next.isValid() ? next.toString("yyyy-MM-dd HH:mm").toStdString() : std::string(), c.next)
        << c.schedule;
  }
  // Refused: too few or too many fields, values out of range, a reversed range, a zero step, and a
  // non-number.
  for (const char *bad : {"* * * *", "60 * * * *", "* 24 * * *", "* * 0 * *", "* * * 13 *", "* * * * 8",
                          "5-1 * * * *", "*/0 * * * *", "x * * * *", "* * * * * *"}) {
    TCronSchedule schedule;
    QString error;
    EXPECT_FALSE(schedule.Parse(bad, &error)) << bad;
    EXPECT_FALSE(error.isEmpty());
  }
}
