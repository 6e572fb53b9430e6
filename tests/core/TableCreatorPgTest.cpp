/*
 * Runs the DB2 table creator's DDL on the test PostgreSQL server and reads the result back through
 * the dictionary. The fixture connects a DB2-kind factory, hands its SQL executor to the creator
 * and picks a table name that TearDown drops. Each test builds a TTableInfo with AddColumn, calls
 * GenerateSql and then Execute on GetSql, and compares what GetTableInfo returns with what was
 * asked. One test creates its table with plain SQL and feeds the read-back description to
 * GenerateSql again.
 */
#include "dataaccess/Connection.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/SqlExecutor.h"
#include "db/TableInfo.h"
#include "support/DatabaseSupport.h"
#include "tablecreate/DB2TableCreator.h"
#include "tablecreate/TableCreateModule.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

// DDL of the DB2 creator run on the test PostgreSQL server (logged on with the
// DB2 kind), read back through the dictionary.
class DB2TableCreatorOnServer : public ::testing::Test {
protected:
  // The modules are initialized before the factory and the creator are made. ConnectPg runs under
  // ASSERT_NO_FATAL_FAILURE, so a failed connect ends SetUp, and the test body is skipped.
  void SetUp() override {
    InitializeDBModule();
    InitializeTableCreateModule();
    FFactory = std::make_unique<TDBObjectFactory>("DB2");
    ASSERT_NO_FATAL_FAILURE(ConnectPg(*FFactory->GetConnection()));
    FCreator = CreateTableCreator("DB2");
    // The creator runs its statements through the factory's executor, so its DDL goes to the
    // server the dictionary later reads.
    FCreator->SetSqlExecutor(FFactory->GetSqlExecutor());
    FTable = UniqueName("TC_Docs");
  }
  void TearDown() override {
    // TearDown drops the table only while the connection is up. It uses "if exists" so that tests
    // which never made the table pass, and it swallows errors so a failed drop cannot hide the
    // test's own result.
    if (FFactory && FFactory->GetConnection()->Connected()) {
      try {
        FFactory->GetConnection()->ExecSQL("drop table if exists \"public\".\"" + FTable + "\"");
      } catch (const std::exception &) {
      }
    }
  }

  // Appends the column to FieldNames in call order. It stores each flag as "-1" for true and "0"
  // for false, the same strings the dictionary returns and the tests compare against.
  void AddColumn(TTableInfo &info, const QString &name, const QString &type, bool key = false,
                 bool autoInc = false, const QString &defaultValue = QString()) {
    info.FieldNames << name;
    info.FieldTypes.SetValue(name, type);
    info.PrimaryKeys.SetValue(name, key ? "-1" : "0");
    info.AutoIncrements.SetValue(name, autoInc ? "-1" : "0");
    info.DefaultValues.SetValue(name, defaultValue);
  }

  std::unique_ptr<TDBObjectFactory> FFactory;
  std::unique_ptr<TTableCreator> FCreator;
  QString FTable;
};

TEST_F(DB2TableCreatorOnServer, CreatedTableReadsBackAsAsked) {
  TTableInfo asked;
  asked.SchemaName = "public";
  asked.TableName = FTable;
  // ID is the key and auto-increments; later checks expect it back as an identity that numbers
  // inserted rows.
  AddColumn(asked, "ID", "integer", true, true);
  AddColumn(asked, "NAME", "varchar(255)");
  AddColumn(asked, "BODY", "blob");
  AddColumn(asked, "NOTE", "clob", false, false, "none");
  AddColumn(asked, "CODE", "integer", false, false, "5");
  // A boolean-like default on a smallint; the read-back default is expected to contain "1".
  AddColumn(asked, "CAT", "smallint", false, false, "true");
  // A column with an empty type; it is expected to read back as varchar(255).
  AddColumn(asked, "LEFT_OUT", "");
  asked.NotNulls.SetValue("CODE", "-1");
  // An index name with a blank; it reads back as "IXNAME_" plus the table name, so the blank is
  // dropped and the table name appended.
  asked.IndexColumns.SetValue("IX NAME", "NAME");
  asked.IndexKinds.SetValue("IX NAME", "UNIQUE");
  asked.IndexColumns.SetValue("IX_CODE", "CODE,CAT");
  asked.IndexKinds.SetValue("IX_CODE", "NON_UNIQUE");
  // This index includes the key column ID, so the creator leaves it out.
  asked.IndexColumns.SetValue("IX_ID", "ID,NAME");
  asked.IndexKinds.SetValue("IX_ID", "UNIQUE");
  FCreator->GenerateSql(&asked);
  // Two index statements: IX NAME and IX_CODE.
  ASSERT_EQ(FCreator->IndexSqls().size(), 2) << FCreator->GetSql().toStdString();
  ASSERT_TRUE(FCreator->Execute(FCreator->GetSql()));

  std::unique_ptr<TTableInfo> info = FFactory->GetDBDictionary()->GetTableInfo("public", FTable);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->FieldNames, QStringList({"ID", "NAME", "BODY", "NOTE", "CODE", "CAT", "LEFT_OUT"}));
  // The catalog's DB2 name, or the same type under the name this server's driver
  // reports through the metadata path (int4 for integer, bytea under the blob domain).
  const QList<QStringList> types = {{"integer", "int4"}, {"varchar(255)"},     {"blob", "bytea"}, {"clob"},
                                    {"integer", "int4"}, {"smallint", "int2"}, {"varchar(255)"}};
  for (int i = 0; i < types.size(); ++i) {
    const QString type = info->FieldTypes.Value(info->FieldNames.value(i)).toLower();
    EXPECT_TRUE(types[i].contains(type)) << i << ": " << type.toStdString();
  }
  // not null: the key, the column of the single-column unique index, and CODE as asked
  const QStringList notNull = {"-1", "-1", "0", "0", "-1", "0", "0"};
  for (int i = 0; i < notNull.size(); ++i)
    EXPECT_EQ(info->NotNulls.Value(info->FieldNames.value(i)), notNull[i]) << i;
  EXPECT_EQ(info->PrimaryKeys.Value("ID"), "-1");
  EXPECT_EQ(info->PrimaryKeys.Value("NAME"), "0");
  EXPECT_EQ(info->AutoIncrements.Value("ID"), "-1");
  EXPECT_EQ(info->AutoIncrements.Value("CODE"), "0");
  EXPECT_TRUE(info->DefaultValues.Value("NOTE").contains("none"))
      << info->DefaultValues.Value("NOTE").toStdString();
  EXPECT_TRUE(info->DefaultValues.Value("CODE").contains("5"))
      << info->DefaultValues.Value("CODE").toStdString();
  EXPECT_TRUE(info->DefaultValues.Value("CAT").contains("1"))
      << info->DefaultValues.Value("CAT").toStdString();
  EXPECT_FALSE(info->DefaultValues.Contains("NAME"));

  // index names fold to lower case on this server; the list ignores case
  const QString nameIndex = "IXNAME_" + FTable;
  EXPECT_EQ(info->IndexKinds.Value(nameIndex), "UNIQUE") << info->IndexKinds.Lines().join("; ").toStdString();
  EXPECT_EQ(info->IndexColumns.Value(nameIndex), "NAME");
  const QString codeIndex = "IX_CODE_" + FTable;
  EXPECT_EQ(info->IndexKinds.Value(codeIndex), "NON_UNIQUE");
  EXPECT_EQ(info->IndexColumns.Value(codeIndex), "CODE,CAT");
  EXPECT_FALSE(info->IndexColumns.Contains("IX_ID_" + FTable)) << "an index with a key column is left out";
  // The primary key shows up in the index list under "pk_" plus the table name.
  EXPECT_EQ(info->IndexColumns.Value("pk_" + FTable), "ID");

  // the identity numbers rows by itself
  FFactory->GetConnection()->ExecSQL("insert into \"public\".\"" + FTable + "\" (\"NAME\") values ('a')");
  FFactory->GetConnection()->ExecSQL("insert into \"public\".\"" + FTable + "\" (\"NAME\") values ('b')");
  EXPECT_EQ(FFactory->GetDBDictionary()->GetRecordCount("select * from \"public\".\"" + FTable +
                                                        "\" where \"ID\" = 2"),
            1);
}

TEST_F(DB2TableCreatorOnServer, FailingStatementRaisesTheServerMessage) {
  TTableInfo asked;
  asked.SchemaName = "public";
  asked.TableName = FTable;
  AddColumn(asked, "A", "integer");
  asked.IndexColumns.SetValue("IX_MISSING", "NOT_THERE");
  asked.IndexKinds.SetValue("IX_MISSING", "NON_UNIQUE");
  FCreator->GenerateSql(&asked);
  try {
    // The index on the missing column fails on the server. The EGravelin it raises carries the
    // server's message, which names the column.
    FCreator->Execute(FCreator->GetSql());
    FAIL() << "an index on a missing column must fail";
  } catch (const EGravelin &e) {
    EXPECT_TRUE(e.Message().contains("NOT_THERE")) << e.Message().toStdString();
  }
  // the create statement before the failing one stays executed
  std::unique_ptr<TTableInfo> info = FFactory->GetDBDictionary()->GetTableInfo("public", FTable);
  EXPECT_EQ(info->FieldNames, QStringList({"A"}));
}

// Quoted columns whose names differ only in case are two columns: each keeps its
// own type, default and not-null mark when read back and when the DDL is made again.
TEST_F(DB2TableCreatorOnServer, ColumnsThatDifferOnlyInCaseKeepTheirOwnDescription) {
  const QString table = "\"public\".\"" + FTable + "\"";
  // The table is made by plain SQL, not by the creator, so the dictionary must tell B from b on
  // its own.
  FFactory->GetConnection()->ExecSQL("create table " + table +
                                     " (\"B\" integer not null default 5, \"b\" clob, \"c\" varchar(20))");
  std::unique_ptr<TTableInfo> info = FFactory->GetDBDictionary()->GetTableInfo("public", FTable);
  ASSERT_EQ(info->FieldNames, QStringList({"B", "b", "c"}));
  EXPECT_TRUE(QStringList({"integer", "int4"}).contains(info->FieldTypes.Value("B").toLower()))
      << info->FieldTypes.Lines().join("; ").toStdString();
  // ExactValue is used wherever B and b must not be mixed up.
  EXPECT_EQ(info->FieldTypes.ExactValue("b").toLower(), "clob");
  EXPECT_EQ(info->NotNulls.ExactValue("B"), "-1");
  EXPECT_EQ(info->NotNulls.ExactValue("b"), "0");
  EXPECT_TRUE(info->DefaultValues.ExactValue("B").contains("5"));
  EXPECT_EQ(info->ColumnValue(info->DefaultValues, "b"), "");

  FCreator->GenerateSql(info.get());
  const QStringList lines = FCreator->SqlText().split("\r\n");
  ASSERT_GE(lines.size(), 4) << FCreator->SqlText().toStdString();
  EXPECT_TRUE(lines[1].startsWith("\"B\" ") && lines[1].contains("not null") && lines[1].contains("5"))
      << lines[1].toStdString();
  // The second of the two case-colliding names is renamed with a "_2" suffix. It keeps the clob
  // type, with no default and no not-null mark.
  EXPECT_EQ(lines[2], "\"b_2\" clob,");
  EXPECT_TRUE(lines[3].startsWith("\"c\" varchar(20)")) << lines[3].toStdString();
}

// Names holding a quotation mark, blanks, a dash or lower-case letters: the table,
// its key constraint and its indexes are made, and the key and the unique index
// hold.
TEST_F(DB2TableCreatorOnServer, OddNamesMakeAUsableTableWithKeyAndIndexes) {
  const QString stem = FTable;
  // As asked, and as the catalog names it.
  const QList<std::pair<QString, QString>> tables = {
      {"Odd \"Quote\" " + stem, "Odd \"Quote\" " + stem},
      {"lower case " + stem.toLower(), "lower case " + stem.toLower()},
      {stem + "-dash", stem + "-dash"},
      {"\"" + stem + "_Quoted\"", stem + "_Quoted"}};
  for (const auto &[table, bare] : tables) {
    SCOPED_TRACE(table.toStdString());
    TTableInfo asked;
    asked.SchemaName = "public";
    asked.TableName = table;
    AddColumn(asked, "ID", "integer", true);
    AddColumn(asked, "my \"col\"", "varchar(255)");
    AddColumn(asked, "Other", "integer");
    // Index names with a quotation mark and blanks, columns in another letter case.
    asked.IndexColumns.SetValue("ix \"u\" one", "MY \"COL\"");
    asked.IndexKinds.SetValue("ix \"u\" one", "UNIQUE");
    asked.IndexColumns.SetValue("ix-two", "other");
    asked.IndexKinds.SetValue("ix-two", "NON_UNIQUE");
    asked.IndexColumns.SetValue("ix three", "OTHER,My \"Col\"");
    asked.IndexKinds.SetValue("ix three", "NON_UNIQUE");
    FCreator->GenerateSql(&asked);
    // This name is used for the inserts, the count and the drop below.
    const QString name = TDBHelper::GetExactQualifiedName("public", bare);
    TUniConnection *connection = FFactory->GetConnection();
    // TDrop drops this iteration's table when the scope ends, even if an ASSERT returns early.
    // TearDown only drops FTable, which none of these names is.
    struct TDrop {
      TUniConnection *Connection;
      QString Name;
      ~TDrop() {
        try {
          Connection->ExecSQL("drop table if exists " + Name);
        } catch (const std::exception &) {
        }
      }
    } drop{connection, name};
    bool created = false;
    // Any exception from Execute is recorded with its message, and then ASSERT_TRUE stops the test
    // with the generated SQL in its output.
    try {
      created = FCreator->Execute(FCreator->GetSql());
    } catch (const std::exception &e) {
      ADD_FAILURE() << ExceptionMessage(e).toStdString();
    }
    ASSERT_TRUE(created) << FCreator->GetSql().toStdString();

    // Doubled quotation marks escape the quote inside the column name.
    connection->ExecSQL("insert into " + name +
                        " (\"ID\", \"my \"\"col\"\"\", \"Other\") values (1, 'a', 7)");
    connection->ExecSQL("insert into " + name +
                        " (\"ID\", \"my \"\"col\"\"\", \"Other\") values (2, 'b', 7)");
    // ID 1 is already taken.
    EXPECT_THROW(connection->ExecSQL("insert into " + name + " (\"ID\", \"my \"\"col\"\"\") values (1, 'c')"),
                 std::exception)
        << "the primary key holds";
    // 'a' is already in my "col". Other is left null here, so only the unique index can reject the
    // row.
    EXPECT_THROW(connection->ExecSQL("insert into " + name + " (\"ID\", \"my \"\"col\"\"\") values (3, 'a')"),
                 std::exception)
        << "the unique index holds";
    // Both rejected inserts added nothing.
    EXPECT_EQ(FFactory->GetDBDictionary()->GetRecordCount("select * from " + name), 2);
    std::unique_ptr<TTableInfo> info = FFactory->GetDBDictionary()->GetTableInfo("public", bare);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->PrimaryKeys.Value("ID"), "-1");
    // Four index entries: the three asked, none of which holds the key column, plus the key's own
    // index.
    EXPECT_EQ(info->IndexColumns.Names().size(), 4) << info->IndexColumns.Lines().join("; ").toStdString();
  }
}
