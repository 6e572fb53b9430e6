#include "support/TestEnvironment.h"
#include "util/Console.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/Folders.h"
#include "util/StrUtils.h"
#include "util/SysInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

TEST(StrUtils, SplitStringCases) {
  struct Case {
    QString text;
    QChar sep;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"a,b,", ',', {"a", "b", ""}}, {"", ',', {""}},       {"C:\\a\\b", '\\', {"C:", "a", "b"}},
      {"  x;y  ", ';', {"x", "y"}},  {"one", ',', {"one"}}, {",", ',', {"", ""}},
  };
  QStringList list{"stale"};
  for (const Case &c : cases) {
    SplitString(c.text, c.sep, list);
    EXPECT_EQ(list, c.expected) << c.text.toStdString();
  }
}

TEST(StrUtils, CuttingRoutines) {
  EXPECT_EQ(TextAfter("key=x", "key="), "x");
  EXPECT_EQ(TextAfter("abc", "z"), "");
  EXPECT_EQ(TextAfter("a=b=c", "="), "b=c");
  EXPECT_EQ(TextBefore("abc", "z"), "");
  EXPECT_EQ(TextBefore("a=b=c", "="), "a");
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(DropRight("abcdef", 2), "abcd");
  EXPECT_EQ(DropRight("ab", 5), "");
  EXPECT_EQ(RemoveTrailingChar("path/", '/'), "path");
  EXPECT_EQ(RemoveTrailingChar("path", '/'), "path");
  EXPECT_EQ(RemoveTrailingChar("", '/'), "");
  EXPECT_EQ(StripLeadingDot(".pdf"), "pdf");
  EXPECT_EQ(StripLeadingDot("pdf"), "pdf");
  EXPECT_EQ(StripLeadingDot("..x"), ".x");
}

TEST(StrUtils, BooleanAndIntegerTexts) {
  const std::vector<std::pair<QString, int>> bools = {{"-1", 1},    {"1", 1},    {"2", 1},  {"True", 1},
                                                      {"TRUE", 1},  {"true", 1}, {"0", 0},  {"False", 0},
                                                      {"false", 0}, {"", -1},    {"x", -1}, {"yes", -1}};
  for (const auto &[text, expected] : bools) {
    bool value = false;
    const bool ok = TryStrToBool(text, value);
    EXPECT_EQ(ok ? int(value) : -1, expected) << text.toStdString();
  }
  EXPECT_EQ(StrToIntDef("42", 0), 42);
  EXPECT_EQ(StrToIntDef(" -7 ", 0), -7);
  EXPECT_EQ(StrToIntDef("$1F", 0), 31);
  EXPECT_EQ(StrToIntDef("0x10", 0), 16);
  EXPECT_EQ(StrToIntDef("12abc", 5), 5);
  EXPECT_EQ(StrToIntDef("99999999999", 5), 5);
  EXPECT_EQ(StrToIntDef("", 3), 3);
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
}

TEST(Folders, AppDataFolderIsCreatedOnceUnderXdgConfig) {
  TTempHome home;
  const QString first = GetAppDataFolder(QStringLiteral("DB2Gravelin"));
  EXPECT_EQ(first, home.ConfigPath() + QStringLiteral("/DB2Gravelin/"));
  EXPECT_TRUE(QFileInfo(first).isDir());
  WriteBytes(first + QStringLiteral("keep.txt"), "x");
  EXPECT_EQ(GetAppDataFolder(QStringLiteral("DB2Gravelin")), first);
  EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("keep.txt")));
  EXPECT_EQ(GetExceptionLogPath(QStringLiteral("Tool.EXE")),
            home.ConfigPath() + QStringLiteral("/Tool.EXE/exception.log"));
}

TEST(Folders, AppDataFolderThatCannotBeMadeRaisesCannotCreate) {
  TTempHome home;
  WriteBytes(home.ConfigPath() + QStringLiteral("/DB2Gravelin"), "a file in the way");
  try {
    GetAppDataFolder(QStringLiteral("DB2Gravelin"));
    FAIL() << "no exception";
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot create \"%1/DB2Gravelin\"").arg(home.ConfigPath()));
  }
}

TEST(Files, ForceFoldersCreatesEveryLevel) {
  QTemporaryDir dir;
  const QString deep = dir.filePath(QStringLiteral("a/b/c"));
  ForceFolders(deep);
  EXPECT_TRUE(QFileInfo(deep).isDir());
  ForceFolders(QString()); // nothing happens
}

TEST(Files, WriteAndReadTextFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.sql"));
  WriteTextFile(QStringLiteral("select 1;\nselect 'ü';"), path);
  EXPECT_EQ(ReadBytes(path), QByteArray("select 1;\nselect '\xC3\xBC';\n"));
  EXPECT_EQ(ReadTextFile(path), QStringLiteral("select 1;\nselect 'ü';\n"));

  // Files from the other platform: CR LF and Latin-1, UTF-16 with a BOM.
  WriteBytes(path, "a\r\nb\xFC\r\n");
  EXPECT_EQ(ReadTextFile(path), QStringLiteral("a\nbü\n"));
  WriteBytes(path, QByteArray("\xFF\xFE", 2) + QByteArray("x\0\r\0\n\0y\0", 8));
  EXPECT_EQ(ReadTextFile(path), QStringLiteral("x\ny\n"));

  EXPECT_THROW(ReadTextFile(dir.filePath(QStringLiteral("none"))), EInOutError);
  EXPECT_THROW(WriteTextFile(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such/f"))), EInOutError);
  EXPECT_NO_THROW(WriteTextFile(QStringLiteral("x"), QString()));
}

TEST(Files, CheckFileCreatable) {
  QTemporaryDir dir;
  EXPECT_EQ(CheckFileCreatable(dir.filePath(QStringLiteral("new.elt"))), QString());
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("new.elt"))));
  EXPECT_FALSE(CheckFileCreatable(dir.filePath(QStringLiteral("no/such/new.elt"))).isEmpty());
}

TEST(Files, SyncFileSystemOfWritesBackOrSaysWhyNot) {
  QTemporaryDir dir;
  const QString file = WriteBytes(dir.filePath(QStringLiteral("written.bin")), "data");
  struct TCase {
    QString Path;
    bool Raises;
  };
  for (const TCase &c : {TCase{dir.path(), false}, TCase{file, false},
                         TCase{dir.filePath(QStringLiteral("missing/folder")), true}}) {
    SCOPED_TRACE(c.Path.toStdString());
    if (!c.Raises) {
      EXPECT_NO_THROW(SyncFileSystemOf(c.Path));
      continue;
    }
    try {
      SyncFileSystemOf(c.Path);
      ADD_FAILURE() << "a missing path must raise";
    } catch (const EInOutError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot make the files in \"") + c.Path +
                                 QStringLiteral("\" durable. ") + qt_error_string(ENOENT));
    }
  }
}

TEST(Console, RunCommandCapturePassesArgumentsWithoutAShell) {
  QTemporaryDir dir;
  const QString out = RunCommandCapture(
      QStringLiteral("sh"),
      {QStringLiteral("-c"), QStringLiteral("pwd; echo \"$0\" >&2"), QStringLiteral("a b;$(rm -rf x)|c")},
      dir.path());
  EXPECT_EQ(out, QDir(dir.path()).canonicalPath() + QStringLiteral("\na b;$(rm -rf x)|c\n"));
  EXPECT_EQ(RunCommandCapture(QStringLiteral("/no/such/program"), {}), QString());
}

TEST(Console, IsPortListeningSeesAListener) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const int port = server.serverPort();
  EXPECT_TRUE(IsPortListening(port));
  server.close();
  EXPECT_FALSE(IsPortListening(port));
}

TEST(SysInfo, DescribesTheSystem) {
  const QString os = GetOSDescription();
  EXPECT_TRUE(os.contains(QStringLiteral("Kernel ")));
  EXPECT_TRUE(os.endsWith(QStringLiteral("64-bit Edition)")) ||
              os.endsWith(QStringLiteral("32-bit Edition)")));
  EXPECT_FALSE(GetSystemLanguageName().isEmpty());
  EXPECT_EQ(GetDefaultDecimalSeparator().size(), 1);
}

TEST(Exceptions, WrappedErrorsKeepTheirCauses) {
  try {
    try {
      try {
        throw std::runtime_error("socket closed");
      } catch (const std::exception &e) {
        std::throw_with_nested(EInOutError(QStringLiteral("Can not read: ") + ExceptionMessage(e)));
      }
    } catch (const std::exception &e) {
      std::throw_with_nested(EGravelin(QStringLiteral("Logon failed. ") + ExceptionMessage(e)));
    }
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "Logon failed. Can not read: socket closed");
    EXPECT_EQ(ExceptionCauses(e), (QStringList{"Can not read: socket closed", "socket closed"}));
  }
  EXPECT_TRUE(ExceptionCauses(EGravelin(QStringLiteral("alone"))).isEmpty());
}
