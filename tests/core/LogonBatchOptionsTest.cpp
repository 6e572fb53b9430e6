/*
 * Tests the batch options that check a batch run's logon and file settings, add the logon sections
 * to the task file and write a script that starts the program. It also tests the masking of the
 * password in command lines shown to the user. The checks require that the password's text is in
 * neither file, that the task file ends up readable only by its owner, and that a failed logon
 * check hands on its own message.
 */
#include "tasks/LogonBatchOptions.h"
#include "db/DB2DBLogonOption.h"
#include "settings/IniFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
// The password contains a blank, and its text is what the tests later search for in the written
// files.
void FillLogon(TDB2DBLogonOption &option) {
  option.Username = "db2inst1";
  option.Password = "s3cret pass";
  option.Database = "SAMPLE";
  option.Protocol = "TCPIP";
  option.Hostname = "db.example.org";
  option.Port = "50000";
  option.UseUnicode = "True";
}
} // namespace

TEST(LogonBatchOptions, TaskFileGetsBothSectionsPrivatelyAndTheScriptNoPassword) {
  TTempHome home;
  QTemporaryDir dir;
  const QString task = WriteBytes(dir.filePath("docs.elt"), "[Export]\nTable=DOCS\n");
  // The task file starts readable by others, so the test can see WriteBatch narrow its
  // permissions.
  QFile::setPermissions(task, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
  TDB2DBLogonOption logon;
  FillLogon(logon);
  TLogonBatchOptions options;
  options.SessionParamKey = "task";
  options.SourceLogonOption = &logon;
  options.TargetLogonOption = &logon;
  options.SessionFile = task;
  options.LogFile = dir.filePath("docs.log");
  options.BatchFile = dir.filePath("docs.sh");
  options.ProgramPath = "/usr/bin/db2gravelin";
  ASSERT_TRUE(options.Validate()) << options.ErrorMessage.toStdString();
  options.WriteBatch();

  TMyIniFile ini(task);
  // The existing Export section and its value stay, and SourceDB and TargetDB follow in that
  // order; the same logon gives both sections the same values.
  EXPECT_EQ(ini.ReadSections(), QStringList({"Export", "SourceDB", "TargetDB"}));
  EXPECT_EQ(ini.ReadString("Export", "Table", ""), "DOCS");
  EXPECT_EQ(ini.ReadSectionValues("SourceDB"), ini.ReadSectionValues("TargetDB"));
  EXPECT_EQ(ini.ReadString("SourceDB", "Hostname", ""), "db.example.org");
  EXPECT_FALSE(ReadBytes(task).contains("s3cret"));
  // 0x7077 keeps the owner, group and other bits of Qt's flags and drops the current-user bits, so
  // the result must be owner read and write alone.
  EXPECT_EQ(QFile::permissions(task) & 0x7077, (QFileDevice::ReadOwner | QFileDevice::WriteOwner) & 0x7077);
  EXPECT_FALSE(ReadBytes(options.BatchFile).contains("s3cret"));
  // The script holds neither the password nor the word, so no password argument is passed to the
  // program at all.
  EXPECT_FALSE(ReadBytes(options.BatchFile).contains("password"));
}

TEST(LogonBatchOptions, IncompleteLogonStopsValidation) {
  TDB2DBLogonOption logon; // nothing filled in
  TLogonBatchOptions options;
  options.SourceLogonOption = &logon;
  options.SessionFile = "a.elt";
  options.LogFile = "a.log";
  options.BatchFile = "a.sh";
  // The first check to fail is the logon's own, and its message is copied over unchanged.
  EXPECT_FALSE(options.Validate());
  EXPECT_FALSE(options.ErrorMessage.isEmpty());
  EXPECT_EQ(options.ErrorMessage, logon.ErrorMessage);
}

TEST(LogonBatchOptions, PasswordIsHiddenInShownCommandLines) {
  // The value between quotes after db2_password=" becomes six stars. An empty value is starred
  // too, a missing closing quote stars to the end, and a line without the key stays as it is.
  const std::vector<std::pair<QString, QString>> cases = {
      {"db2_username=\"u\" db2_password=\"secret\" db2_server=\"S\"",
       "db2_username=\"u\" db2_password=\"******\" db2_server=\"S\""},
      {"db2_password=\"\"", "db2_password=\"******\""},
      {"db2_server=\"S\"", "db2_server=\"S\""},
      {"db2_password=\"open", "db2_password=\"******\""},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(TLogonBatchOptions::HidePassword(in), out) << in.toStdString();
  TDB2DBLogonOption logon;
  FillLogon(logon);
  const QString shown = TLogonBatchOptions::HidePassword(logon.GetCmdLine());
  EXPECT_FALSE(shown.contains("s3cret")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("password=\"******\"")) << shown.toStdString();
}
