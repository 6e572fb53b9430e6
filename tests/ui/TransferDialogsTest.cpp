// The import, export and merge dialogs against the real servers (PostgreSQL
// through the DB2 kind, and SQLite), driven offscreen the way a user would.
#include "WindowTestSupport.h"

#include "dataaccess/Query.h"
#include "db/DBObjectFactory.h"
#include "log/ErrorPresenter.h"
#include "log/ExceptionStat.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "ui/LobExportForm.h"
#include "ui/LobImportForm.h"
#include "ui/LobMergeForm.h"
#include "ui/LogonDialog.h"
#include "uikit/UIUtil.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {
// Number of files the full import and export move and read back; each stopped run is checked to
// end with strictly more than zero and strictly fewer than this many records.
constexpr int kFiles = 300;

// Contents of test file i: the text "file i " repeated 40 + i % 17 times, so the files differ in
// content and in size. For i = 7 that is the 7-byte "file 7 " repeated 47 times, 329 bytes; for i
// = 20 it is the 8-byte "file 20 " repeated 43 times, 344 bytes.
QByteArray FileBytes(int i) { return QStringLiteral("file %1 ").arg(i).toUtf8().repeated(40 + i % 17); }

// Replaces the text as a user would type it, so the edit's text-change handling runs for each key.
void Type(QLineEdit *edit, const QString &text) {
  // Clearing first keeps any earlier text, such as a placeholder or a previous folder, from
  // staying in front of the typed text.
  edit->clear();
  QTest::keyClicks(edit, text);
}

// Chooses text in a pick list as the user does; the list's change handling runs.
void Choose(QComboBox *list, const QString &text) {
  // findText matches the whole text, case-sensitively, so a name that differs only in case fails
  // the assertion below.
  const int index = list->findText(text);
  // ASSERT_GE in a void helper only leaves this helper; the calling test goes on, with the failure
  // recorded.
  ASSERT_GE(index, 0) << text.toStdString() << " is not in " << list->objectName().toStdString();
  list->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, which Qt keeps for user interaction; emitting
  // it here runs the handling the form connects to the user's choice.
  Q_EMIT list->activated(index);
}

// Radio items are named after their group, e.g. group "rgName" and item 0 give "rgNameItem0"; a
// missing item fails the test inside FindComponentOrFail.
void ClickItem(QWidget *form, const QString &group, int item) {
  auto *button = FindComponentOrFail<QRadioButton>(form, group + "Item" + QString::number(item));
  // Clicks 6 pixels from the left edge, at half height, instead of the button's centre.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Lists the files under root, subfolders included and folders themselves left out, as paths
// relative to root, so an export into sub folders is counted file by file.
QStringList FilesBelow(const QString &root) {
  QStringList files;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << QDir(root).relativeFilePath(it.next());
  // Sorted so the result can be compared with an expected list regardless of the order the
  // directory iterator returns.
  files.sort();
  return files;
}

// Each test runs once per kind string given at the instantiation below; every run builds its own
// temporary home, scripted dialogs, application and temporary folders.
class TransferDialogsTest : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    Kind = QString::fromLatin1(GetParam());
    // "DB2" selects the PostgreSQL path; any other parameter takes the SQLite path.
    Pg = Kind == "DB2";
    TDBObjectFactory *factory = FApp->UseDBKind(Pg ? "DB2" : "SQLite");
    if (Pg) {
      // ASSERT_NO_FATAL_FAILURE ends SetUp early if connecting failed, so no schema is created and
      // TearDown sees an empty Schema.
      ASSERT_NO_FATAL_FAILURE(ConnectPg(*factory->GetConnection()));
      // A unique upper-case schema per run keeps parallel or repeated runs apart; upper case
      // matters because quoted PostgreSQL names keep their case and the tests look tables up as
      // "DOCS" and "NOLOB".
      Schema = UniqueName("UITR").toUpper();
      Exec(QString("create schema \"%1\"").arg(Schema));
      Table = "DOCS";
      // Comma operator: the three column names are set in one statement.
      Id = "ID", Name = "NAME", Body = "BODY";
      Exec(QString("create table \"%1\".\"DOCS\" (\"ID\" integer, \"NAME\" varchar(200), \"BODY\" bytea)")
               .arg(Schema));
      // NOLOB has no binary column; the import validation test selects it to get the "select a lob
      // field" message.
      Exec(QString("create table \"%1\".\"NOLOB\" (\"ID\" integer, \"NAME\" varchar(200))").arg(Schema));
    } else {
      // The SQLite database is placed in FDbDir, a temporary folder of this test.
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*factory->GetConnection(), FDbDir));
      Table = "docs";
      Id = "id", Name = "name", Body = "body";
      Exec("create table docs (id integer, name varchar(200), body blob)");
      Exec("create table nolob (id integer, name varchar(200))");
    }
    // Table name as it appears in the tests' own SQL: schema-qualified and quoted on PostgreSQL,
    // bare on SQLite.
    Qualified = Pg ? QString("\"%1\".\"DOCS\"").arg(Schema) : QString("docs");
  }
  // Only PostgreSQL needs clean-up here; the SQLite file lives in a temporary folder.
  void TearDown() override {
    // Schema stays empty when SetUp stopped before creating it, and then nothing is dropped.
    if (Pg && !Schema.isEmpty())
      try {
        // cascade drops DOCS and NOLOB along with the schema; any exception is swallowed so
        // clean-up never turns into a second failure.
        Exec(QString("drop schema \"%1\" cascade").arg(Schema));
      } catch (...) {
      }
  }
  // A column name as SQL text.
  QString Q(const QString &name) const { return Pg ? '"' + name + '"' : name; }
  // Runs a statement on whatever connection the application's current factory holds, which SetUp
  // sets to the kind under test.
  void Exec(const QString &sql) { FApp->DBObjectFactory->GetConnection()->ExecSQL(sql); }
  // Returns the first column of every row as text, in the order the query yields them.
  QStringList Column(const QString &sql) {
    TUniQuery q(FApp->DBObjectFactory->GetConnection());
    q.SetSQL(sql);
    q.Open();
    QStringList values;
    for (; !q.Eof(); q.Next())
      values << q.AsString(0);
    return values;
  }
  // An empty result gives an empty string, and toInt turns that into 0.
  int Rows() { return Column("select count(*) from " + Qualified).value(0).toInt(); }
  // Writes count files named f000.dat, f001.dat and so on, zero-padded to three digits so name
  // order equals number order (f007 before f010), into the "in" folder of FWork.
  QString MakeFiles(int count) {
    const QString folder = FWork.filePath("in");
    for (int i = 0; i < count; ++i)
      WriteBytes(folder + QString("/f%1.dat").arg(i, 3, 10, QChar('0')), FileBytes(i));
    return folder;
  }
  // Opens a dialog on the test table; InitLists has to run before SelectTable so the lists it
  // selects from are filled.
  template <class TForm> std::unique_ptr<TForm> Open() {
    auto form = std::make_unique<TForm>();
    form->InitLists();
    // SQLite has no schemas, so an empty schema name is passed there.
    if (Pg)
      form->SelectTable(Schema, Table);
    else
      form->SelectTable(QString(), Table);
    // Shown so that isVisible and focus checks in the tests reflect the dialog's real state.
    form->show();
    return form;
  }
  // Fills the import dialog for the files of folder.
  void FillImport(TLobImportForm &form, const QString &folder) {
    // The LOB column is chosen first, then the column that takes each file's name, then the source
    // folder.
    Choose(FindComponentOrFail<QComboBox>(&form, "cbLobField"), Body);
    Choose(FindComponentOrFail<QComboBox>(&form, "cbNameField"), Name);
    Type(FindComponentOrFail<QLineEdit>(&form, "edtLoadFolder"), folder);
  }
  // Exports BODY into one file per row, named from NAME.
  void FillExport(TLobExportForm &form, const QString &folder) {
    Choose(FindComponentOrFail<QComboBox>(&form, "cbLobField"), Body);
    // The "from field" name choice (item 0) is clicked before the name field is chosen.
    ClickItem(&form, "rgName", 0);
    Choose(FindComponentOrFail<QComboBox>(&form, "cbNameField"), Name);
    // Trailing blanks pass: the folder is trimmed.
    Type(FindComponentOrFail<QLineEdit>(&form, "deSaveTo"), folder + "  ");
  }
  // Clicks Stop once the run has done some records, checking on the way that the
  // start buttons are disabled while it runs.
  void StopMidway(TTransferForm *form, const QStringList &startButtons, QStringList *seen) {
    // Parented to the form, so the timer goes away with it; it fires every 5 ms while the run
    // keeps the event loop turning.
    auto *timer = new QTimer(form);
    timer->setInterval(5);
    // The lambda holds copies of form, seen and the button list; seen must outlive the run.
    QObject::connect(timer, &QTimer::timeout, form, [=] {
      auto *bar = FindComponentOrFail<QProgressBar>(form, "pbSave");
      // Ticks before the run starts, or before the progress bar reaches 40, do nothing, so the run
      // has written some records when Stop is clicked.
      if (!form->Running() || bar->value() < 40)
        return;
      // Each start button that is disabled is recorded by name; the test then compares the whole
      // list, so a button still enabled shows up as missing.
      for (const QString &name : startButtons)
        if (!FindComponentOrFail<QPushButton>(form, name)->isEnabled())
          *seen << name;
      // Nothing but Stop takes input while the run uses the connection: not the
      // dialog's other controls, not another window.
      if (!FindComponentOrFail<QComboBox>(form, "cbLobField")->isEnabled())
        *seen << QStringLiteral("cbLobField");
      // Only the test's window named "otherWindow" is looked at; other top-level windows are
      // ignored.
      for (QWidget *top : QApplication::topLevelWidgets())
        if (top != form && top->objectName() == QLatin1String("otherWindow") && !top->isEnabled())
          *seen << QStringLiteral("otherWindow");
      // Finds the owner window's edit by searching every top-level window, whichever one holds it.
      for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *edit = top->findChild<QLineEdit *>(QStringLiteral("ownerEdit")); edit && !edit->isEnabled())
          *seen << QStringLiteral("ownerEdit");
      // Stopped before clicking so the checks are recorded exactly once and Stop is clicked only
      // once.
      timer->stop();
      QTest::mouseClick(FindComponentOrFail<QPushButton>(form, "btnStop"), Qt::LeftButton);
    });
    timer->start();
  }

  // Declared first, so the temporary home exists before FApp is built and is destroyed after it.
  TTempHome FHome;
  TScriptedDialogs FDialogs;
  // Created with the fixture, before SetUp runs; SetUp then picks the database kind on it.
  std::unique_ptr<TWindowTestApp> FApp = std::make_unique<TWindowTestApp>();
  QTemporaryDir FDbDir, FWork;
  // Column and table names as each server stores them: upper case on PostgreSQL, lower case on
  // SQLite.
  QString Kind, Schema, Table, Qualified, Id, Name, Body;
  bool Pg = false;
};
} // namespace

// Each ValidateInput call that fails adds one message, so the joined list at the end checks both
// which check failed and the order the checks run in.
TEST_P(TransferDialogsTest, ImportValidatesInOrderAndMovesTheFocus) {
  // A dialog with no lists loaded and no table selected fails on the first check, "select a
  // table".
  TLobImportForm empty;
  empty.show();
  EXPECT_FALSE(empty.ValidateInput());
  auto form = Open<TLobImportForm>();
  // Only the table name is shown, without its schema, on both kinds.
  EXPECT_EQ(form->TableText(), Table);
  auto *folderField = FindComponentOrFail<QCheckBox>(form.get(), "chkFolderField");
  QTest::mouseClick(folderField, Qt::LeftButton, {}, QPoint(6, folderField->height() / 2));
  EXPECT_TRUE(FindComponentOrFail<QWidget>(form.get(), "cbbFolderField")->isEnabled());
  // Folder-field mode is switched on but no folder field has been chosen yet.
  EXPECT_FALSE(form->ValidateInput());
  Choose(FindComponentOrFail<QComboBox>(form.get(), "cbbFolderField"), Name);
  auto *ext = FindComponentOrFail<QLineEdit>(form.get(), "edtExt");
  // The extension box stays disabled until the fixed-extension item (item 1) is chosen.
  EXPECT_FALSE(ext->isEnabled());
  ClickItem(form.get(), "rgExt", 1);
  EXPECT_TRUE(ext->isEnabled());
  ext->clear();
  // An empty extension fails, and focus moves to the box that needs the input.
  EXPECT_FALSE(form->ValidateInput());
  EXPECT_EQ(form->focusWidget(), ext);
  QTest::keyClicks(ext, "dat");
  // With an extension, the next missing input is the directory.
  EXPECT_FALSE(form->ValidateInput());
  Type(FindComponentOrFail<QLineEdit>(form.get(), "edtLoadFolder"), FWork.path());
  EXPECT_TRUE(form->ValidateInput());
  // A table without a LOB column.
  Choose(FindComponentOrFail<QComboBox>(form.get(), "cbTable"), Pg ? "NOLOB" : "nolob");
  // NOLOB has no binary column, so no LOB field can be selected.
  EXPECT_FALSE(form->ValidateInput());
  EXPECT_EQ(
      FDialogs.Messages.join('|').toStdString(),
      "select a table|select a folder field |input file extension|select a directory|select a lob field");
}

// Export checks: query mode, then LOB field, then directory, then the folder's existence, then the
// sub-folder field.
TEST_P(TransferDialogsTest, ExportValidatesInOrder) {
  auto form = Open<TLobExportForm>();
  auto *saveTo = FindComponentOrFail<QLineEdit>(form.get(), "deSaveTo");
  // With no folder chosen, the box holds the text "select a directory", and validation still
  // treats the folder as missing.
  EXPECT_EQ(saveTo->text(), "select a directory");
  // Item 1 of rgFromType is query mode: the query editor replaces the table list.
  ClickItem(form.get(), "rgFromType", 1);
  EXPECT_TRUE(FindComponentOrFail<QWidget>(form.get(), "edtQuery")->isVisible());
  EXPECT_FALSE(FindComponentOrFail<QWidget>(form.get(), "cbTable")->isVisible());
  EXPECT_FALSE(form->ValidateInput()); // input a query
  QTest::keyClicks(FindComponentOrFail<QPlainTextEdit>(form.get(), "edtQuery"),
                   QString("select %1, %2 from %3;").arg(Q(Name), Q(Body), Qualified));
  // Switching to query mode empties the field lists; btnShowLob fills them from the typed query.
  EXPECT_FALSE(form->ValidateInput()); // select a lob field: the lists were emptied
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnShowLob"), Qt::LeftButton);
  ClickItem(form.get(), "rgName", 0);
  ClickItem(form.get(), "rgExt", 0);
  EXPECT_TRUE(form->ValidateInput() == false); // select a directory
  Type(saveTo, FWork.filePath("missing"));
  EXPECT_FALSE(form->ValidateInput());
  // Trailing blanks are trimmed, as UnloadFolder shows below.
  Type(saveTo, FWork.path() + "   ");
  ClickItem(form.get(), "rgSubFolders", 2);
  // Sub-folder mode (item 2) with no field selected fails on its own check.
  FindComponentOrFail<QComboBox>(form.get(), "cbSubFolderField")->setCurrentIndex(-1);
  EXPECT_FALSE(form->ValidateInput());
  Choose(FindComponentOrFail<QComboBox>(form.get(), "cbSubFolderField"), Name);
  EXPECT_TRUE(form->ValidateInput());
  form->FillTask();
  // The trailing semicolon typed in the query is dropped in the task.
  EXPECT_EQ(form->Task().Query, QString("select %1, %2 from %3").arg(Q(Name), Q(Body), Qualified));
  EXPECT_EQ(form->Task().UnloadFolder, FWork.path());
  EXPECT_EQ(FDialogs.Messages.join('|').toStdString(),
            "input a query|select a lob field|select a directory|The \"Save To\" folder is not exists.|"
            "select a field as sub folder");
}

// A failed re-read of the table's columns is reported once and keeps the lists filled earlier.
TEST_P(TransferDialogsTest, ATableThatCannotBeReadLeavesTheListsAsTheyWere) {
  auto form = Open<TLobExportForm>();
  auto *lob = FindComponentOrFail<QComboBox>(form.get(), "cbLobField");
  ASSERT_EQ(lob->currentText(), Body);
  Exec("drop table " + Qualified);
  // The table change handler is called directly, after the table behind the selection has been
  // dropped.
  form->cbTableChange();
  EXPECT_EQ(FDialogs.Errors.size(), 1);
  EXPECT_EQ(lob->currentText(), Body);
  // The name list still holds two entries after the failed re-read.
  EXPECT_EQ(FindComponentOrFail<QComboBox>(form.get(), "cbNameField")->count(), 2);
}

TEST_P(TransferDialogsTest, ImportsAndExportsAFolderToTheEndAndStopsMidway) {
  const QString in = MakeFiles(kFiles);
  {
    auto form = Open<TLobImportForm>();
    FillImport(*form, in);
    // The click returns only after the run has ended, so its result and the row count can be
    // checked right after it.
    QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnImport"), Qt::LeftButton);
    EXPECT_TRUE(form->LastRunResult());
    EXPECT_EQ(Rows(), kFiles);
    EXPECT_EQ(FindComponentOrFail<QProgressBar>(form.get(), "pbSave")->value(),
              FindComponentOrFail<QProgressBar>(form.get(), "pbSave")->maximum());
    EXPECT_TRUE(FindComponentOrFail<QPushButton>(form.get(), "btnImport")->isEnabled());
    EXPECT_FALSE(FindComponentOrFail<QPushButton>(form.get(), "btnStop")->isEnabled());
    // The percentage label reads 100 at the end of a complete run.
    EXPECT_TRUE(FindComponentOrFail<QLabel>(form.get(), "lblPercent")->text().startsWith("100"));
  }
  const QString out = FWork.filePath("out");
  QDir().mkpath(out);
  {
    auto form = Open<TLobExportForm>();
    FillExport(*form, out);
    QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
    EXPECT_TRUE(form->LastRunResult());
  }
  // Every imported row comes back as one file; spot checks on the first, the eighth and the last
  // file compare contents byte for byte.
  const QStringList files = FilesBelow(out);
  ASSERT_EQ(files.size(), kFiles);
  for (int i : {0, 7, kFiles - 1})
    EXPECT_EQ(ReadBytes(out + QString("/f%1.dat").arg(i, 3, 10, QChar('0'))), FileBytes(i));

  // A second export into a fresh folder, stopped after some records.
  const QString part = FWork.filePath("part");
  QDir().mkpath(part);
  // A fresh folder, so files counted afterwards come only from this stopped run.
  auto form = Open<TLobExportForm>();
  FillExport(*form, part);
  QStringList disabled;
  // Another window, and one whose child the dialog is (as the program's dialogs are
  // its main window's): neither takes input, and Stop still does.
  QWidget otherWindow, ownerWindow;
  otherWindow.setObjectName(QStringLiteral("otherWindow"));
  otherWindow.show();
  auto *ownerEdit = new QLineEdit(&ownerWindow);
  ownerEdit->setObjectName(QStringLiteral("ownerEdit"));
  ownerWindow.show();
  // Keeping the window flags and adding Qt::Dialog keeps the form a separate top-level window
  // owned by ownerWindow; setParent hides a widget, so it is shown again.
  form->setParent(&ownerWindow, form->windowFlags() | Qt::Dialog);
  form->show();
  // Destroyed before ownerWindow, which is declared earlier; unparenting first keeps ownerWindow
  // from deleting the form that the unique_ptr also deletes.
  const auto unparent = qScopeGuard([&form] { form->setParent(nullptr); });
  StopMidway(form.get(), {"btnExport", "btnSave"}, &disabled);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  // Everything was disabled during the run, in the order the timer checks it.
  EXPECT_EQ(disabled, QStringList({"btnExport", "btnSave", "cbLobField", "otherWindow", "ownerEdit"}));
  // After the run, input is re-enabled everywhere.
  EXPECT_TRUE(otherWindow.isEnabled());
  EXPECT_TRUE(ownerEdit->isEnabled());
  EXPECT_TRUE(FindComponentOrFail<QComboBox>(form.get(), "cbLobField")->isEnabled());
  // Stop ended the export part way: some files but not all of them, and the message reports how
  // many were written.
  const int written = int(FilesBelow(part).size());
  EXPECT_GT(written, 0);
  EXPECT_LT(written, kFiles);
  EXPECT_TRUE(
      FindComponentOrFail<QLabel>(form.get(), "lblMessage")->text().contains(QString::number(written)))
      << FindComponentOrFail<QLabel>(form.get(), "lblMessage")->text().toStdString();

  // An import stopped midway leaves the rows it did.
  Exec("delete from " + Qualified);
  auto import = Open<TLobImportForm>();
  FillImport(*import, in);
  // The same list is reused; its contents are not checked again.
  StopMidway(import.get(), {"btnImport", "btnSave"}, &disabled);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(import.get(), "btnImport"), Qt::LeftButton);
  EXPECT_GT(Rows(), 0);
  EXPECT_LT(Rows(), kFiles);
}

TEST_P(TransferDialogsTest, MergesTheValuesIntoOneFile) {
  // Three rows with ids 0 to 2. For i = 2 on SQLite the statement reads: insert into docs (id,
  // name, body) values (2, 'n2', cast('v2' as blob)); on PostgreSQL, convert_to produces the
  // bytea.
  for (int i = 0; i < 3; ++i)
    Exec(QString("insert into %1 (%2, %3, %4) values (%5, 'n%5', %6)")
             .arg(Qualified, Q(Id), Q(Name), Q(Body))
             .arg(i)
             .arg(Pg ? QString("convert_to('v%1', 'UTF8')").arg(i) : QString("cast('v%1' as blob)").arg(i)));
  TLobMergeForm form;
  // The lists are loaded before the schema and table are chosen, so the choices exist.
  form.InitLists();
  if (Pg)
    Choose(FindComponentOrFail<QComboBox>(&form, "cbbSchema"), Schema);
  Choose(FindComponentOrFail<QComboBox>(&form, "cbTable"), Table);
  form.show();
  auto *file = FindComponentOrFail<QLineEdit>(&form, "edtSaveFile");
  // With a table chosen and its LOB field preselected, the only message is the missing file.
  EXPECT_FALSE(form.ValidateInput());
  EXPECT_EQ(FDialogs.Messages, QStringList{"select a file"});
  EXPECT_EQ(FindComponentOrFail<QComboBox>(&form, "cbLobField")->currentText(), Body);
  // The filter passes rows with id 0 and 1.
  QTest::keyClicks(FindComponentOrFail<QPlainTextEdit>(&form, "memWhere"),
                   QString("where %1 < 2").arg(Q(Id)));
  Type(file, FWork.filePath("merged.bin"));
  QTest::mouseClick(FindComponentOrFail<QPushButton>(&form, "btnSave"), Qt::LeftButton);
  EXPECT_TRUE(form.LastRunResult())
      << FindComponentOrFail<QPlainTextEdit>(&form, "memOutput")->toPlainText().toStdString()
      << FDialogs.Errors.join('|').toStdString();
  // Each value is written followed by CR LF.
  EXPECT_EQ(ReadBytes(FWork.filePath("merged.bin")), QByteArray("v0\r\nv1\r\n"));
  EXPECT_FALSE(FindComponentOrFail<QPushButton>(&form, "btnStop")->isEnabled());
}

// Table mode must export the table with its filter even when a query was typed earlier in query
// mode.
TEST_P(TransferDialogsTest, TableModeExportsTheTableNotTheQueryLeftInTheQueryEditor) {
  const int rows = 12;
  for (int i = 0; i < rows; ++i)
    Exec(QString("insert into %1 (%2, %3, %4) values (%5, 'n%5', %6)")
             .arg(Qualified, Q(Id), Q(Name), Q(Body))
             .arg(i)
             .arg(Pg ? QString("convert_to('v%1', 'UTF8')").arg(i) : QString("cast('v%1' as blob)").arg(i)));
  auto form = Open<TLobExportForm>();
  // A query for one row typed in "Query" mode, then back to "Table".
  ClickItem(form.get(), "rgFromType", 1);
  QTest::keyClicks(FindComponentOrFail<QPlainTextEdit>(form.get(), "edtQuery"),
                   QString("select %1, %2 from %3 where %4 = 3").arg(Q(Name), Q(Body), Qualified, Q(Id)));
  // Loads the field lists from the one-row query before switching back to table mode.
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnShowLob"), Qt::LeftButton);
  ClickItem(form.get(), "rgFromType", 0);
  EXPECT_TRUE(FindComponentOrFail<QWidget>(form.get(), "cbTable")->isVisible());
  // id < 10 keeps 10 of the 12 rows, n0 to n9.
  QTest::keyClicks(FindComponentOrFail<QPlainTextEdit>(form.get(), "memWhere"),
                   QString("%1 < 10").arg(Q(Id)));
  const QString out = FWork.filePath("table");
  QDir().mkpath(out);
  FillExport(*form, out);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  EXPECT_TRUE(form->LastRunResult())
      << FindComponentOrFail<QPlainTextEdit>(form.get(), "memOutput")->toPlainText().toStdString();
  // Single-digit names, so sorting keeps n0 to n9 in order; each file gets the ".dat" extension.
  QStringList expected;
  for (int i = 0; i < 10; ++i)
    expected << QString("n%1.dat").arg(i);
  expected.sort();
  EXPECT_EQ(FilesBelow(out), expected);
  EXPECT_EQ(ReadBytes(out + "/n7.dat"), QByteArray("v7"));

  // Saved in table mode, the task file runs the table as well.
  form->FillTask();
  // In table mode the task stores no query, so running it later exports the table.
  EXPECT_TRUE(form->Task().Query.isEmpty()) << form->Task().Query.toStdString();
  EXPECT_EQ(form->Task().FromType, 0);

  // Back in "Query" mode the typed query is still there and is what runs.
  ClickItem(form.get(), "rgFromType", 1);
  // The query typed earlier is still in the editor, and that one-row query is what runs.
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnShowLob"), Qt::LeftButton);
  const QString one = FWork.filePath("query");
  QDir().mkpath(one);
  FillExport(*form, one);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  EXPECT_TRUE(form->LastRunResult());
  EXPECT_EQ(FilesBelow(one), QStringList{"n3.dat"});
}

namespace {
// The error memory of window mode, with the messages it reports recorded; both
// undone when it goes.
class TRecordedErrorMemory {
public:
  // FPresenter is built before the constructor body, so the recording presenter is in place before
  // TExceptionStat::Start; Shown is declared first, so it exists when the lambda first appends to
  // it.
  TRecordedErrorMemory() : FPresenter([this](const QString &message) { Shown << message; }) {
    TExceptionStat::Start();
  }
  // Finish runs before FPresenter is destroyed.
  ~TRecordedErrorMemory() { TExceptionStat::Finish(); }
  QStringList Shown;

private:
  TErrorPresenterScope FPresenter;
};
} // namespace

// An error log left by a failed logon must not be reported after a later export that succeeds.
TEST_P(TransferDialogsTest, ACleanRunReportsNoErrorLeftFromAnEarlierFailedLogon) {
  TRecordedErrorMemory memory;
  for (int i = 0; i < 3; ++i)
    Exec(QString("insert into %1 (%2, %3, %4) values (%5, 'n%5', %6)")
             .arg(Qualified, Q(Id), Q(Name), Q(Body))
             .arg(i)
             .arg(Pg ? QString("convert_to('v%1', 'UTF8')").arg(i) : QString("cast('v%1' as blob)").arg(i)));
  {
    // A logon to a data source that does not exist fails in the logon window.
    TDBObjectFactory other(QStringLiteral("DB2"));
    TLogonDialog logon;
    logon.SetConnection(other.GetDBLogon());
    logon.SetFormUseMode(fumSingleLogon);
    logon.show();
    QWidget *page = logon.Form("DB2");
    auto *standard = FindComponentOrFail<QRadioButton>(page, "rbProtocolStandard");
    QTest::mouseClick(standard, Qt::LeftButton, {}, QPoint(6, standard->height() / 2));
    QLineEdit *server = FindComponentOrFail<QComboBox>(page, "edtServer")->lineEdit();
    server->clear();
    QTest::keyClicks(server, "no_such_data_source");
    Type(FindComponentOrFail<QLineEdit>(page, "edtUsername"), "nobody");
    Type(FindComponentOrFail<QLineEdit>(page, "edtPassword"), "nothing");
    // The connect fails: the label reads "Cannot Connect." and exactly one error dialog is
    // scripted.
    QTest::mouseClick(FindComponentOrFail<QPushButton>(page, "btnConnect"), Qt::LeftButton);
    ASSERT_EQ(FindComponentOrFail<QLabel>(page, "lblConnect")->text(), "Cannot Connect.");
    ASSERT_EQ(FDialogs.Errors.size(), 1);
  }
  // The failed logon left an entry in the error log.
  ASSERT_TRUE(TExceptionStat::HasLog());

  const QString out = FWork.filePath("out");
  QDir().mkpath(out);
  auto form = Open<TLobExportForm>();
  FillExport(*form, out);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  EXPECT_TRUE(form->LastRunResult());
  EXPECT_EQ(FilesBelow(out).size(), 3);
  // The clean run showed nothing, although the log still held the logon failure.
  EXPECT_TRUE(memory.Shown.isEmpty()) << memory.Shown.join('|').toStdString();

  // A run that does fail still says so.
  Exec("drop table " + Qualified);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  EXPECT_FALSE(form->LastRunResult());
  // The failing run shows exactly one message.
  EXPECT_EQ(memory.Shown, QStringList{"Lob Export Has Exception."});
}

// A loaded task that takes its extension from a field disables the box; the fixed choice (item 1)
// must turn it on again each time.
TEST_P(TransferDialogsTest, ExportExtensionBoxFollowsItsChoiceAfterALoadedTask) {
  TLobExportSession task;
  task.FromType = 0;
  task.Schema = Pg ? Schema : QString();
  task.Table = Table;
  task.LobField = Body;
  task.NameType = ntFromField;
  task.NameField = Name;
  task.ExtType = eetFromField;
  task.ExtField = Name;
  task.Ext = "bin";
  task.UnloadFolder = FWork.path();
  const QString file = FWork.filePath("by-field.elt");
  // Saved to a file so it goes through LoadTask the way a user's task would.
  task.SaveToFile(file);

  auto form = Open<TLobExportForm>();
  form->LoadTask(file);
  auto *ext = FindComponentOrFail<QLineEdit>(form.get(), "edtExt");
  EXPECT_FALSE(ext->isEnabled());
  ClickItem(form.get(), "rgExt", 1);
  EXPECT_TRUE(ext->isEnabled());
  Type(ext, "txt");
  ClickItem(form.get(), "rgExt", 0);
  EXPECT_FALSE(ext->isEnabled());
  ClickItem(form.get(), "rgExt", 1);
  EXPECT_TRUE(ext->isEnabled());
  // The extension typed while in fixed mode survives the switch to item 0 and back.
  form->FillTask();
  EXPECT_EQ(form->Task().ExtType, eetFixed);
  EXPECT_EQ(form->Task().Ext, "txt");
}

// Sizes are compared once layout work has settled, before and after each run.
TEST_P(TransferDialogsTest, ARunLeavesTheDialogsTheirSize) {
  const QString in = MakeFiles(20);
  // Posted layout requests are sent, and then pending events handled, so the size read is final.
  const auto settled = [](QWidget *form) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return form->size();
  };
  auto import = Open<TLobImportForm>();
  FillImport(*import, in);
  const QSize importBefore = settled(import.get());
  QTest::mouseClick(FindComponentOrFail<QPushButton>(import.get(), "btnImport"), Qt::LeftButton);
  ASSERT_TRUE(import->LastRunResult());
  EXPECT_EQ(settled(import.get()), importBefore);

  const QString out = FWork.filePath("out");
  QDir().mkpath(out);
  auto form = Open<TLobExportForm>();
  FillExport(*form, out);
  const QSize exportBefore = settled(form.get());
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  ASSERT_TRUE(form->LastRunResult());
  EXPECT_EQ(settled(form.get()), exportBefore);
  // A second run, and a look at the log page, change nothing either.
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  // Page 1 of the output tabs is opened for the last comparison.
  FindComponentOrFail<QTabWidget>(form.get(), "pgcOutput")->setCurrentIndex(1);
  EXPECT_EQ(settled(form.get()), exportBefore);

  TLobMergeForm merge;
  merge.InitLists();
  if (Pg)
    Choose(FindComponentOrFail<QComboBox>(&merge, "cbbSchema"), Schema);
  Choose(FindComponentOrFail<QComboBox>(&merge, "cbTable"), Table);
  merge.show();
  Type(FindComponentOrFail<QLineEdit>(&merge, "edtSaveFile"), FWork.filePath("merged.bin"));
  const QSize mergeBefore = settled(&merge);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(&merge, "btnSave"), Qt::LeftButton);
  ASSERT_TRUE(merge.LastRunResult());
  EXPECT_EQ(settled(&merge), mergeBefore);
}

// Every TEST_P of the suite, including the one written after this line, runs once for "DB2" and
// once for "SQLite".
INSTANTIATE_TEST_SUITE_P(Kinds, TransferDialogsTest, ::testing::Values("DB2", "SQLite"));

// Two rows keyed f000 and f001, then three files f000 to f002: in update mode two files match a
// row and one does not.
TEST_P(TransferDialogsTest, PreviewShowsWhatTheImportWouldDoAndVerifyNamesWhatChanged) {
  for (int i = 0; i < 2; ++i)
    Exec(QString("insert into %1 (%2, %3, %4) values (%5, 'f00%5', %6)")
             .arg(Qualified, Q(Id), Q(Name), Q(Body))
             .arg(i)
             .arg(Pg ? QString("convert_to('v%1', 'UTF8')").arg(i) : QString("cast('v%1' as blob)").arg(i)));
  const QString in = MakeFiles(3);
  // Bodies ordered by id, so before and after lists compare row for row.
  const QString bodies = "select " + Q(Body) + " from " + Qualified + " order by " + Q(Id);
  const QStringList before = Column(bodies);
  auto import = Open<TLobImportForm>();
  FillImport(*import, in);
  // Item 1 of rgImportType selects update by key; the preview reports an update for each matching
  // file and a failure for the file with no row.
  ClickItem(import.get(), "rgImportType", 1);
  QTest::mouseClick(FindComponentOrFail<QPushButton>(import.get(), "btnPreview"), Qt::LeftButton);
  auto *memo = FindComponentOrFail<QPlainTextEdit>(import.get(), "memOutput");
  // One line per file, in the order of the scan, then the summary.
  QStringList lines = memo->toPlainText().split('\n');
  // Three file lines plus the summary line.
  ASSERT_EQ(lines.size(), 4) << memo->toPlainText().toStdString();
  EXPECT_EQ(lines.takeLast(),
            "Preview: 3 files, 0 to insert, 2 to update, 1 would fail; nothing was written.");
  // Sorted because scan order is not fixed; an update line has three tab-separated fields, a
  // failed line a fourth giving the reason.
  lines.sort();
  EXPECT_EQ(lines, QStringList({"fail\tf002\t" + in + "/f002.dat\tno row has this key",
                                "update\tf000\t" + in + "/f000.dat", "update\tf001\t" + in + "/f001.dat"}));
  EXPECT_EQ(FindComponentOrFail<QTabWidget>(import.get(), "pgcOutput")->currentWidget(), memo);
  // The preview changed no body.
  EXPECT_EQ(Column(bodies), before);
  EXPECT_TRUE(FindComponentOrFail<QPushButton>(import.get(), "btnImport")->isEnabled());
  QTest::mouseClick(FindComponentOrFail<QPushButton>(import.get(), "btnImport"), Qt::LeftButton);
  // The real import then replaces both bodies with the contents of f000.dat and f001.dat.
  EXPECT_EQ(Column(bodies), QStringList({QString::fromUtf8(FileBytes(0)), QString::fromUtf8(FileBytes(1))}));

  const QString out = FWork.filePath("out");
  QDir().mkpath(out);
  auto form = Open<TLobExportForm>();
  FillExport(*form, out);
  auto *manifest = FindComponentOrFail<QCheckBox>(form.get(), "chkManifest");
  QTest::mouseClick(manifest, Qt::LeftButton, {}, QPoint(6, manifest->height() / 2));
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnExport"), Qt::LeftButton);
  ASSERT_TRUE(form->LastRunResult());
  EXPECT_TRUE(form->Task().Manifest);
  EXPECT_FALSE(form->Task().SkipExisting);
  // Only the two rows are exported, plus the SHA256SUMS checksum file that the manifest option
  // adds.
  EXPECT_EQ(FilesBelow(out), QStringList({"SHA256SUMS", "f000.dat", "f001.dat"}));
  // One exported file and one stored value are changed, so Verify must find one of each.
  WriteBytes(out + "/f000.dat", "changed");
  Exec(QString("update %1 set %2 = %3 where %4 = 1")
           .arg(Qualified, Q(Body), Pg ? "convert_to('new', 'UTF8')" : "cast('new' as blob)", Q(Id)));
  QTest::mouseClick(FindComponentOrFail<QPushButton>(form.get(), "btnVerify"), Qt::LeftButton);
  const QString report = FindComponentOrFail<QPlainTextEdit>(form.get(), "memOutput")->toPlainText();
  // The first two report lines name the changed file, then the changed value.
  EXPECT_EQ(report.split('\n').mid(0, 2), QStringList({"Changed file: f000.dat", "Changed value: f001.dat"}))
      << report.toStdString();
  EXPECT_TRUE(report.endsWith("1 of 2 files match, 1 of 2 values match; differences found."))
      << report.toStdString();

  // A task with the settings on shows them.
  TLobExportSession saved;
  saved.Table = Table;
  saved.SkipExisting = true;
  saved.SaveToFile(FWork.filePath("skip.elt"));
  form->LoadTask(FWork.filePath("skip.elt"));
  EXPECT_TRUE(FindComponentOrFail<QCheckBox>(form.get(), "chkSkipExisting")->isChecked());
  EXPECT_FALSE(manifest->isChecked());
}
