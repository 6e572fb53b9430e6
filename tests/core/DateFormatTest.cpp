/*
 * Tests the date format table, format detection, parsing into UTC date-times and month-name
 * translation. TDateFormatDetector holds the ordered table of expressions and names.
 * TDateFormatParser uses that table to detect a text's format and to build a QDateTime from the
 * matched groups. TDateLocaleTranslator turns month names into numbers. The fixture pins the
 * default locale to US English and restores the saved one afterwards, and At builds the UTC values
 * that the results are compared against.
 */
#include "transfer/DateFormatDetector.h"
#include "transfer/DateFormatParser.h"
#include "transfer/DateLocaleTranslator.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

namespace {

// Month names in these tests are English unless a test says otherwise.
class DateFormatTest : public ::testing::Test {
protected:
  // QLocale::setDefault changes every later QLocale() in the process. The old default is saved
  // here and put back in TearDown, so the German locale set by one test does not change month
  // names for tests that run after it.
  void SetUp() override {
    FOldLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(FOldLocale); }
  // Default locale in effect before SetUp; TearDown puts it back.
  QLocale FOldLocale;
};

// Expected values are built in UTC to match what ParseDateTime returns. The zero defaults give
// midnight, so a date-only row reads At(2021, 3, 4).
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

// An entry's position is its detection priority, so the list is compared entry by entry. Moving an
// entry changes which format wins for ambiguous text: "03/04/2021" is read as mm/dd/yyyy (third
// entry) before dd/mm/yyyy (fifth entry) is tried.
TEST_F(DateFormatTest, TableHoldsTheFormatsInDetectionOrder) {
  const QStringList expected = {"dd/mon/yyyy:hh24:mi:ss TZR",
                                "mon dd yyyy hh:miAM",
                                "mm/dd/yyyy",
                                "yyyy.mm.dd",
                                "dd/mm/yyyy",
                                "dd.mm.yyyy",
                                "dd-mm-yyyy",
                                "dd mon yyyy",
                                "mon dd, yyyy",
                                "hh24:mi:ss",
                                "mon dd yyyy hh:mi:ss:fffAM",
                                "mm-dd-yyyy",
                                "yyyy/mm/dd",
                                "yyyymmdd",
                                "yyyymmddhh24miss",
                                "dd mon yyyy hh24:mi:ss:fff",
                                "hh24:mi:ss:fff",
                                "hh24:mi:ss AM",
                                "yyyy-mm-dd hh24:mi:ss",
                                "yyyy-mm-dd hh24:mi",
                                "yyyymmdd hh24:mi:ss",
                                "yyyy-mm-dd hh24:mi:ss.f",
                                "yyyy-mm-dd hh24:mi:ss.ff",
                                "yyyy-mm-dd hh24:mi:ss.fff",
                                "yyyy-mm-ddThh24:mi:ss.fff",
                                "yyyy.mm.dd hh24:mi:ss.fff",
                                "yyyy mm dd hh24:mi:ss",
                                "mm/dd/yy",
                                "yy.mm.dd",
                                "dd/mm/yy",
                                "dd.mm.yy",
                                "dd-mm-yy",
                                "dd mon yy",
                                "mon dd, yy",
                                "mm-dd-yy",
                                "yy/mm/dd",
                                "yymmdd",
                                "yyyymm",
                                "yyyy-mm",
                                "mm/dd/yy hh:mi:ss AM",
                                "yyyy-mm-dd",
                                "dd/mm/yyyy hh24:mi:ss",
                                "mm.dd.yyyy hh24.mi.ss",
                                "yyyy/mm/dd hh24:mi",
                                "dd/mm/yyyy hh24:mi",
                                "dd-mon-yy",
                                "yyyy/mm/dd AM hh:mi:ss",
                                "yyyy-mm-dd AM hh:mi:ss",
                                "yyyy-mm-dd-hh24.mi.ss.ffffff",
                                "yyyy-mm-dd hh24:mi:ss.ffffff",
                                "yyyy-mm-dd hh24:mi:ss.fffffff",
                                "yyyy-mm-dd hh24:mi:ss.fffffffff",
                                "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
                                "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
                                "dy, dd mon yyyy",
                                "dy, dd mon yyyy hh24:mi:ss TZR",
                                "dy mon dd yyyy hh24:mi:ss GMTTZR",
                                "dy mon dd hh24:mi:ss TZR yyyy",
                                "ISODate",
                                "yyyy-mm-dd hh24:mi:ssTZR",
                                "yyyy-mm-dd hh24:mi:ssZ",
                                "yyyy-mm-ddThh24:mi:ssZ",
                                "yyyy-mm-ddThh24:mi:ss.fffZ",
                                "yyyy-mm-ddThh24:mi:ss.ffffffZ",
                                "yyyy-mm-ddThh24:mi:ss.ffffff",
                                "yyyy-mm-ddThh24:mi:ss",
                                "yyyy-mm-ddThh24:mi:ssTZR",
                                "yyyy-mm-ddThh24:mi:ss.fffTZR",
                                "dd.mm.yyyy.",
                                "dd.mm.yyyy. hh24:mi:ss",
                                "dd.mm.yyyy hh24:mi:ss",
                                "yyyy/mm/dd hh24:mi:ss",
                                "mm/dd/yy hh24:mi:ss",
                                "dd-mm-yy hh24:mi",
                                "mm/dd/yyyy hh:mi:ss AM",
                                "dd/mm/yyyy hh:mi:ss AM",
                                "mm/dd/yy hh:mi AM",
                                "dd/mm/yyyy hh24.mi",
                                "yyyy_mm_dd_hh24:mi:ss",
                                "yyyy_mm_dd hh24:mi:ss",
                                "yyyy_mm_dd hh24_mi_ss",
                                "yyyy:mm:dd",
                                "yyyy:mm:dd hh24:mi:ss",
                                "yyyy:mm:dd hh24:mi:ssTZR",
                                "yyyy-mm-dd hh24:mi:ss UTC",
                                "Excel Time",
                                "Excel Date",
                                "Excel DateTime"};
  TDateFormatDetector detector;
  // ASSERT rather than EXPECT, so the indexed loop below cannot read past the end of a shorter
  // table.
  ASSERT_EQ(detector.Formats().size(), 88);
  QSet<QString> patterns;
  // Each entry pairs an expression (first) with its name (second), and the streamed i + 1 reports
  // a failing entry by its 1-based position. The expressions are collected in a set, and the count
  // of 88 afterwards shows that no two entries share one. isValid checks that each expression
  // compiles.
  for (int i = 0; i < 88; ++i) {
    EXPECT_EQ(detector.Formats().at(i).second, expected.at(i)) << i + 1;
    patterns.insert(detector.Formats().at(i).first);
    EXPECT_TRUE(QRegularExpression(detector.Formats().at(i).first).isValid()) << i + 1;
  }
  EXPECT_EQ(patterns.size(), 88);
}

// BuildPattern spells an anchored expression from a name token by token. yyyy becomes (\d{4}) and
// yy becomes (\d{2}). mm, dd, hh24 and mi become bounded number groups. mon becomes a run of
// non-digit, non-blank characters, dy becomes \w{3`}, and TZR becomes an optional signed offset
// with optional minutes. A blank becomes \s+ and a dot becomes \.
TEST_F(DateFormatTest, PatternsAreSpelledFromTheirNames) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"dd.mm.yyyy", R"re(^([1|2][0-9]|3[0-1]|0?[0-9])\.(1[0-2]|0?[0-9])\.(\d{4})$)re"},
      {"mon dd yyyy hh:miAM",
       R"re(^([^\d\s\-\\]*)\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+(\d{4})\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])([^\d\s]*)$)re"},
      {"yyyy-mm-ddThh24:mi:ss.fffTZR",
       R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])T(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{3})[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)re"},
      {"yyyy-mm-dd hh24:mi:ss.fffffffff",
       R"re(^(\d{4})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9]):(0?[0-9]|[1-5][0-9])\.(\d{9})$)re"},
      {"dy, dd mon yy", R"re(^\w{3},\s+([1|2][0-9]|3[0-1]|0?[0-9])\s+([^\d\s\-\\]*)\s+(\d{2})$)re"},
  };
  TDateFormatDetector detector;
  for (const auto &[name, pattern] : cases)
    EXPECT_EQ(TDateFormatDetector::BuildPattern(name), pattern) << name.toStdString();
  // PatternOf looks an expression up in the table by name. For dd.mm.yyyy it is the spelled one,
  // and for an unknown name it is an empty string.
  EXPECT_EQ(detector.PatternOf("dd.mm.yyyy"), cases.front().second);
  // Entries whose expression is not what the name spells keep their own.
  EXPECT_EQ(
      detector.PatternOf("dd-mm-yy hh24:mi"),
      R"re(^(\d{2})-(1[0-2]|0?[0-9])-([1|2][0-9]|3[0-1]|0?[0-9])\s+(2[0-4]|1[0-9]|0?[0-9]):([0-5]?[0-9])$)re");
  EXPECT_EQ(detector.PatternOf("ISODate"), "^ISODATE");
  EXPECT_EQ(detector.PatternOf("no such format"), "");
}

// DetectFormat walks the table in order and returns the first name whose expression matches, or
// "Cannot Detect". For example, "13/04/2021" fails mm/dd/yyyy because 13 is outside the month
// group 1[0-2]|0?[0-9], so dd/mm/yyyy is the next entry to match. Detection trims blanks and
// strips enclosing quotes first. Lower-case letters, such as the t and z in one row, still match
// the upper-case letters of the expressions.
TEST_F(DateFormatTest, DetectsTheFirstMatchingFormat) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"2021-03-04", "yyyy-mm-dd"},
      {"04.03.2021", "dd.mm.yyyy"},
      {"03/04/2021", "mm/dd/yyyy"},
      {"13/04/2021", "dd/mm/yyyy"},
      {"20210304", "yyyymmdd"},
      {"471", "Excel Date"},
      {"abc", "Cannot Detect"},
      {"", "Cannot Detect"},
      {"  'Mar 05, 2021'  ", "mon dd, yyyy"},
      {"\"mar 05, 2021\"", "mon dd, yyyy"},
      {"03/04/2021 10:15:00 PM", "mm/dd/yyyy hh:mi:ss AM"},
      {"2021-03-04 10:15:00 PM", "Cannot Detect"},
      {"2021-03-04 10:15:00.5", "yyyy-mm-dd hh24:mi:ss.f"},
      {"2021-03-04 10:15:00.25", "yyyy-mm-dd hh24:mi:ss.ff"},
      {"2021-03-04 10:15:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
      {"2021-03-04 10:15:30.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff"},
      {"2021-03-04 10:15", "yyyy-mm-dd hh24:mi"},
      {"2021-03-04T10:15:30", "yyyy-mm-ddThh24:mi:ss"},
      {"2021-03-04t10:15:30z", "yyyy-mm-ddThh24:mi:ssZ"},
      {"2021-03-04T10:15:30.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ"},
      {"2021-03-04T10:15:30+01:00", "yyyy-mm-ddThh24:mi:ssTZR"},
      {"2021-03-04-10.15.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
      {"04-Mar-21", "dd-mon-yy"},
      {"04 Mar 2021", "dd mon yyyy"},
      {"10:15:30", "hh24:mi:ss"},
      {"20210304101530", "yyyymmddhh24miss"},
      {"210304", "yymmdd"},
      {"202103", "yyyymm"},
      {"2021-03", "yyyy-mm"},
      {"2021/03/04", "yyyy/mm/dd"},
      {"2021.03.04", "yyyy.mm.dd"},
      {"2021_03_04 10_15_30", "yyyy_mm_dd hh24_mi_ss"},
      {"2021:03:04 10:15:30", "yyyy:mm:dd hh24:mi:ss"},
      {"04.03.2021.", "dd.mm.yyyy."},
      {"2021-03-04 10:15:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC"},
      {"Thu, 04 Mar 2021", "dy, dd mon yyyy"},
      {"Thu, 04 Mar 2021 10:15:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR"},
      {"Thu Mar 04 2021 10:15:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR"},
      {"ISODate(\"2021-03-04\")", "ISODate"},
      {"03/04/21", "mm/dd/yy"},
      {"21-03-04 10:15", "dd-mm-yy hh24:mi"},
      {"0.5", "Excel Time"},
      {"44259.75", "Excel DateTime"},
      {"123456", "Cannot Detect"},
  };
  // The "123456" row shows the month group at work: read as yymmdd the month would be 34, read as
  // yyyymm it would be 56, and no other entry takes it either.
  TDateFormatParser parser;
  for (const auto &[text, format] : cases)
    EXPECT_EQ(parser.DetectFormat(text), format) << text.toStdString();
}

// ParseDateTime matches the text against the named format and builds the value from its groups.
// Hours: 10 PM gives 22, 12 PM stays 12, 12 AM gives 0, and "am" is accepted. Fraction digits are
// scaled to milliseconds, so ".25" gives 250 and ".045" gives 45; longer fractions keep only three
// digits, so ".123456" gives 123. A time-only format takes the date 1900-01-01, year-month formats
// take day 1, and the two-digit year "21" becomes 2021. The offset matched by TZR does not shift
// the clock time.
TEST_F(DateFormatTest, ParsesTheGroupsOfTheFormat) {
  // One row: the text, the format name to parse it with, and the expected UTC value.
  struct TCase {
    QString text, format;
    QDateTime expected;
  };
  // Serial 1 is 1900-01-01 and 44259 is 2021-03-04. A fraction is the share of a day, so .75 adds
  // 18 hours and .5 gives noon. Serial 59 is 28 February 1900 and serial 61 is 1 March 1900.
  const std::vector<TCase> cases = {
      {"2021-03-04", "yyyy-mm-dd", At(2021, 3, 4)},
      {"04.03.2021", "dd.mm.yyyy", At(2021, 3, 4)},
      {"03/04/2021", "mm/dd/yyyy", At(2021, 3, 4)},
      {"13/04/2021", "dd/mm/yyyy", At(2021, 4, 13)},
      {"20210304", "yyyymmdd", At(2021, 3, 4)},
      {"19991231", "yyyymmdd", At(1999, 12, 31)},
      {"199912", "yyyymm", At(1999, 12, 1)},
      {"202103", "yyyymm", At(2021, 3, 1)},
      {"210304", "yymmdd", At(2021, 3, 4)},
      {"Mar 05, 2021", "mon dd, yyyy", At(2021, 3, 5)},
      {"04-Mar-21", "dd-mon-yy", At(2021, 3, 4)},
      {"03/04/2021 10:15:00 PM", "mm/dd/yyyy hh:mi:ss AM", At(2021, 3, 4, 22, 15)},
      {"03/04/2021 12:15:00 PM", "mm/dd/yyyy hh:mi:ss AM", At(2021, 3, 4, 12, 15)},
      {"03/04/2021 12:15:00 AM", "mm/dd/yyyy hh:mi:ss AM", At(2021, 3, 4, 0, 15)},
      {"03/04/2021 09:15:00 am", "mm/dd/yyyy hh:mi:ss AM", At(2021, 3, 4, 9, 15)},
      {"2021-03-04 10:15:00.5", "yyyy-mm-dd hh24:mi:ss.f", At(2021, 3, 4, 10, 15, 0, 0)},
      {"2021-03-04 10:15:00.25", "yyyy-mm-dd hh24:mi:ss.ff", At(2021, 3, 4, 10, 15, 0, 250)},
      {"2021-03-04 10:15:30.045", "yyyy-mm-dd hh24:mi:ss.fff", At(2021, 3, 4, 10, 15, 30, 45)},
      {"2021-03-04 10:15:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", At(2021, 3, 4, 10, 15, 30, 123)},
      {"2021-03-04 10:15:30.9876543", "yyyy-mm-dd hh24:mi:ss.fffffff", At(2021, 3, 4, 10, 15, 30, 987)},
      {"2021-03-04 10:15:30.000999999", "yyyy-mm-dd hh24:mi:ss.fffffffff", At(2021, 3, 4, 10, 15, 30, 0)},
      {"2021-03-04-10.15.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff", At(2021, 3, 4, 10, 15, 30, 123)},
      {"2021-03-04T10:15:30+05:45", "yyyy-mm-ddThh24:mi:ssTZR", At(2021, 3, 4, 10, 15, 30)},
      {"Thu, 04 Mar 2021 10:15:30 +0100", "dy, dd mon yyyy hh24:mi:ss TZR", At(2021, 3, 4, 10, 15, 30)},
      {"Thu Mar 04 2021 10:15:30 GMT+0100", "dy mon dd yyyy hh24:mi:ss GMTTZR", At(2021, 3, 4, 10, 15, 30)},
      {"10:15:30", "hh24:mi:ss", At(1900, 1, 1, 10, 15, 30)},
      {"20210304101530", "yyyymmddhh24miss", At(2021, 3, 4, 10, 15, 30)},
      {"2021-03", "yyyy-mm", At(2021, 3, 1)},
      {"21-03-04 10:15", "dd-mm-yy hh24:mi", At(2021, 3, 4, 10, 15)},
      {"2021.03.04 10:15:30.500", "yyyy.mm.dd hh24:mi:ss.fff", At(2021, 3, 4, 10, 15, 30, 500)},
      {"2021-03-04 10:15:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", At(2021, 3, 4, 10, 15, 30)},
      // Spreadsheet serial numbers of the 1900 date system.
      {"44259", "Excel Date", At(2021, 3, 4)},
      {"44259.75", "Excel DateTime", At(2021, 3, 4, 18)},
      {"0.5", "Excel Time", At(1900, 1, 1, 12)},
      {"0.999999999", "Excel Time", At(1900, 1, 1, 23, 59, 59, 999)},
      {"1", "Excel Date", At(1900, 1, 1)},
      {"59", "Excel Date", At(1900, 2, 28)},
      {"61", "Excel Date", At(1900, 3, 1)},
  };
  TDateFormatParser parser;
  for (const TCase &c : cases) {
    const QDateTime value = parser.ParseDateTime(c.text, c.format);
    EXPECT_EQ(value, c.expected) << c.text.toStdString() << " as " << c.format.toStdString() << " gave "
                                 << value.toString(Qt::ISODateWithMs).toStdString();
    // Checked apart from equality, because QDateTime equality compares the instants two values
    // name, not their time specs.
    EXPECT_EQ(value.timeSpec(), Qt::UTC);
  }
}

// The three entry points differ only on text that does not match. ParseDateTime returns midnight
// on 1900-01-01, TryParseDateTime returns false and leaves its output alone, and
// ParseMatchingDateTime raises EConvertError. "Cannot Detect" and the empty name are not table
// entries, so no text matches them.
TEST_F(DateFormatTest, TextsThatDoNotMatchGiveTheFirstOfJanuary1900OrAFailure) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"04.03.2021", "yyyy-mm-dd"},
      {"2021-13-04", "yyyy-mm-dd"},
      {" 2021-03-04", "yyyy-mm-dd"}, // parsing neither trims nor dequotes
      {"'Mar 05, 2021'", "mon dd, yyyy"},
      {"2021-03-04", "Cannot Detect"},
      {"2021-03-04", ""},
  };
  TDateFormatParser parser;
  for (const auto &[text, format] : cases) {
    EXPECT_EQ(parser.ParseDateTime(text, format), At(1900, 1, 1)) << text.toStdString();
    // Seeded with a distinct value so the test can see that a failed try writes nothing back.
    QDateTime untouched = At(2000, 1, 1);
    EXPECT_FALSE(parser.TryParseDateTime(text, format, untouched)) << text.toStdString();
    EXPECT_EQ(untouched, At(2000, 1, 1));
    try {
      parser.ParseMatchingDateTime(text, format);
      ADD_FAILURE() << text.toStdString() << " was accepted";
    } catch (const EConvertError &e) {
      EXPECT_EQ(e.Message(), "\"" + text + "\" does not match the date format \"" + format + "\"");
    }
  }
  // Matching text comes back from ParseMatchingDateTime the same way it does from ParseDateTime.
  EXPECT_EQ(parser.ParseMatchingDateTime("2021-03-04", "yyyy-mm-dd"), At(2021, 3, 4));
}

// These texts pass the expression but name no real instant: 30 February, 29 February of 2021 (not
// a leap year), hour 24 (which the hour group admits), day 00, year 0000, and serial 60, which
// lies between 59 (28 February) and 61 (1 March). Unlike non-matching text, they raise from
// ParseDateTime as well. 2020 is a leap year, so its 29 February parses.
TEST_F(DateFormatTest, MatchingTextsWithImpossiblePartsRaise) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"2021-02-30", "yyyy-mm-dd"}, {"2021-02-29", "yyyy-mm-dd"}, {"24:00:00", "hh24:mi:ss"},
      {"00.03.2021", "dd.mm.yyyy"}, {"0000-03-04", "yyyy-mm-dd"}, {"60", "Excel Date"},
  };
  TDateFormatParser parser;
  for (const auto &[text, format] : cases) {
    EXPECT_THROW(parser.ParseDateTime(text, format), EConvertError) << text.toStdString();
    EXPECT_THROW(parser.ParseMatchingDateTime(text, format), EConvertError) << text.toStdString();
  }
  EXPECT_EQ(parser.ParseDateTime("2020-02-29", "yyyy-mm-dd"), At(2020, 2, 29));
}

// After a parse, GroupPatterns holds the group expressions of the format used, in the order they
// appear: year, month, day, hour, minute, second, then the two TZR groups for hour and minute.
// "+01" has no minutes, which the optional minute group allows.
TEST_F(DateFormatTest, GroupPatternsFollowTheExpression) {
  TDateFormatParser parser;
  parser.ParseDateTime("2021-03-04T10:15:30+01", "yyyy-mm-ddThh24:mi:ssTZR");
  EXPECT_EQ(
      parser.GroupPatterns,
      QStringList({R"re((\d{4}))re", R"re((1[0-2]|0?[0-9]))re", R"re(([1|2][0-9]|3[0-1]|0?[0-9]))re",
                   R"re((2[0-4]|1[0-9]|0?[0-9]))re", R"re(([0-5]?[0-9]))re", R"re((0?[0-9]|[1-5][0-9]))re",
                   R"re((2[0-4]|1[0-9]|0?[0-9]))re", R"re(([0-5]?[0-9]))re"}));
  // TokenPatterns holds 14 token expressions. FormatPatterns holds the 88 table entries as
  // name-first pairs, and index 5 is the sixth entry.
  EXPECT_EQ(parser.TokenPatterns.size(), 14);
  EXPECT_EQ(parser.FormatPatterns.size(), 88);
  EXPECT_EQ(parser.FormatPatterns.at(5).first, "dd.mm.yyyy");
  // A detection that matches nothing empties GroupPatterns, so the groups of the earlier parse do
  // not linger.
  parser.DetectFormat("x");
  EXPECT_TRUE(parser.GroupPatterns.isEmpty());
}

// MonthNumber turns a three-letter month name, in any letter case, into its number. Text without a
// month name, such as "x" or the empty string, comes back unchanged.
TEST_F(DateFormatTest, MonthNamesBecomeNumbers) {
  TDateLocaleTranslator translator;
  const std::vector<std::pair<QString, QString>> cases = {
      {"Jan", "1"}, {"Mar", "3"}, {"mar", "3"}, {"MAR", "3"}, {"Dec", "12"}, {"September", "9tember"},
      {"x", "x"},   {"", ""},
  };
  for (const auto &[text, number] : cases)
    EXPECT_EQ(translator.MonthNumber(text), number) << text.toStdString();
}

// The German locale is set before the translator and parser are built. The ASSERT makes sure the
// German short name for March differs from "mar", so the test proves that locale names are
// translated.
TEST_F(DateFormatTest, LocaleMonthNamesAreTranslated) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TDateLocaleTranslator translator;
  const QString march = QLocale().monthName(3, QLocale::ShortFormat);
  ASSERT_NE(march.toLower(), "mar");
  EXPECT_EQ(translator.MonthNumber(march), "3");
  EXPECT_EQ(translator.MonthNumber("Mar"), "3"); // English names still work
  TDateFormatParser parser;
  // The parser takes the locale's month name in the mon group and turns it into month 3.
  EXPECT_EQ(parser.ParseDateTime("04 " + march + " 2021", "dd mon yyyy"), At(2021, 3, 4));
}
