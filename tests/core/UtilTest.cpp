/*
 * Tests the utility layer with GoogleTest. It covers string splitting, cutting and parsing,
 * per-user folders under a temporary home, and text files across line endings and encodings. It
 * also covers file creatability and durability checks, child processes, port probes and the system
 * description. The rest covers nested exception causes, a descriptor-backed I/O device, and a file
 * written hidden and then committed under its name. Each test builds its own files in a
 * QTemporaryDir or TTempHome, so the tests share no files, and the umask changed by the last test
 * is put back before its later steps.
 */
#include "support/TestEnvironment.h"
#include "util/Console.h"
#include "util/Exception.h"
#include "util/FdDevice.h"
#include "util/FileUtils.h"
#include "util/Folders.h"
#include "util/ReplacingFile.h"
#include "util/StrUtils.h"
#include "util/SysInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(StrUtils, SplitStringCases) {
  struct Case {
    QString text;
    QChar sep;
    QStringList expected;
  };
  // Empty text yields one empty piece rather than none, and a trailing separator adds an empty
  // last piece; the "  x;y  " case shows that the spaces around the pieces are dropped.
  const std::vector<Case> cases = {
      {"a,b,", ',', {"a", "b", ""}}, {"", ',', {""}},       {"C:\\a\\b", '\\', {"C:", "a", "b"}},
      {"  x;y  ", ';', {"x", "y"}},  {"one", ',', {"one"}}, {",", ',', {"", ""}},
  };
  // The list starts non-empty and is reused for every case, so each match shows that SplitString
  // replaces the output list rather than appending to it.
  QStringList list{"stale"};
  for (const Case &c : cases) {
    SplitString(c.text, c.sep, list);
    EXPECT_EQ(list, c.expected) << c.text.toStdString();
  }
}

TEST(StrUtils, CuttingRoutines) {
  // Both cuts use the first occurrence: "a=b=c" gives "b=c" after "=" and "a" before it, and a
  // missing separator gives an empty string, not the whole text.
  EXPECT_EQ(TextAfter("key=x", "key="), "x");
  EXPECT_EQ(TextAfter("abc", "z"), "");
  EXPECT_EQ(TextAfter("a=b=c", "="), "b=c");
  EXPECT_EQ(TextBefore("abc", "z"), "");
  EXPECT_EQ(TextBefore("a=b=c", "="), "a");
  // PadLeft never truncates, so "1234" padded to 3 stays "1234"; DropRight with a count beyond the
  // length gives an empty string.
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(DropRight("abcdef", 2), "abcd");
  EXPECT_EQ(DropRight("ab", 5), "");
  EXPECT_EQ(RemoveTrailingChar("path/", '/'), "path");
  EXPECT_EQ(RemoveTrailingChar("path", '/'), "path");
  EXPECT_EQ(RemoveTrailingChar("", '/'), "");
  // Only one dot is removed, so "..x" becomes ".x".
  EXPECT_EQ(StripLeadingDot(".pdf"), "pdf");
  EXPECT_EQ(StripLeadingDot("pdf"), "pdf");
  EXPECT_EQ(StripLeadingDot("..x"), ".x");
}

TEST(StrUtils, BooleanAndIntegerTexts) {
  // Any integer text counts as a boolean, with nonzero ("-1", "2") as true; the shown spellings of
  // true and false are accepted in any case; "", "x" and "yes" are rejected, which the table marks
  // as -1.
  const std::vector<std::pair<QString, int>> bools = {{"-1", 1},    {"1", 1},    {"2", 1},  {"True", 1},
                                                      {"TRUE", 1},  {"true", 1}, {"0", 0},  {"False", 0},
                                                      {"false", 0}, {"", -1},    {"x", -1}, {"yes", -1}};
  for (const auto &[text, expected] : bools) {
    bool value = false;
    const bool ok = TryStrToBool(text, value);
    // Folding the ok flag and the value into one int checks both in a single comparison, and a
    // rejected text maps to -1 whatever value holds.
    EXPECT_EQ(ok ? int(value) : -1, expected) << text.toStdString();
  }
  EXPECT_EQ(StrToIntDef("42", 0), 42);
  EXPECT_EQ(StrToIntDef(" -7 ", 0), -7);
  // "$1F" is read as hexadecimal (1*16+15 = 31), and so is "0x10" (16); surrounding spaces are
  // allowed, while trailing junk and a value beyond the int range both fall back to the default.
  EXPECT_EQ(StrToIntDef("$1F", 0), 31);
  EXPECT_EQ(StrToIntDef("0x10", 0), 16);
  EXPECT_EQ(StrToIntDef("12abc", 5), 5);
  EXPECT_EQ(StrToIntDef("99999999999", 5), 5);
  EXPECT_EQ(StrToIntDef("", 3), 3);
  // True is written as "-1", which TryStrToBool reads back as true, so the two round-trip.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
}

TEST(Folders, AppDataFolderIsCreatedOnceUnderXdgConfig) {
  // TTempHome supplies a private config location; the folder is expected at ConfigPath()/name/
  // with a trailing slash.
  TTempHome home;
  const QString first = GetAppDataFolder(QStringLiteral("DB2Gravelin"));
  EXPECT_EQ(first, home.ConfigPath() + QStringLiteral("/DB2Gravelin/"));
  EXPECT_TRUE(QFileInfo(first).isDir());
  // The file written here must survive the second call, which shows that an existing folder is
  // reused rather than recreated or emptied.
  WriteBytes(first + QStringLiteral("keep.txt"), "x");
  EXPECT_EQ(GetAppDataFolder(QStringLiteral("DB2Gravelin")), first);
  EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("keep.txt")));
  // The log sits in the folder named by the argument, with the argument's case kept.
  EXPECT_EQ(GetExceptionLogPath(QStringLiteral("Tool.EXE")),
            home.ConfigPath() + QStringLiteral("/Tool.EXE/exception.log"));
}

TEST(Folders, AppDataFolderThatCannotBeMadeRaisesCannotCreate) {
  TTempHome home;
  // A plain file at the folder's path makes creation impossible, so EGravelin must be thrown with
  // the full path quoted.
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
  // An empty path must be accepted without throwing.
  ForceFolders(QString()); // nothing happens
}

TEST(Files, WriteAndReadTextFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.sql"));
  // WriteTextFile writes UTF-8 and ends the file with a newline, so 'ü' becomes the two bytes C3
  // BC.
  WriteTextFile(QStringLiteral("select 1;\nselect 'ü';"), path);
  EXPECT_EQ(ReadBytes(path), QByteArray("select 1;\nselect '\xC3\xBC';\n"));
  EXPECT_EQ(ReadTextFile(path), QStringLiteral("select 1;\nselect 'ü';\n"));

  // Files from the other platform: CR LF and Latin-1, UTF-16 with a BOM.
  WriteBytes(path, "a\r\nb\xFC\r\n");
  // The lone byte FC is decoded as Latin-1 'ü', and CR LF becomes LF.
  EXPECT_EQ(ReadTextFile(path), QStringLiteral("a\nbü\n"));
  // The FF FE prefix marks UTF-16 little-endian; the 8 bytes spell x, CR, LF, y, and the result
  // still ends in a newline though the bytes do not.
  WriteBytes(path, QByteArray("\xFF\xFE", 2) + QByteArray("x\0\r\0\n\0y\0", 8));
  EXPECT_EQ(ReadTextFile(path), QStringLiteral("x\ny\n"));

  // A missing file and a missing parent folder both raise EInOutError, while an empty name makes
  // WriteTextFile do nothing.
  EXPECT_THROW(ReadTextFile(dir.filePath(QStringLiteral("none"))), EInOutError);
  EXPECT_THROW(WriteTextFile(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such/f"))), EInOutError);
  EXPECT_NO_THROW(WriteTextFile(QStringLiteral("x"), QString()));
}

// The check leaves the file system as it found it: no new file, no changed one,
// nothing made where a link points.
TEST(Files, CheckFileCreatableLeavesNothingBehind) {
  QTemporaryDir dir;
  const QString existing = WriteBytes(dir.filePath(QStringLiteral("old.elt")), "[Export]\nTable=T\n");
  const QString target = dir.filePath(QStringLiteral("target.elt"));
  const QString link = dir.filePath(QStringLiteral("link.elt"));
  // The link points at a name that does not exist yet, so a check that wrote through it would
  // create target.
  ASSERT_TRUE(QFile::link(target, link));
  struct TCase {
    QString Name;
    bool Creatable;
  };
  // An empty result means creatable; a new name and an existing regular file pass, while a missing
  // folder and the dangling link fail.
  const QList<TCase> cases = {
      {dir.filePath(QStringLiteral("new.elt")), true},
      {existing, true},
      {dir.filePath(QStringLiteral("no/such/new.elt")), false},
      {link, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    // Recording existence first lets the next check show the probe neither created nor deleted the
    // name.
    const bool existed = QFileInfo::exists(c.Name);
    EXPECT_EQ(CheckFileCreatable(c.Name).isEmpty(), c.Creatable);
    EXPECT_EQ(QFileInfo::exists(c.Name), existed);
  }
  EXPECT_EQ(ReadBytes(existing), "[Export]\nTable=T\n");
  EXPECT_FALSE(QFileInfo::exists(target));
  // Hidden and System widen the listing so that any dot-named or special leftover from a probe
  // would also appear.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
            QStringList({QStringLiteral("link.elt"), QStringLiteral("old.elt")}));
}

TEST(Files, SyncFileSystemOfWritesBackOrSaysWhyNot) {
  QTemporaryDir dir;
  const QString file = WriteBytes(dir.filePath(QStringLiteral("written.bin")), "data");
  struct TCase {
    QString Path;
    bool Raises;
  };
  // The folder and the file must both sync; the missing path must raise with the system's ENOENT
  // text at the end of the message.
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
  // With sh -c the third argument becomes $0; the script prints the working directory on stdout
  // and $0 on stderr, so the expected output shows that stderr is captured too. The argument's
  // spaces, semicolon, $( ) and pipe come back literally, which shows they were never parsed.
  const QString out = RunCommandCapture(
      QStringLiteral("sh"),
      {QStringLiteral("-c"), QStringLiteral("pwd; echo \"$0\" >&2"), QStringLiteral("a b;$(rm -rf x)|c")},
      dir.path());
  // Comparing against the canonical path keeps a symlinked temporary location from causing a
  // mismatch.
  EXPECT_EQ(out, QDir(dir.path()).canonicalPath() + QStringLiteral("\na b;$(rm -rf x)|c\n"));
  // A program that cannot start yields an empty string, not an exception.
  EXPECT_EQ(RunCommandCapture(QStringLiteral("/no/such/program"), {}), QString());
}

TEST(Console, IsPortListeningSeesAListener) {
  QTcpServer server;
  // Port 0 lets the system pick a free port, and after close() that same port must read as not
  // listening.
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const int port = server.serverPort();
  EXPECT_TRUE(IsPortListening(port));
  server.close();
  EXPECT_FALSE(IsPortListening(port));
}

TEST(SysInfo, DescribesTheSystem) {
  const QString os = GetOSDescription();
  // Only the shape is checked: a "Kernel " part and a closing word size.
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
        // Each level nests the caught exception and folds its message into its own, so the outer
        // message reads as the whole chain.
        std::throw_with_nested(EInOutError(QStringLiteral("Can not read: ") + ExceptionMessage(e)));
      }
    } catch (const std::exception &e) {
      std::throw_with_nested(EGravelin(QStringLiteral("Logon failed. ") + ExceptionMessage(e)));
    }
  } catch (const EGravelin &e) {
    EXPECT_EQ(e.Message(), "Logon failed. Can not read: socket closed");
    // The causes run from the nearest nested exception inward and exclude the exception itself, so
    // a lone one has none.
    EXPECT_EQ(ExceptionCauses(e), (QStringList{"Can not read: socket closed", "socket closed"}));
  }
  EXPECT_TRUE(ExceptionCauses(EGravelin(QStringLiteral("alone"))).isEmpty());
}

TEST(FdDevice, ReadsAndWritesThroughTheDescriptorAndSaysWhyNot) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("data.bin"));
  // At 300000 bytes the data takes several reads of the 65536-byte buffer, and the char(i*7)
  // pattern exposes any chunk out of place.
  QByteArray bytes(300000, Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i)
    bytes[i] = char(i * 7);
  {
    TFdDevice out;
    ASSERT_TRUE(out.OpenDescriptor(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0644),
                                   QIODevice::WriteOnly));
    // Two writes of 1000 bytes and then the rest check that successive writes append.
    EXPECT_EQ(out.write(bytes.constData(), 1000), 1000);
    EXPECT_EQ(out.write(bytes.constData() + 1000, bytes.size() - 1000), bytes.size() - 1000);
    EXPECT_TRUE(out.CloseDescriptor());
    EXPECT_FALSE(out.isOpen());
  }
  TFdDevice in;
  ASSERT_TRUE(in.OpenDescriptor(::open(QFile::encodeName(path).constData(), O_RDONLY), QIODevice::ReadOnly));
  QByteArray back;
  char piece[65536];
  qint64 n = 0;
  while ((n = in.read(piece, sizeof piece)) > 0)
    back.append(piece, qsizetype(n));
  // A read returns 0 at the end of the file and -1 only on failure, so the loop stops cleanly.
  EXPECT_EQ(n, 0); // the end, not an error
  EXPECT_TRUE(back == bytes);

  // A device that is full, and a descriptor that cannot be read, give the system's reason.
  TFdDevice full;
  // /dev/full opens but fails every write with ENOSPC, which must come back as -1 and the system's
  // text.
  ASSERT_TRUE(full.OpenDescriptor(::open("/dev/full", O_WRONLY), QIODevice::WriteOnly));
  EXPECT_EQ(full.write(bytes.constData(), 4096), -1);
  EXPECT_EQ(full.errorString(), qt_error_string(ENOSPC));
  TFdDevice folder;
  // A directory descriptor opens read-only, but read fails with EISDIR.
  ASSERT_TRUE(folder.OpenDescriptor(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY),
                                    QIODevice::ReadOnly));
  EXPECT_EQ(folder.read(piece, sizeof piece), -1);
  EXPECT_EQ(folder.errorString(), qt_error_string(EISDIR));
  // A negative descriptor, as a failed ::open returns, is refused.
  EXPECT_FALSE(TFdDevice().OpenDescriptor(-1, QIODevice::ReadOnly));
}

TEST(ReplacingFile, CommittedFilesTakeTheUmaskModeAndAppearWholeOrNotAtAll) {
  QTemporaryDir dir;
  // The umask can be read only by setting it, so it is set to 0 and at once restored, with the old
  // value kept in saved.
  const mode_t saved = ::umask(0);
  ::umask(saved);
  const auto hiddenFiles = [&dir] {
    return QDir(dir.path()).entryList(QStringList{QStringLiteral(".gravelin-*")}, QDir::Files | QDir::Hidden);
  };
  // A committed file must get mode 0666 with the mask's bits cleared: 022 gives 0644, 077 gives
  // 0600 and 0 gives 0666.
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(0)}) {
    SCOPED_TRACE(mask);
    ::umask(mask);
    // The mask goes into the name in decimal, so 022 yields value-18.bin, which the later steps
    // reuse.
    const QString target = dir.filePath(QStringLiteral("value-%1.bin").arg(int(mask)));
    const QByteArray bytes = QByteArray("value under mask ") + QByteArray::number(int(mask));
    TReplacingFile file(dir.path());
    file.Open();
    ASSERT_EQ(file.Device().write(bytes), bytes.size());
    EXPECT_FALSE(QFileInfo::exists(target)); // nothing under the name before the commit
    // An unnamed file where the file system has them, one hidden name elsewhere.
    EXPECT_LE(hiddenFiles().size(), 1);
    file.Commit(target);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll() == bytes);
    EXPECT_TRUE(hiddenFiles().isEmpty());
  }
  ::umask(saved);

  // Dropped before its commit, the new file goes and the old one stays.
  const QString kept = dir.filePath(QStringLiteral("value-18.bin"));
  {
    // Dropped without a commit, the device must leave no hidden file and must not touch
    // value-18.bin.
    TReplacingFile file(dir.path());
    file.Open();
    file.Device().write("partial");
  }
  EXPECT_TRUE(hiddenFiles().isEmpty());
  QFile old(kept);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_TRUE(old.readAll() == "value under mask 18");

  // A name held by a link is replaced by the file; the link's target is untouched.
  const QString outside = dir.filePath(QStringLiteral("outside.txt"));
  {
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("outside");
  }
  const QString link = dir.filePath(QStringLiteral("link.bin"));
  ASSERT_TRUE(QFile::link(outside, link));
  TReplacingFile file(dir.path());
  file.Open();
  file.Device().write("new");
  // Committing over a symlink must replace the link itself while outside.txt keeps its old bytes.
  file.Commit(link);
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  QFile target(outside);
  ASSERT_TRUE(target.open(QIODevice::ReadOnly));
  EXPECT_TRUE(target.readAll() == "outside");
  // A name in use by a file is replaced whole, with nothing left beside it.
  TReplacingFile again(dir.path());
  again.Open();
  again.Device().write("newer");
  // The commit over an existing file must replace its contents whole and leave no hidden file.
  again.Commit(kept);
  QFile replaced(kept);
  ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
  EXPECT_TRUE(replaced.readAll() == "newer");
  EXPECT_TRUE(hiddenFiles().isEmpty());

  // A folder that cannot take a file says so with the system's reason.
  TReplacingFile missing(dir.filePath(QStringLiteral("no-such-folder")));
  try {
    // Opening in a missing folder must raise EInOutError whose message ends with the system's
    // ENOENT text.
    missing.Open();
    ADD_FAILURE() << "a file was created in a missing folder";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(ExceptionMessage(e).endsWith(qt_error_string(ENOENT))) << ExceptionMessage(e).toStdString();
  }
}
