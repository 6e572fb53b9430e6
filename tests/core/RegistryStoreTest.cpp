/*
 * Tests the per-user store that keeps registry-style paths with backslashes in an INI file,
 * together with the settings built on it: the launch flag, the config.ini options, the user PATH
 * and the recent-items list. Each test makes a TTempHome, so the store file sits under that home's
 * config path, as FileIsPrivateToItsOwner asserts, and tests do not share state through it. The
 * tests cover case-insensitive keys, round trips of awkward names and values, damaged or
 * unreadable files, and read-modify-write from several threads.
 */
#include "settings/RegistryStore.h"
#include "settings/AppSettings.h"
#include "settings/GravelinSettings.h"
#include "settings/MruList.h"
#include "settings/UserPath.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <latch>
#include <thread>

namespace {
// The key path that most tests build their subkeys under.
const QString kList = QStringLiteral("Software\\Tallowmark\\DB2List");
}

TEST(RegistryStore, AnyNameAndValueRoundTrips) {
  TTempHome home;
  // These names include backslashes, slashes, INI-special characters and a form that looks like an
  // escape sequence, and each must come back unchanged.
  const QStringList names = {"db2admin@host:50000:SAMPLE",
                             "a\\b",
                             "x_$slash$_y",
                             "path/with/slashes",
                             "=eq=",
                             "[bracket]",
                             ";semi",
                             " blanks ",
                             "100%",
                             "tab\there",
                             "Ünïcødé"};
  const QStringList values = {"plain", "",  "  spaced  ",  "\"quoted\"", "multi\nline\r\nvalue",
                              "%41",   "=", "back\\slash", "[x]",        "null\x01char",
                              "日本語"};
  {
    // The writing store goes out of scope before a fresh one reads, so the values have to survive
    // through the file itself.
    TRegistryStore store;
    for (int i = 0; i < names.size(); ++i) {
      ASSERT_TRUE(store.WriteString(kList + "\\" + names[i], names[i], values[i]));
    }
  }
  TRegistryStore store;
  for (int i = 0; i < names.size(); ++i) {
    QString value = "unset";
    ASSERT_TRUE(store.ReadString(kList + "\\" + names[i], names[i], value)) << names[i].toStdString();
    EXPECT_EQ(value, values[i]) << names[i].toStdString();
  }
  // A backslash in the key path makes a nested key, while the same backslash in a value name stays
  // part of the name.
  EXPECT_EQ(store.ValueNames(kList + "\\a\\b"), QStringList({"a\\b"}));
}

TEST(RegistryStore, PathsAndNamesIgnoreCase) {
  TTempHome home;
  TRegistryStore store;
  store.WriteString("Software\\Tallowmark\\DB2Gravelin", "font", "Mono,10");
  QString value;
  ASSERT_TRUE(store.ReadString("software\\TALLOWMARK\\db2gravelin", "FONT", value));
  EXPECT_EQ(value, "Mono,10");
  // Writing under another spelling overwrites the existing value, which keeps the spelling it was
  // first written with.
  store.WriteString("SOFTWARE\\tallowmark\\DB2GRAVELIN", "Font", "Sans,9");
  EXPECT_EQ(store.ValueNames("Software\\Tallowmark\\DB2Gravelin"), QStringList({"font"}));
}

TEST(RegistryStore, SubKeysAreListedAlphabeticallyAndDeletedWithChildren) {
  TTempHome home;
  TRegistryStore store;
  store.WriteString(kList + "\\zeta", "Database", "z");
  store.WriteString(kList + "\\Alpha", "Database", "a");
  store.WriteString(kList + "\\beta\\deeper", "x", "b");
  store.CreateKey(kList + "\\LastTime");
  // Subkeys sort ignoring case, and an empty key made by CreateKey is listed too.
  EXPECT_EQ(store.SubKeyNames(kList), QStringList({"Alpha", "beta", "LastTime", "zeta"}));
  EXPECT_TRUE(store.KeyExists(kList + "\\BETA"));
  // Deleting a key also removes its children.
  EXPECT_TRUE(store.DeleteKey(kList + "\\beta"));
  EXPECT_FALSE(store.KeyExists(kList + "\\beta\\deeper"));
  EXPECT_TRUE(store.DeleteValue(kList + "\\zeta", "database"));
  EXPECT_FALSE(store.ValueExists(kList + "\\zeta", "Database"));
}

TEST(RegistryStore, FileIsPrivateToItsOwner) {
  TTempHome home;
  RegWriteString("Software\\Tallowmark\\DB2List\\u@db", "Password", "cipher");
  const QString path = TRegistryStore::FilePath();
  EXPECT_EQ(path, home.ConfigPath() + "/Tallowmark/registry.ini");
  // The mask compares only the owner, group and other permission bits and leaves out Qt's separate
  // user bits: read/write for the file and read/write/execute for its folder, with nothing for
  // group or other.
  EXPECT_EQ(QFile::permissions(path) & 0x7077, (QFileDevice::ReadOwner | QFileDevice::WriteOwner) & 0x7077);
  EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & 0x7077,
            (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) & 0x7077);
}

TEST(RegistryStore, ReadingAMissingValueLeavesItEmptyBehind) {
  TTempHome home;
  TRegistryStore store;
  EXPECT_FALSE(store.ValueExists("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch"));
  EXPECT_EQ(RegReadString("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch"), "");
  QString value = "unset";
  // A missing value still reads as success with an empty result; false is kept for a store that
  // cannot be read, as the unreadable-store test shows.
  EXPECT_TRUE(store.ReadString("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch", value));
  EXPECT_EQ(value, "");
}

TEST(RegistryStore, CorruptStoreReadsWhatItCanAndStaysUsable) {
  TTempHome home;
  // The explicit length keeps the bytes after the embedded NUL, where a C string would stop; the
  // junk before the first section and the line with no '=' are skipped.
  WriteBytes(
      TRegistryStore::FilePath(),
      QByteArray("garbage\x00\xFF line\n[Software\\Tallowmark\\DB2Gravelin]\nNotShowLaunch=-1\nno equals\n",
                 79));
  TRegistryStore store;
  QString value;
  EXPECT_TRUE(store.ReadString("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch", value));
  EXPECT_EQ(value, "-1");
  // A write after a damaged load must keep the entry that was read.
  EXPECT_TRUE(store.WriteString("Software\\Tallowmark\\DB2Gravelin", "font", "x"));
  EXPECT_TRUE(store.ReadString("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch", value));
  EXPECT_EQ(value, "-1");
}

TEST(RegistryStore, UnreadableStoreReadsEmptyAndRefusesWrites) {
  TTempHome home;
  // A folder where the store file should be cannot be read, not even by root.
  QDir().mkpath(TRegistryStore::FilePath());
  TRegistryStore store;
  QString value;
  EXPECT_FALSE(store.ReadString("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch", value));
  EXPECT_EQ(RegReadString("Software\\Tallowmark\\DB2Gravelin", "NotShowLaunch"), "");
  // Writes are refused instead of replacing the unreadable path, and LastError gives the reason.
  EXPECT_FALSE(store.WriteString("Software\\Tallowmark\\DB2Gravelin", "x", "y"));
  EXPECT_TRUE(store.LastError().contains("Cannot read the per-user store"))
      << store.LastError().toStdString();
  EXPECT_TRUE(QFileInfo(TRegistryStore::FilePath()).isDir());
  // With the store unreadable, the launch setting falls back to showing.
  TAppSettings::Load();
  EXPECT_TRUE(TAppSettings::ShowLaunch);
}

TEST(AppSettings, NotShowLaunchTexts) {
  // Only "-1", "1" and "true" in any case hide the launch; every other text, even an empty one,
  // shows it.
  const std::vector<std::pair<QString, bool>> cases = {{"-1", false},   {"1", false}, {"True", false},
                                                       {"true", false}, {"0", true},  {"False", true},
                                                       {"", true},      {"x", true}};
  for (const auto &[text, showLaunch] : cases) {
    // A fresh home on each pass, so no pass sees the value written by the one before.
    TTempHome home;
    RegWriteString(TAppSettings::KeyPath, "NotShowLaunch", text);
    TAppSettings::Load();
    EXPECT_EQ(TAppSettings::ShowLaunch, showLaunch) << text.toStdString();
  }
}

TEST(AppSettings, FirstStartCreatesTheValueAndSaveWritesNumbers) {
  TTempHome home;
  TAppSettings::Load();
  EXPECT_TRUE(TAppSettings::ShowLaunch);
  // The first Load writes the missing value into the store.
  EXPECT_TRUE(TRegistryStore().ValueExists(TAppSettings::KeyPath, "NotShowLaunch"));
  TAppSettings::ShowLaunch = false;
  TAppSettings::Save();
  EXPECT_EQ(RegReadString(TAppSettings::KeyPath, "NotShowLaunch"), "-1");
  TAppSettings::ShowLaunch = true;
  TAppSettings::Save();
  EXPECT_EQ(RegReadString(TAppSettings::KeyPath, "NotShowLaunch"), "0");
}

TEST(GravelinSettings, ConfigIniValues) {
  TTempHome home;
  // The settings are static, so the flag is reset first to show that Load with no file leaves it
  // at its default.
  TGravelinSettings::UseLobValueAsName = false;
  TGravelinSettings::Load(); // no file: defaults, nothing created
  EXPECT_FALSE(TGravelinSettings::UseLobValueAsName);
  EXPECT_FALSE(QFileInfo::exists(ConfigIniPath()));

  // Any non-zero number is read as on; Save then writes it back as 1 with CRLF line ends, checked
  // byte for byte.
  WriteBytes(ConfigIniPath(), "[Export]\r\nUseLobValueAsName=2\r\n");
  TGravelinSettings::Load();
  EXPECT_TRUE(TGravelinSettings::UseLobValueAsName);
  TGravelinSettings::Save();
  EXPECT_EQ(ReadBytes(ConfigIniPath()), QByteArray("[Export]\r\nUseLobValueAsName=1\r\n"));

  // A garbled file must neither throw nor turn the flag on.
  WriteBytes(ConfigIniPath(), "\xFF\xFE garbled \x01\x02 [Export\nUseLobValueAsName");
  TGravelinSettings::UseLobValueAsName = false;
  EXPECT_NO_THROW(TGravelinSettings::Load());
  EXPECT_FALSE(TGravelinSettings::UseLobValueAsName);
}

TEST(GravelinSettings, TheViewerOptionsAreStoredOnlyWhenOff) {
  TTempHome home;
  const struct {
    const char *Name;
    bool *Option;
  } options[] = {{"FirstViewFromContent", &TGravelinSettings::FirstViewFromContent},
                 {"XmlKeepLayout", &TGravelinSettings::XmlKeepLayout}};
  for (const auto &option : options) {
    SCOPED_TRACE(option.Name);
    // The values alternate so that both directions of the change get checked.
    for (const bool on : {false, true, false, true}) {
      *option.Option = on;
      TGravelinSettings::Save();
      EXPECT_EQ(ReadBytes(ConfigIniPath()).contains(QByteArray(option.Name) + "=0"), !on);
      *option.Option = !on;
      // The option is set to the opposite value before Load, so the check passes only if Load
      // restores the saved value.
      TGravelinSettings::Load();
      EXPECT_EQ(*option.Option, on);
    }
    *option.Option = true;
  }
}

TEST(UserPath, FolderIsAddedOnceToStoreAndProcess) {
  TTempHome home;
  const QByteArray oldPath = qgetenv("PATH");
  AddFolderToUserPath("/opt/clidriver/bin");
  // Adding the same folder twice keeps it in the store and in the process PATH only once, joined
  // with ':'.
  AddFolderToUserPath("/opt/clidriver/bin");
  AddFolderToUserPath("/opt/other/bin");
  QString stored;
  ASSERT_TRUE(TRegistryStore().ReadString("Environment", "Path", stored));
  EXPECT_EQ(stored, "/opt/clidriver/bin:/opt/other/bin");
  const QStringList path = qEnvironmentVariable("PATH").split(':');
  EXPECT_EQ(path.count("/opt/clidriver/bin"), 1);
  EXPECT_EQ(path.count("/opt/other/bin"), 1);
  qputenv("PATH", oldPath);
  // After PATH is reset, ApplyUserPath adds the stored folders back, still only once each.
  ApplyUserPath();
  EXPECT_EQ(qEnvironmentVariable("PATH").split(':').count("/opt/other/bin"), 1);
  qputenv("PATH", oldPath);
}

TEST(RegistryStore, ConcurrentReadModifyWritesLoseNothing) {
  TTempHome home;
  constexpr int kWriters = 4;
  // 24 items fit below the limit of 26, so no item may be dropped from the recent list.
  constexpr int kEach = 6; // 24 entries: the recent list keeps them all
  const QString recentKey = kList + "\\Recent";
  const QString valuesKey = kList + "\\Values";
  std::atomic<int> failures{0};
  // The latch lets all four writers start together, so their read-modify-write cycles overlap as
  // much as possible.
  std::latch start(kWriters);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      start.arrive_and_wait();
      for (int i = 0; i < kEach; ++i) {
        const QString name = QStringLiteral("writer%1-item%2").arg(w).arg(i);
        try {
          // A throw from Add counts as a failure, the same as a failed write.
          TMruList(recentKey, 26).Add(name);
        } catch (const std::exception &) {
          ++failures;
        }
        if (!TRegistryStore().WriteString(valuesKey, name, name))
          ++failures;
      }
    });
  for (std::thread &writer : writers)
    writer.join();
  EXPECT_EQ(failures.load(), 0);

  QStringList expected;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEach; ++i)
      expected << QStringLiteral("writer%1-item%2").arg(w).arg(i);
  expected.sort();
  // The test does not check the recent list's order, so both sides are sorted before comparing.
  QStringList recent = TMruList(recentKey, 26).Items();
  recent.sort();
  EXPECT_EQ(recent, expected);
  QStringList values = TRegistryStore().ValueNames(valuesKey);
  values.sort();
  EXPECT_EQ(values, expected);
  // Only the store itself is left beside the store, in its own format.
  EXPECT_EQ(QDir(home.ConfigPath() + "/Tallowmark").entryList(QDir::Files | QDir::Hidden),
            QStringList{"registry.ini"});
}
