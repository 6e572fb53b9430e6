/*
 * Exercises the data-access layer against a PostgreSQL server and a SQLite file: connections,
 * named parameters, LOB streaming in chunks, multi-statement scripts, metadata lookups,
 * connect-string building, type mapping and driver error messages. The parameterised fixture opens
 * one connection per backend in SetUp, creates a fresh table with an integer key, a varchar, a
 * blob and a clob column, and drops it in TearDown, so each TEST_P starts from an empty table on
 * both backends. The plain TESTs need no table: they check provider logic directly or connections
 * that must fail.
 */
#include "dataaccess/Connection.h"
#include "dataaccess/MetaData.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"
#include "dataaccess/Script.h"
#include "dataaccess/UniProvider.h"
#include "settings/RegistryStore.h"
#include "support/DatabaseSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVariant>

namespace {

// The value each TEST_P receives; GetParam() selects which backend SetUp connects to.
enum TBackend { bPostgres, bSQLite };

// Gives the instantiated tests readable suffixes instead of parameter indexes; any value other
// than bPostgres is named SQLite.
std::string BackendName(const testing::TestParamInfo<TBackend> &info) {
  return info.param == bPostgres ? "PostgreSQL" : "SQLite";
}

class DataAccess : public testing::TestWithParam<TBackend> {
protected:
  // A fatal failure in the connect helper stops SetUp, and googletest then skips the test body, so
  // no test runs against an unconnected Conn.
  void SetUp() override {
    if (GetParam() == bPostgres)
      ASSERT_NO_FATAL_FAILURE(ConnectPg(Conn));
    else
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(Conn, Dir));
    // Every test builds its SQL from Table, so this is the only place the name is chosen; the
    // column layout below is what the metadata test expects back.
    Table = UniqueName(QStringLiteral("lobs"));
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, name varchar(50), data blob, txt clob)"));
  }
  // Dropping only while connected avoids a second error in TearDown when SetUp could not connect.
  void TearDown() override {
    if (Conn.Connected())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }

  // Declared before Conn, so it is destroyed after it: the SQLite connection closes before the
  // temporary folder holding its file is removed.
  QTemporaryDir Dir;
  TUniConnection Conn;
  QString Table;
};

// Null separates SQL NULL from an empty value; both cases carry the same empty Bytes.
struct TLobCase {
  const char *Name;
  QByteArray Bytes;
  bool Null;
};

QByteArray MultiByteText() {
  // Two-, three- and four-byte UTF-8 forms; the emoji is a surrogate pair in UTF-16.
  return QStringLiteral("Grüße, 日本語, ☃, 😀😀 and ẞ").toUtf8().repeated(3);
}

// Every seventh byte (i = 0, 7, 14, …) is zero, giving 143 zeros in 1000 bytes; the rest are (i *
// 37) & 0xff, so i = 1 gives 37 and i = 8 gives 296 & 255 = 40. Embedded zeros break any code that
// treats the value as a C string.
QByteArray BinaryWithZeros() {
  QByteArray bytes;
  for (int i = 0; i < 1000; ++i)
    bytes.append(char(i % 7 == 0 ? 0 : (i * 37) & 0xff));
  return bytes;
}

} // namespace

// Writes each case to a file, loads it into both LOB columns, reads it back and saves it to
// another file, once per chunk size.
TEST_P(DataAccess, LobValuesRoundTripThroughFilesByteExact) {
  const QList<TLobCase> cases = {{"empty", QByteArray(), false},
                                 {"null", QByteArray(), true},
                                 {"zeros", BinaryWithZeros(), false},
                                 {"text", MultiByteText(), false}};
  // A chunk size of 5 bytes puts piece borders inside multi-byte characters and
  // surrogate pairs; 1 MiB is the normal one.
  for (const qint64 chunk : {qint64(5), qint64(1 << 20)}) {
    // Ids restart at 1 on each chunk pass, so the rows of the previous pass must go or the inserts
    // would hit the primary key.
    Conn.ExecSQL(QStringLiteral("delete from ") + Table);
    int id = 0;
    for (const TLobCase &c : cases) {
      // One input file per case feeds both the blob and the clob parameter.
      const QString file = WriteBytes(Dir.filePath(QStringLiteral("in_%1").arg(c.Name)), c.Bytes);
      TUniQuery insert(&Conn);
      // The insert uses the same chunk size as the select, so the upload path is split at 5 bytes
      // too.
      insert.ChunkSize = chunk;
      insert.SetSQL(QStringLiteral("insert into ") + Table +
                    QStringLiteral(" (id, name, data, txt) values (:id, :name, :data, :txt)"));
      insert.ParamByName(QStringLiteral("id")).SetAsInteger(++id);
      insert.ParamByName(QStringLiteral("name")).SetAsString(QString::fromLatin1(c.Name));
      if (c.Null) {
        insert.ParamByName(QStringLiteral("data")).Clear();
        insert.ParamByName(QStringLiteral("txt")).Clear();
      } else {
        insert.ParamByName(QStringLiteral("data")).LoadFromFile(file, ftBlob);
        insert.ParamByName(QStringLiteral("txt")).LoadFromFile(file, ftMemo);
      }
      insert.Execute();
      EXPECT_EQ(insert.RowsAffected(), 1);
    }
    TUniQuery select(&Conn);
    select.ChunkSize = chunk;
    select.SetSQL(QStringLiteral("select id, name, data, txt from ") + Table +
                  QStringLiteral(" order by id"));
    select.Open();
    // On a mismatch the driver's own type name is printed, which shows how the backend described
    // the column.
    EXPECT_EQ(select.Field(2).DataType, ftBlob) << select.Field(2).Description.TypeName.toStdString();
    EXPECT_EQ(select.Field(3).DataType, ftMemo) << select.Field(3).Description.TypeName.toStdString();
    for (const TLobCase &c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " chunk " + std::to_string(chunk));
      ASSERT_FALSE(select.Eof());
      EXPECT_EQ(select.AsString(1), QString::fromLatin1(c.Name));
      EXPECT_EQ(select.IsNull(2), c.Null);
      const QString out = Dir.filePath(QStringLiteral("out_%1").arg(c.Name));
      // SaveToFile returns the number of bytes written; for the null and empty cases that is 0,
      // and the output file must then be empty.
      EXPECT_EQ(select.SaveToFile(2, out), c.Bytes.size());
      EXPECT_EQ(ReadBytes(out), c.Bytes);
      // The binary case is only checked in the blob column; its zeros and arbitrary high bytes are
      // not meant as UTF-8 text.
      if (c.Bytes != BinaryWithZeros()) {
        // The text column holds the file's UTF-8 text; written back it is the same bytes.
        EXPECT_EQ(select.IsNull(3), c.Null);
        EXPECT_EQ(select.AsBytes(3), c.Bytes);
        EXPECT_EQ(select.AsString(3), QString::fromUtf8(c.Bytes));
      }
      select.Next();
    }
    EXPECT_TRUE(select.Eof());
  }
}

TEST_P(DataAccess, OneStatementRunPerRowStoresEachRowsValuesAndSurvivesFailedRows) {
  // One query object, its text set once, run per row as the importer runs it: the
  // values, their kinds and their sizes change from row to row, and failed rows
  // (a duplicate key, a file that vanished while it was being sent) leave the
  // statement usable for the next row.
  struct TRow {
    // Rows hold the test data and the expected outcome, so the read-back loop can skip the rows
    // that failed.
    int Id;
    QVariant Name; // null: a null parameter
    QByteArray Data;
    enum { File, Bytes, Null, Vanished } DataKind;
    // False for rows whose Execute must throw; they are left out of the read-back.
    bool Stored;
  };
  // 3 << 20 is 3,145,728 bytes, more than one 1 MiB piece.
  const QByteArray big(3 << 20, 'b');
  // Exactly 50 characters, the full width of the varchar(50) column.
  const QString longName(50, QLatin1Char('n'));
  // Row 3 (Null) and row 6 (an empty file) both carry empty Data but must read back as NULL and as
  // non-NULL respectively; the second id 1 is the duplicate-key failure.
  const QList<TRow> rows = {
      {1, QStringLiteral("one"), "first", TRow::File, true},
      {2, QVariant(), BinaryWithZeros(), TRow::Bytes, true},
      {3, QStringLiteral("three"), QByteArray(), TRow::Null, true},
      {1, QStringLiteral("duplicate"), "dup", TRow::File, false},
      {4, longName, big, TRow::File, true},
      {5, QStringLiteral("vanished"), "gone", TRow::Vanished, false},
      {6, QStringLiteral("empty"), QByteArray(), TRow::File, true},
      {7, QStringLiteral("seven"), "7", TRow::Bytes, true},
  };
  TUniQuery insert(&Conn);
  insert.SetSQL(QStringLiteral("insert into ") + Table +
                QStringLiteral(" (id, name, data) values (:id, :name, :data)"));
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Id);
    insert.ParamByName(QStringLiteral("id")).SetAsInteger(row.Id);
    if (row.Name.isNull())
      insert.ParamByName(QStringLiteral("name")).Clear();
    else
      insert.ParamByName(QStringLiteral("name")).SetAsString(row.Name.toString());
    // The reference is reused for every row; the statement text is set once above and never reset.
    TUniParam &data = insert.ParamByName(QStringLiteral("data"));
    // A file is written for every row, but only File and Vanished rows load from it.
    const QString file = WriteBytes(Dir.filePath(QStringLiteral("row%1").arg(row.Id)), row.Data);
    if (row.DataKind == TRow::Bytes)
      data.SetAsBytes(row.Data);
    else if (row.DataKind == TRow::Null)
      data.Clear();
    else
      data.LoadFromFile(file, ftBlob);
    // The file is removed after LoadFromFile and before Execute, so the expected throw shows that
    // the file's contents are read when the statement runs.
    if (row.DataKind == TRow::Vanished)
      QFile::remove(file);
    if (row.Stored) {
      insert.Execute();
      EXPECT_EQ(insert.RowsAffected(), 1);
    } else {
      // Any exception type is accepted; what matters is that the next row still executes on the
      // same statement.
      EXPECT_ANY_THROW(insert.Execute());
    }
  }
  TUniQuery select(&Conn);
  select.SetSQL(QStringLiteral("select id, name, data from ") + Table + QStringLiteral(" order by id"));
  select.Open();
  // The select is ordered by id, so the row with id 1 must be "one" and not the failed
  // "duplicate".
  for (const TRow &row : rows) {
    if (!row.Stored)
      continue;
    SCOPED_TRACE(row.Id);
    ASSERT_FALSE(select.Eof());
    EXPECT_EQ(select.AsLargeInt(0), row.Id);
    EXPECT_EQ(select.IsNull(1), row.Name.isNull());
    // For a null name, QVariant::toString() gives an empty string, and AsString of a NULL field is
    // expected to be empty too.
    EXPECT_EQ(select.AsString(1), row.Name.toString());
    EXPECT_EQ(select.IsNull(2), row.DataKind == TRow::Null);
    // A NULL blob reads back as an empty byte array, the same as the empty file of row 6.
    EXPECT_EQ(select.AsBytes(2), row.Data);
    select.Next();
  }
  EXPECT_TRUE(select.Eof());
  // pg_prepared_statements is a PostgreSQL system view, so this check only runs on that backend.
  if (GetParam() == bPostgres) {
    // The server parsed the statement into one prepared plan of this session, not
    // once per row.
    select.SetSQL(QStringLiteral("select count(*) from pg_prepared_statements where statement like '%") +
                  Table + QStringLiteral("%'"));
    select.Open();
    EXPECT_EQ(select.AsLargeInt(0), 1);
  }
}

TEST(UniConnection, ADB2DriverOrDataSourceThatIsNotThereIsExplained) {
  // Runs with its own temporary home, as the connect-string test does, where a stored client
  // folder changes which driver the provider names.
  TTempHome home;
  struct Case {
    QString Protocol;
    QString Database;
    QString Hint;
  };
  // With a server set, TCPIP builds a DRIVER= connect string and Standard builds a DSN= one, as
  // the connect-string test shows, so the two cases reach the two failure paths.
  const Case cases[] = {
      // No CLI driver folder and no driver registered under the expected name.
      {QStringLiteral("TCPIP"), QStringLiteral("SAMPLE"),
       QStringLiteral(
           "register the driver with unixODBC in /etc/odbcinst.ini under the name \"IBM DB2 ODBC DRIVER\"")},
      {QStringLiteral("Standard"), QStringLiteral("NO_SUCH_DSN"),
       QStringLiteral("No ODBC data source is named \"NO_SUCH_DSN\"")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Protocol.toStdString());
    TUniConnection connection;
    connection.ProviderName = QStringLiteral("DB2");
    connection.SpecificOptions.insert(QStringLiteral("Protocol"), c.Protocol);
    connection.Server = QStringLiteral("127.0.0.1");
    connection.Port = 50000;
    connection.Database = c.Database;
    // ADD_FAILURE is not fatal, so one case connecting does not stop the other case from running.
    try {
      connection.Connect();
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError &e) {
      EXPECT_TRUE(e.Message().contains(c.Hint)) << e.Message().toStdString();
    }
  }
}

// The query is created outside the block and the connection inside it, so the connection is
// destroyed while the query still refers to it.
TEST(UniQuery, OutlivingItsConnectionIsHarmless) {
  auto query = std::make_unique<TUniQuery>();
  {
    QTemporaryDir dir;
    TUniConnection conn;
    ASSERT_NO_FATAL_FAILURE(ConnectSQLite(conn, dir));
    query->SetConnection(&conn);
    query->SetSQL(QStringLiteral("select 1"));
    query->Open();
    EXPECT_TRUE(query->Active());
  }
  // The connection's destruction is expected to close the query and clear its link, leaving no
  // dangling pointer.
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(query->Connection(), nullptr);
  // With no connection, Open must raise EDatabaseError instead of touching the destroyed object.
  EXPECT_THROW(query->Open(), EDatabaseError);
}

TEST_P(DataAccess, StreamedValueCannotBeReadTwiceButCachedOneCan) {
  TUniQuery insert(&Conn);
  insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" (id, data) values (1, :data)"));
  insert.ParamByName(QStringLiteral("data")).SetAsBytes(QByteArray(3000, 'x'));
  insert.Execute();
  TUniQuery select(&Conn);
  // 1024 is below the 3000-byte value, so the value arrives in three pieces: 1024 + 1024 + 952.
  select.ChunkSize = 1024;
  select.SetSQL(QStringLiteral("select data from ") + Table);
  select.Open();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // Streaming the value to the device consumes it, so asking for the same field again must throw.
  EXPECT_EQ(select.SaveToDevice(0, buffer), 3000);
  EXPECT_THROW(select.AsBytes(0), EDatabaseError);
  // Closing and reopening runs the query again; a value fetched by AsBytes is then cached and can
  // be read twice.
  select.Close();
  select.Open();
  EXPECT_EQ(select.AsBytes(0), QByteArray(3000, 'x'));
  EXPECT_EQ(select.AsBytes(0), QByteArray(3000, 'x'));
}

TEST_P(DataAccess, NamedParametersTranslateOutsideQuotesAndComments) {
  QStringList names;
  EXPECT_EQ(TUniQuery::TranslateParams(QStringLiteral("select ':x', \":y\" from t where a = :a -- :c\n"
                                                      " and b = :b /* :d */ and c = :a and d::text = e"),
                                       names),
            QStringLiteral("select ':x', \":y\" from t where a = ? -- :c\n"
                           " and b = ? /* :d */ and c = ? and d::text = e"));
  // Names are listed once per occurrence, in order, so a repeated :a appears twice.
  EXPECT_EQ(names, (QStringList{"a", "b", "a"}));

  TUniQuery insert(&Conn);
  insert.SetSQL(QStringLiteral("insert into ") + Table +
                QStringLiteral(" (id, name) values (:id, ':not_a_param')"));
  // The quoted ':not_a_param' is a literal, so only :id becomes a parameter.
  ASSERT_EQ(insert.Params().size(), 1);
  // Parameter lookup ignores case: "ID" finds :id.
  insert.ParamByName(QStringLiteral("ID")).SetAsInteger(7);
  insert.Execute();
  TUniQuery select(&Conn);
  select.SetSQL(QStringLiteral("select name from ") + Table +
                QStringLiteral(" where id = :id or id = :id + 0"));
  select.ParamByName(QStringLiteral("id")).SetAsInteger(7);
  select.Open();
  ASSERT_FALSE(select.Eof());
  // Column lookup by name ignores case as well.
  EXPECT_EQ(select.AsString(QStringLiteral("NAME")), QStringLiteral(":not_a_param"));
  EXPECT_THROW(select.ParamByName(QStringLiteral("nope")), EDatabaseError);
}

TEST_P(DataAccess, RecordCountAndForwardReading) {
  Conn.ExecSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" (id, name) values (1, 'a')"));
  Conn.ExecSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" (id, name) values (2, 'b')"));
  Conn.ExecSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" (id, name) values (3, 'c')"));
  TUniQuery query(&Conn);
  query.SetSQL(QStringLiteral("select id, name from ") + Table +
               QStringLiteral(" where id >= :low order by id"));
  query.ParamByName(QStringLiteral("low")).SetAsInteger(2);
  // RecordCount is asked before Open with the parameter already bound; ids 2 and 3 satisfy id >=
  // 2.
  EXPECT_EQ(query.RecordCount(), 2);
  query.Open();
  QStringList seen;
  for (; !query.Eof(); query.Next())
    seen << QString::number(query.AsLargeInt(0)) + query.AsString(1);
  EXPECT_EQ(seen, (QStringList{"2b", "3c"}));
  EXPECT_EQ(query.Field(0).DataType, ftInteger);
}

// After a failed Open, the same query object and connection must still run a valid statement.
TEST_P(DataAccess, DriverErrorsCarryTheDriverTextAndLeaveTheConnectionUsable) {
  TUniQuery query(&Conn);
  query.SetSQL(QStringLiteral("selec nonsense from nowhere"));
  try {
    query.Open();
    FAIL() << "a syntax error must raise";
  } catch (const EDatabaseError &e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("syntax"), Qt::CaseInsensitive)) << e.what();
  }
  query.SetSQL(QStringLiteral("select count(*) from ") + Table);
  query.Open();
  EXPECT_EQ(query.AsLargeInt(0), 0);
}

TEST_P(DataAccess, ScriptRunsInOrderAndStopsAtTheFailingStatement) {
  TUniScript script(&Conn);
  // The ';' inside 'a;b' and inside the -- comment must not split statements, so the script holds
  // three: a good insert, one into a missing table, and another good insert.
  script.SQL = QStringLiteral("insert into ") + Table +
               QStringLiteral(" (id, name) values (1, 'a;b'); -- comment; here\n") +
               QStringLiteral("insert into no_such_table_x values (2);\n") + QStringLiteral("insert into ") +
               Table + QStringLiteral(" (id) values (3)");
  QString failed;
  // The handler records the failing statement and leaves the action as given, so Execute stops and
  // raises.
  script.OnError = [&failed](const EDatabaseError &, const QString &statement, TErrorAction &) {
    failed = statement;
  };
  EXPECT_THROW(script.Execute(), EDatabaseError);
  EXPECT_TRUE(failed.contains(QLatin1String("no_such_table_x")));
  TUniQuery query(&Conn);
  query.SetSQL(QStringLiteral("select id, name from ") + Table + QStringLiteral(" order by id"));
  query.Open();
  ASSERT_FALSE(query.Eof());
  EXPECT_EQ(query.AsString(1), QStringLiteral("a;b"));
  query.Next();
  // Only id 1 is present: the insert of id 3 comes after the failure and must not have run.
  EXPECT_TRUE(query.Eof()) << "the statement after the failure must not run";

  // With eaContinue the failing statement is skipped; the delete first removes id 1 so that insert
  // succeeds again, and Execute returns 2, the inserts of ids 1 and 3.
  script.OnError = [](const EDatabaseError &, const QString &, TErrorAction &action) { action = eaContinue; };
  Conn.ExecSQL(QStringLiteral("delete from ") + Table);
  EXPECT_EQ(script.Execute(), 2);
}

TEST(UniScript, SplitsAtSemicolonsOutsideQuotesAndComments) {
  // Empty statements from ";;" and trailing blanks are dropped, and the comment lines vanish, so
  // "g" stands alone.
  EXPECT_EQ(TUniScript::SplitStatements(QStringLiteral("a ';' b; \"x;y\" c;\n-- d; e\n/* f; */ g;;  ")),
            (QStringList{"a ';' b", "\"x;y\" c", "g"}));
  // A doubled quote stays inside the literal, so the ';' after it does not split.
  EXPECT_EQ(TUniScript::SplitStatements(QStringLiteral("select 'it''s; fine' from t")),
            (QStringList{"select 'it''s; fine' from t"}));
  EXPECT_TRUE(TUniScript::SplitStatements(QStringLiteral(" ; -- only a comment")).isEmpty());
}

TEST_P(DataAccess, MetadataKindsDescribeTheTable) {
  Conn.ExecSQL(QStringLiteral("create unique index ") + Table + QStringLiteral("_nm on ") + Table +
               QStringLiteral(" (name, id)"));
  // PostgreSQL tables live in the public schema; SQLite has none, so its restriction is empty.
  // Restrictions take quoted identifiers, while results come back unquoted.
  const QString schema = GetParam() == bPostgres ? QStringLiteral("\"public\"") : QString();
  const QString table = QLatin1Char('"') + Table + QLatin1Char('"');
  TUniMetaData meta(&Conn);
  meta.MetaDataKind = QStringLiteral("Tables");
  meta.Restrictions[QStringLiteral("TABLE_SCHEMA")] = schema;
  meta.Restrictions[QStringLiteral("TABLE_TYPE")] = QStringLiteral("TABLE");
  meta.Open();
  QStringList tables;
  for (; !meta.Eof(); meta.Next())
    tables << meta.FieldByName(QStringLiteral("TABLE_NAME"));
  EXPECT_TRUE(tables.contains(Table)) << tables.join(",").toStdString();

  // Restrictions are kept between kinds: TABLE_NAME set here also narrows the Indexes,
  // IndexColumns and PrimaryKeys lookups below.
  meta.MetaDataKind = QStringLiteral("Columns");
  meta.Restrictions[QStringLiteral("TABLE_NAME")] = table;
  meta.Open();
  QStringList columns;
  for (; !meta.Eof(); meta.Next())
    columns << meta.FieldByName(QStringLiteral("COLUMN_NAME")) + QLatin1Char('/') +
                   meta.FieldByName(QStringLiteral("NULLABLE"));
  // Columns come in table order; only id is declared not null, so its NULLABLE is 0.
  EXPECT_EQ(columns, (QStringList{"id/0", "name/1", "data/1", "txt/1"}));

  meta.MetaDataKind = QStringLiteral("Indexes");
  meta.Open();
  QStringList indexes;
  for (; !meta.Eof(); meta.Next())
    indexes << meta.FieldByName(QStringLiteral("INDEX_NAME")) + QLatin1Char('/') +
                   meta.FieldByName(QStringLiteral("UNIQUE"));
  EXPECT_TRUE(indexes.contains(Table + QStringLiteral("_nm/1"))) << indexes.join(",").toStdString();

  meta.MetaDataKind = QStringLiteral("IndexColumns");
  meta.Open();
  QStringList indexColumns;
  for (; !meta.Eof(); meta.Next())
    if (meta.FieldByName(QStringLiteral("INDEX_NAME")) == Table + QStringLiteral("_nm"))
      indexColumns << meta.FieldByName(QStringLiteral("COLUMN_NAME"));
  // Index columns follow the index definition (name, id), not the table's column order.
  EXPECT_EQ(indexColumns, (QStringList{"name", "id"}));

  meta.MetaDataKind = QStringLiteral("PrimaryKeys");
  meta.Open();
  // The key is the single column id, so exactly one row with KEY_SEQ 1.
  ASSERT_EQ(meta.RecordCount(), 1);
  EXPECT_EQ(meta.FieldByName(QStringLiteral("COLUMN_NAME")), QStringLiteral("id"));
  EXPECT_EQ(meta.FieldByName(QStringLiteral("KEY_SEQ")), QStringLiteral("1"));

  meta.MetaDataKind = QStringLiteral("Nonsense");
  EXPECT_THROW(meta.Open(), EDatabaseError);
}

// Every TEST_P runs twice, once per backend, with the suffix from BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, DataAccess, testing::Values(bPostgres, bSQLite), BackendName);

TEST(UniConnection, LogonFailuresRaiseTheDriverText) {
  TPgSettings pg;
  // ReadPgSettings returns an empty string on success; otherwise its text is shown with the hint
  // to start the services.
  ASSERT_TRUE(ReadPgSettings(pg).isEmpty()) << "run `source scripts/start-services.sh` first";
  struct TCase {
    const char *Name;
    QString Database, Password, Server, Expected;
  };
  // The DB2 provider is used for every case: without a Server it builds a DSN= string, so the
  // PostgreSQL DSN is reached through it.
  const QList<TCase> cases = {
      {"wrong password", pg.Dsn, QStringLiteral("wrong"), QString(),
       QStringLiteral("password authentication failed")},
      {"unknown DSN", QStringLiteral("no_such_dsn_gravelin"), pg.Password, QString(),
       QStringLiteral("Data source name not found")},
      // TCPIP names the DB2 driver, which is not installed here: the driver manager says so.
      {"TCPIP without DB2 driver", QStringLiteral("SAMPLE"), pg.Password, QStringLiteral("127.0.0.1"),
       QStringLiteral("IBM DB2 ODBC DRIVER")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TUniConnection conn;
    conn.ProviderName = QStringLiteral("DB2");
    conn.Database = c.Database;
    conn.Server = c.Server;
    conn.Port = 50000;
    conn.Username = pg.User;
    conn.Password = c.Password;
    try {
      conn.Connect();
      ADD_FAILURE() << "connect must fail";
    } catch (const EDatabaseError &e) {
      EXPECT_TRUE(e.Message().contains(c.Expected, Qt::CaseInsensitive)) << e.what();
      // The password is not allowed to appear in the error message, whether it was the wrong one
      // or the real one.
      EXPECT_FALSE(e.Message().contains(c.Password)) << "the password must not appear in the message";
    }
    // A failed Connect leaves the connection closed.
    EXPECT_FALSE(conn.Connected());
  }
}

TEST(UniConnection, SQLiteFileThatCannotBeOpenedFails) {
  TUniConnection conn;
  conn.ProviderName = QStringLiteral("SQLite");
  // A database file in a folder that does not exist cannot be opened.
  conn.Database = QStringLiteral("/nonexistent-folder-gravelin/x.db");
  EXPECT_THROW(conn.Connect(), EDatabaseError);
  EXPECT_FALSE(conn.Connected());
}

TEST(FieldTypeMap, OdbcAndDb2CodesMapToFieldKinds) {
  struct TCase {
    int SqlType;
    TFieldType Expected;
  };
  const QList<TCase> cases = {{SQL_CHAR, ftFixedChar},
                              {SQL_VARCHAR, ftString},
                              {SQL_LONGVARCHAR, ftMemo},
                              {SQL_WVARCHAR, ftWideString},
                              {SQL_WLONGVARCHAR, ftWideMemo},
                              {SQL_SMALLINT, ftSmallint},
                              {SQL_INTEGER, ftInteger},
                              {SQL_BIGINT, ftLargeint},
                              {SQL_DOUBLE, ftFloat},
                              {SQL_DECIMAL, ftFMTBcd},
                              {SQL_TYPE_DATE, ftDate},
                              {SQL_TYPE_TIMESTAMP, ftDateTime},
                              {SQL_BINARY, ftBytes},
                              {SQL_VARBINARY, ftVarBytes},
                              {SQL_LONGVARBINARY, ftBlob},
                              {-98 /* BLOB */, ftBlob},
                              {-99 /* CLOB */, ftMemo},
                              {-350 /* DBCLOB */, ftWideMemo},
                              {-95 /* GRAPHIC */, ftFixedWideChar},
                              {-96 /* VARGRAPHIC */, ftWideString},
                              {-97 /* LONG VARGRAPHIC */, ftWideMemo},
                              {-370 /* XML */, ftWideMemo},
                              {12345, ftUnknown}};
  // Codes the map does not know, such as 12345, give ftUnknown.
  for (const TCase &c : cases)
    EXPECT_EQ(MapOdbcFieldType(c.SqlType), c.Expected) << c.SqlType;

  TColumnDescription column;
  column.SqlType = SQL_WLONGVARCHAR;
  TDB2UniProvider db2;
  // Without UseUnicode, a wide long-varchar description is mapped as a plain memo.
  EXPECT_EQ(db2.MapFieldType(column), ftMemo) << "without UseUnicode a wide description is a plain memo";
  column.UseUnicode = true;
  EXPECT_EQ(db2.MapFieldType(column), ftWideMemo);
  // The type name dbclob selects a wide memo even with UseUnicode off.
  column.TypeName = QStringLiteral("dbclob");
  column.UseUnicode = false;
  EXPECT_EQ(db2.MapFieldType(column), ftWideMemo);

  // sqliteodbc describes a BLOB as a 255-byte binary and a CLOB as a short varchar.
  TSQLiteUniProvider sqlite;
  // Reset so TypeName and UseUnicode from the DB2 checks don't carry into the SQLite ones.
  column = TColumnDescription();
  column.SqlType = SQL_BINARY;
  column.Size = 255;
  column.TypeName = QStringLiteral("BLOB");
  // The type name decides here: a BINARY of size 255 named BLOB is a blob, a VARCHAR named clob is
  // a memo, and varchar(20) stays a string.
  EXPECT_EQ(sqlite.MapFieldType(column), ftBlob);
  column.SqlType = SQL_VARCHAR;
  column.TypeName = QStringLiteral("clob");
  EXPECT_EQ(sqlite.MapFieldType(column), ftMemo);
  column.TypeName = QStringLiteral("varchar(20)");
  EXPECT_EQ(sqlite.MapFieldType(column), ftString);
  // Every kind from ftUnknown through ftSingle is checked, and IsLobFieldType must be true for
  // exactly the ten listed ones.
  for (int t = ftUnknown; t <= ftSingle; ++t)
    EXPECT_EQ(IsLobFieldType(TFieldType(t)),
              QList<TFieldType>({ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
                                 ftTypedBinary, ftOraBlob, ftOraClob, ftWideMemo})
                  .contains(TFieldType(t)));
  EXPECT_EQ(FieldTypeName(ftSingle), QStringLiteral("ftSingle"));
  // The numeric value is pinned, so reordering the enum fails this test.
  EXPECT_EQ(int(ftSingle), 51);
}

TEST(UniProvider, ConnectStringsKeepValuesInsideTheirKeywords) {
  TTempHome home;
  TUniConnection conn;
  conn.ProviderName = QStringLiteral("DB2");
  conn.Database = QStringLiteral("SAMPLE");
  conn.Username = QStringLiteral("db2inst1");
  conn.Password = QStringLiteral("p;w}d");
  TDB2UniProvider db2;
  // A value holding ';' or '}' is wrapped in braces with each '}' doubled: p;w}d becomes {p;w}}d}.
  EXPECT_EQ(db2.BuildConnectString(conn), QStringLiteral("DSN=SAMPLE;UID=db2inst1;PWD={p;w}}d};"));

  // Setting a Server switches to the DRIVER= form with host, port and PROTOCOL=TCPIP in place of
  // DSN=.
  conn.Server = QStringLiteral("db.example");
  conn.Port = 50000;
  EXPECT_EQ(db2.BuildConnectString(conn),
            QStringLiteral("DRIVER={IBM DB2 ODBC DRIVER};DATABASE=SAMPLE;HOSTNAME=db.example;PORT=50000;"
                           "PROTOCOL=TCPIP;UID=db2inst1;PWD={p;w}}d};"));
  // A stored client folder that holds the driver library is used instead.
  const QString folder = home.File(QStringLiteral("clidriver"));
  // The folder counts only if the driver library exists in it, so a placeholder file is written at
  // that path.
  WriteBytes(folder + QStringLiteral("/lib/libdb2o.so"), "x");
  // Stores the folder in the settings key the provider reads; the temporary home keeps it out of
  // the real settings.
  RegWriteString(QStringLiteral("Software\\Tallowmark\\DB2List"), QStringLiteral("CLIDriverFolder"), folder);
  EXPECT_TRUE(
      db2.BuildConnectString(conn).startsWith(QStringLiteral("DRIVER={") + folder + "/lib/libdb2o.so};"));
  // Protocol Standard returns to the DSN form even though a Server is set.
  conn.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
  EXPECT_TRUE(db2.BuildConnectString(conn).startsWith(QStringLiteral("DSN=SAMPLE;")));

  TUniConnection file;
  file.Database = QStringLiteral("/tmp/a;b.db");
  // The SQLite path is wrapped in braces so its ';' stays inside the Database value.
  EXPECT_EQ(TSQLiteUniProvider().BuildConnectString(file),
            QStringLiteral("DRIVER={SQLite3};Database={/tmp/a;b.db};Timeout=5000;StepAPI=1;"));
  EXPECT_THROW(TUniProviders::Create(QStringLiteral("Nope")), EDatabaseError);
}

TEST(UniConnection, TheLinksReasonJoinsOnlyErrorsOfALostConnection) {
  TUniConnection conn;
  ASSERT_NO_FATAL_FAILURE(ConnectPg(conn));
  QString reason = QStringLiteral("SSH tunnel x: The SSH session was closed by the server.");
  conn.LinkDiagnosis = [&reason] { return reason; };
  // Returns the message and SQLSTATE of a failed Open, or two empty strings if the statement
  // succeeded.
  const auto failure = [&conn](const QString &sql) {
    TUniQuery query(&conn);
    query.SetSQL(sql);
    try {
      query.Open();
    } catch (const EDatabaseError &e) {
      return std::pair{e.Message(), e.SqlState};
    }
    return std::pair{QString(), QString()};
  };
  // A statement error is the statement's own.
  const auto [syntax, syntaxState] = failure(QStringLiteral("select from where"));
  EXPECT_FALSE(syntax.isEmpty());
  EXPECT_FALSE(syntax.contains(reason)) << syntax.toStdString();

  // The server ends the session and says why (SQLSTATE 57P01): its own text is enough.
  TUniQuery pidQuery(&conn);
  pidQuery.SetSQL(QStringLiteral("select pg_backend_pid()"));
  pidQuery.Open();
  const qint64 pid = pidQuery.AsLargeInt(0);
  pidQuery.Close();
  TUniConnection other;
  ASSERT_NO_FATAL_FAILURE(ConnectPg(other));
  other.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
  // The server's termination notice already explains the loss, so the reason is not appended.
  const auto [ended, endedState] = failure(QStringLiteral("select 1"));
  EXPECT_FALSE(ended.isEmpty());
  EXPECT_FALSE(ended.contains(reason)) << ended.toStdString();

  // The driver cannot reach the server (SQLSTATE 08001): its text, then why.
  QTemporaryDir dir;
  // Listening on port 0 takes a free port; the server closes when the block ends, so the port is
  // known and nothing listens on it.
  int closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // The current ini is copied with one added data source that points at the closed port; the
  // variable is restored at the end.
  const QByteArray oldIni = qgetenv("ODBCINI");
  const QString ini = dir.filePath(QStringLiteral("odbc.ini"));
  WriteBytes(ini, ReadBytes(QString::fromLocal8Bit(oldIni)) +
                      "\n[gravelin_closed]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" +
                      QByteArray::number(closedPort) + "\nDatabase=x\n");
  qputenv("ODBCINI", ini.toLocal8Bit());
  TUniConnection unreachable;
  // With no Server, the DB2 provider connects by DSN, here the data source just added.
  unreachable.ProviderName = QStringLiteral("DB2");
  unreachable.Database = QStringLiteral("gravelin_closed");
  unreachable.Username = QStringLiteral("x");
  unreachable.LinkDiagnosis = [&reason] { return reason; };
  // Two passes: once with a reason and once with an empty one.
  for (const QString &known : {reason, QString()}) {
    reason = known;
    try {
      unreachable.Connect();
      ADD_FAILURE() << "connect must fail";
    } catch (const EDatabaseError &e) {
      EXPECT_TRUE(e.SqlState.startsWith(QLatin1String("08"))) << e.SqlState.toStdString() << e.what();
      if (known.isEmpty()) {
        // An empty reason adds nothing, not even the separating newline.
        EXPECT_FALSE(e.Message().endsWith(QLatin1Char('\n'))) << e.what();
      } else {
        // The message is the driver's text, a newline, then the reason.
        EXPECT_TRUE(e.Message().endsWith(QLatin1Char('\n') + reason)) << e.what();
        EXPECT_GT(e.Message().size(), reason.size() + 1) << e.what(); // the driver's text comes first
      }
    }
  }
  // Restores the variable so later tests see the original ini.
  qputenv("ODBCINI", oldIni);
}
