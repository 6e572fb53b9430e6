/*
 * Tests the folder scanner: its extension rule, mask matching, the order of files when sub folders
 * are walked, missing and linked folders, and results that pile up until Clear. The scanner is set
 * up through setters, Scan appends to Files and FileCount, and Clear empties both.
 */
#include "transfer/FolderScanner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Clears first so every call starts empty, and checks that FileCount keeps pace with Files.
QStringList Scan(const QString &folder, const QString &mask, bool sub) {
  TFolderScanner scanner;
  scanner.Clear();
  scanner.SetFolder(folder);
  scanner.SetMask(mask);
  scanner.SetIncludeSubFolders(sub);
  scanner.Scan();
  EXPECT_EQ(scanner.FileCount, scanner.Files.size());
  return scanner.Files;
}

// Strips the root and its separator, then sorts, so comparisons do not depend on the order of
// files within a folder.
QStringList Relative(const QString &root, QStringList files) {
  for (QString &f : files)
    f = f.mid(root.size() + 1);
  files.sort();
  return files;
}
} // namespace

// The extension is the last dot and what follows it in the final path part. "a.tar.gz" gives
// ".gz", "dir.d/file" gives none, and ".hidden", whose only dot is the first character, is all
// extension.
TEST(FolderScanner, ExtensionRule) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"*.*", ".*"},      {"*.pdf", ".pdf"}, {"a.tar.gz", ".gz"},    {"noext", ""},
      {"dir.d/file", ""}, {"C:x", ""},       {".hidden", ".hidden"}, {"a.", "."}};
  for (const auto &[name, ext] : cases)
    EXPECT_EQ(TFolderScanner::ExtensionOf(name), ext) << name.toStdString();
}

// The mask compares extensions exactly and with case, so "*.txt" rejects "b.TXT" and "c.txt1".
// ".DS_Store" and "x.DS_Store.txt" are left out even under "*.*", which also takes "noext".
TEST(FolderScanner, ExactCaseSensitiveExtensionAndNoDsStore) {
  QTemporaryDir dir;
  for (const char *name : {"a.txt", "b.TXT", "c.txt1", ".DS_Store", "x.DS_Store.txt", "noext", ".hidden.txt"})
    WriteBytes(dir.filePath(name), "x");
  EXPECT_EQ(Relative(dir.path(), Scan(dir.path(), "*.txt", false)), QStringList({".hidden.txt", "a.txt"}));
  EXPECT_EQ(Relative(dir.path(), Scan(dir.path(), "*.*", false)),
            QStringList({".hidden.txt", "a.txt", "b.TXT", "c.txt1", "noext"}));
}

TEST(FolderScanner, FilesOfAFolderComeBeforeItsSubFoldersDepthFirst) {
  QTemporaryDir dir;
  WriteBytes(dir.filePath("A/x.bin"), "x");
  WriteBytes(dir.filePath("A/B/y.bin"), "y");
  WriteBytes(dir.filePath("A/B/D/w.bin"), "w");
  WriteBytes(dir.filePath("A/C/z.bin"), "z");
  WriteBytes(dir.filePath("A/v.bin"), "v");
  const QString root = dir.filePath("A");
  const QStringList files = Scan(root, "*.bin", true);
  ASSERT_EQ(files.size(), 5);
  EXPECT_EQ(Relative(root, files.mid(0, 2)), QStringList({"v.bin", "x.bin"}));
  // B's files are followed at once by its sub folder D's, and C's block stays whole.
  const QStringList rest = Relative(root, files.mid(2));
  EXPECT_EQ(rest, QStringList({"B/D/w.bin", "B/y.bin", "C/z.bin"}));
  const qsizetype y = files.indexOf(root + "/B/y.bin"), w = files.indexOf(root + "/B/D/w.bin"),
                  z = files.indexOf(root + "/C/z.bin");
  EXPECT_EQ(w, y + 1);
  // The order of sibling folders B and C is not fixed, so C's file comes either right after the
  // top-level files or last.
  EXPECT_TRUE(z == 2 || z == 4);
  // Without sub folders only the top level counts.
  EXPECT_EQ(Scan(root, "*.bin", false).size(), 2);
}

TEST(FolderScanner, MissingEmptyAndLoopingFolders) {
  QTemporaryDir dir;
  EXPECT_TRUE(Scan(dir.filePath("none"), "*.*", true).isEmpty());
  QDir().mkpath(dir.filePath("empty"));
  EXPECT_TRUE(Scan(dir.filePath("empty"), "*.*", true).isEmpty());
  // A link to a folder is followed once; a link back to an ancestor does not loop.
  WriteBytes(dir.filePath("r/f.txt"), "f");
  WriteBytes(dir.filePath("other/g.txt"), "g");
  // r/loop points back at r. It must not recur, while r/linked leads into another folder whose
  // file is listed.
  QFile::link(dir.filePath("r"), dir.filePath("r/loop"));
  QFile::link(dir.filePath("other"), dir.filePath("r/linked"));
  EXPECT_EQ(Relative(dir.filePath("r"), Scan(dir.filePath("r"), "*.txt", true)),
            QStringList({"f.txt", "linked/g.txt"}));
}

// With no mask set, a.txt is still found. Two scans without Clear count it twice.
TEST(FolderScanner, ScanAppendsUntilCleared) {
  QTemporaryDir dir;
  WriteBytes(dir.filePath("a.txt"), "x");
  TFolderScanner scanner;
  scanner.SetFolder(dir.path());
  scanner.Scan();
  scanner.Scan();
  EXPECT_EQ(scanner.FileCount, 2);
  scanner.Clear();
  EXPECT_EQ(scanner.FileCount, 0);
  EXPECT_TRUE(scanner.Files.isEmpty());
}
