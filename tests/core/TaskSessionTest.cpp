/*
 * Exercises the import and export LOB task files: the exact key layout SaveToFile writes, round
 * trips through LoadFromFile with SameAs and IsModified, lenient reading of partial, malformed,
 * legacy and CR LF files, backups on overwrite, the recent-file lists kept in the settings store,
 * and the SQL that BuildSql makes. Each test works under the fixture's temporary home, in a tasks
 * folder SetUp creates. FillImport and FillExport give known settings, and TQuotingFormatter
 * supplies double-quoted names for BuildSql.
 */
#include "settings/IniFile.h"
#include "settings/RegistryStore.h"
#include "support/TestEnvironment.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "transfer/SqlNameFormatter.h"
#include "util/Exception.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class TaskSessionTest : public ::testing::Test {
protected:
  // Maps a bare file name into the tasks folder of the temporary home.
  QString Path(const QString &name) const { return FHome.File(QStringLiteral("tasks/") + name); }
  void SetUp() override { QDir().mkpath(FHome.File(QStringLiteral("tasks"))); }
  TTempHome FHome;
};

// Leaves HasFolderField, FolderField, IncludeNameExt and ImportType at their defaults, which is
// why the expected file shows them as 0 or empty.
void FillImport(TLobImportSession &task) {
  task.Schema = "APP";
  task.Table = "DOCS";
  task.LobField = "DATA";
  task.LoadFolder = "D:\\scans";
  task.IncludeSubFolder = true;
  task.NameField = "DOC_ID";
  task.ExtType = ietOnlyExt;
  task.Ext = "pdf";
}

// A table source with names from a field, a fixed extension and sub-folders by field, leaving
// Query, ExtField, Manifest and SkipExisting at their defaults.
void FillExport(TLobExportSession &task) {
  task.FromType = 0;
  task.Schema = "APP";
  task.Table = "DOCS";
  task.Where = "ID > 100";
  task.LobField = "DATA";
  task.NameType = ntFromField;
  task.NameField = "NAME";
  task.ExtType = eetFixed;
  task.Ext = "pdf";
  task.UnloadFolder = "/srv/out";
  task.SubFolderCreateType = sfcCreateByField;
  task.SubCount = 100;
  task.SubField = "YEAR";
}

// Writes names the way DB2 does: identifiers in double quotes.
class TQuotingFormatter : public TSqlNameFormatter {
public:
  // Wraps the name in double quotes as given, so DATA becomes "DATA".
  QString FormatObjectName(const QString &name) const override { return '"' + name + '"'; }
  // Quotes schema and table apart, giving "APP"."DOCS".
  QString GetQualifiedTableName(const QString &schema, const QString &table) const override {
    return FormatObjectName(schema) + '.' + FormatObjectName(table);
  }
};

} // namespace

// Keys are written in a fixed order under [Import], booleans as 1 or 0 and enums as numbers
// (ietOnlyExt is 1); empty strings still get a key. Saving also sets FileName.
TEST_F(TaskSessionTest, ImportTaskFileHasItsKeysInOrder) {
  TLobImportSession task;
  FillImport(task);
  task.SaveToFile(Path("docs.ilt"));
  EXPECT_EQ(ReadBytes(Path("docs.ilt")),
            QByteArray("[Import]\nSchema=APP\nTable=DOCS\nLobField=DATA\n"
                       "LoadFolder=D:\\scans\nIncludeSubFolder=1\nNameField=DOC_ID\n"
                       "HasFolderField=0\nFolderField=\nIncludeNameExt=0\n"
                       "ImportType=0\nExtType=1\nExt=pdf\n"));
  EXPECT_EQ(task.FileName, Path("docs.ilt"));
}

// Manifest and SkipExisting are absent here because both are false.
TEST_F(TaskSessionTest, ExportTaskFileHasItsKeysInOrder) {
  TLobExportSession task;
  FillExport(task);
  task.SaveToFile(Path("docs.elt"));
  EXPECT_EQ(ReadBytes(Path("docs.elt")),
            QByteArray("[Export]\nFromType=0\nSchema=APP\nTable=DOCS\nWhere=ID > 100\nQuery=\nLobField=DATA\n"
                       "NameType=0\nNameField=NAME\nExtType=1\nExtField=\nExt=pdf\nUnloadFolder=/srv/out\n"
                       "SubFolderCreateType=2\nSubCount=100\nSubField=YEAR\n"));
}

// IsModified compares the settings with what the task's file holds: it is false right after
// loading and true after any change.
TEST_F(TaskSessionTest, TasksRoundTripAndKnowWhetherTheyChanged) {
  TLobImportSession import;
  FillImport(import);
  import.HasFolderField = true;
  import.FolderField = "SRC";
  import.IncludeNameExt = true;
  import.ImportType = itUpdate;
  import.SaveToFile(Path("a.ilt"));
  TLobImportSession importBack;
  importBack.LoadFromFile(Path("a.ilt"));
  EXPECT_TRUE(importBack.SameAs(import));
  EXPECT_FALSE(importBack.IsModified());
  importBack.Table = "docs"; // letter case counts
  EXPECT_FALSE(importBack.SameAs(import));
  EXPECT_TRUE(importBack.IsModified());

  TLobExportSession exportTask;
  FillExport(exportTask);
  exportTask.FromType = 1;
  exportTask.Query = "select * from x";
  exportTask.SaveToFile(Path("a.elt"));
  TLobExportSession exportBack;
  exportBack.LoadFromFile(Path("a.elt"));
  EXPECT_TRUE(exportBack.SameAs(exportTask));
  EXPECT_FALSE(exportBack.IsModified());
  exportBack.SubCount = 99;
  EXPECT_TRUE(exportBack.IsModified());

  // Tasks of different kinds are never the same.
  EXPECT_FALSE(import.SameAs(exportTask));
  EXPECT_FALSE(exportTask.SameAs(import));
  // A task without a file name is always modified.
  EXPECT_TRUE(TLobImportSession().IsModified());
  EXPECT_TRUE(TLobExportSession().IsModified());
}

// Each of the 17 changes is applied to a fresh copy, so exactly one setting differs each time, and
// a change that SameAs ignored would fail with its index. "PDF" against "pdf" shows that Ext
// compares with case.
TEST_F(TaskSessionTest, EveryExportSettingTakesPartInTheComparison) {
  TLobExportSession base;
  FillExport(base);
  const std::vector<std::function<void(TLobExportSession &)>> changes = {
      [](auto &t) { t.FromType = 1; },
      [](auto &t) { t.Schema = "app"; },
      [](auto &t) { t.Table = "X"; },
      [](auto &t) { t.Where = "ID > 101"; },
      [](auto &t) { t.Query = "q"; },
      [](auto &t) { t.LobField = "D"; },
      [](auto &t) { t.NameType = ntSerialNumber; },
      [](auto &t) { t.NameField = "N"; },
      [](auto &t) { t.ExtType = eetFromField; },
      [](auto &t) { t.ExtField = "E"; },
      [](auto &t) { t.Ext = "PDF"; },
      [](auto &t) { t.UnloadFolder = "/srv"; },
      [](auto &t) { t.SetSubFolderCreateType(1); },
      [](auto &t) { t.SubCount = 1; },
      [](auto &t) { t.SubField = "Y"; },
      [](auto &t) { t.Manifest = true; },
      [](auto &t) { t.SkipExisting = true; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    TLobExportSession changed;
    FillExport(changed);
    EXPECT_TRUE(changed.SameAs(base));
    changes[i](changed);
    EXPECT_FALSE(changed.SameAs(base)) << "change " << i;
  }
}

// The two keys follow SubField and are written only when true, so a file with both off is byte for
// byte the earlier format, and reading that format leaves both off.
TEST_F(TaskSessionTest, TheManifestAndSkipKeysAppearOnlyWhenSet) {
  const QByteArray before =
      "[Export]\nFromType=0\nSchema=APP\nTable=DOCS\nWhere=ID > 100\nQuery=\nLobField=DATA\n"
      "NameType=0\nNameField=NAME\nExtType=1\nExtField=\nExt=pdf\nUnloadFolder=/srv/out\n"
      "SubFolderCreateType=2\nSubCount=100\nSubField=YEAR\n";
  // A file of the earlier format runs as it did: neither is on.
  WriteBytes(Path("old.elt"), before);
  TLobExportSession old;
  old.LoadFromFile(Path("old.elt"));
  EXPECT_FALSE(old.Manifest);
  EXPECT_FALSE(old.SkipExisting);

  TLobExportSession task;
  FillExport(task);
  task.Manifest = true;
  task.SkipExisting = true;
  task.SaveToFile(Path("new.elt"));
  EXPECT_EQ(ReadBytes(Path("new.elt")), before + "Manifest=1\nSkipExisting=1\n");
  TLobExportSession back;
  back.LoadFromFile(Path("new.elt"));
  EXPECT_TRUE(back.SameAs(task));
  EXPECT_TRUE(back.Manifest);
  EXPECT_TRUE(back.SkipExisting);

  // Turned off again, the file is as an earlier version writes it.
  task.Manifest = false;
  task.SkipExisting = false;
  task.SaveToFile(Path("new.elt"));
  EXPECT_EQ(ReadBytes(Path("new.elt")), before);
}

// Keys in other sections are ignored and absent keys keep their defaults. A missing file still
// sets FileName and enters the recent list; a path that is a folder loads as defaults but cannot
// be saved over, which throws EInOutError.
TEST_F(TaskSessionTest, MissingKeysAndFilesLeaveTheDefaults) {
  WriteBytes(Path("partial.ilt"), "[Import]\nTable=DOCS\n[Other]\nSchema=NOT_MINE\n");
  TLobImportSession partial;
  partial.LoadFromFile(Path("partial.ilt"));
  EXPECT_EQ(partial.Table, "DOCS");
  EXPECT_EQ(partial.Schema, "");
  EXPECT_FALSE(partial.IncludeSubFolder);
  EXPECT_EQ(partial.ImportType, 0);

  TLobExportSession missing;
  missing.LoadFromFile(Path("nowhere.elt"));
  EXPECT_EQ(missing.FileName, Path("nowhere.elt"));
  EXPECT_TRUE(missing.SameAs(TLobExportSession()));
  EXPECT_EQ(missing.SubFolderCreateType, sfcDoNotCreate);
  EXPECT_EQ(missing.RecentList.Items().value(0), Path("nowhere.elt"));

  // A file that cannot be read (here a folder of that name) reads as empty too.
  QDir().mkpath(Path("folder.ilt"));
  TLobImportSession unreadable;
  unreadable.LoadFromFile(Path("folder.ilt"));
  EXPECT_TRUE(unreadable.SameAs(TLobImportSession()));
  FillImport(unreadable);
  EXPECT_THROW(unreadable.SaveToFile(Path("folder.ilt")), EInOutError);
}

// Integers are read strictly: "insert" and "1x" give 0, as does SubCount "abc". Booleans are true
// for any nonzero integer, 2 and -1 included, and false for "yes". A valid SubFolderCreateType
// beats the legacy CreateSubFolder; an out-of-range 7 or text gives sfcDoNotCreate, while -1 or no
// key lets CreateSubFolder=1 choose sfcCreatePer.
TEST_F(TaskSessionTest, BadValuesFallBackToTheirDefaults) {
  WriteBytes(Path("bad.ilt"), "[Import]\nImportType=insert\nExtType=1x\nIncludeSubFolder=yes\n"
                              "IncludeNameExt=2\nHasFolderField=-1\n");
  TLobImportSession import;
  import.LoadFromFile(Path("bad.ilt"));
  EXPECT_EQ(import.ImportType, 0);
  EXPECT_EQ(import.ExtType, 0);
  EXPECT_FALSE(import.IncludeSubFolder);
  EXPECT_TRUE(import.IncludeNameExt);
  EXPECT_TRUE(import.HasFolderField);

  const std::vector<std::pair<QByteArray, TSubFolderCreateType>> cases = {
      {"SubFolderCreateType=7", sfcDoNotCreate},
      {"SubFolderCreateType=2", sfcCreateByField},
      {"SubFolderCreateType=two", sfcDoNotCreate},
      {"SubFolderCreateType=0\nCreateSubFolder=1", sfcDoNotCreate},
      {"CreateSubFolder=1", sfcCreatePer},
      {"CreateSubFolder=0", sfcDoNotCreate},
      {"SubFolderCreateType=-1\nCreateSubFolder=1", sfcCreatePer},
  };
  for (const auto &[lines, expected] : cases) {
    WriteBytes(Path("sub.elt"), "[Export]\nSubCount=abc\n" + lines + "\n");
    TLobExportSession task;
    task.LoadFromFile(Path("sub.elt"));
    EXPECT_EQ(task.SubFolderCreateType, expected) << lines.constData();
    EXPECT_EQ(task.SubCount, 0);
  }
}

// Saving writes the new key with 1 for sfcCreatePer and removes CreateSubFolder; the backup keeps
// the old file, legacy key included, and reloading the new file gives the same settings.
TEST_F(TaskSessionTest, LegacySubFolderKeyIsReplacedOnSave) {
  WriteBytes(Path("old.elt"), "[Export]\nTable=DOCS\nCreateSubFolder=1\nSubCount=50\n");
  TLobExportSession task;
  task.LoadFromFile(Path("old.elt"));
  EXPECT_EQ(task.SubFolderCreateType, sfcCreatePer);
  task.SaveToFile(Path("old.elt"));
  TIniFile ini(Path("old.elt"));
  EXPECT_EQ(ini.ReadString("Export", "SubFolderCreateType", ""), "1");
  EXPECT_FALSE(ini.ValueExists("Export", "CreateSubFolder"));
  EXPECT_TRUE(TIniFile(Path("old.elt.bak")).ValueExists("Export", "CreateSubFolder"));
  TLobExportSession back;
  back.LoadFromFile(Path("old.elt"));
  EXPECT_TRUE(back.SameAs(task));
}

// The reader ignores case in section and key names, blanks around "=", the CR of each line and one
// pair of quotes, double or single, around a value; unknown keys and other sections are skipped.
TEST_F(TaskSessionTest, FilesFromTheOtherPlatformLoad) {
  // CR LF, Latin-1, quoted values, names in another letter case and order, unknown
  // keys and the logon section a batch file adds.
  WriteBytes(Path("win.elt"),
             "[SourceDB]\r\nDatabase=SAMPLE\r\n\r\n[EXPORT]\r\nunloadfolder=\"C:\\Daten\\M\xFC"
             "ller\"\r\nTABLE = 'DOCS'\r\nFromType=0\r\nQuery=\r\nWhere=NAME = 'x'\r\n"
             "SubFolderCreateType=1\r\nSubCount=100\r\nNewerKey=ignored\r\nExt=.pdf\r\n"
             "ExtType=1\r\n");
  TLobExportSession task;
  task.LoadFromFile(Path("win.elt"));
  EXPECT_EQ(task.UnloadFolder, QStringLiteral("C:\\Daten\\Müller"));
  EXPECT_EQ(task.Table, "DOCS");
  EXPECT_EQ(task.Where, "NAME = 'x'");
  EXPECT_EQ(task.SubFolderCreateType, sfcCreatePer);
  EXPECT_EQ(task.SubCount, 100);
  EXPECT_EQ(task.Ext, ".pdf");
  EXPECT_EQ(task.ExtType, 1);

  // Saving keeps the other sections, the unknown key and the file's line breaks.
  task.SubCount = 200;
  task.SaveToFile(Path("win.elt"));
  const QByteArray saved = ReadBytes(Path("win.elt"));
  EXPECT_TRUE(saved.startsWith("[SourceDB]\r\nDatabase=SAMPLE\r\n")) << saved.constData();
  EXPECT_TRUE(saved.contains("SubCount=200\r\n"));
  EXPECT_TRUE(saved.contains("NewerKey=ignored\r\n"));
  // No LF-only line is added to a CR LF file.
  EXPECT_FALSE(saved.contains("\r\n\n"));
  TLobExportSession back;
  back.LoadFromFile(Path("win.elt"));
  EXPECT_TRUE(back.SameAs(task));

  WriteBytes(Path("win.ilt"), "[Import]\r\nLoadFolder=\"\\\\server\\share\\scans\"\r\nIncludeSubFolder=1\r\n"
                              "NameField=\"DOC_ID\"\r\nImportType=1\r\n");
  TLobImportSession import;
  import.LoadFromFile(Path("win.ilt"));
  EXPECT_EQ(import.LoadFolder, "\\\\server\\share\\scans");
  EXPECT_EQ(import.NameField, "DOC_ID");
  EXPECT_TRUE(import.IncludeSubFolder);
  EXPECT_EQ(import.ImportType, 1);
}

// The reader strips outer quotes and blanks, so saving must protect values that begin or end with
// them; all four, a lone quote included, come back unchanged and the task reads as unmodified.
TEST_F(TaskSessionTest, ValuesThatTheFileFormatWouldAlterRoundTrip) {
  TLobExportSession task;
  FillExport(task);
  task.Where = "'A' || NAME = 'AB'";
  task.Query = "\"quoted\"";
  task.UnloadFolder = " /srv/out with blanks ";
  task.Ext = "'";
  task.SaveToFile(Path("q.elt"));
  TLobExportSession back;
  back.LoadFromFile(Path("q.elt"));
  EXPECT_EQ(back.Where, task.Where);
  EXPECT_EQ(back.Query, task.Query);
  EXPECT_EQ(back.UnloadFolder, task.UnloadFolder);
  EXPECT_EQ(back.Ext, "'");
  EXPECT_FALSE(back.IsModified());
}

// Each CR LF, LF or CR becomes one blank on saving, so a value cannot start a new line: the
// "[SourceDB]" inside Table stays in the value and the file keeps only its Export section.
TEST_F(TaskSessionTest, ConditionsOverSeveralLinesAreSavedOnOneLine) {
  TLobExportSession task;
  FillExport(task);
  task.Where = "ID > 100\r\nAND NAME <> ''";
  task.Query = "select a\nfrom b\rwhere c";
  task.Table = "T\n[SourceDB]";
  task.SaveToFile(Path("lines.elt"));
  TLobExportSession back;
  back.LoadFromFile(Path("lines.elt"));
  EXPECT_EQ(back.Where, "ID > 100 AND NAME <> ''");
  EXPECT_EQ(back.Query, "select a from b where c");
  EXPECT_EQ(back.Table, "T [SourceDB]");
  EXPECT_EQ(TIniFile(Path("lines.elt")).ReadSections(), QStringList({"Export"}));
}

// A 300000-character value is read in full, and the key after it is still found.
TEST_F(TaskSessionTest, LongValuesAreReadWhole) {
  TLobExportSession task;
  FillExport(task);
  task.Query = "select " + QString(300000 - 7, QLatin1Char('x'));
  ASSERT_EQ(task.Query.size(), 300000);
  task.SaveToFile(Path("long.elt"));
  TLobExportSession back;
  back.LoadFromFile(Path("long.elt"));
  EXPECT_EQ(back.Query, task.Query);
  EXPECT_EQ(back.SubField, "YEAR");
}

// The first save makes no backup; each later save copies the file it replaces to ".bak", so the
// backup holds the version before the last save. A folder in the backup's place stops only the
// backup, not the save.
TEST_F(TaskSessionTest, SavingOverAFileKeepsTheFormerVersionAsBackup) {
  TLobImportSession task;
  FillImport(task);
  task.SaveToFile(Path("b.ilt"));
  EXPECT_FALSE(QFile::exists(Path("b.ilt.bak")));
  const QByteArray first = ReadBytes(Path("b.ilt"));
  task.Table = "SECOND";
  task.SaveToFile(Path("b.ilt"));
  EXPECT_EQ(ReadBytes(Path("b.ilt.bak")), first);
  const QByteArray second = ReadBytes(Path("b.ilt"));
  task.Table = "THIRD";
  task.SaveToFile(Path("b.ilt"));
  EXPECT_EQ(ReadBytes(Path("b.ilt.bak")), second);
  EXPECT_EQ(TIniFile(Path("b.ilt")).ReadString("Import", "Table", ""), "THIRD");
  // A backup that cannot be made does not stop the save.
  QDir().mkpath(Path("c.ilt.bak/inside"));
  WriteBytes(Path("c.ilt"), "[Import]\nTable=OLD\n");
  task.SaveToFile(Path("c.ilt"));
  EXPECT_EQ(TIniFile(Path("c.ilt")).ReadString("Import", "Table", ""), "THIRD");
}

// WriteToFile only writes the settings: no backup, no recent-list entry and no FileName.
TEST_F(TaskSessionTest, WriteToFileTouchesNeitherBackupNorRecentList) {
  TLobImportSession task;
  FillImport(task);
  WriteBytes(Path("w.ilt"), "[Import]\nTable=OLD\n");
  task.WriteToFile(Path("w.ilt"));
  EXPECT_FALSE(QFile::exists(Path("w.ilt.bak")));
  EXPECT_TRUE(task.RecentList.Items().isEmpty());
  EXPECT_TRUE(task.FileName.isEmpty());
}

// The placeholder "select a directory" counts as no folder, so the import stays blank. The
// description is "From : source\nTo : target", the source being Table for FromType 0, Query for 1
// and empty otherwise. Without a file name the display name is the description; after saving it is
// the file path, and the task is not blank even with the placeholder.
TEST_F(TaskSessionTest, DescriptionsDisplayNamesAndBlankness) {
  TLobImportSession import;
  EXPECT_TRUE(import.IsBlank());
  import.LoadFolder = "select a directory";
  EXPECT_TRUE(import.IsBlank());
  import.LoadFolder = "/data/scans";
  import.Table = "DOCS";
  EXPECT_FALSE(import.IsBlank());
  EXPECT_EQ(import.GetDescription(), "From : /data/scans\nTo : DOCS");
  EXPECT_EQ(import.GetDisplayName(), import.GetDescription());

  TLobExportSession exportTask;
  EXPECT_TRUE(exportTask.IsBlank());
  exportTask.Table = "DOCS";
  exportTask.Query = "select 1 from x";
  exportTask.UnloadFolder = "/out";
  EXPECT_EQ(exportTask.GetDescription(), "From : DOCS\nTo : /out");
  exportTask.FromType = 1;
  EXPECT_EQ(exportTask.GetDescription(), "From : select 1 from x\nTo : /out");
  exportTask.FromType = 5;
  EXPECT_EQ(exportTask.GetDescription(), "\nTo : /out");

  TLobExportSession saved;
  saved.UnloadFolder = "select a directory";
  saved.SaveToFile(Path("s.elt"));
  EXPECT_FALSE(saved.IsBlank());
  EXPECT_EQ(saved.GetDisplayName(), Path("s.elt"));

  EXPECT_EQ(import.FileExt, "ilt");
  EXPECT_EQ(import.FileFilter, "Import Lob Task (*.ilt)|*.ilt");
  EXPECT_EQ(import.KindName, "Import");
  EXPECT_EQ(exportTask.FileExt, "elt");
  EXPECT_EQ(exportTask.FileFilter, "Export Lob Task (*.elt)|*.elt");
  EXPECT_EQ(exportTask.KindName, "Export");
  EXPECT_TRUE(dynamic_cast<TLobImportSession *>(import.CreateNew().get()));
  EXPECT_TRUE(dynamic_cast<TLobExportSession *>(exportTask.CreateNew().get()));
}

// Eleven saves leave the ten newest, newest first, with t1 dropped. The store's MRUList value
// holds one letter per entry, so the single export entry gives "a" and the full import list ten
// letters; import and export lists sit under separate keys.
TEST_F(TaskSessionTest, RecentListsKeepTheTenMostRecentFilesOnce) {
  for (int i = 1; i <= 11; ++i) {
    TLobImportSession task;
    FillImport(task);
    task.SaveToFile(Path(QStringLiteral("t%1.ilt").arg(i)));
  }
  QStringList expected;
  for (int i = 11; i >= 2; --i)
    expected.append(Path(QStringLiteral("t%1.ilt").arg(i)));
  EXPECT_EQ(TLobImportSession().RecentList.Items(), expected);

  // Loading an older entry moves it to the front without repeating it.
  TLobImportSession again;
  again.LoadFromFile(Path("t5.ilt"));
  const QStringList items = again.RecentList.Items();
  EXPECT_EQ(items.size(), 10);
  EXPECT_EQ(items.front(), Path("t5.ilt"));
  EXPECT_EQ(items.count(Path("t5.ilt")), 1);
  EXPECT_EQ(items.at(1), Path("t11.ilt"));

  // Export tasks have a list of their own under their own key.
  TLobExportSession exportTask;
  exportTask.SaveToFile(Path("e.elt"));
  EXPECT_EQ(TLobExportSession().RecentList.Items(), QStringList({Path("e.elt")}));
  TRegistryStore store;
  QString order;
  ASSERT_TRUE(store.ReadString("Software\\Tallowmark\\DB2Gravelin\\ExportLobTasks", "MRUList", order));
  EXPECT_EQ(order, "a");
  ASSERT_TRUE(store.ReadString("Software\\Tallowmark\\DB2Gravelin\\ImportLobTasks", "MRUList", order));
  EXPECT_EQ(order.size(), 10);

  // Relative names enter the list in their absolute form.
  const QString oldDir = QDir::currentPath();
  QDir::setCurrent(Path(""));
  TLobExportSession relative;
  relative.SaveToFile("rel.elt");
  QDir::setCurrent(oldDir);
  // FileName keeps the relative form it was given, while the list entry is made absolute against
  // the folder current at save time; that folder is restored before the checks.
  EXPECT_EQ(relative.FileName, "rel.elt");
  EXPECT_EQ(relative.RecentList.Items().front(), Path("rel.elt"));
}

// Once the file is gone the task counts as modified; loading the stale entry gives defaults and
// keeps the entry, once, in the list.
TEST_F(TaskSessionTest, RecentEntryWhoseFileIsGone) {
  TLobImportSession task;
  FillImport(task);
  task.SaveToFile(Path("gone.ilt"));
  QFile::remove(Path("gone.ilt"));
  EXPECT_TRUE(task.IsModified());
  TLobImportSession reopened;
  reopened.LoadFromFile(task.RecentList.Items().front());
  EXPECT_TRUE(reopened.SameAs(TLobImportSession()));
  EXPECT_EQ(reopened.RecentList.Items(), QStringList({Path("gone.ilt")}));
}

// "zcaab9" names letters without values and a repeated letter, and entries a and c hold the same
// path; reading keeps each path once, so one item remains. Add puts new entries first and Clear
// empties the list.
TEST_F(TaskSessionTest, RecentListsSurviveAGarbledStore) {
  TRegistryStore store;
  const QString key = "Software\\Tallowmark\\DB2Gravelin\\ImportLobTasks";
  store.WriteString(key, "MRUList", "zcaab9");
  store.WriteString(key, "a", "/x/a.ilt");
  store.WriteString(key, "c", "/x/a.ilt");
  TMruList list(key);
  EXPECT_EQ(list.Items(), QStringList({"/x/a.ilt"}));
  list.Add("/x/new.ilt");
  EXPECT_EQ(list.Items(), QStringList({"/x/new.ilt", "/x/a.ilt"}));
  list.Clear();
  EXPECT_TRUE(list.Items().isEmpty());
}

// Both save and load throw, and the save throws before the task file is created.
TEST_F(TaskSessionTest, AStoreThatCannotBeWrittenStopsSaveAndLoad) {
  // The store's file replaced by a folder can be neither read nor written.
  QDir().mkpath(TRegistryStore::FilePath());
  TLobImportSession task;
  FillImport(task);
  EXPECT_THROW(task.SaveToFile(Path("x.ilt")), EGravelin);
  EXPECT_FALSE(QFile::exists(Path("x.ilt")));
  EXPECT_THROW(TLobImportSession().LoadFromFile(Path("x.ilt")), EGravelin);
}

// With Query empty, BuildSql selects LobField, adds NameField when names come from a field (type
// 0), ExtField when the extension does (type 0) and SubField for sub-folder type 2, from the
// quoted schema and table. A blank Where is dropped; one starting with "where", even inside
// "whereabouts", or with "Limit" is appended as written after one blank; the others get "where"
// and lose a trailing ";". A set Query wins over table and Where, losing only a final ";".
TEST_F(TaskSessionTest, BuildSqlFromTheTableSettings) {
  struct TCase {
    int nameType, extType, subType;
    QString where, query, expected;
  };
  const QString from = R"( from "APP"."DOCS")";
  const std::vector<TCase> cases = {
      {0, 1, 0, "ID > 100", "", R"(select "DATA","NAME")" + from + " where ID > 100"},
      {0, 0, 2, "", "", R"(select "DATA","NAME","EXT","YEAR")" + from},
      {1, 1, 1, "", "", R"(select "DATA")" + from},
      {1, 1, 0, "   ", "", R"(select "DATA")" + from},
      {1, 1, 0, "  WHERE id=1", "", R"(select "DATA")" + from + "   WHERE id=1"},
      {1, 1, 0, "whereabouts = 'x'", "", R"(select "DATA")" + from + " whereabouts = 'x'"},
      {1, 1, 0, "Limit 10", "", R"(select "DATA")" + from + " Limit 10"},
      {1, 1, 0, "id = 1;", "", R"(select "DATA")" + from + " where id = 1"},
      {1, 1, 0, "id = 1", "select * from other;", "select * from other"},
      {1, 1, 0, "id = 1", "select * from other; ", "select * from other; "},
      {1, 1, 0, "", "select 1;;", "select 1;"},
  };
  const TQuotingFormatter names;
  for (const TCase &c : cases) {
    TLobExportSession task;
    task.Schema = "APP";
    task.Table = "DOCS";
    task.LobField = "DATA";
    task.NameField = "NAME";
    task.ExtField = "EXT";
    task.SubField = "YEAR";
    task.NameType = static_cast<TNameType>(c.nameType);
    task.ExtType = static_cast<TExportExtType>(c.extType);
    task.SetSubFolderCreateType(c.subType);
    task.Where = c.where;
    task.Query = c.query;
    task.BuildSql(names);
    EXPECT_EQ(task.Query, c.expected) << c.where.toStdString() << " / " << c.query.toStdString();
  }
}
