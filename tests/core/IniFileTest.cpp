/*
 * Tests the ini file classes against real files: in-place rewrites that keep unrelated text,
 * case-free names and quote stripping, line breaks and encodings from other platforms, value
 * length limits, typed reads, listing and deleting, rereading after outside writes, failures, and
 * file permissions. TMyIniFile is used where long values or foreign files are read. Each test
 * works in its own temporary folder held by the fixture.
 */
#include "settings/IniFile.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

class IniFileTest : public ::testing::Test {
protected:
  // A file in the fixture's temporary folder, which goes away with the fixture.
  QString Path(const QString &name = QStringLiteral("task.elt")) const { return FDir.filePath(name); }
  QTemporaryDir FDir;
};

// Writes find section and key without regard to case and replace the line, spelling the key as
// passed ("TABLE=T2"). A new key goes after the section's last key, ahead of the blank line, and a
// new section is appended at the end. Comments and unknown keys stay byte for byte.
TEST_F(IniFileTest, WriteReplacesKeyInPlaceAndKeepsOtherContent) {
  const QByteArray original = "; my notes\n[Export]\nTable=T1\nUnknownKey = kept\n\n[Other]\nx=1\n";
  WriteBytes(Path(), original);
  TIniFile ini(Path());
  ini.WriteString("export", "TABLE", "T2");
  ini.WriteString("Export", "NewKey", "v");
  ini.WriteString("Third", "k", "3");
  EXPECT_EQ(ReadBytes(Path()),
            QByteArray("; my notes\n[Export]\nTABLE=T2\nUnknownKey = kept\nNewKey=v\n\n[Other]\nx=1\n"
                       "[Third]\nk=3\n"));
}

// Section and key names are trimmed and compared without case. The value is trimmed, and one
// matching pair of enclosing quotes, double or single, is removed. A lone opening quote and inner
// quotes stay.
TEST_F(IniFileTest, NamesIgnoreCaseAndBlanksValuesLoseEnclosingQuotes) {
  WriteBytes(Path(), "[ Export ]\n  Folder  =  \"/tmp/a b\"  \nName='x'\nHalf=\"open\nInner=a\"b\"c\n");
  TIniFile ini(Path());
  const std::vector<std::pair<QString, QString>> cases = {
      {"folder", "/tmp/a b"}, {"NAME", "x"}, {"Half", "\"open"}, {"Inner", "a\"b\"c"}};
  for (const auto &[key, value] : cases)
    EXPECT_EQ(ini.ReadString("EXPORT", key, "default"), value) << key.toStdString();
  EXPECT_EQ(ini.ReadString("Export", "Missing", "default"), "default");
  EXPECT_EQ(ini.ReadString("Nope", "Folder", "default"), "default");
}

// The Latin-1 byte for ü reads as ü. The rewrite stores it as UTF-8 and keeps the CRLF line
// breaks.
TEST_F(IniFileTest, FilesFromTheOtherPlatformLoadAndKeepTheirLineBreaks) {
  WriteBytes(Path(), "[Export]\r\nFolder=C:\\Daten\\M\xFCller\r\nCount=12\r\n");
  TMyIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("Export", "Folder", ""), QStringLiteral("C:\\Daten\\Müller"));
  EXPECT_EQ(ini.ReadInteger("Export", "Count", 0), 12);
  ini.WriteInteger("Export", "Count", 13);
  EXPECT_EQ(ReadBytes(Path()), QByteArray("[Export]\r\nFolder=C:\\Daten\\M\xC3\xBCller\r\nCount=13\r\n"));
}

// TMyIniFile reads values whole up to MaxValueLength and cuts longer ones to that length.
TEST_F(IniFileTest, LongValuesAreReadWholeUpToTheLimit) {
  const QString tenThousand(10000, QLatin1Char('a'));
  const QString tooLong(TMyIniFile::MaxValueLength + 500, QLatin1Char('b'));
  TIniFile writer(Path());
  writer.WriteString("Export", "Ten", tenThousand);
  writer.WriteString("Export", "Huge", tooLong);
  TMyIniFile ini(Path());
  EXPECT_EQ(ini.ReadString("Export", "Ten", ""), tenThousand);
  EXPECT_EQ(ini.ReadString("Export", "Huge", "").size(), TMyIniFile::MaxValueLength);
  // The plain reader stops at the system's usual 2,047 characters.
  EXPECT_EQ(TIniFile(Path()).ReadString("Export", "Ten", "").size(), 2047);
}

// A value that is not a number keeps the integer default, and a nonzero number reads as true.
// Booleans are written as "1" and "0".
TEST_F(IniFileTest, IntegersAndBooleans) {
  WriteBytes(Path(), "[S]\nn=12\nbad=twelve\nb1=2\nb0=0\nbx=x\n");
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadInteger("S", "n", 0), 12);
  EXPECT_EQ(ini.ReadInteger("S", "bad", 7), 7);
  EXPECT_TRUE(ini.ReadBool("S", "b1", false));
  EXPECT_FALSE(ini.ReadBool("S", "b0", true));
  EXPECT_TRUE(ini.ReadBool("S", "bx", true));
  EXPECT_FALSE(ini.ReadBool("S", "missing", false));
  ini.WriteBool("S", "flag", true);
  ini.WriteBool("S", "off", false);
  EXPECT_EQ(ini.ReadString("S", "flag", ""), "1");
  EXPECT_EQ(ini.ReadString("S", "off", ""), "0");
}

// ReadSections gives names as written, while lookups ignore case. DeleteKey removes the key's
// line, and EraseSection removes the header together with its keys.
TEST_F(IniFileTest, SectionsKeysAndDeletion) {
  WriteBytes(Path(), "[Export]\na=1\nb=2\n[SourceDB]\nDatabase=x\n");
  TIniFile ini(Path());
  EXPECT_EQ(ini.ReadSections(), QStringList({"Export", "SourceDB"}));
  EXPECT_EQ(ini.ReadSection("export"), QStringList({"a", "b"}));
  EXPECT_EQ(ini.ReadSectionValues("Export"), QStringList({"a=1", "b=2"}));
  EXPECT_TRUE(ini.SectionExists("sourcedb"));
  ini.DeleteKey("Export", "a");
  ini.EraseSection("SourceDB");
  EXPECT_EQ(ReadBytes(Path()), QByteArray("[Export]\nb=2\n"));
}

// Reads go back to the file, so a value written through another object is seen.
TEST_F(IniFileTest, ReadsSeeChangesMadeByOthers) {
  TIniFile ini(Path());
  ini.WriteString("S", "k", "one");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "one");
  TIniFile other(Path());
  other.WriteString("S", "k", "two, longer");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "two, longer");
}

// A missing file yields defaults and a garbled one reads without throwing. Writing into a missing
// folder raises EInOutError naming the path.
TEST_F(IniFileTest, MissingGarbledAndUnwritableFiles) {
  EXPECT_EQ(TIniFile(Path("none.ini")).ReadString("S", "k", "d"), "d");
  WriteBytes(Path("garbled.ini"), QByteArray("\x00\x01[[[=\xFF\xFE]]\n=novalue\n[S\nk", 30));
  TIniFile garbled(Path("garbled.ini"));
  EXPECT_NO_THROW(garbled.ReadSections());
  EXPECT_EQ(garbled.ReadString("X", "k", "d"), "d");

  TIniFile unwritable(Path("no/such/folder/x.ini"));
  try {
    unwritable.WriteString("S", "k", "v");
    FAIL() << "no exception";
  } catch (const EInOutError &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to write to ") + Path("no/such/folder/x.ini"));
  }
}

// A rewrite keeps the file's existing mode until SetFilePermissions sets one. After that, 0600
// applies to later writes.
TEST_F(IniFileTest, RewritingKeepsPermissionsOrAppliesTheRequestedOnes) {
  WriteBytes(Path(), "[S]\nk=1\n");
  QFile::setPermissions(Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
  TIniFile ini(Path());
  ini.WriteString("S", "k", "2");
  EXPECT_EQ(QFile::permissions(Path()) & 0x7077,
            (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) & 0x7077);
  ini.SetFilePermissions(0600);
  ini.WriteString("S", "k", "3");
  EXPECT_EQ(QFile::permissions(Path()) & 0x7077, (QFileDevice::ReadOwner | QFileDevice::WriteOwner) & 0x7077);
}
