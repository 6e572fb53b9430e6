/*
 * Checks the table-creation helpers by their exact results: name cleaning and checking,
 * dotted-name collapsing, numbered unique names, the per-database SQL type table and the seeded
 * random source. Table-driven tests walk NameCase rows and stream the input on failure so the
 * failing row can be found.
 */
#include "tablecreate/FieldTypeSqlMap.h"
#include "tablecreate/NameRules.h"
#include "tablecreate/RandomSource.h"
#include "tablecreate/UniqueName.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// One table row: the raw input and the exact string expected for it.
struct NameCase {
  QString input;
  QString expected;
};
} // namespace

// Clean trims outer blanks, drops quotes, brackets and forbidden characters outright, and turns
// each separator, br tag or full-width parenthesis into one underscore; letter case is kept, and
// "(#)" cleans to empty.
TEST(NameRules, CleanDropsQuotesAndForbiddenAndReplacesSeparators) {
  const TNameRules rules;
  const std::vector<NameCase> cases = {
      {"  plain  ", "plain"},
      {"\"quoted\"", "quoted"},
      {"[bracket]", "bracket"},
      {"a(b)c'd#e$f", "abcdef"},
      {"a b\tc|d/e.f,g;h:i-j+k", "a_b_c_d_e_f_g_h_i_j_k"},
      {"line<br/>break<br>here", "line_break_here"},
      {QString::fromUtf8("x（y）z"), "x_y_z"},
      {"(#)", ""},
      {"Keep_Case", "Keep_Case"},
  };
  for (const NameCase &c : cases)
    EXPECT_EQ(rules.Clean(c.input, 255), c.expected) << c.input.toStdString();
}

// The limit applies after replacing: "  abc def ghi " becomes "abc_def_ghi" and is then cut to
// "abc_d", while "#ab#cd#" loses its three # and "abcd" fits the limit of 4 exactly.
TEST(NameRules, CleanCutsAfterReplacing) {
  const TNameRules rules;
  EXPECT_EQ(rules.Clean("  abc def ghi ", 5), "abc_d");
  EXPECT_EQ(rules.Clean("#ab#cd#", 4), "abcd");
  EXPECT_EQ(rules.Clean(QString(300, 'x'), 255).size(), 255);
}

// The length check comes first, so 256 letters plus "#" yield only the length message, and exactly
// 255 passes.
TEST(NameRules, CheckReportsLengthFirst) {
  const TNameRules rules;
  EXPECT_EQ(rules.Check(QString(256, 'a') + "#", "Table Name", 255), "Table Name length can not > 255.");
  EXPECT_EQ(rules.Check(QString(255, 'a'), "Table Name", 255), "");
  EXPECT_EQ(rules.Check("abcdef", "Index Name", 5), "Index Name length can not > 5.");
}

// Each offending character is listed once, forbidden ones before separators: "a.b#c.d(e" reports (
// and #, then . once although it occurs twice. Quotes are never reported.
TEST(NameRules, CheckCollectsForbiddenThenSeparators) {
  const TNameRules rules;
  const std::vector<NameCase> cases = {
      {"good_name", ""},
      {"a#b", "Table Name can not contain char \" #  \"."},
      // forbidden characters in list order, then separators in list order, each once
      {"a.b#c.d(e", "Table Name can not contain char \" ( # .  \"."},
      {"x y-z", "Table Name can not contain char \"   -  \"."},
      {"a<br>b", "Table Name can not contain char \" <br>  \"."},
      {"a<br/>b", "Table Name can not contain char \" / <br/>  \"."},
      // quotes are dropped by cleaning but are not reported
      {"\"q\"", ""},
  };
  for (const NameCase &c : cases)
    EXPECT_EQ(rules.Check(c.input, "Table Name", 255), c.expected) << c.input.toStdString();
  EXPECT_EQ(rules.Check("a$b", "Field Name", 255), "Field Name can not contain char \" $  \".");
}

// A part equal to the next part plus "s" removes everything up to and including it
// ("root.items.item" gives "item"), and a part "x-y" before a part starting with y becomes "x".
// Both matches are case-sensitive, so "Items.item" stays as it is.
TEST(NameRules, CollapseDottedName) {
  const std::vector<NameCase> cases = {
      {"items.item", "item"},
      {"order-item.item_id", "order.item_id"},
      // everything up to the plural part goes
      {"root.items.item", "item"},
      {"shop.orders.order.id", "order.id"},
      {"a.order-item.item_id", "a.order.item_id"},
      // the text after "-" must start the next part, letter case included
      {"order-item.Item_id", "order-item.Item_id"},
      {"order-line.item_id", "order-line.item_id"},
      {"Items.item", "Items.item"},
      {"plain", "plain"},
      {"a.b.c", "a.b.c"},
      {"", ""},
  };
  for (const NameCase &c : cases)
    EXPECT_EQ(TNameRules::CollapseDottedName(c.input), c.expected) << c.input.toStdString();
}

// The third argument is the suffix length with its underscore: 4 gives "_001", 3 gives "_01". A
// suffix is appended while the result fits the limit, even to "name_001"; only when it would not
// fit is a trailing "_" plus number incremented in place.
TEST(UniqueName, MakeUniqueNameNumbersWithPaddedDigits) {
  EXPECT_EQ(MakeUniqueName("name", 255, 4), "name_001");
  EXPECT_EQ(MakeUniqueName("name_001", 255, 4), "name_001_001");

  const QString head(251, 'c');
  EXPECT_EQ(MakeUniqueName(head + "_001", 255, 4), head + "_002");
  EXPECT_EQ(MakeUniqueName(head + "_011", 255, 4), head + "_012");
  EXPECT_EQ(MakeUniqueName(head + "_999", 255, 4), head + "_1000");
  // a tail that is not "_" + a number starts over at 1
  EXPECT_EQ(MakeUniqueName(head + "wxyz", 255, 4), head + "_001");
  EXPECT_EQ(MakeUniqueName(head + "_x12", 255, 4), head + "_001");
  // Without a numbered tail, a too-long name is cut to the limit minus the suffix length, 251
  // here, before "_001" is added.
  EXPECT_EQ(MakeUniqueName(QString(300, 'd'), 255, 4), QString(251, 'd') + "_001");
  // other digit counts
  EXPECT_EQ(MakeUniqueName("ab", 10, 3), "ab_01");
  EXPECT_EQ(MakeUniqueName("abcdefg_09", 10, 3), "abcdefg_10");
}

// Looping until the name is unused is how a free name is found: 255 k's are cut and numbered
// "_001", then the tail passes the used "_002" to "_003", staying 255 long.
TEST(UniqueName, RepeatedCallsFindAFreeName) {
  QStringList used{"col"};
  QString name = "col";
  while (used.contains(name))
    name = MakeUniqueName(name, 255, 4);
  EXPECT_EQ(name, "col_001");

  const QString longName(255, 'k');
  used = {longName, QString(251, 'k') + "_001", QString(251, 'k') + "_002"};
  name = longName;
  while (used.contains(name))
    name = MakeUniqueName(name, 255, 4);
  EXPECT_EQ(name, QString(251, 'k') + "_003");
  EXPECT_EQ(name.size(), 255);
}

// NumberedName keeps the base unless an entry matches it ignoring case, else takes the smallest
// free "base_n" from 2 up: "a", "a_2", "A_3" and "a_5" give "a_4". NextNumberedName always
// numbers.
TEST(UniqueName, NumberedNameTakesSmallestFreeNumber) {
  EXPECT_EQ(NumberedName("a", {}), "a");
  EXPECT_EQ(NumberedName("a", {"b"}), "a");
  EXPECT_EQ(NumberedName("a", {"A"}), "a_2");
  EXPECT_EQ(NumberedName("a", {"a", "a_2", "A_3", "a_5"}), "a_4");
  EXPECT_EQ(NextNumberedName("a", {}), "a_2");
  EXPECT_EQ(NextNumberedName("a", {"a_2"}), "a_3");
}

// Sorting both sides makes the row order free, but all 14 rows must match.
TEST(FieldTypeSqlMap, DB2TableInFull) {
  const TFieldTypeSqlMap map;
  const TFieldTypeSqlMap::TTable expected = {
      {"integer", "integer"},  {"largeint", "bigint"},     {"bytes", "graphic(127)"},
      {"boolean", "smallint"}, {"string", "varchar(255)"}, {"datetime", "date"},
      {"date", "date"},        {"time", "time"},           {"timestamp", "timestamp"},
      {"float", "double"},     {"blob", "blob"},           {"widestring", "vargraphic(255)"},
      {"memo", "blob"},        {"unknown", "varchar(255)"}};
  TFieldTypeSqlMap::TTable actual = map.Table(TFieldTypeSqlMap::TKind::DB2);
  std::sort(actual.begin(), actual.end());
  TFieldTypeSqlMap::TTable sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(actual, sortedExpected);
}

// "guid" lies outside Families, so DB2 maps it to empty; family lookup ignores letter case.
TEST(FieldTypeSqlMap, EveryKindCoversEveryFamily) {
  using K = TFieldTypeSqlMap::TKind;
  const TFieldTypeSqlMap map;
  for (K kind : {K::Access, K::SqlServer, K::Oracle, K::MySql, K::DB2, K::PostgreSql, K::Other, K::DBase})
    for (const QString &family : TFieldTypeSqlMap::Families())
      EXPECT_FALSE(map.SqlType(kind, family).isEmpty()) << int(kind) << family.toStdString();
  EXPECT_EQ(map.SqlType(K::SqlServer, "guid"), "uniqueidentifier");
  EXPECT_EQ(map.SqlType(K::DB2, "guid"), "");
  EXPECT_EQ(map.SqlType(K::DB2, "BLOB"), "blob");
}

TEST(FieldTypeSqlMap, TellingRowsOfTheOtherKinds) {
  using K = TFieldTypeSqlMap::TKind;
  const TFieldTypeSqlMap map;
  struct Row {
    K kind;
    const char *string, *blob, *memo, *boolean;
  };
  const std::vector<Row> rows = {
      {K::Access, "text(255)", "longbinary", "memo", "yesno"},
      {K::SqlServer, "varchar(255)", "varbinary(MAX)", "varchar(MAX)", "bit"},
      {K::Oracle, "varchar2(255)", "blob", "clob", "number(1)"},
      {K::MySql, "varchar(255)", "longblob", "longtext", "boolean"},
      {K::PostgreSql, "varchar(255)", "bytea", "text", "boolean"},
      {K::DBase, "varchar(254)", "blob", "memo", "logical"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(map.SqlType(r.kind, "string"), r.string);
    EXPECT_EQ(map.SqlType(r.kind, "blob"), r.blob);
    EXPECT_EQ(map.SqlType(r.kind, "memo"), r.memo);
    EXPECT_EQ(map.SqlType(r.kind, "boolean"), r.boolean);
  }
  EXPECT_EQ(map.SqlType(K::Other, "bytes"), "string");
  EXPECT_EQ(map.SqlType(K::Other, "widestring"), "vargraphic(255)");
  EXPECT_EQ(map.SqlType(K::Other, "memo"), "text");
}

// Equal seeds give equal sequences, and Next(99) stays within 0 to 99 inclusive.
TEST(RandomSource, SameSeedSameSequenceWithinBounds) {
  TSeededRandomSource a(42), b(42);
  for (int i = 0; i < 200; ++i) {
    const int value = a.Next(99);
    EXPECT_EQ(value, b.Next(99));
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 99);
  }
}
