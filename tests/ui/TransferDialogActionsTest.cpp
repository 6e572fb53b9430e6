// Every button of the import, export and merge dialogs, pressed in a fixed state,
// has its own effect; Stop and closing the dialog while a run goes on stop it.
#include "ActionTable.h"
#include "WindowTestSupport.h"

#include "dataaccess/Query.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/LobExportForm.h"
#include "ui/LobImportForm.h"
#include "ui/LobMergeForm.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Enough records that the midway timer can catch a run partway through.
constexpr int kRecords = 300;

void Type(QLineEdit *edit, const QString &text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// activated is emitted by hand because setCurrentIndex only emits it on user interaction, and the
// test acts as the user.
void Choose(QComboBox *list, const QString &text) {
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->setCurrentIndex(index);
  Q_EMIT list->activated(index);
}

enum TDialog { dImport, dExport, dMerge };

// A case of one dialog; a command "midway" is given once its run has done some
// records ("<close>" closes the dialog, as its window frame does).
struct TTransferCase {
  TDialog Dialog;
  TActionCase Action;
  const char *Start = nullptr; // the start button when the command comes midway
};

class TransferDialogActionsTest : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    // The "DB2" parameter sets Pg; that branch uses a schema, quoted upper-case names and a bytea
    // column.
    Pg = QString::fromLatin1(GetParam()) == "DB2";
    TDBObjectFactory *factory = FApp->UseDBKind(Pg ? "DB2" : "SQLite");
    if (Pg) {
      ASSERT_NO_FATAL_FAILURE(ConnectPg(*factory->GetConnection()));
      // Upper-cased so the quoted schema name matches the upper-case identifiers used below.
      Schema = UniqueName("UITA").toUpper();
      Exec(QString("create schema \"%1\"").arg(Schema));
      Table = "DOCS", Id = "ID", Name = "NAME", Body = "BODY";
      Exec(QString("create table \"%1\".\"DOCS\" (\"ID\" integer, \"NAME\" varchar(200), \"BODY\" bytea)")
               .arg(Schema));
    } else {
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*factory->GetConnection(), FDbDir));
      Table = "docs", Id = "id", Name = "name", Body = "body";
      Exec("create table docs (id integer, name varchar(200), body blob)");
    }
    Qualified = Pg ? QString("\"%1\".\"DOCS\"").arg(Schema) : QString("docs");
    // Writes f000.dat to f299.dat into In(), each holding "value " followed by its number; the
    // names are zero-padded to three digits.
    for (int i = 0; i < kRecords; ++i)
      WriteBytes(In() + QString("/f%1.dat").arg(i, 3, 10, QChar('0')),
                 QByteArray("value ") + QByteArray::number(i));
  }
  void TearDown() override {
    // The dialog is destroyed before its schema is dropped.
    Form.reset();
    if (Pg && !Schema.isEmpty())
      Exec(QString("drop schema \"%1\" cascade").arg(Schema));
  }
  // Only the Pg branch quotes identifiers.
  QString Q(const QString &name) const { return Pg ? '"' + name + '"' : name; }
  void Exec(const QString &sql) { FApp->DBObjectFactory->GetConnection()->ExecSQL(sql); }
  int Rows() {
    TUniQuery q(FApp->DBObjectFactory->GetConnection());
    q.SetSQL("select count(*) from " + Qualified);
    q.Open();
    return q.AsString(0).toInt();
  }
  QString In() const { return FWork.filePath("in"); }
  QString Out() const { return FWork.filePath("out"); }
  QString MergeFile() const { return FWork.filePath("merged.bin"); }
  QProgressBar *Bar() { return FindComponentOrFail<QProgressBar>(Form.get(), "pbSave"); }
  // The records a run of the dialog has done: rows imported, files exported,
  // values merged.
  int Done(TDialog dialog) {
    switch (dialog) {
    case dImport:
      return Rows();
    case dExport:
      return int(QDir(Out()).entryList(QDir::Files).size());
    case dMerge:
      // A merge is counted by the CRLF pairs in its output file.
      return int(ReadBytes(MergeFile()).count("\r\n"));
    }
    return -1;
  }
  // The fixed state: the dialog open on the table, filled in for a run; the table
  // empty for an import and holding kRecords rows otherwise; no output yet.
  void FixedState(TDialog dialog) {
    // Every case starts from scratch: any previous dialog is gone, the table is emptied, and the
    // output folder and merge file are cleared.
    Form.reset();
    Exec("delete from " + Qualified);
    QDir(Out()).removeRecursively();
    QDir().mkpath(Out());
    QFile::remove(MergeFile());
    if (dialog != dImport) {
      TUniQuery insert(FApp->DBObjectFactory->GetConnection());
      insert.SetSQL(QString("insert into %1 (%2, %3, %4) values (:id, :name, :body)")
                        .arg(Qualified, Q(Id), Q(Name), Q(Body)));
      // Rows 0 to 299, named n0 to n299, with bodies v0 to v299.
      for (int i = 0; i < kRecords; ++i) {
        insert.ParamByName("id").SetAsInteger(i);
        insert.ParamByName("name").SetAsString(QString("n%1").arg(i));
        insert.ParamByName("body").SetAsBytes(QByteArray("v") + QByteArray::number(i));
        insert.Execute();
      }
    }
    if (dialog == dImport) {
      auto form = std::make_unique<TLobImportForm>();
      form->InitLists();
      form->SelectTable(Pg ? Schema : QString(), Table);
      Form = std::move(form);
      Form->show();
      Choose(FindComponentOrFail<QComboBox>(Form.get(), "cbLobField"), Body);
      Choose(FindComponentOrFail<QComboBox>(Form.get(), "cbNameField"), Name);
      Type(FindComponentOrFail<QLineEdit>(Form.get(), "edtLoadFolder"), In());
    } else if (dialog == dExport) {
      auto form = std::make_unique<TLobExportForm>();
      form->InitLists();
      form->SelectTable(Pg ? Schema : QString(), Table);
      Form = std::move(form);
      Form->show();
      Choose(FindComponentOrFail<QComboBox>(Form.get(), "cbLobField"), Body);
      // Item 0 of rgName makes the file name come from a field, which cbNameField then picks.
      auto *fromField = FindComponentOrFail<QRadioButton>(Form.get(), "rgNameItem0");
      QTest::mouseClick(fromField, Qt::LeftButton, {}, QPoint(6, fromField->height() / 2));
      Choose(FindComponentOrFail<QComboBox>(Form.get(), "cbNameField"), Name);
      Type(FindComponentOrFail<QLineEdit>(Form.get(), "deSaveTo"), Out());
    } else {
      auto form = std::make_unique<TLobMergeForm>();
      form->InitLists();
      Form = std::move(form);
      // The merge dialog gets its schema and table before it is shown, unlike the two other
      // dialogs.
      if (Pg)
        Choose(FindComponentOrFail<QComboBox>(Form.get(), "cbbSchema"), Schema);
      Choose(FindComponentOrFail<QComboBox>(Form.get(), "cbTable"), Table);
      Form->show();
      Type(FindComponentOrFail<QLineEdit>(Form.get(), "edtSaveFile"), MergeFile());
    }
  }
  // The merge dialog is cast differently from the import and export dialogs, since it is not
  // reached through TTaskTransferForm.
  bool LastRunResult(TDialog dialog) {
    if (dialog == dMerge)
      return static_cast<TLobMergeForm *>(Form.get())->LastRunResult();
    return static_cast<TTaskTransferForm *>(Form.get())->LastRunResult();
  }
  // Gives the command once the run has done some records, then starts the run.
  void Midway(const QString &command, const QString &start) {
    // The timer is parented to the dialog, so it is deleted with it.
    auto *timer = new QTimer(Form.get());
    timer->setInterval(5);
    TTransferForm *form = Form.get();
    // The dialog pointer is captured and used as the connection's context, so the connection ends
    // when the dialog is destroyed.
    QObject::connect(timer, &QTimer::timeout, form, [form, timer, command] {
      auto *bar = FindComponentOrFail<QProgressBar>(form, "pbSave");
      // Waits until the run is going and the bar has reached 40, so some records are done before
      // the command is given.
      if (!form->Running() || bar->value() < 40)
        return;
      // Stopped first so the command is given only once.
      timer->stop();
      if (command == "<close>")
        form->close();
      else
        TriggerCommand(form, command);
    });
    timer->start();
    // The timer starts before the start button is clicked, so it can fire while the run processes
    // events.
    FindComponentOrFail<QPushButton>(Form.get(), start)->click();
  }
  // Answers the task save dialog with file.
  void SaveTaskAs(const QString &file) {
    // Registered before the Save button that opens the dialog.
    WhenModalShows([file](QWidget *modal) {
      Type(FindComponentOrFail<QLineEdit>(modal, "edtSessionFile"), file);
      FindComponentOrFail<QPushButton>(modal, "btnSave")->click();
    });
  }

  TTempHome FHome;
  TScriptedDialogs FDialogs;
  std::unique_ptr<TWindowTestApp> FApp = std::make_unique<TWindowTestApp>();
  QTemporaryDir FDbDir, FWork;
  QString Schema, Table, Qualified, Id, Name, Body;
  bool Pg = false;
  std::unique_ptr<TTransferForm> Form;
};

TEST_P(TransferDialogActionsTest, EachButtonHasItsEffectAndClosingStopsARun) {
  TDialog dialog = dImport;
  const auto ranToTheEnd = [&] {
    EXPECT_TRUE(LastRunResult(dialog));
    EXPECT_EQ(Done(dialog), kRecords);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_FALSE(Form->Running());
    EXPECT_FALSE(FindComponentOrFail<QPushButton>(Form.get(), "btnStop")->isEnabled());
  };
  // Fewer records than the total, and the progress says the run did not get there.
  const auto stopped = [&] {
    const int done = Done(dialog);
    EXPECT_GT(done, 0);
    EXPECT_LT(done, kRecords);
    EXPECT_LT(Bar()->value(), Bar()->maximum());
    EXPECT_FALSE(Form->Running());
  };
  const auto closedWhileRunning = [&] {
    stopped();
    EXPECT_FALSE(Form->isVisible());
  };
  const QString task = FWork.filePath("saved.task");
  const auto savesTask = [&] { EXPECT_TRUE(QFileInfo(task).size() > 0) << task.toStdString(); };
  // Each case gives the dialog, the command with its optional setup and its expectation, and the
  // start button when the command is given midway.
  const QList<TTransferCase> cases = {
      {dImport, {"btnImport", {}, ranToTheEnd}},
      {dImport, {"btnStop", {}, stopped}, "btnImport"},
      {dImport,
       {"<close>", [&] { FDialogs.ChoiceAnswers << TUserChoice::No; }, closedWhileRunning},
       "btnImport"},
      {dImport,
       {"btnLoadFolder", [&] { FDialogs.FileAnswers << FWork.filePath("chosen"); },
        [&] {
          EXPECT_EQ(FindComponentOrFail<QLineEdit>(Form.get(), "edtLoadFolder")->text(),
                    FWork.filePath("chosen"));
        }}},
      {dImport,
       {"btnSave", [&] { SaveTaskAs(task + ".ilt"); },
        [&] { EXPECT_TRUE(QFileInfo::exists(task + ".ilt")); }}},
      {dExport, {"btnExport", {}, ranToTheEnd}},
      {dExport, {"btnStop", {}, stopped}, "btnExport"},
      {dExport,
       {"<close>", [&] { FDialogs.ChoiceAnswers << TUserChoice::No; }, closedWhileRunning},
       "btnExport"},
      {dExport,
       {"btnSaveTo", [&] { FDialogs.FileAnswers << FWork.filePath("chosen"); },
        [&] {
          EXPECT_EQ(FindComponentOrFail<QLineEdit>(Form.get(), "deSaveTo")->text(), FWork.filePath("chosen"));
        }}},
      {dExport,
       {"btnShowLob",
        [&] {
          // With the query source chosen, the LOB list stays empty until btnShowLob fills it from
          // the query's single column.
          auto *query = FindComponentOrFail<QRadioButton>(Form.get(), "rgFromTypeItem1");
          QTest::mouseClick(query, Qt::LeftButton, {}, QPoint(6, query->height() / 2));
          QTest::keyClicks(FindComponentOrFail<QPlainTextEdit>(Form.get(), "edtQuery"),
                           QString("select %1 as only_lob from %2").arg(Q(Body), Qualified));
          ASSERT_EQ(FindComponentOrFail<QComboBox>(Form.get(), "cbLobField")->count(), 0);
        },
        [&] {
          auto *lob = FindComponentOrFail<QComboBox>(Form.get(), "cbLobField");
          EXPECT_EQ(lob->count(), 1);
          EXPECT_EQ(lob->currentText().toLower(), "only_lob");
        }}},
      {dExport,
       {"btnSave", [&] { SaveTaskAs(task + ".elt"); },
        [&] { EXPECT_TRUE(QFileInfo::exists(task + ".elt")); }}},
      {dMerge, {"btnSave", {}, ranToTheEnd}},
      {dMerge, {"btnStop", {}, stopped}, "btnSave"},
      {dMerge, {"<close>", {}, closedWhileRunning}, "btnSave"},
      {dMerge,
       {"btnSaveFile", [&] { FDialogs.FileAnswers << FWork.filePath("chosen.bin"); },
        [&] {
          EXPECT_EQ(FindComponentOrFail<QLineEdit>(Form.get(), "edtSaveFile")->text(),
                    FWork.filePath("chosen.bin"));
        }}},
  };
  for (const TTransferCase &c : cases) {
    dialog = c.Dialog;
    const char *names[] = {"import", "export", "merge"};
    // The trace label reads, for example, "export btnStop midway".
    SCOPED_TRACE(std::string(names[c.Dialog]) + " " + c.Action.Name + (c.Start ? " midway" : ""));
    ASSERT_NO_FATAL_FAILURE(FixedState(c.Dialog));
    // Leftover answers are dropped, so a case cannot take an answer queued for an earlier one.
    FDialogs.ChoiceAnswers.clear();
    if (c.Action.SetUp)
      ASSERT_NO_FATAL_FAILURE(c.Action.SetUp());
    if (c.Start)
      Midway(QString::fromLatin1(c.Action.Name), QString::fromLatin1(c.Start));
    else
      TriggerCommand(Form.get(), QString::fromLatin1(c.Action.Name));
    c.Action.Expect();
    // No case may report an error; errors are cleared so each case is judged on its own.
    EXPECT_TRUE(FDialogs.Errors.isEmpty()) << FDialogs.Errors.join('\n').toStdString();
    FDialogs.Errors.clear();
  }
}

// Every case runs against both database kinds.
INSTANTIATE_TEST_SUITE_P(Kinds, TransferDialogActionsTest, ::testing::Values("DB2", "SQLite"));

} // namespace
