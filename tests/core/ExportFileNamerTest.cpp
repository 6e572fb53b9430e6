/*
 * Tests the static helpers that turn exported names into file paths: cleaning names and
 * extensions, naming numbered block folders, building sub folders from a column value, and joining
 * the final path. FilePath must stay inside the target folder or raise EGravelin.
 */
#include "transfer/ExportFileNamer.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

// CleanName drops CR, LF and double quotes, turns ':', '?', '/' and '\' into '_', and trims
// trailing blanks only, so the leading space of " lead and tail" stays. CleanExt drops one leading
// dot ("..pdf" gives ".pdf"), turns '/' into '.', drops '\' and trims blanks.
TEST(ExportFileNamer, NamesAndExtensionsAreCleaned) {
  const std::vector<std::pair<QString, QString>> names = {
      {"Meeting\r\nat 10:30", "Meetingat 10_30"},
      {"a\"b\"", "ab"},
      {"what?", "what_"},
      {"C:\\dir/file", "C__dir_file"},
      {"..", ".."},
      {"", ""},
      {"stern*und|pipe", "stern*und|pipe"},
      {"abc       ", "abc"},
      {" lead and tail \r\n ", " lead and tail"},
  };
  for (const auto &[in, out] : names)
    EXPECT_EQ(TExportFileNamer::CleanName(in), out) << in.toStdString();
  const std::vector<std::pair<QString, QString>> exts = {
      {".pdf", "pdf"},   {"pdf", "pdf"}, {"tar/gz", "tar.gz"}, {"a\\b", "ab"},
      {"..pdf", ".pdf"}, {"", ""},       {"pdf   ", "pdf"},    {"   ", ""}};
  for (const auto &[in, out] : exts)
    EXPECT_EQ(TExportFileNamer::CleanExt(in), out) << in.toStdString();
}

// A serial's block comes from rounding down to a multiple of the count, with serials counted from
// 1. 250 with a count of 100 gives 201-300, while 100 still falls in 1-100.
TEST(ExportFileNamer, BlockFolders) {
  const std::vector<std::tuple<int, int, QString>> cases = {
      {1, 100, "1-100"}, {100, 100, "1-100"}, {101, 100, "101-200"}, {250, 100, "201-300"}, {7, 1, "7-7"}};
  for (const auto &[serial, count, name] : cases)
    EXPECT_EQ(TExportFileNamer::BlockFolderName(serial, count), name) << serial;
}

// Inside a value, '/' becomes '_' so it cannot open a folder, while '\' separates folders and
// becomes '/'. Each part is trimmed, empty parts are dropped, and a part that is "." or ".."
// becomes "_", so "..  \x" gives "_/x".
TEST(ExportFileNamer, ValueSubFoldersNeverClimbOut) {
  const std::vector<std::pair<QString, QString>> cases = {{"2021/03", "2021_03"},
                                                          {"2021\\03", "2021/03"},
                                                          {"..\\..\\etc", "_/_/etc"},
                                                          {"\\abs\\path", "abs/path"},
                                                          {".", "_"},
                                                          {"a\\\\b", "a/b"},
                                                          {"../x", ".._x"},
                                                          {"", ""},
                                                          {"dir    \\in  ", "dir/in"},
                                                          {"..  \\x", "_/x"},
                                                          {"   ", ""}};
  for (const auto &[in, out] : cases)
    EXPECT_EQ(TExportFileNamer::ValueSubFolder(in), out) << in.toStdString();
}

// FilePath joins the target, sub folder and name.ext. It raises EGravelin when the result leaves
// the target or names the target itself, as "." or ".." do without an extension.
TEST(ExportFileNamer, PathsStayInsideTheTarget) {
  EXPECT_EQ(TExportFileNamer::FilePath("/out/", "", "doc", "pdf"), "/out/doc.pdf");
  EXPECT_EQ(TExportFileNamer::FilePath("/out", "1-100", "7", "bin"), "/out/1-100/7.bin");
  EXPECT_EQ(TExportFileNamer::FilePath("/out", "", "", "pdf"), "/out/.pdf");
  EXPECT_EQ(TExportFileNamer::FilePath("/out", "", "..", "x"), "/out/...x");
  EXPECT_THROW(TExportFileNamer::FilePath("/out", "", ".", ""), EGravelin);
  EXPECT_THROW(TExportFileNamer::FilePath("/out", "", "", ""), EGravelin);
  EXPECT_THROW(TExportFileNamer::FilePath("/out", "../etc", "passwd", "x"), EGravelin);
  // No "." without an extension.
  EXPECT_EQ(TExportFileNamer::FilePath("/out", "", "1", ""), "/out/1");
  EXPECT_THROW(TExportFileNamer::FilePath("/out", "", "..", ""), EGravelin);
  // Relative targets are compared as the absolute folders they name.
  EXPECT_EQ(TExportFileNamer::FilePath(".", "", "doc", "pdf"), "./doc.pdf");
  EXPECT_EQ(TExportFileNamer::FilePath("./", "sub", "doc", "pdf"), "./sub/doc.pdf");
  EXPECT_EQ(TExportFileNamer::FilePath("out/../out", "", "doc", "pdf"), "out/../out/doc.pdf");
  // The extension "x/.." makes the path "./...x/..", which resolves to the target folder itself.
  EXPECT_THROW(TExportFileNamer::FilePath(".", "", "..", "x/.."), EGravelin);
}
