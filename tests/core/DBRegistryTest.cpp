/*
 * Tests the name-based class registry, the object factory that builds each database kind's session
 * objects from it, and the helpers those objects use. TRttiUtil maps "Unit.TClass" names to
 * classes. TDBObjectFactory looks up the provider, helper and dictionary for a kind such as "DB2"
 * or "SQLite" and wires them to one connection. The remaining tests check the SQL text of the DB2,
 * SQLite and base helpers, connection descriptions, numeric field kinds, multi-statement
 * execution, the DB2 server version check, and the import default read from config.ini.
 */
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/UniProvider.h"
#include "db/DB2DBDictionary.h"
#include "db/DB2RecordCounter.h"
#include "db/DBFacade.h"
#include "db/DBHelper.h"
#include "db/DBImportSettings.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "db/DBUtil.h"
#include "db/RttiUtil.h"
#include "db/SqlExecutor.h"
#include "log/Logger.h"
#include "log/MemoryLogAppender.h"
#include "support/DatabaseSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Turns any std::exception thrown by call into its message through ExceptionMessage. The "<no
// exception>" text makes a missing throw show up in the EXPECT_EQ output.
QString MessageOf(const std::function<void()> &call) {
  try {
    call();
  } catch (const std::exception &e) {
    return ExceptionMessage(e);
  }
  return QStringLiteral("<no exception>");
}
} // namespace

TEST(RttiUtil, KindClassesAreRegisteredUnderTheirQualifiedNames) {
  InitializeDBModule();
  const QStringList names = TRttiUtil::RegisteredNames();
  const QStringList db2 = {"DB2UniProvider.TDB2UniProvider", "UDB2DBHelper.TDB2DBHelper",
                           "UDB2DBDictionary.TDB2DBDictionary"};
  // Each name must appear after the previous one, starting from -1. Because indexOf gives -1 for a
  // missing name, this checks both presence and the order provider, helper, dictionary.
  qsizetype last = -1;
  for (const QString &name : db2) {
    const qsizetype at = names.indexOf(name);
    EXPECT_GT(at, last) << name.toStdString() << " missing or out of order";
    last = at;
  }
  EXPECT_EQ(TRttiUtil::CreateObject("UDB2DBHelper.TDB2DBHelper")->ClassName(),
            QStringLiteral("TDB2DBHelper"));
  EXPECT_EQ(TRttiUtil::CreateComponent("DB2UniProvider.TDB2UniProvider", nullptr)->ClassName(),
            QStringLiteral("TDB2UniProvider"));
  // InitializeDBModule registers the SQLite dictionary as well.
  EXPECT_EQ(TRttiUtil::CreateObject("USQLiteDBDictionary.TSQLiteDBDictionary")->ClassName(),
            QStringLiteral("TSQLiteDBDictionary"));
}

TEST(RttiUtil, UnknownNameIsLoggedAndRaised) {
  TMemoryLogAppender log;
  TLog::Global()->AddAppender(&log);
  EXPECT_EQ(MessageOf([] { TRttiUtil::CreateObject("UNope.TNope"); }),
            QStringLiteral("Can not find class type: UNope.TNope"));
  EXPECT_EQ(MessageOf([] { TRttiUtil::CreateComponent("UNope.TNope", nullptr); }),
            QStringLiteral("Can not find class type: UNope.TNope"));
  // Each failed lookup logs one line, so two calls give two lines.
  ASSERT_EQ(log.Lines().size(), 2);
  EXPECT_TRUE(log.Lines()[0].contains(QLatin1String("[error]\tCan not find class type: UNope.TNope")))
      << log.Lines()[0].toStdString();
}

TEST(RttiUtil, WrongBaseClassGivesTheCastError) {
  // Registers a helper class under a dictionary name. The lookup succeeds, and the typed create
  // then fails at the cast, naming the requested base and the real class.
  TRttiUtil::RegisterClass<TDB2DBHelper>("UWrongDBDictionary.TWrongDBDictionary");
  TMemoryLogAppender log;
  TLog::Global()->AddAppender(&log);
  EXPECT_EQ(MessageOf([] {
              TRttiUtil::CreateObjectAs<TDBDictionary>("UWrongDBDictionary.TWrongDBDictionary",
                                                       "TDBDictionary");
            }),
            QStringLiteral("Cast Error: TObject to TDBDictionary, Real type: TDB2DBHelper"));
  TRttiUtil::RegisterClass<TSQLiteUniProvider>("UWrongDBHelper.TWrongDBHelper");
  EXPECT_EQ(MessageOf([] {
              TRttiUtil::CreateComponentAs<TDBHelper>("UWrongDBHelper.TWrongDBHelper", nullptr, "TDBHelper");
            }),
            QStringLiteral("Cast Error: TComponent to TDBHelper, Real type: TSQLiteUniProvider"));
  EXPECT_TRUE(log.Lines().isEmpty()) << "cast errors are not logged";
}

TEST(DBObjectFactory, UnknownKindFailsAtTheProviderLookup) {
  InitializeDBModule();
  TMemoryLogAppender log;
  TLog::Global()->AddAppender(&log);
  // The factory's first lookup is the provider, named "<kind>UniProvider.T<kind>UniProvider". Kind
  // "X" fails there and logs one line.
  EXPECT_EQ(MessageOf([] { TDBObjectFactory factory("X"); }),
            QStringLiteral("Can not find class type: XUniProvider.TXUniProvider"));
  ASSERT_EQ(log.Lines().size(), 1);
  EXPECT_TRUE(
      log.Lines()[0].contains(QLatin1String("[error]\tCan not find class type: XUniProvider.TXUniProvider")));
}

TEST(DBObjectFactory, BuildsTheSessionObjectsOfTheKind) {
  InitializeDBModule();
  for (const QString kind : {QStringLiteral("DB2"), QStringLiteral("SQLite")}) {
    SCOPED_TRACE(kind.toStdString());
    TDBObjectFactory factory(kind);
    EXPECT_EQ(factory.GetDBType(), kind);
    ASSERT_NE(factory.GetConnection(), nullptr);
    // For every kind, the connection's provider name equals the kind, login prompting is off, and
    // the factory leaves the connection closed.
    EXPECT_EQ(factory.GetConnection()->ProviderName, kind);
    EXPECT_FALSE(factory.GetConnection()->LoginPrompt);
    EXPECT_FALSE(factory.GetConnection()->Connected());
    EXPECT_EQ(factory.GetProvider()->ClassName(), QStringLiteral("T") + kind + QStringLiteral("UniProvider"));
    EXPECT_EQ(factory.GetDBDictionary()->ClassName(),
              QStringLiteral("T") + kind + QStringLiteral("DBDictionary"));
    EXPECT_EQ(factory.GetDBDictionary()->Helper()->ClassName(),
              QStringLiteral("T") + kind + QStringLiteral("DBHelper"));
    // The dictionary and the executor both use the factory's one connection.
    EXPECT_EQ(factory.GetDBDictionary()->Connection(), factory.GetConnection());
    auto *executor = dynamic_cast<TUniSqlExecutor *>(factory.GetSqlExecutor());
    ASSERT_NE(executor, nullptr);
    EXPECT_EQ(executor->Connection(), factory.GetConnection());
  }
}

TEST(DBFacade, LogoffClosesTheFactoryConnection) {
  InitializeDBModule();
  TDBObjectFactory factory("DB2");
  TDBFacade facade;
  facade.UseDBObjectFactory(&factory);
  EXPECT_FALSE(facade.IsConnected());
  EXPECT_TRUE(facade.Logoff()) << "log-off of a closed connection succeeds";
  ASSERT_NO_FATAL_FAILURE(ConnectPg(*factory.GetConnection()));
  EXPECT_TRUE(facade.IsConnected());
  EXPECT_TRUE(facade.Logoff());
  EXPECT_FALSE(factory.GetConnection()->Connected());
}

TEST(DBUtil, NamesDescriptionsAndNumericKinds) {
  // GetDBClassName builds "U<kind><part>.T<kind><part>". For example, "DB2" with "TableCreator"
  // gives "UDB2TableCreator.TDB2TableCreator".
  EXPECT_EQ(GetDBClassName("DB2", "DBDictionary"), QStringLiteral("UDB2DBDictionary.TDB2DBDictionary"));
  EXPECT_EQ(GetDBClassName("DB2", "TableCreator"), QStringLiteral("UDB2TableCreator.TDB2TableCreator"));

  struct TCase {
    QString User, Server;
    int Port;
    QString Database, Expected;
  };
  // Pieces that are empty or zero are left out, as the cases show. User "u" with database "SAMPLE"
  // gives "u@SAMPLE", and server "host" with port 50000 gives "host:50000".
  const QList<TCase> cases = {{"db2admin", "host", 50000, "SAMPLE", "db2admin@host:50000:SAMPLE"},
                              {"", "host", 0, "", "host"},
                              {"", "", 0, "", ""},
                              {"u", "", 0, "SAMPLE", "u@SAMPLE"},
                              {"", "host", 50000, "", "host:50000"}};
  for (const TCase &c : cases) {
    TUniConnection connection;
    connection.Username = c.User;
    connection.Server = c.Server;
    connection.Port = c.Port;
    connection.Database = c.Database;
    EXPECT_EQ(GetConnectionDescription(connection), c.Expected);
  }

  const QList<TFieldType> numeric = {ftSmallint, ftInteger, ftWord,     ftFloat,   ftCurrency,
                                     ftBCD,      ftAutoInc, ftLargeint, ftShortint};
  // Every field type from ftUnknown to ftSingle counts as numeric exactly when it is in the list
  // above. ftFMTBcd is checked on its own and is not numeric.
  for (int t = ftUnknown; t <= ftSingle; ++t)
    EXPECT_EQ(IsNumericFieldType(TFieldType(t)), numeric.contains(TFieldType(t)))
        << FieldTypeName(TFieldType(t)).toStdString();
  EXPECT_FALSE(IsNumericFieldType(ftFMTBcd));
}

TEST(DBHelper, EveryNameIsOneIdentifier) {
  // Every input comes out as one quoted identifier. A name already in double quotes with only
  // doubled quotes inside is kept as it is. Anything else has each double quote doubled and is
  // then wrapped, so "S"."T" becomes a single identifier, not a schema and table pair.
  const std::vector<std::pair<QString, QString>> cases = {
      {"imp", "\"imp\""},
      {"\"Mixed Case\"", "\"Mixed Case\""},
      {"\"a\"\"b\"", "\"a\"\"b\""},
      {"imp\" where 1=0; delete from \"victim", "\"imp\"\" where 1=0; delete from \"\"victim\""},
      {"data\" = \"data\", \"folder\"/**/", "\"data\"\" = \"\"data\"\", \"\"folder\"\"/**/\""},
      {"\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
      {"\"S\".\"T\"", "\"\"\"S\"\".\"\"T\"\"\""},
      {"\"", "\"\"\"\""},
      {"\"\"", "\"\"\"\"\"\""},
  };
  TDB2DBHelper db2;
  TSQLiteDBHelper sqlite;
  for (const auto &[name, quoted] : cases) {
    // Both helpers quote names alike.
    EXPECT_EQ(db2.QuoteName(name), quoted) << name.toStdString();
    EXPECT_EQ(sqlite.QuoteName(name), quoted) << name.toStdString();
  }
}

TEST(DBHelper, DB2Dialect) {
  TDB2DBHelper db2;
  EXPECT_EQ(db2.QuoteName("T1"), QStringLiteral("\"T1\""));
  EXPECT_EQ(db2.QuoteName("\"Pre\""), QStringLiteral("\"Pre\""));
  // The schema is trimmed, and a blank schema leaves only the quoted table.
  EXPECT_EQ(db2.GetQualifiedName(" S ", "T"), QStringLiteral("\"S\".\"T\""));
  EXPECT_EQ(db2.GetQualifiedName("  ", "T"), QStringLiteral("\"T\""));
  EXPECT_EQ(db2.EscapeText("it's 'x'"), QStringLiteral("it''s ''x''"));
  // DB2 limits rows with a "fetch first n rows only" suffix and SQLite with "limit n". The base
  // helper returns the SQL unchanged.
  EXPECT_EQ(db2.LimitRows("select * from t", 10), QStringLiteral("select * from t fetch first 10 rows only"));
  EXPECT_EQ(db2.GetStringToDateFunction(), QStringLiteral("TIMESTAMP_FORMAT"));
  EXPECT_EQ(db2.GetServerTimeSql(), QStringLiteral("select current time from (values 1) as test"));
  EXPECT_EQ(db2.GetParamMarker("a"), QStringLiteral(":a"));
  EXPECT_EQ(db2.GetWideClobTypeName(), QStringLiteral("CLOB"));
  EXPECT_EQ(db2.GetBlobTypeName(), QStringLiteral("BLOB"));
  // The merge text uses CRLF line breaks and tab indents. Values go in as written, such as 'a' and
  // ?. Every column, the key included, is set on a match.
  EXPECT_EQ(
      db2.GetMergeSql("S", "T", "ID", {"ID"}, {"1"}),
      QStringLiteral(
          "MERGE INTO \"S\".\"T\" AS tab\r\nUSING (VALUES\r\n\t(1)\r\n) AS merge (\"ID\")\r\n"
          "ON tab.\"ID\" = merge.\"ID\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET tab.\"ID\"=merge.\"ID\"\r\n"
          "WHEN NOT MATCHED THEN\r\n\tINSERT (\"ID\")\r\n\tVALUES (merge.\"ID\")"));
  EXPECT_EQ(db2.GetMergeSql("", "T", "K", {"K", "V"}, {"'a'", "?"}),
            QStringLiteral(
                "MERGE INTO \"T\" AS tab\r\nUSING (VALUES\r\n\t('a',?)\r\n) AS merge (\"K\",\"V\")\r\n"
                "ON tab.\"K\" = merge.\"K\"\r\nWHEN MATCHED THEN\r\n\tUPDATE SET "
                "tab.\"K\"=merge.\"K\",tab.\"V\"=merge.\"V\"\r\n"
                "WHEN NOT MATCHED THEN\r\n\tINSERT (\"K\",\"V\")\r\n\tVALUES (merge.\"K\",merge.\"V\")"));

  // The base helper neither quotes nor limits. Asking it for merge SQL raises a message naming its
  // class.
  TDBHelper base;
  EXPECT_EQ(base.QuoteName("T"), QStringLiteral("T"));
  EXPECT_EQ(base.LimitRows("q", 5), QStringLiteral("q"));
  EXPECT_EQ(MessageOf([&] { base.GetMergeSql("", "T", "K", {}, {}); }),
            QStringLiteral("Class: TDBHelper Should implement GetMergeSql"));
  TSQLiteDBHelper sqlite;
  EXPECT_EQ(sqlite.LimitRows("select 1", 3), QStringLiteral("select 1 limit 3"));
  EXPECT_EQ(sqlite.GetStringToDateFunction(), QString());
}

TEST(DBHelper, HelperWithoutItsDateFunctionSaysSo) {
  // This helper says it uses a date function but supplies none, so asking for one raises. Only the
  // fixed start and end of the message are checked.
  struct TNoFunction : TDBHelper {
    bool UsesStringToDateFunction() const override { return true; }
  } helper;
  EXPECT_TRUE(MessageOf([&] {
                helper.GetStringToDateFunction();
              }).endsWith(" Should implement GetStringToDateFunction"));
  EXPECT_TRUE(MessageOf([&] { helper.GetStringToDateFunction(); }).startsWith("Class: "));
}

TEST(SqlExecutor, SecondStatementFailureRaisesAfterTheFirstRan) {
  for (int backend = 0; backend < 2; ++backend) {
    SCOPED_TRACE(backend == 0 ? "PostgreSQL" : "SQLite");
    QTemporaryDir dir;
    TUniConnection conn;
    if (backend == 0)
      ASSERT_NO_FATAL_FAILURE(ConnectPg(conn));
    else
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(conn, dir));
    const QString table = UniqueName(QStringLiteral("exec"));
    TUniSqlExecutor executor;
    executor.SetConnection(&conn);
    EXPECT_TRUE(executor.Execute(QStringLiteral("create table ") + table + QStringLiteral(" (id integer);")));
    QString message;
    try {
      // A three-statement script with a broken middle statement raises with the driver's syntax
      // message.
      executor.Execute(QStringLiteral("insert into ") + table +
                       QStringLiteral(" values (1);\nselec broken;\ninsert into ") + table +
                       QStringLiteral(" values (3)"));
      ADD_FAILURE() << "must raise";
    } catch (const EGravelin &e) {
      message = e.Message();
    }
    EXPECT_TRUE(message.contains(QLatin1String("syntax"), Qt::CaseInsensitive)) << message.toStdString();
    // A dictionary without a connection counts 0 records.
    EXPECT_EQ(TDB2DBDictionary().GetRecordCount(QString()), 0) << "a dictionary without connection answers 0";
    TUniQuery query(&conn);
    query.SetSQL(QStringLiteral("select id from ") + table + QStringLiteral(" order by id"));
    query.Open();
    // Only row 1 is present. The first insert ran and stayed, and the third never ran.
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.AsLargeInt(0), 1);
    query.Next();
    EXPECT_TRUE(query.Eof());
    query.Close();
    conn.ExecSQL(QStringLiteral("drop table ") + table);
  }
}

TEST(DB2RecordCounter, ServerVersionDecidesTheCheck) {
  TUniConnection pg;
  ASSERT_NO_FATAL_FAILURE(ConnectPg(pg));
  TDB2DBHelper helper;
  // On PostgreSQL the version check passes, and the counter does not report version 6.
  EXPECT_TRUE(helper.CheckServerVersion(&pg));
  TDB2RecordCounter counter;
  counter.SetConnection(&pg);
  EXPECT_FALSE(counter.IsVersion6());
  EXPECT_EQ(counter.Version(), QStringLiteral("11050800"));

  // A catalog that says version 6, and one without the catalog at all.
  QTemporaryDir dir;
  TUniConnection sqlite;
  ASSERT_NO_FATAL_FAILURE(ConnectSQLite(sqlite, dir));
  // SQLite has no sysibm catalog. The version query fails, and the check then answers true.
  EXPECT_TRUE(helper.CheckServerVersion(&sqlite)) << "a failing version query answers true";
  // Attaching a second database under the name sysibm makes sysibm.sysversions resolvable.
  sqlite.ExecSQL(QStringLiteral("attach database '") + dir.filePath("sysibm.db") +
                 QStringLiteral("' as sysibm"));
  sqlite.ExecSQL(QStringLiteral("create table sysibm.sysversions (VERSIONNUMBER integer)"));
  sqlite.ExecSQL(QStringLiteral("insert into sysibm.sysversions values (6010500)"));
  EXPECT_FALSE(helper.CheckServerVersion(&sqlite));
}

TEST(DBImportSettings, DefaultFieldTypeComesFromConfigIni) {
  TTempHome home;
  // Load has to be called again to pick up a changed file. With no file, DefaultFieldType is
  // empty.
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType, QString());
  // The file goes to DB2Gravelin/config.ini under the config path. Only the DBImport section's key
  // is read from it.
  WriteBytes(home.ConfigPath() + QStringLiteral("/DB2Gravelin/config.ini"),
             "[Export]\nX=1\n[DBImport]\nDefaultFieldType=VARCHAR(200)\n");
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType, QStringLiteral("VARCHAR(200)"));
}
