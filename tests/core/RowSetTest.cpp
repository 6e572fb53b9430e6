/*
 * Tests the row set against each backend the suite is instantiated with, and tests the free
 * functions that parse and rewrite a select statement. The fixture connects in SetUp and creates
 * uniquely named tables and views, recording them in Tables and Views. TearDown drops them, views
 * first because each view here is built over a test table. A test opens a TRowSet through OpenOn
 * and drives it by navigation, edit, insert, delete and post. It then compares what the row set
 * shows with what a separate TUniQuery on the same connection reads back through Scalar. The
 * SelectSource tests need no database and compare expected strings, where an empty expected string
 * marks a statement the function does not rewrite.
 */
#include "dataaccess/RowSet.h"
#include "dataaccess/Connection.h"
#include "db/RowSetSource.h"
#include "support/DatabaseSupport.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Parameterised by backend, so every test body runs once for each value listed in
// INSTANTIATE_TEST_SUITE_P at the end of the file.
class RowSetTest : public testing::TestWithParam<TBackend> {
protected:
  // ASSERT_NO_FATAL_FAILURE makes a failed connection end SetUp, so gtest skips the test body
  // instead of running it without a connection.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam(), Conn, Dir, Dict)); }
  void TearDown() override {
    // Each drop runs only while the connection is open, so TearDown issues no statements on a
    // closed connection.
    for (const QString &view : std::as_const(Views))
      if (Conn.Connected())
        Conn.ExecSQL(QStringLiteral("drop view ") + view);
    // Tables are dropped after the views that select from them.
    for (const QString &table : std::as_const(Tables))
      if (Conn.Connected())
        Conn.ExecSQL(QStringLiteral("drop table ") + table);
  }
  // The column list is pasted verbatim between the parentheses, and the generated name is recorded
  // so TearDown drops the table.
  QString MakeTable(const QString &stem, const QString &columns) {
    const QString name = UniqueName(stem);
    Conn.ExecSQL(QStringLiteral("create table ") + name + QStringLiteral(" (") + columns + QLatin1Char(')'));
    Tables << name;
    return name;
  }
  // A table of n rows: id key, name, a blob that is null, empty or some bytes.
  QString MakeLobTable(int rows, bool withKey = true) {
    // With withKey false, id gets no primary key, so the row set's UpdateTable reports no key
    // fields, as AKeylessWriteLeavesTheRestOfTheResultUnfetchedAndShowsTheNewValue asserts.
    const QString table =
        MakeTable(QStringLiteral("rs"), QStringLiteral("id integer not null") +
                                            QString(withKey ? QStringLiteral(" primary key") : QString()) +
                                            QStringLiteral(", name varchar(20), data blob, txt clob"));
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + table +
                  QStringLiteral(" values (:id, :name, :data, :txt)"));
    // Ids run from 1 to rows, and id mod 3 chooses the blob: 1 gives empty bytes, 2 gives
    // Payload(id), 0 gives null. For example, ids 1, 2 and 3 store empty, 1002 bytes and null.
    for (int i = 1; i <= rows; ++i) {
      insert.ParamByName("id").SetAsInteger(i);
      insert.ParamByName("name").SetAsString(QStringLiteral("row %1").arg(i));
      if (i % 3 == 0)
        insert.ParamByName("data").Clear();
      else
        insert.ParamByName("data").SetAsBytes(i % 3 == 1 ? QByteArray() : Payload(i));
      // The type is set before the value so that the text parameter is bound as ftMemo for the
      // clob column.
      insert.ParamByName("txt").DataType = ftMemo;
      insert.ParamByName("txt").SetAsString(QStringLiteral("text %1").arg(i));
      insert.Execute();
    }
    return table;
  }
  // Payload(i) is 1000 + i copies of one letter, 'a' + i mod 26. Payload(5) is 1005 bytes of 'f',
  // so a blob's length tells which row it came from.
  static QByteArray Payload(int i) { return QByteArray(1000 + i, char('a' + i % 26)); }
  // The blob of row id as MakeLobTable stores it (null reads as no bytes).
  static QByteArray Stored(int id) { return id % 3 == 2 ? Payload(id) : QByteArray(); }
  void OpenOn(TRowSet &rows, const QString &sql) { OpenRowSet(rows, Conn, *Dict, sql); }
  QString Scalar(const QString &sql) {
    TUniQuery query(&Conn);
    query.SetSQL(sql);
    query.Open();
    return query.Eof()       ? QStringLiteral("<none>")
           : query.IsNull(0) ? QStringLiteral("<null>")
                             : query.AsString(0);
  }

  // Handed to ConnectBackend; WriteFailuresNameTheFile also writes its source file into it.
  QTemporaryDir Dir;
  TUniConnection Conn;
  // Owned here and filled by ConnectBackend; OpenOn dereferences it, so it must be set before any
  // test opens a row set.
  std::unique_ptr<TDBDictionary> Dict;
  QStringList Tables;
  QStringList Views;
};

// Keeps every RowsFetched call in order so a test can check how many fetches happened and how
// large each was.
class RecordingListener : public TRowSetListener {
public:
  // first is the zero-based index of the first fetched row, and count is how many rows were
  // fetched.
  void RowsFetched(int first, int count) override { Fetched << qMakePair(first, count); }
  QList<QPair<int, int>> Fetched;
};

} // namespace

TEST_P(RowSetTest, FetchesFifteenRowsATurnAndMovesBothWays) {
  // 40 rows, more than two turns of 15. Opening fetches rows 0–14, stepping past row 15 fetches
  // 15–29, and Last fetches the last 10.
  const QString table = MakeLobTable(40);
  TRowSet rows;
  RecordingListener listener;
  rows.SetListener(&listener);
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  EXPECT_EQ(rows.RowCount(), 15);
  EXPECT_FALSE(rows.AllFetched());
  // RecNo is one-based while CurrentRow and the DisplayText row index are zero-based.
  EXPECT_EQ(rows.RecNo(), 1);
  EXPECT_TRUE(rows.Bof());
  EXPECT_FALSE(rows.Eof());
  // Fifteen Next calls move from RecNo 1 to 16, the first row beyond the first turn, so the second
  // fetch happens and RowCount becomes 30.
  for (int i = 0; i < 15; ++i)
    rows.Next();
  EXPECT_EQ(rows.RecNo(), 16);
  EXPECT_EQ(rows.RowCount(), 30);
  EXPECT_EQ(rows.DisplayText(rows.CurrentRow(), 1), "row 16");
  rows.Prior();
  EXPECT_EQ(rows.RecNo(), 15);
  rows.Last();
  EXPECT_EQ(rows.RecNo(), 40);
  EXPECT_TRUE(rows.Eof());
  EXPECT_TRUE(rows.AllFetched());
  // Next on the last row and Prior on the first row leave RecNo unchanged rather than throwing.
  rows.Next();
  EXPECT_EQ(rows.RecNo(), 40);
  rows.First();
  EXPECT_EQ(rows.RecNo(), 1);
  EXPECT_TRUE(rows.Bof());
  rows.Prior();
  EXPECT_EQ(rows.RecNo(), 1);
  // The three fetches were (0, 15), (15, 15) and (30, 10), which add up to the 40 rows.
  const QList<QPair<int, int>> expected = {{0, 15}, {15, 15}, {30, 10}};
  EXPECT_EQ(listener.Fetched, expected);
}

TEST_P(RowSetTest, LobValuesAreKnownNullOrEmptyWithoutBeingHeldAndReadByKey) {
  const QString table = MakeLobTable(6);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  ASSERT_TRUE(rows.CanModify());
  // The only key field is column 0, id, so LOB values not held by the row set are read back by id.
  ASSERT_EQ(rows.UpdateTable().KeyFields, QStringList{rows.Field(0).Name});
  // The columns are id, name, data and txt, so index 2 is the blob.
  const int data = 2;
  ASSERT_TRUE(rows.Field(data).IsLob());
  // Row 1: empty, row 2: bytes, row 3: null.
  EXPECT_FALSE(rows.IsNull(0, data));
  // Row 0 is id 1 with an empty blob: not null, yet empty. Row 1 (id 2) holds bytes, and row 2 (id
  // 3) is null.
  EXPECT_TRUE(rows.IsEmptyValue(0, data));
  EXPECT_FALSE(rows.IsEmptyValue(1, data));
  EXPECT_TRUE(rows.IsNull(2, data));
  // Six rows with a kilobyte each would be far more than the row set holds.
  EXPECT_LT(rows.HeldBytes(), 6 * 1000);
  // Row index 4 is id 5. Since 5 mod 3 = 2, it holds Payload(5), 1005 bytes of 'f'.
  rows.MoveTo(4);
  EXPECT_EQ(rows.AsBytes(data), Payload(5));
  EXPECT_EQ(rows.AsString(3), "text 5");
  QBuffer device;
  device.open(QIODevice::WriteOnly);
  // SaveToDevice returns the number of bytes written, here 1005, and the buffer must hold exactly
  // those bytes.
  EXPECT_EQ(rows.SaveToDevice(data, device), Payload(5).size());
  EXPECT_EQ(device.data(), Payload(5));
  rows.MoveTo(0);
  // Row 0 (id 1) stored an empty blob, so AsBytes returns no bytes.
  EXPECT_EQ(rows.AsBytes(data), QByteArray());
}

// A device that cannot take the bytes (here a full disk) fails with the name of
// its file, whichever way the value reaches it: stored, edited, loaded from a file,
// or straight from the query.
TEST_P(RowSetTest, WriteFailuresNameTheFile) {
  const QString table = MakeLobTable(6);
  // The file holds Payload(9) and is the source for the "loaded" case. Its content differs from
  // the stored and edited values.
  const QString loaded = WriteBytes(Dir.filePath(QStringLiteral("loaded.bin")), Payload(9));
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  rows.MoveTo(4);
  const int data = 2;
  // Opened directly on the connection, so the "query" case writes a value that never passes
  // through the row set.
  TUniQuery query(&Conn);
  query.SetSQL(QStringLiteral("select data from ") + table + QStringLiteral(" where id = 5"));
  query.Open();
  struct TCase {
    const char *Name;
    std::function<void(QIODevice &)> Save;
  };
  // Each case writes row id 5's blob, or a replacement value, to the same failing device in a
  // different way.
  const QList<TCase> cases = {
      {"stored", [&](QIODevice &device) { rows.SaveToDevice(data, device); }},
      {"query", [&](QIODevice &device) { query.SaveToDevice(0, device); }},
      {"edited",
       [&](QIODevice &device) {
         // This puts the row set into edit state. The loop cancels after each case so the next
         // case starts from browse.
         rows.SetAsBytes(data, Payload(7));
         rows.SaveToDevice(data, device);
       }},
      {"loaded",
       [&](QIODevice &device) {
         rows.LoadFromFile(data, loaded);
         rows.SaveToDevice(data, device);
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // /dev/full opens but fails every write with no space left. Unbuffered makes QFile pass each
    // write straight to the device, so the failure happens inside the save call.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    try {
      c.Save(full);
      // Reached only when Save returns without throwing, which the test counts as a failure.
      ADD_FAILURE() << "no failure";
    } catch (const EInOutError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Cannot write \"/dev/full\": No space left on device"));
    }
    // The "edited" and "loaded" cases leave a pending change; Cancel discards it before the next
    // case.
    if (rows.State() != rsBrowse)
      rows.Cancel();
  }
}

TEST_P(RowSetTest, EditPostWritesOnlyTheChangedColumnByKeyWithParameters) {
  // More rows than one turn: the read cursor is still open while the row is written.
  const QString table = MakeLobTable(40);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // Row index 1 is id 2, within the first turn of 15, while rows 16–40 remain unfetched.
  rows.MoveTo(1);
  // A quotation mark in the value would end a pasted literal.
  rows.SetAsString(1, QStringLiteral("it's ; new"));
  EXPECT_EQ(rows.State(), rsEdit);
  // Only column 1 is flagged as modified, matching the test's claim that only the changed column
  // is written.
  EXPECT_TRUE(rows.FieldModified(1));
  EXPECT_FALSE(rows.FieldModified(0));
  rows.Post();
  EXPECT_EQ(rows.State(), rsBrowse);
  // The other row (id 1) must be untouched, which shows the update was limited to id 2.
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 2")),
            "it's ; new");
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 1")), "row 1");
  // The posted value is shown without refetching, and the blob of id 2 is still Payload(2), read
  // by key.
  EXPECT_EQ(rows.DisplayText(1, 1), "it's ; new");
  // The LOB of the edited row is still read by its key.
  EXPECT_EQ(rows.AsBytes(2), Payload(2));
  // A row inserted while the cursor is open is shown once, even by a cursor that
  // meets it again further on.
  rows.Insert();
  // Id 1000 sorts after every existing id under "order by id". The still-open cursor therefore
  // delivers that row again when it reaches the end.
  rows.SetAsString(0, QStringLiteral("1000"));
  rows.Post();
  // Last fetches the remaining rows: 40 stored rows plus the inserted one make RecNo 41.
  rows.Last();
  EXPECT_EQ(rows.RecNo(), 41);
  // Index 40, the last row, holds "row 40", so the inserted row sits earlier and was not appended
  // a second time.
  EXPECT_EQ(rows.DisplayText(40, 1), "row 40");
  // Counts rows showing id 1000 across the whole result. Exactly one is expected.
  int shown = 0;
  for (int row = 0; row < rows.RowCount(); ++row)
    shown += rows.DisplayText(row, 0) == QLatin1String("1000") ? 1 : 0;
  EXPECT_EQ(shown, 1);
}

TEST_P(RowSetTest, LobLoadedFromAFileIsWrittenAndCancelLeavesTheRowAlone) {
  const QString table = MakeLobTable(2);
  QTemporaryDir files;
  const QString path = files.filePath("value.bin");
  // The value is 3 MiB plus 7 bytes, each byte being i * 31 truncated to a char. A truncated,
  // shifted or repeated copy therefore compares unequal.
  QByteArray big(3 * 1024 * 1024 + 7, '\0');
  for (qsizetype i = 0; i < big.size(); ++i)
    big[i] = char(i * 31);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file closes at the end of this block, so its bytes are flushed before LoadFromFile reads
    // the path.
    file.write(big);
  }
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // Loading into row 0 (id 1, stored empty) starts an edit. IsEmptyValue then reports on the
  // pending value, not the stored one.
  rows.LoadFromFile(2, path);
  EXPECT_TRUE(rows.Modified());
  EXPECT_FALSE(rows.IsEmptyValue(0, 2));
  rows.Post();
  // The server-side length must equal the file size, which shows the whole file was written on
  // post.
  EXPECT_EQ(Scalar(QStringLiteral("select length(data) from ") + table + QStringLiteral(" where id = 1")),
            QString::number(big.size()));
  EXPECT_EQ(rows.AsBytes(2), big);

  rows.MoveTo(1);
  rows.SetAsString(1, QStringLiteral("never stored"));
  // After the name edit, the blob is also set to null. IsNull already reports the pending null
  // before any post.
  rows.SetNull(2);
  EXPECT_TRUE(rows.IsNull(1, 2));
  // Cancel drops both pending changes. The row shows its old name and blob, and the table was
  // never written.
  rows.Cancel();
  EXPECT_EQ(rows.State(), rsBrowse);
  EXPECT_EQ(rows.DisplayText(1, 1), "row 2");
  EXPECT_EQ(rows.AsBytes(2), Payload(2));
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 2")), "row 2");
}

TEST_P(RowSetTest, InsertAndDeleteRows) {
  const QString table = MakeLobTable(2);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // Insert adds the pending row at once, so RowCount goes from 2 to 3 before anything is posted.
  rows.Insert();
  EXPECT_EQ(rows.State(), rsInsert);
  EXPECT_EQ(rows.RowCount(), 3);
  // The id is given as text. After the post, the query for id 7 finds the row.
  rows.SetAsString(0, QStringLiteral("7"));
  rows.SetAsString(1, QStringLiteral("seven"));
  QBuffer source;
  source.setData(QByteArray("bytes from a device"));
  source.open(QIODevice::ReadOnly);
  // The whole buffer becomes the blob, as the check after the post shows.
  rows.LoadFromDevice(2, source);
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 7")), "seven");
  EXPECT_EQ(rows.AsBytes(2), QByteArray("bytes from a device"));

  rows.MoveTo(1);
  // Index 1 holds id 1, so the new row was placed at index 0, ahead of the row that was current
  // when Insert was called.
  EXPECT_EQ(rows.DisplayText(1, 0), "1");
  // Delete writes straight away with no Post, leaving 2 rows both in the row set and in the table.
  rows.Delete();
  EXPECT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table), "2");
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 1")), "<none>");

  rows.Insert();
  // Cancelling an unposted insert removes the pending row, so the count returns to 2.
  rows.Cancel();
  EXPECT_EQ(rows.RowCount(), 2);
}

TEST_P(RowSetTest, RowGoneBeforePostChangesNothingAndKeepsTheEdit) {
  const QString table = MakeLobTable(3);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // The edit is on row 0, id 1. The row is then deleted through the same connection before the
  // post.
  rows.SetAsString(1, QStringLiteral("lost"));
  Conn.ExecSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where id = 1"));
  try {
    rows.Post();
    FAIL() << "post of a deleted row succeeded";
  } catch (const EDatabaseError &e) {
    EXPECT_TRUE(e.Message().contains("no longer in the table")) << e.Message().toStdString();
  }
  // A failed post keeps rsEdit and the pending value, so the caller can retry or Cancel.
  EXPECT_EQ(rows.State(), rsEdit);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where name = 'lost'")),
            "0");
  rows.Cancel();
}

TEST_P(RowSetTest, WithoutKeyExactlyOneRowMayChangeElseNothingDoes) {
  const QString table =
      MakeTable(QStringLiteral("nokey"), QStringLiteral("a integer, b varchar(10), c blob"));
  // Two identical rows (1, 'same') and one distinct row (2, 'single'). With no key, a row can only
  // be found by its values.
  Conn.ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (a, b) values (1, 'same')"));
  Conn.ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (a, b) values (1, 'same')"));
  Conn.ExecSQL(QStringLiteral("insert into ") + table + QStringLiteral(" (a, b) values (2, 'single')"));
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by a"));
  ASSERT_TRUE(rows.CanModify());
  EXPECT_TRUE(rows.UpdateTable().KeyFields.isEmpty());
  // Two rows look the same: the update would change both, so it changes none.
  rows.SetAsString(1, QStringLiteral("changed"));
  // Row 0's values match two table rows, so the post throws and no row receives "changed".
  EXPECT_THROW(rows.Post(), EDatabaseError);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where b = 'changed'")),
            "0");
  rows.Cancel();
  // Delete of the same ambiguous row is refused for the same reason, and all 3 rows remain.
  EXPECT_THROW(rows.Delete(), EDatabaseError);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table), "3");
  // The one distinct row is written by its values.
  rows.Last();
  // Under "order by a" the last row is (2, 'single'), the only row with those values, so its
  // update matches exactly one row.
  rows.SetAsString(1, QStringLiteral("changed"));
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select a from ") + table + QStringLiteral(" where b = 'changed'")), "2");
}

TEST_P(RowSetTest, ConstraintViolationAndTooLongValueAreRefused) {
  const QString table = MakeLobTable(2);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // A duplicate key.
  rows.SetAsString(0, QStringLiteral("2"));
  EXPECT_THROW(rows.Post(), EDatabaseError);
  rows.Cancel();
  // After Cancel, id 1 still exists once in the table.
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where id = 1")), "1");
  if (GetParam() == bPostgres) {
    // SQLite does not enforce lengths.
    rows.SetAsString(1, QString(50, QLatin1Char('x')));
    EXPECT_THROW(rows.Post(), EDatabaseError);
    rows.Cancel();
  }
}

TEST_P(RowSetTest, JoinsViewsAndExpressionsAreReadOnlyAndTheirLobsAreSpooled) {
  const QString table = MakeLobTable(4);
  // A view of one table looks like a table to the parser and the catalog.
  const QString view = UniqueName(QStringLiteral("rsview"));
  Conn.ExecSQL(QStringLiteral("create view ") + view + QStringLiteral(" as select * from ") + table);
  Views << view;
  struct Case {
    QString Sql;
  };
  // The cases are a self-join, a computed column, a union, and a view over the table. Every one
  // must open read-only.
  const Case cases[] = {
      {QStringLiteral("select a.id, a.data, b.name from ") + table + QStringLiteral(" a join ") + table +
       QStringLiteral(" b on a.id = b.id order by a.id")},
      {QStringLiteral("select id, data, name || 'x' as name from ") + table + QStringLiteral(" order by id")},
      {QStringLiteral("select id, data, name from ") + table +
       QStringLiteral(" union all select id, data, name from ") + table + QStringLiteral(" order by 1")},
      {QStringLiteral("select id, data, name from ") + view + QStringLiteral(" order by id")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql.toStdString());
    TRowSet rows;
    OpenOn(rows, c.Sql);
    EXPECT_FALSE(rows.CanModify());
    // Both an explicit Edit and an implicit one through SetAsString raise, so no edit state can
    // begin.
    EXPECT_THROW(rows.Edit(), EDatabaseError);
    EXPECT_THROW(rows.SetAsString(2, "x"), EDatabaseError);
    rows.Next();
    // The LOB of row 1 must belong to that row: its own id, read from column 0, chooses the
    // expected bytes through Stored. In the union case, row 1 is the second copy of id 1.
    EXPECT_EQ(rows.AsBytes(1), Stored(rows.DisplayText(rows.CurrentRow(), 0).toInt()));
  }
}

TEST_P(RowSetTest, NamesWithBlanksAndQuotesAreWritten) {
  // The generated name contains a blank, so every statement below quotes it.
  const QString table = UniqueName(QStringLiteral("Odd Name"));
  // The second column's name contains quote marks, written doubled inside the quoted identifier.
  Conn.ExecSQL(QStringLiteral("create table \"") + table +
               QStringLiteral("\" (\"my key\" integer primary key, \"say \"\"hi\"\"\" varchar(20))"));
  // The quoted form is recorded so that TearDown's "drop table" names the same table.
  Tables << QStringLiteral("\"") + table + QStringLiteral("\"");
  Conn.ExecSQL(QStringLiteral("insert into \"") + table + QStringLiteral("\" values (1, 'a')"));
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from \"") + table + QStringLiteral("\""));
  ASSERT_TRUE(rows.CanModify());
  rows.SetAsString(1, QStringLiteral("b"));
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select \"say \"\"hi\"\"\" from \"") + table + QStringLiteral("\"")), "b");
}

TEST_P(RowSetTest, EmptyResultAndClosedConnection) {
  const QString table = MakeLobTable(20);
  TRowSet empty;
  // No id is below 0, so the result is empty.
  OpenOn(empty, QStringLiteral("select * from ") + table + QStringLiteral(" where id < 0"));
  EXPECT_TRUE(empty.IsEmpty());
  // An empty result has RecNo 0, with Bof and Eof both true.
  EXPECT_EQ(empty.RecNo(), 0);
  EXPECT_TRUE(empty.Bof());
  EXPECT_TRUE(empty.Eof());
  // Moving in an empty set must not throw, while Edit must throw.
  empty.Next();
  empty.Last();
  EXPECT_THROW(empty.Edit(), EDatabaseError);

  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // The connection closes after the first turn of 15 rows has been fetched.
  Conn.Disconnect();
  // What was fetched stays; nothing more comes; a LOB read fails cleanly.
  EXPECT_EQ(rows.RowCount(), 15);
  rows.Last();
  // Last stops at the 15 rows already held, because no further fetch can happen.
  EXPECT_EQ(rows.RecNo(), 15);
  rows.MoveTo(1);
  // Row 1 (id 2) has a non-empty blob that the row set does not hold, so reading it needs the
  // database and raises EDatabaseError.
  EXPECT_THROW(rows.AsBytes(2), EDatabaseError);
  // Reconnects so that TearDown can drop the table.
  Conn.Connect();
}

TEST_P(RowSetTest, APrefixReadsTheBeginningOfAnyValue) {
  const QString table = MakeTable(QStringLiteral("pre"),
                                  QStringLiteral("id integer not null primary key, data blob, txt clob"));
  // Exactly 3 MiB, with bytes cycling through 0–252, so prefixes of different lengths have
  // different contents.
  QByteArray big(3 * 1024 * 1024, '\0');
  for (int i = 0; i < big.size(); ++i)
    big[i] = char(i % 253);
  // The text starts with non-ASCII characters, so its UTF-8 bytes outnumber its characters.
  const QString text = QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c ") + QString(5000, QLatin1Char('x'));
  TUniQuery insert(&Conn);
  insert.SetSQL(QStringLiteral("insert into ") + table + QStringLiteral(" values (:id, :data, :txt)"));
  insert.ParamByName("id").SetAsInteger(1);
  insert.ParamByName("data").SetAsBytes(big);
  insert.ParamByName("txt").DataType = ftMemo;
  insert.ParamByName("txt").SetAsString(text);
  insert.Execute();
  insert.ParamByName("id").SetAsInteger(2);
  insert.ParamByName("data").SetAsBytes(QByteArray("abc"));
  insert.ParamByName("txt").SetAsString(QStringLiteral("\u00e9"));
  insert.Execute();
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select id, data, txt from ") + table + QStringLiteral(" order by id"));
  struct TCase {
    int Row;
    int Field;
    qint64 Max;
    QByteArray Expected;
  };
  // Max caps the bytes returned. Text is returned as UTF-8 and cut even inside a character: é is
  // two bytes, and Max 1 yields only the first. A cap above the size returns the whole value, e.g.
  // "abc" for 40. The integer 2 reads as "2".
  const QList<TCase> cases = {
      {0, 1, 10, big.left(10)},
      {0, 1, 2 * 1024 * 1024 + 1, big.left(2 * 1024 * 1024 + 1)},
      {0, 1, 4 * 1024 * 1024, big},
      {0, 2, 9, text.toUtf8().left(9)},
      {1, 1, 40, QByteArray("abc")},
      {1, 2, 40, QStringLiteral("\u00e9").toUtf8()},
      {1, 2, 1, QStringLiteral("\u00e9").toUtf8().left(1)},
      {1, 0, 1, QByteArray("2")},
  };
  for (const TCase &c : cases) {
    rows.MoveTo(c.Row);
    EXPECT_EQ(rows.ReadPrefix(c.Field, c.Max), c.Expected) << c.Row << " " << c.Field << " " << c.Max;
  }
  // A pending value is read from where it waits.
  rows.MoveTo(0);
  // A pending value is what ReadPrefix returns. After Cancel, the stored blob is read again.
  rows.SetAsBytes(1, QByteArray("pending bytes"));
  EXPECT_EQ(rows.ReadPrefix(1, 7), QByteArray("pending"));
  rows.Cancel();
  EXPECT_EQ(rows.ReadPrefix(1, 3), big.left(3));
}

TEST_P(RowSetTest, ColumnsThatDifferOnlyInCaseAreNeverTakenForEachOther) {
  if (GetParam() == bSQLite)
    GTEST_SKIP() << "SQLite column names ignore case: a table cannot have both";
  // Columns a and A are both quoted so their case is kept, and only A is the key.
  const QString table =
      MakeTable(QStringLiteral("casecols"),
                QStringLiteral("\"a\" integer, \"A\" integer not null primary key, data blob"));
  TUniQuery insert(&Conn);
  insert.SetSQL(QStringLiteral("insert into ") + table +
                QStringLiteral(" (\"a\", \"A\", data) values (7, :k, :d)"));
  // Every row has a = 7, so a lookup by a instead of A would match all three rows.
  for (int key = 1; key <= 3; ++key) {
    insert.ParamByName("k").SetAsInteger(key);
    insert.ParamByName("d").SetAsBytes(QByteArray(10, char('0' + key)));
    insert.Execute();
  }
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select \"a\", \"A\", data from ") + table + QStringLiteral(" order by \"A\""));
  ASSERT_TRUE(rows.CanModify());
  ASSERT_EQ(rows.UpdateTable().KeyFields, QStringList{QStringLiteral("A")});
  // FieldIndex tells names that differ only in case apart.
  EXPECT_EQ(rows.FieldIndex(QStringLiteral("a")), 0);
  EXPECT_EQ(rows.FieldIndex(QStringLiteral("A")), 1);
  // The LOB of the second row is read by "A" = 2, not by "a" = 7 (three rows).
  rows.MoveTo(1);
  EXPECT_EQ(rows.AsBytes(2), QByteArray(10, '2'));
  // Writing a = 8 on row 1 must select by A = 2, so exactly one row, not three, ends up with a =
  // 8.
  rows.SetAsString(0, QStringLiteral("8"));
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where \"a\" = 8")),
            "1");
  // Delete likewise removes only A = 2, leaving 2 rows.
  rows.Delete();
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table), "2");
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where \"A\" = 2")),
            "0");
}

TEST_P(RowSetTest, AWriteNeverOverwritesWhatAnotherUserChangedSinceTheRead) {
  const QString table = MakeLobTable(3);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  // Stands in for another user by updating the table through the same connection the row set reads
  // from.
  const auto other = [&](const QString &set, int id) {
    Conn.ExecSQL(QStringLiteral("update ") + table + QStringLiteral(" set ") + set +
                 QStringLiteral(" where id = ") + QString::number(id));
  };
  // A column being written that another user changed meanwhile: refused, theirs kept.
  rows.SetAsString(1, QStringLiteral("mine"));
  // The row set read "row 1" for id 1, and the table now holds "theirs" in the column being
  // written.
  other(QStringLiteral("name = 'theirs'"), 1);
  // The post is refused with ERowChangedError and stays in rsEdit, and the table keeps "theirs".
  EXPECT_THROW(rows.Post(), ERowChangedError);
  EXPECT_EQ(rows.State(), rsEdit);
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 1")), "theirs");
  // Reloading shows their value; the change made again then goes in.
  rows.ReloadCurrent();
  EXPECT_EQ(rows.State(), rsBrowse);
  EXPECT_EQ(rows.DisplayText(0, 1), "theirs");
  rows.SetAsString(1, QStringLiteral("mine"));
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 1")), "mine");

  // A LOB read whole and changed by another user since: refused.
  rows.MoveTo(1);
  // The whole LOB of id 2 is read first, and then another user replaces it.
  ASSERT_EQ(rows.AsBytes(2), Payload(2));
  {
    TUniQuery theirs(&Conn);
    theirs.SetSQL(QStringLiteral("update ") + table + QStringLiteral(" set data = :d where id = 2"));
    theirs.ParamByName("d").SetAsBytes(QByteArray("theirs"));
    theirs.Execute();
  }
  rows.SetAsBytes(2, QByteArray("mine"));
  EXPECT_THROW(rows.Post(), ERowChangedError);
  rows.Cancel();

  // A change of another column than the one written is no conflict.
  rows.MoveTo(2);
  other(QStringLiteral("name = 'theirs'"), 3);
  rows.SetAsBytes(2, QByteArray("mine"));
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 3")), "theirs");
  rows.MoveTo(2);
  EXPECT_EQ(rows.AsBytes(2), QByteArray("mine"));

  // A row deleted meanwhile is still told apart from a changed one.
  rows.SetAsString(1, QStringLiteral("gone"));
  // Id 3 is deleted between the edit and the post.
  Conn.ExecSQL(QStringLiteral("delete from ") + table + QStringLiteral(" where id = 3"));
  try {
    rows.Post();
    FAIL() << "post of a deleted row succeeded";
  } catch (const ERowChangedError &e) {
    FAIL() << "a deleted row was reported as changed: " << e.Message().toStdString();
  } catch (const EDatabaseError &e) {
    EXPECT_TRUE(e.Message().contains("no longer in the table")) << e.Message().toStdString();
  }
}

TEST_P(RowSetTest, LobsOfKeylessRowsAreViewedByTheirPlaceInTheResult) {
  // Only LOB columns, and rows whose other values are all the same.
  const QString lobsOnly = MakeTable(QStringLiteral("lobsonly"), QStringLiteral("data blob, txt clob"));
  // In alike every row has a = 1, so only the blob differs between rows.
  const QString alike = MakeTable(QStringLiteral("alike"), QStringLiteral("a integer, data blob"));
  TUniQuery insert(&Conn);
  for (int i = 1; i <= 3; ++i) {
    insert.SetSQL(QStringLiteral("insert into ") + lobsOnly + QStringLiteral(" (data, txt) values (:d, :t)"));
    insert.ParamByName("d").SetAsBytes(Payload(i));
    insert.ParamByName("t").DataType = ftMemo;
    insert.ParamByName("t").SetAsString(QStringLiteral("text %1").arg(i));
    insert.Execute();
    insert.SetSQL(QStringLiteral("insert into ") + alike + QStringLiteral(" (a, data) values (1, :d)"));
    insert.ParamByName("d").SetAsBytes(Payload(i));
    insert.Execute();
  }
  // Neither select has an order by, so the three blobs are collected, sorted and compared as a
  // set.
  for (const QString &table : {lobsOnly, alike}) {
    SCOPED_TRACE(table.toStdString());
    TRowSet rows;
    OpenOn(rows, QStringLiteral("select * from ") + table);
    QList<QByteArray> seen;
    for (int i = 0; i < 3; ++i) {
      rows.MoveTo(i);
      // The blob is column 0 of lobsOnly and column 1 of alike.
      const QByteArray bytes = rows.AsBytes(table == lobsOnly ? 0 : 1);
      seen << bytes;
      // Both values of a row come from that row.
      if (table == lobsOnly)
        EXPECT_EQ(rows.AsString(1), QStringLiteral("text %1").arg(bytes.size() - 1000));
    }
    // The lobsOnly check above uses the blob's length minus 1000, its row number i, to predict the
    // row's text.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QList<QByteArray>{Payload(1), Payload(2), Payload(3)}));
    if (table == lobsOnly) {
      // Nothing tells the row apart: a write says so and changes nothing.
      rows.SetAsBytes(0, QByteArray("x"));
      // In lobsOnly no non-LOB value exists to find the row by, so the post raises and no blob of
      // length 1 appears.
      EXPECT_THROW(rows.Post(), EDatabaseError);
      rows.Cancel();
      EXPECT_EQ(
          Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where length(data) = 1")),
          "0");
    }
  }
}

TEST_P(RowSetTest, AKeylessWriteLeavesTheRestOfTheResultUnfetchedAndShowsTheNewValue) {
  // Keyless table of 40 rows, so only the first turn of 15 is fetched when the row set opens.
  const QString table = MakeLobTable(40, false);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  ASSERT_TRUE(rows.UpdateTable().KeyFields.isEmpty());
  rows.MoveTo(1);
  rows.SetAsString(1, QStringLiteral("changed"));
  rows.SetAsBytes(2, QByteArray("new bytes"));
  rows.Post();
  // The write does not force the remaining 25 rows to be fetched.
  EXPECT_FALSE(rows.AllFetched());
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 2")), "changed");
  EXPECT_EQ(rows.AsBytes(2), QByteArray("new bytes"));
  rows.MoveTo(0);
  // Row 0 (id 1) still reads its stored empty blob, which shows the new bytes went to id 2 only.
  EXPECT_EQ(rows.AsBytes(2), Stored(1));
  rows.Last();
  // The rest then arrives: 40 rows in total, and row 39 is id 40, with the changed row not
  // repeated.
  EXPECT_EQ(rows.RowCount(), 40);
  EXPECT_EQ(rows.DisplayText(39, 0), "40");
}

TEST_P(RowSetTest, AQueryTextOfSeveralStatementsIsNotRunForRows) {
  const QString table = MakeLobTable(3);
  TRowSet rows;
  rows.SetConnection(&Conn);
  // Two statements in one text. Open refuses the text, and the delete never runs, so 3 rows
  // remain.
  rows.SetSQL(QStringLiteral("select * from ") + table + QStringLiteral("; delete from ") + table);
  EXPECT_THROW(rows.Open(), EDatabaseError);
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table), "3");
  // A trailing separator is still one statement.
  rows.SetSQL(QStringLiteral("select * from ") + table + QStringLiteral(";"));
  rows.Open();
  EXPECT_EQ(rows.RowCount(), 3);
}

TEST_P(RowSetTest, SetNullWritesNullIntoTextAndLobColumns) {
  const QString table = MakeLobTable(2);
  TRowSet rows;
  OpenOn(rows, QStringLiteral("select * from ") + table + QStringLiteral(" order by id"));
  rows.MoveTo(1);
  // Columns 1, 2 and 3 are name, data and txt: text, blob and clob.
  rows.SetNull(1);
  rows.SetNull(2);
  rows.SetNull(3);
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 2")), "<null>");
  EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ") + table +
                   QStringLiteral(" where id = 2 and data is null and txt is null")),
            "1");
}

TEST_P(RowSetTest, AnyRowOfALargeResultIsReachedByAPageAndMemoryStaysBounded) {
  const int total = 2000;
  const QString table = MakeTable(QStringLiteral("pg"), QStringLiteral("id integer not null primary key, "
                                                                       "name varchar(20), data blob"));
  // Stored against the key's order, so that the order pages are read in is seen.
  Conn.ExecSQL(QStringLiteral("insert into ") + table +
               QStringLiteral(" with recursive s(x) as (select 1 union all select x + 1 from s where x < %1) "
                              "select %1 + 1 - x, 'row ' || (%1 + 1 - x), null from s")
                   .arg(total));
  // The select has no order by. The rows are still expected in key order, as the check at every
  // seventh row below asserts.
  const QString sql = QStringLiteral("select * from ") + table;
  TRowSet rows;
  // Given the row set's table, this builds the paging queries. The third argument tells
  // MakeRowSetPaging whether the backend is SQLite.
  rows.PagingResolver = [sql, this](const TRowSetTable &t) {
    return MakeRowSetPaging(sql, t, GetParam() == bSQLite);
  };
  OpenOn(rows, sql);
  // Paging is possible, but nothing is paged yet: the first turn was read by the plain cursor.
  ASSERT_TRUE(rows.CanPage());
  ASSERT_FALSE(rows.Paged());
  // The average held bytes per row from that first turn scales the memory bounds checked below.
  const qint64 perRow = rows.HeldBytes() / rows.RowCount();
  const auto name = [&rows](int row) { return rows.DisplayText(row, 1); };
  EXPECT_EQ(name(0), "row 1");

  // The last row is read with the last page only: nothing before it is fetched.
  rows.Last();
  EXPECT_TRUE(rows.Paged());
  EXPECT_EQ(rows.RowCount(), total);
  EXPECT_EQ(rows.RecNo(), total);
  EXPECT_TRUE(rows.Eof());
  EXPECT_EQ(name(total - 1), QStringLiteral("row %1").arg(total));
  EXPECT_LE(rows.HeldBytes(), 2 * TRowSet::PageRows * perRow);

  // Every row is where the key's order puts it, and memory holds a bounded number of pages.
  const qint64 bound = qint64(TRowSet::MaxLoadedPages + 2) * TRowSet::PageRows * perRow;
  // Stepping by 7 touches 286 rows spread over every page, checking both the order and the memory
  // bound at each one.
  for (int row = 0; row < total; row += 7) {
    ASSERT_EQ(name(row), QStringLiteral("row %1").arg(row + 1)) << row;
    ASSERT_LE(rows.HeldBytes(), bound) << row;
  }
  rows.MoveTo(1234);
  EXPECT_EQ(rows.AsString(1), "row 1235");

  // Writes far from the top: an edit, a delete (the rows after it move up), an insert
  // (it takes its place in the order).
  rows.MoveTo(1499);
  rows.SetAsString(1, QStringLiteral("edited"));
  rows.Post();
  EXPECT_EQ(Scalar(QStringLiteral("select name from ") + table + QStringLiteral(" where id = 1500")),
            "edited");
  rows.MoveTo(999);
  // Deleting index 999 (id 1000) moves later rows up by one: the current row becomes id 1001, and
  // index 1498 now holds the edited id 1500.
  rows.Delete();
  EXPECT_EQ(rows.RowCount(), total - 1);
  EXPECT_EQ(rows.AsString(1), "row 1001");
  EXPECT_EQ(name(1497), "row 1499");
  EXPECT_EQ(name(1498), "edited");
  rows.MoveTo(10);
  rows.Insert();
  // The insert starts at index 10, but id 1000 belongs at index 999 in key order. The row lands
  // there, and the count returns to 2000.
  rows.SetAsString(0, QStringLiteral("1000"));
  rows.SetAsString(1, QStringLiteral("new"));
  rows.Post();
  EXPECT_EQ(rows.RowCount(), total);
  EXPECT_EQ(rows.CurrentRow(), 999);
  EXPECT_EQ(rows.AsString(1), "new");
  // Index 10 still holds "row 11", so the insert did not stay where it began, and index 1000 is
  // again id 1001.
  EXPECT_EQ(name(10), "row 11");
  EXPECT_EQ(name(1000), "row 1001");
  rows.Last();
  EXPECT_EQ(rows.AsString(1), QStringLiteral("row %1").arg(total));
}

// BackendName turns each backend value into the name gtest gives the instantiated tests.
INSTANTIATE_TEST_SUITE_P(Backends, RowSetTest, testing::Values(bPostgres, bSQLite), BackendName);

// An existing order by is replaced, while one inside a literal or subquery is kept. A trailing
// semicolon or newline is dropped. A trailing clause such as "for update" or "with ur" stays after
// the new order. An empty order removes the clause, and fetch first, limit and joins expect an
// empty result.
TEST(SelectSource, ReorderedOnlyWhereAnotherOrderShowsTheSameRows) {
  struct Case {
    const char *Sql;
    const char *Order;
    const char *Result;
  };
  const Case cases[] = {
      {"select * from t", "\"A\"", "select * from t order by \"A\""},
      {"select * from t where x = 'order by' order by b;", "\"A\" desc",
       "select * from t where x = 'order by' order by \"A\" desc"},
      {"select * from t order by b\n", "", "select * from t"},
      {"select * from t where a in (select a from u order by a) order by b for update", "\"c\"",
       "select * from t where a in (select a from u order by a) order by \"c\" for update"},
      {"select * from t order by a with ur", "b", "select * from t order by b with ur"},
      {"select * from t order by a fetch first 5 rows only", "b", ""},
      {"select * from t limit 5", "b", ""},
      {"select * from t join u on t.a = u.a", "b", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql);
    EXPECT_EQ(WithOrderBy(QString::fromUtf8(c.Sql), QString::fromUtf8(c.Order)), QString::fromUtf8(c.Result));
  }
}

// The condition becomes the where clause, or is joined by "and" with both sides in parentheses,
// before any order by or "for update". A trailing semicolon is dropped, and fetch first or several
// tables expect an empty result.
TEST(SelectSource, AConditionIsAddedToTheStatementsOwn) {
  struct Case {
    const char *Sql;
    const char *Result;
  };
  const Case cases[] = {
      {"select * from t", "select * from t where a = 1"},
      {"select * from t order by b;", "select * from t where a = 1 order by b"},
      {"select * from t where b = 2 or c = 3 order by b",
       "select * from t where (b = 2 or c = 3) and (a = 1) order by b"},
      {"select * from t where x in (select 1 from u where v = 1) for update",
       "select * from t where (x in (select 1 from u where v = 1)) and (a = 1) for update"},
      {"select * from t fetch first 5 rows only", ""},
      {"select * from t, u", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql);
    EXPECT_EQ(WithCondition(QString::fromUtf8(c.Sql), QStringLiteral("a = 1")), QString::fromUtf8(c.Result));
  }
}

// ParseSelectSource returns true only for a plain select from one table. Names are unquoted with
// doubled quotes undone. In these cases EveryRow is true only where there is no where, fetch first
// or limit.
TEST(SelectSource, OneTableOrNot) {
  struct Case {
    const char *Sql;
    bool One;
    const char *Schema;
    const char *Table;
    bool EveryRow;
  };
  const Case cases[] = {
      {"select * from t", true, "", "t", true},
      {"SELECT * FROM S.T WHERE a = 1 ORDER BY b", true, "S", "T", false},
      {"select a, \"b c\" from \"My \"\"T\"\"\" x where y in (select 1 from u)", true, "", "My \"T\"", false},
      {"select * from t for update", true, "", "t", true},
      {"select * from t order by a fetch first 5 rows only", true, "", "t", false},
      {"select * from t limit 5", true, "", "t", false},
      {"select a + 1 from t", false, "", "", false},
      {"select count(*) from t", false, "", "", false},
      {"select * from t, u", false, "", "", false},
      {"select * from t join u on t.a = u.a", false, "", "", false},
      {"select * from t union select * from u", false, "", "", false},
      {"select a from t group by a", false, "", "", false},
      {"select distinct a from t", false, "", "", false},
      {"with x as (select 1) select * from x", false, "", "", false},
      {"update t set a = 1", false, "", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Sql);
    TSelectSource source;
    // Schema, Table and EveryRow are checked only when the parse succeeds. For the other cases the
    // source's contents are not examined.
    EXPECT_EQ(ParseSelectSource(QString::fromUtf8(c.Sql), source), c.One);
    if (c.One) {
      EXPECT_EQ(source.Schema, QString::fromUtf8(c.Schema));
      EXPECT_EQ(source.Table, QString::fromUtf8(c.Table));
      EXPECT_EQ(source.EveryRow, c.EveryRow);
    }
  }
}
