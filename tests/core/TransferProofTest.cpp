// Transfers a user can prove, preview and resume, against the real servers
// (PostgreSQL through the DB2 kind, and SQLite): the export's SHA256SUMS against
// sha256sum itself, a verify run of the real program, the import preview against
// the import that follows it, and an export killed halfway and run again.
#include "app/RunStatus.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/FileAccessLimit.h"
#include "support/ProgramRunner.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "tasks/SessionExecutor.h"
#include "transfer/ConvertStatus.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LogConvertOutputer.h"
#include "transfer/Manifest.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace {

// Deterministic pseudo-random bytes: the same size and seed always give the same bytes. A test can
// therefore rebuild a value, as Bytes(4000, 1) is rebuilt before one bit of it is changed.
QByteArray Bytes(qint64 size, quint64 seed) {
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  // OR 1 keeps the state nonzero; the shift-and-xor steps would turn a zero state into zero bytes
  // forever.
  quint64 state = seed * 0x9E3779B97F4A7C15ull | 1;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Each byte is taken from bits 24 to 31 of the state.
    bytes[i] = char(state >> 24);
  }
  return bytes;
}

// Every file below root (hidden ones too), relative to it, with its bytes.
QMap<QString, QByteArray> Contents(const QString &root) {
  QMap<QString, QByteArray> files;
  // Hidden and system entries are listed too, so a leftover file of any kind shows up in a
  // comparison. QMap keeps the paths sorted, so two folders compare key by key.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(root).relativeFilePath(path), ReadBytes(path));
  }
  return files;
}

QString Sha(const QByteArray &bytes) {
  // Lower-case hex digits, the form in which sha256sum prints sums and in which manifest lines are
  // compared.
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class TransferProofTest : public ::testing::TestWithParam<const char *> {
protected:
  // Connects to the server of the parameter's kind, then creates a table under a unique name. Its
  // columns give a binary value (data), a character value (txt), a name for file names and keys,
  // and a date usable as a key.
  void SetUp() override {
    InitializeDBModule();
    Kind = QString::fromLatin1(GetParam());
    Factory = std::make_unique<TDBObjectFactory>(Kind);
    // A fatal failure while connecting ends SetUp here with Table still empty, which TearDown
    // checks.
    if (Kind == QLatin1String("DB2"))
      ASSERT_NO_FATAL_FAILURE(ConnectPg(*Conn()));
    else
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*Conn(), DbDir));
    Table = UniqueName(QStringLiteral("proof")).toLower();
    Exec(QStringLiteral("create table ") + Table +
         QStringLiteral(" (id integer, name varchar(200), data blob, txt clob, d date)"));
    Log = Home.File(QStringLiteral("run.log"));
  }
  void TearDown() override {
    // The table is dropped only if SetUp got as far as a connection and a table name. Any error
    // from the drop is swallowed, so it cannot replace the test's own result.
    if (Factory && Conn()->Connected() && !Table.isEmpty())
      try {
        Exec(QStringLiteral("drop table ") + Table);
      } catch (...) {
      }
  }

  TUniConnection *Conn() const { return Factory->GetConnection(); }
  void Exec(const QString &sql) { Conn()->ExecSQL(sql); }
  QString LogText() const { return QString::fromUtf8(ReadBytes(Log)); }

  // A null text and an empty date are stored as NULL, not as empty values.
  void Insert(int id, const QString &name, const QByteArray &data, const QVariant &text = QVariant(),
              const QString &date = QString()) {
    TUniQuery q(Conn());
    q.SetSQL(QStringLiteral("insert into ") + Table +
             QStringLiteral(" (id, name, data, txt, d) values (:id, :name, :data, :txt, :d)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.ParamByName(QStringLiteral("data")).SetAsBytes(data);
    if (text.isNull())
      q.ParamByName(QStringLiteral("txt")).Clear();
    else
      q.ParamByName(QStringLiteral("txt")).SetAsString(text.toString());
    if (date.isEmpty())
      q.ParamByName(QStringLiteral("d")).Clear();
    else
      q.ParamByName(QStringLiteral("d")).SetAsString(date);
    q.Execute();
  }
  void SetData(const QString &name, const QByteArray &data) {
    TUniQuery q(Conn());
    q.SetSQL(QStringLiteral("update ") + Table + QStringLiteral(" set data = :data where name = :name"));
    q.ParamByName(QStringLiteral("data")).SetAsBytes(data);
    q.ParamByName(QStringLiteral("name")).SetAsString(name);
    q.Execute();
  }
  // Every row, ordered, as one text per row with the hashes of its values.
  QStringList Snapshot() {
    TUniQuery q(Conn());
    // txt is left out. data goes in as its hash, so any change to a value changes its row text.
    q.SetSQL(QStringLiteral("select id, name, data, d from ") + Table + QStringLiteral(" order by id, name"));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
      rows << q.AsString(0) + QLatin1Char('|') + q.AsString(1) + QLatin1Char('|') +
                  (q.IsNull(2) ? QStringLiteral("<null>") : Sha(q.AsBytes(2))) + QLatin1Char('|') +
                  q.AsString(3);
    return rows;
  }
  // The values of data in the rows whose column equals key, in id order.
  QList<QByteArray> ValuesWhere(const QString &column, const QString &key, bool numeric) {
    TUniQuery q(Conn());
    // column goes into the statement text as given; only the key is bound, as an integer when
    // numeric.
    q.SetSQL(QStringLiteral("select data from ") + Table + QStringLiteral(" where ") + column +
             QStringLiteral(" = :k order by id"));
    if (numeric)
      q.ParamByName(QStringLiteral("k")).SetAsInteger(key.toLongLong());
    else
      q.ParamByName(QStringLiteral("k")).SetAsString(key);
    q.Open();
    QList<QByteArray> values;
    for (; !q.Eof(); q.Next())
      values << q.AsBytes(0);
    return values;
  }

  // Exports data to one file per row, named from name with the fixed extension bin. The where
  // clause ends in order by id, so files and manifest lines follow the ids.
  std::unique_ptr<TLobExportSession> ExportTask(const QString &folder) {
    auto task = std::make_unique<TLobExportSession>();
    task->Table = Table;
    task->LobField = QStringLiteral("data");
    task->NameField = QStringLiteral("name");
    task->ExtType = eetFixed;
    task->Ext = QStringLiteral("bin");
    task->UnloadFolder = folder;
    task->Where = QStringLiteral("1=1 order by id");
    QDir().mkpath(folder);
    return task;
  }
  std::unique_ptr<TLobImportSession> ImportTask(const QString &folder, const QString &key, TImportType type) {
    auto task = std::make_unique<TLobImportSession>();
    task->Table = Table;
    task->LobField = QStringLiteral("data");
    task->NameField = key;
    task->LoadFolder = folder;
    task->ImportType = type;
    return task;
  }
  // Picks the importer or the exporter executor by the session's dynamic type and logs to Log. The
  // counts are copied out because the executor and its status are destroyed on return.
  bool Run(TTaskSession &task, TConvertStatus *status = nullptr) {
    TLogConvertOutputer outputer;
    outputer.SetLogFileName(Log);
    std::unique_ptr<TSessionExecutor> executor;
    if (dynamic_cast<TLobImportSession *>(&task))
      executor = std::make_unique<TLobImportSessionExecutor>(std::make_unique<TLobImporter>(Factory.get()));
    else
      executor = std::make_unique<TLobExportSessionExecutor>(std::make_unique<TLobExporter>(Factory.get()));
    executor->SetSession(&task);
    executor->SetOutputer(&outputer);
    const bool result = executor->Execute();
    if (status) {
      const TConvertStatus &s = executor->ConvertStatus();
      status->Total = s.Total;
      status->SuccessCount = s.SuccessCount;
      status->ErrorCount = s.ErrorCount;
      status->SkippedCount = s.SkippedCount;
      status->Notes = s.Notes;
    }
    return result;
  }

  // The logon arguments of the real program for this kind.
  QStringList Logon() const {
    if (Kind == QLatin1String("SQLite"))
      return {QStringLiteral("sqlite_database=") + Conn()->Database};
    // For the DB2 kind the PostgreSQL settings are read and passed as db2_ arguments.
    TPgSettings pg;
    ReadPgSettings(pg);
    return {QStringLiteral("db2_server=") + pg.Dsn, QStringLiteral("db2_protocol=Standard"),
            QStringLiteral("db2_username=") + pg.User, QStringLiteral("db2_password=") + pg.Password};
  }
  TProgramResult Program(const QStringList &arguments) const {
    return RunProgram(arguments, ProgramEnvironment(Home.Path()), 120000, Home.Path());
  }
  // Saves the task as a file in Home, so the real program can run it through task=.
  QString SaveTask(TTaskSession &task, const QString &name) const {
    const QString file = Home.File(name);
    task.SaveToFile(file);
    return file;
  }

  TTempHome Home;
  QTemporaryDir DbDir;
  QString Kind;
  std::unique_ptr<TDBObjectFactory> Factory;
  QString Table;
  QString Log;
};

// Covers an empty value, a short one, one of 17 bytes, one just over 3 MiB, and a row whose data
// is NULL. ValueLength must give the size before SaveToDevice runs, and NULL counts as length 0.
TEST_P(TransferProofTest, TheValueLengthIsKnownBeforeTheValueIsReadAndTheValueStaysWhole) {
  const QList<QByteArray> values = {QByteArray(), QByteArray("tiny!"), Bytes(17, 1), Bytes((3 << 20) + 5, 2)};
  for (int i = 0; i < values.size(); ++i)
    Insert(i + 1, QStringLiteral("v%1").arg(i), values[i]);
  Exec(QStringLiteral("insert into ") + Table + QStringLiteral(" (id, name) values (99, 'null')"));
  TUniQuery q(Conn());
  q.SetSQL(QStringLiteral("select data, id from ") + Table + QStringLiteral(" order by id"));
  q.Open();
  int row = 0;
  for (; !q.Eof(); q.Next(), ++row) {
    // Row index 4 is the id-99 row without data, expected as empty.
    const QByteArray expected = row < values.size() ? values[row] : QByteArray();
    SCOPED_TRACE(row);
    EXPECT_EQ(q.ValueLength(0), expected.size());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(q.SaveToDevice(0, buffer), expected.size());
    EXPECT_TRUE(buffer.data() == expected);
  }
  // The four inserted rows plus the NULL one.
  EXPECT_EQ(row, values.size() + 1);
}

TEST_P(TransferProofTest, TheManifestIsWhatSha256sumWritesAndChecks) {
  Insert(1, QStringLiteral("alpha"), Bytes(70000, 1));
  Insert(2, QStringLiteral("with blank"), Bytes(3, 2));
  Insert(3, QStringLiteral("empty"), QByteArray());
  Insert(4, QStringLiteral("big"), Bytes((2 << 20) + 1, 4));
  const QString out = Home.File(QStringLiteral("out"));
  auto task = ExportTask(out);
  task->Manifest = true;
  // One subfolder per three rows, as the listed names show: rows 1 to 3 go to 1-3 and row 4 to
  // 4-6.
  task->SetSubFolderCreateType(sfcCreatePer);
  task->SubCount = 3;
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 4);

  const QByteArray manifest = ReadBytes(out + QStringLiteral("/SHA256SUMS"));
  QStringList listed;
  // Each manifest line is 64 hex digits and two spaces followed by the path, so the path starts at
  // offset 66.
  for (const QByteArray &line : manifest.split('\n'))
    if (!line.isEmpty())
      listed << QString::fromUtf8(line.mid(66));
  EXPECT_EQ(listed, (QStringList{"1-3/alpha.bin", "1-3/with blank.bin", "1-3/empty.bin", "4-6/big.bin"}));
  // sha256sum over the same files, in the same order, gives the same bytes.
  QProcess sum;
  sum.setWorkingDirectory(out);
  // -- stops sha256sum from taking a listed name as an option. Its output over the same paths, in
  // the same order, must equal the manifest byte for byte.
  sum.start(QStringLiteral("sha256sum"), QStringList{QStringLiteral("--")} + listed);
  ASSERT_TRUE(sum.waitForFinished(30000));
  EXPECT_EQ(sum.readAllStandardOutput(), manifest);
  QProcess check;
  check.setWorkingDirectory(out);
  // --strict also fails the check on any improperly formatted manifest line.
  check.start(QStringLiteral("sha256sum"),
              {QStringLiteral("-c"), QStringLiteral("--strict"), TManifest::FileName});
  ASSERT_TRUE(check.waitForFinished(30000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();

  // The summary names it with the counts, the bytes and the statement.
  const QString log = LogText();
  // The byte count is 70000 + 3 + 0 + 2097153 = 2167156; the empty value adds nothing.
  EXPECT_TRUE(log.contains(
      QStringLiteral("SHA256SUMS lists 4 files of %1 bytes, written ").arg(70000 + 3 + (2 << 20) + 1)))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("by the statement: select "))) << log.toStdString();

  // Without the setting no manifest appears, as before.
  const QString plain = Home.File(QStringLiteral("plain"));
  auto without = ExportTask(plain);
  ASSERT_TRUE(Run(*without)) << LogText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(plain + QStringLiteral("/SHA256SUMS")));
  // Four value files and nothing else.
  EXPECT_EQ(Contents(plain).size(), 4);
}

TEST_P(TransferProofTest, VerifyNamesEveryChangedFileDeletedFileAndChangedValue) {
  Insert(1, QStringLiteral("a"), Bytes(4000, 1));
  Insert(2, QStringLiteral("b"), Bytes(4000, 2));
  Insert(3, QStringLiteral("c"), Bytes(4000, 3));
  Insert(4, QStringLiteral("d"), Bytes(4000, 4));
  const QString out = Home.File(QStringLiteral("out"));
  auto task = ExportTask(out);
  task->Manifest = true;
  const QString file = SaveTask(*task, QStringLiteral("proof.elt"));
  // The real program runs the saved task first. verify= then checks the folder against the
  // manifest and, with a logon, against the values in the database.
  TProgramResult r = Program(Logon() << QStringLiteral("task=") + file << QStringLiteral("logfile=") + Log);
  ASSERT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  r = Program(Logon() << QStringLiteral("task=") + file << QStringLiteral("verify=") + out);
  EXPECT_EQ(r.exitCode, rsDone) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("4 of 4 files match, 4 of 4 values match; everything matches.")))
      << r.out.toStdString();

  QByteArray changed = Bytes(4000, 1);
  // Flipping one bit keeps the length, so only the hash can find the change.
  changed[1234] = char(changed[1234] ^ 0x20); // one bit, the length kept
  WriteBytes(out + QStringLiteral("/a.bin"), changed);
  ASSERT_TRUE(QFile::remove(out + QStringLiteral("/b.bin")));
  // c's file stays as exported while its value in the database changes, so only comparing values
  // finds it.
  SetData(QStringLiteral("c"), Bytes(4000, 33));

  r = Program(Logon() << QStringLiteral("task=") + file << QStringLiteral("verify=") + out
                      << QStringLiteral("logfile=") + Log);
  EXPECT_EQ(r.exitCode, rsFailed);
  const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The first three lines name missing files, then changed files, then changed values. d is
  // unchanged and must never be named.
  EXPECT_EQ(lines.mid(0, 3),
            (QStringList{"Missing file: b.bin", "Changed file: a.bin", "Changed value: c.bin"}))
      << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QStringLiteral("d.bin"))) << r.out.toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("[error]\tChanged value: c.bin"))) << LogText().toStdString();

  // The files alone need no logon; the value of c is not read then.
  r = Program({QStringLiteral("verify=") + out});
  EXPECT_EQ(r.exitCode, rsFailed);
  EXPECT_TRUE(r.out.contains(QStringLiteral("Missing file: b.bin"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("Changed file: a.bin"))) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QStringLiteral("Changed value"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("2 of 4 files match; differences found.")))
      << r.out.toStdString();
}

TEST_P(TransferProofTest, ThePreviewTellsWhatTheImportThenDoesAndWritesNothing) {
  Insert(1, QStringLiteral("a"), Bytes(100, 1), QVariant(), QStringLiteral("2021-03-04"));
  Insert(2, QStringLiteral("b"), Bytes(100, 2));
  Insert(1000, QStringLiteral("k"), Bytes(100, 3));
  struct TCase {
    const char *Name;
    QString KeyField;
    TImportType Type;
    bool Numeric;
    QStringList Files;
    int Statements;
  };
  // 230 numbered files starting at 1000, so 1000.bin meets the existing id 1000.
  QStringList many;
  for (int i = 0; i < 230; ++i)
    many << QStringLiteral("%1.bin").arg(1000 + i);
  const std::vector<TCase> cases = {
      {"update by name",
       QStringLiteral("name"),
       itUpdate,
       false,
       {"a.bin", "b.pdf", "zz.bin", "locked.bin"},
       1},
      {"insert by number", QStringLiteral("id"), itInsert, true, many + QStringList{"x1.bin", "1_5.bin"}, 3},
      {"update by date",
       QStringLiteral("d"),
       itUpdate,
       false,
       {"2021-02-30.bin", "2021-03-04.bin", "2021-03-05.bin", "20210306.bin"},
       1},
  };
  // seed names each input folder and, incremented per file, gives every file its own size and
  // bytes.
  int seed = 100;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const QString in = Home.File(QStringLiteral("in-%1").arg(seed));
    QMap<QString, QByteArray> written;
    for (const QString &name : c.Files)
      written.insert(in + QLatin1Char('/') + name, Bytes(200 + seed, quint64(++seed)));
    for (auto it = written.cbegin(); it != written.cend(); ++it)
      WriteBytes(it.key(), it.value());
    const QString locked = in + QStringLiteral("/locked.bin");
    // chmod 0 takes every permission from locked.bin; only the update by name case has that file.
    if (QFileInfo::exists(locked))
      ::chmod(QFile::encodeName(locked).constData(), 0);
    TFileAccessLimit limit; // the locked file cannot be read, as for any user
    auto task = ImportTask(in, c.KeyField, c.Type);
    const QStringList before = Snapshot();
    TLobImporter previewer(Factory.get());
    previewer.ImportSession = task.get();
    const QList<TImportPreviewEntry> entries = previewer.Preview();
    // The table must be unchanged: Preview reads the table and the files but writes no row.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(previewer.PreviewStatements, c.Statements);
    // Preview gives one entry per file, failing files included.
    ASSERT_EQ(entries.size(), c.Files.size());

    QFile::remove(Log);
    // The real import then runs over the same files, and each preview entry is checked against the
    // table it leaves.
    ASSERT_TRUE(Run(*task)) << LogText().toStdString();
    const QString log = LogText();
    for (const TImportPreviewEntry &entry : entries) {
      SCOPED_TRACE(entry.Line().toStdString());
      const QByteArray bytes = written.value(entry.Path);
      switch (entry.Action) {
      case TImportPreviewEntry::paInsert:
        // An insert must leave exactly one row with this key holding the file's bytes.
        EXPECT_EQ(ValuesWhere(c.KeyField, entry.Key, c.Numeric).count(bytes), 1);
        break;
      case TImportPreviewEntry::paUpdate: {
        // Every row with the key must now hold the file's bytes.
        const QList<QByteArray> now = ValuesWhere(c.KeyField, entry.Key, c.Numeric);
        EXPECT_FALSE(now.isEmpty());
        for (const QByteArray &value : now)
          EXPECT_TRUE(value == bytes);
        break;
      }
      case TImportPreviewEntry::paFail:
        // The file is named by the import; a key the column takes stores nothing.
        EXPECT_TRUE(log.contains(entry.Path)) << log.toStdString();
        // For no-row and unreadable-file verdicts, no row with the key may hold the bytes. Other
        // failures, such as a name the key column cannot take, are not looked up.
        if (entry.Reason.startsWith(QLatin1String("no row")) ||
            entry.Reason.startsWith(QLatin1String("file")))
          EXPECT_EQ(ValuesWhere(c.KeyField, entry.Key, c.Numeric).count(bytes), 0);
        break;
      }
    }
    // The preview's verdicts, file by file, in the order of the files' names.
    QStringList verdicts;
    for (const TImportPreviewEntry &entry : entries)
      if (entry.Action == TImportPreviewEntry::paFail || !entry.Reason.isEmpty())
        verdicts << QFileInfo(entry.Path).fileName() + QLatin1Char(' ') +
                        TImportPreviewEntry::ActionText(entry.Action) + QLatin1Char(' ') +
                        entry.Reason.section(QLatin1Char(':'), 0, 0);
    verdicts.sort();
    // b.pdf is no failure despite its extension. 1000.bin is still an insert, but it carries a
    // note that its key exists, and 1_5.bin is accepted. An impossible date and a date without
    // dashes are not recognised.
    if (QLatin1String(c.Name) == QLatin1String("update by name"))
      EXPECT_EQ(verdicts,
                (QStringList{"locked.bin fail file unreadable", "zz.bin fail no row has this key"}));
    else if (QLatin1String(c.Name) == QLatin1String("insert by number"))
      EXPECT_EQ(verdicts, (QStringList{"1000.bin insert a row with this key exists already",
                                       "x1.bin fail name not allowed"}));
    else
      EXPECT_EQ(verdicts, (QStringList{"2021-02-30.bin fail date not recognised",
                                       "2021-03-05.bin fail no row has this key",
                                       "20210306.bin fail date not recognised"}));
  }
}

TEST_P(TransferProofTest, SkipExistingKeepsOnlyFilesOfTheValuesLength) {
  const QByteArray same = Bytes(5000, 1), shorter = Bytes(5000, 2), sameLength = Bytes(5000, 3),
                   fresh = Bytes(5000, 4);
  Insert(1, QStringLiteral("same"), same, QStringLiteral("text é"));
  Insert(2, QStringLiteral("shorter"), shorter, QStringLiteral("other text"));
  Insert(3, QStringLiteral("samelen"), sameLength);
  Insert(4, QStringLiteral("fresh"), fresh);
  QByteArray flipped = sameLength;
  flipped[10] = char(flipped[10] ^ 1);
  // prepare leaves same.bin identical, shorter.bin cut to 10 bytes, samelen.bin at the right
  // length with one bit flipped, and no fresh.bin.
  const auto prepare = [&](const QString &folder) {
    QDir(folder).removeRecursively();
    WriteBytes(folder + QStringLiteral("/same.bin"), same);
    WriteBytes(folder + QStringLiteral("/shorter.bin"), shorter.left(10));
    WriteBytes(folder + QStringLiteral("/samelen.bin"), flipped);
  };
  const QString out = Home.File(QStringLiteral("out"));

  // As before: every file is written again.
  prepare(out);
  auto task = ExportTask(out);
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 4);
  EXPECT_EQ(status.SkippedCount, 0);
  // Without SkipExisting every file is overwritten, samelen included.
  EXPECT_TRUE(ReadBytes(out + QStringLiteral("/samelen.bin")) == sameLength);

  // Skipping: a file of the value's length is kept, the others are written.
  prepare(out);
  task->SkipExisting = true;
  QFile::remove(Log);
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 2);
  EXPECT_EQ(status.SkippedCount, 2);
  EXPECT_EQ(status.ErrorCount, 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral("2 records")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("2 rows were skipped: their files were there already.")))
      << LogText().toStdString();
  EXPECT_TRUE(ReadBytes(out + QStringLiteral("/shorter.bin")) == shorter);
  EXPECT_TRUE(ReadBytes(out + QStringLiteral("/fresh.bin")) == fresh);
  EXPECT_TRUE(ReadBytes(out + QStringLiteral("/samelen.bin")) == flipped); // the length alone was asked

  // With the manifest of an earlier run, a kept file must also have its hash.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  task->SkipExisting = false;
  task->Manifest = true;
  // This full run writes a manifest. samelen.bin is then damaged at the same length and fresh.bin
  // is removed; samelen's hash no longer matches the manifest, so it is rewritten although its
  // length is right.
  ASSERT_TRUE(Run(*task)) << LogText().toStdString();
  WriteBytes(out + QStringLiteral("/samelen.bin"), flipped);
  QFile::remove(out + QStringLiteral("/fresh.bin"));
  task->SkipExisting = true;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SkippedCount, 2); // same and shorter
  EXPECT_EQ(status.SuccessCount, 2); // samelen and fresh
  EXPECT_TRUE(ReadBytes(out + QStringLiteral("/samelen.bin")) == sameLength);
  // The new manifest lists all four rows in id order, kept ones included.
  EXPECT_EQ(Contents(out).value(QStringLiteral("SHA256SUMS")),
            QStringLiteral("%1  same.bin\n%2  shorter.bin\n%3  samelen.bin\n%4  fresh.bin\n")
                .arg(Sha(same), Sha(shorter), Sha(sameLength), Sha(fresh))
                .toUtf8());

  // Run again over the finished folder: every row is skipped from the lengths the
  // statement gives, and no value is fetched at all.
  const QByteArray finished = ReadBytes(out + QStringLiteral("/SHA256SUMS"));
  // PieceCounts().Bytes counts the value bytes fetched through the connection. It must not move
  // when the lengths and the manifest are enough to decide.
  const qint64 piecesBefore = Conn()->PieceCounts().Bytes;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(Conn()->PieceCounts().Bytes, piecesBefore);
  EXPECT_EQ(status.SkippedCount, 4);
  EXPECT_EQ(status.SuccessCount, 0);
  // Skipped rows still count toward Total.
  EXPECT_EQ(status.Total, 4);
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/SHA256SUMS")), finished);
  // A file changed since, with its length kept, is found by the manifest.
  WriteBytes(out + QStringLiteral("/fresh.bin"), Bytes(5000, 44));
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SkippedCount, 3);
  EXPECT_EQ(status.SuccessCount, 1);
  EXPECT_TRUE(ReadBytes(out + QStringLiteral("/fresh.bin")) == fresh);

  // Character values, whose length some drivers tell only in another form: the
  // value is then read and compared.
  const QString texts = Home.File(QStringLiteral("texts"));
  WriteBytes(texts + QStringLiteral("/same.txt"), QStringLiteral("text é").toUtf8());
  // "other tex" is one byte short of "other text".
  WriteBytes(texts + QStringLiteral("/shorter.txt"), QStringLiteral("other tex").toUtf8());
  auto textTask = ExportTask(texts);
  textTask->LobField = QStringLiteral("txt");
  textTask->Ext = QStringLiteral("txt");
  // Only rows 1 and 2 have txt, so two files are expected.
  textTask->Where = QStringLiteral("txt is not null order by id");
  textTask->SkipExisting = true;
  ASSERT_TRUE(Run(*textTask, &status)) << LogText().toStdString();
  // same.txt is equal and skipped; shorter.txt is rewritten with the full value.
  EXPECT_EQ(status.SkippedCount, 1);
  EXPECT_EQ(status.SuccessCount, 1);
  EXPECT_EQ(ReadBytes(texts + QStringLiteral("/shorter.txt")), QByteArray("other text"));
  EXPECT_EQ(Contents(texts).size(), 2); // nothing left behind by the compared value
}

TEST_P(TransferProofTest, AnExportKilledHalfwayAndRunAgainEqualsACleanRun) {
  const int rows = 300;
  TUniQuery q(Conn());
  q.SetSQL(QStringLiteral("insert into ") + Table +
           QStringLiteral(" (id, name, data) values (:id, :name, :data)"));
  // 300 rows of 64 KiB each, written through one prepared statement whose parameters change per
  // row.
  for (int id = 1; id <= rows; ++id) {
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("name")).SetAsString(QStringLiteral("f%1").arg(id));
    q.ParamByName(QStringLiteral("data")).SetAsBytes(Bytes(64 << 10, quint64(id)));
    q.Execute();
  }
  const QString clean = Home.File(QStringLiteral("clean"));
  auto cleanTask = ExportTask(clean);
  cleanTask->Manifest = true;
  cleanTask->SetSubFolderCreateType(sfcCreatePer);
  // Subfolders of 100 rows, so the clean folder holds 300 value files and the manifest, 301 files
  // in all.
  cleanTask->SubCount = 100;
  const QString cleanFile = SaveTask(*cleanTask, QStringLiteral("clean.elt"));
  TProgramResult r =
      Program(Logon() << QStringLiteral("task=") + cleanFile << QStringLiteral("logfile=") + Log);
  ASSERT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  const QMap<QString, QByteArray> expected = Contents(clean);
  ASSERT_EQ(expected.size(), rows + 1);

  const QString resumed = Home.File(QStringLiteral("resumed"));
  auto task = ExportTask(resumed);
  task->Manifest = true;
  task->SkipExisting = true;
  task->SetSubFolderCreateType(sfcCreatePer);
  task->SubCount = 100;
  const QString file = SaveTask(*task, QStringLiteral("resumed.elt"));
  // This run is started directly instead of through Program, so its process can be killed while it
  // works.
  QProcess run;
  run.setProcessEnvironment(ProgramEnvironment(Home.Path()));
  run.start(QStringLiteral(GRAVELIN_EXE), Logon() << QStringLiteral("task=") + file);
  ASSERT_TRUE(run.waitForStarted());
  QElapsedTimer timer;
  timer.start();
  const auto present = [&] { return int(Contents(resumed).size()); };
  // Polls every 2 ms until half the rows have files, 60 seconds pass or the program exits on its
  // own.
  while (present() < rows / 2 && timer.elapsed() < 60000 && run.state() == QProcess::Running)
    QThread::msleep(2);
  ASSERT_EQ(run.state(), QProcess::Running) << "the run ended before it could be killed";
  ::kill(pid_t(run.processId()), SIGKILL);
  ASSERT_TRUE(run.waitForFinished(30000));
  EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
  const int kept = present();
  // kept lies between 150 and 299: at least the half that was waited for, but not every row.
  EXPECT_GE(kept, rows / 2);
  EXPECT_LT(kept, rows);
  EXPECT_FALSE(QFileInfo::exists(resumed + QStringLiteral("/SHA256SUMS")));

  QFile::remove(Log);
  r = Program(Logon() << QStringLiteral("task=") + file << QStringLiteral("logfile=") + Log);
  ASSERT_EQ(r.exitCode, rsDone) << LogText().toStdString();
  // The second run writes only the rows without files and skips the kept ones.
  EXPECT_TRUE(LogText().contains(QStringLiteral("%1 records").arg(rows - kept))) << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("%1 rows were skipped").arg(kept)))
      << LogText().toStdString();
  const QMap<QString, QByteArray> got = Contents(resumed);
  EXPECT_EQ(got.keys(), expected.keys());
  // Keys and bytes must equal the clean run, manifest included, even though this run was built
  // partly from skipped rows.
  EXPECT_TRUE(got == expected);
}

// Each parameter string becomes the suffix of the instantiated test names, as in
// Kinds/TransferProofTest.X/SQLite.
INSTANTIATE_TEST_SUITE_P(Kinds, TransferProofTest, ::testing::Values("SQLite", "DB2"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

} // namespace
