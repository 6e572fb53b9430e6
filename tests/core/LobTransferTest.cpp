// Import, export and merge against the real servers: PostgreSQL through the DB2
// kind and SQLite, each through the data-access layer and the session executors.
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/DBModule.h"
#include "db/DBObjectFactory.h"
#include "support/DatabaseSupport.h"
#include "support/FileAccessLimit.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "tasks/SessionExecutor.h"
#include "transfer/ConvertStatus.h"
#include "transfer/DateFormatParser.h"
#include "transfer/FieldTypesInfo.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobExporter.h"
#include "transfer/LobImportSession.h"
#include "transfer/LobImporter.h"
#include "transfer/LobMerger.h"
#include "transfer/LogConvertOutputer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QByteArray RandomBytes(qint64 size, quint64 seed) {
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  // OR-ing in 1 keeps the state nonzero, since a zero state stays zero through the shift-xor
  // steps; seeds 7 and 8 thus give different streams.
  quint64 state = seed | 1;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Only the low byte of each state is kept.
    bytes[i] = char(state & 0xff);
  }
  return bytes;
}

// Multi-byte text with CR LF and LF breaks, longer than one transfer chunk so a
// character is cut between two chunks somewhere.
QByteArray MultiByteText() {
  QByteArray text;
  // Stops once at least 1572864 bytes (1.5 MiB) are reached.
  while (text.size() < (3 << 20) / 2)
    text += QStringLiteral("Grüße, 日本語 und 😀 — line\r\nnext\n").toUtf8();
  return text;
}

// A file whose name is given as bytes, which need not be valid UTF-8.
void WriteRawName(const QString &folder, const QByteArray &name, const QByteArray &bytes) {
  QDir().mkpath(folder);
  // POSIX open takes the name bytes unchanged, so a name that is not valid UTF-8 reaches the file
  // system as given.
  const int fd =
      ::open((QFile::encodeName(folder) + '/' + name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  ::close(fd);
}

// Runs code with another working folder, then returns to the former one.
void InFolder(const QString &folder, const std::function<void()> &code) {
  const QString saved = QDir::currentPath();
  // If the change fails, the code is not run and the working folder is left as it was.
  ASSERT_TRUE(QDir::setCurrent(folder));
  code();
  // Reached even when an ASSERT inside code fails, because such a failure only returns from the
  // lambda.
  QDir::setCurrent(saved);
}

// Every file below root, relative to it, sorted.
QStringList FilesBelow(const QString &root) {
  QStringList files;
  // Hidden and system entries are listed too, so no leftover file escapes the comparison.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << QDir(root).relativeFilePath(it.next());
  // Sorting gives a stable order for comparing with expected lists.
  files.sort();
  return files;
}

// The parameter is the object factory's kind. "DB2" runs against the PostgreSQL server, and any
// other kind runs against a SQLite file in DbDir.
class LobTransferTest : public ::testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    InitializeDBModule();
    Kind = QString::fromLatin1(GetParam());
    // Must come before Conn(), because the connection belongs to the factory.
    Factory = std::make_unique<TDBObjectFactory>(Kind);
    if (Kind == QLatin1String("DB2"))
      ASSERT_NO_FATAL_FAILURE(ConnectPg(*Conn()));
    else
      ASSERT_NO_FATAL_FAILURE(ConnectSQLite(*Conn(), DbDir));
    // Each test gets a fresh table, so runs never see each other's rows.
    Table = UniqueName(QStringLiteral("lobs")).toLower();
    // data and txt are the LOB targets; name, ext, sub, folder and d serve as key, naming,
    // sub-folder, folder and date columns.
    Exec(QStringLiteral("create table ") + Table +
         QStringLiteral(" (id integer, name varchar(200), ext varchar(40), sub varchar(200), data blob, "
                        "txt clob, folder varchar(250), d date)"));
    Log = Work.filePath(QStringLiteral("run.log"));
  }
  void TearDown() override {
    // Factory is null if SetUp stopped before it was made, and Table is empty if connecting
    // failed. A failing drop is swallowed so teardown never throws.
    if (Factory && Conn()->Connected() && !Table.isEmpty())
      try {
        Exec(QStringLiteral("drop table ") + Table);
      } catch (...) {
      }
  }

  TUniConnection *Conn() const { return Factory->GetConnection(); }
  void Exec(const QString &sql) { Conn()->ExecSQL(sql); }
  QString Path(const QString &relative) const { return Work.filePath(relative); }
  QString LogText() const { return QString::fromUtf8(ReadBytes(Log)); }

  QStringList Column(const QString &sql) {
    TUniQuery q(Conn());
    q.SetSQL(sql);
    q.Open();
    QStringList values;
    for (; !q.Eof(); q.Next())
      values << (q.IsNull(0) ? QStringLiteral("<null>") : q.AsString(0));
    return values;
  }

  void InsertRow(int id, const QVariant &name, const QByteArray &data,
                 const QString &ext = QStringLiteral("bin"), const QVariant &sub = QVariant()) {
    TUniQuery q(Conn());
    q.SetSQL(QStringLiteral("insert into ") + Table +
             QStringLiteral(" (id, name, ext, sub, data) values (:id, :name, :ext, :sub, :data)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    // A null QVariant clears the parameter, so the column gets SQL NULL rather than an empty text.
    if (name.isNull())
      q.ParamByName(QStringLiteral("name")).Clear();
    else
      q.ParamByName(QStringLiteral("name")).SetAsString(name.toString());
    q.ParamByName(QStringLiteral("ext")).SetAsString(ext);
    if (sub.isNull())
      q.ParamByName(QStringLiteral("sub")).Clear();
    else
      q.ParamByName(QStringLiteral("sub")).SetAsString(sub.toString());
    // The value goes through a scratch file loaded as the parameter; each call overwrites the same
    // file.
    const QString file = Path(QStringLiteral("insert.tmp"));
    WriteBytes(file, data);
    q.ParamByName(QStringLiteral("data")).LoadFromFile(file, ftBlob);
    q.Execute();
  }

  std::unique_ptr<TLobImportSession> ImportTask(const QString &folder, const QString &lobField,
                                                const QString &nameField) {
    auto task = std::make_unique<TLobImportSession>();
    task->Table = Table;
    task->LobField = lobField;
    task->NameField = nameField;
    task->LoadFolder = folder;
    return task;
  }

  std::unique_ptr<TLobExportSession> ExportTask(const QString &folder) {
    auto task = std::make_unique<TLobExportSession>();
    task->Table = Table;
    task->LobField = QStringLiteral("data");
    task->NameField = QStringLiteral("name");
    task->ExtField = QStringLiteral("ext");
    task->UnloadFolder = folder;
    // Ordering by id fixes the export order; the duplicate-name test relies on the later row being
    // written last.
    task->Where = QStringLiteral("1=1 order by id");
    return task;
  }

  // Runs a task through its executor with a log outputer writing to Log.
  bool Run(TTaskSession &task, TConvertStatus *status = nullptr) {
    TLogConvertOutputer outputer;
    outputer.SetLogFileName(Log);
    std::unique_ptr<TSessionExecutor> executor;
    // The executor is picked by the session's dynamic type; any session that is not an import is
    // run as an export.
    if (dynamic_cast<TLobImportSession *>(&task))
      executor = std::make_unique<TLobImportSessionExecutor>(std::make_unique<TLobImporter>(Factory.get()));
    else
      executor = std::make_unique<TLobExportSessionExecutor>(std::make_unique<TLobExporter>(Factory.get()));
    executor->SetSession(&task);
    executor->SetOutputer(&outputer);
    const bool result = executor->Execute();
    // The counts are copied only when a status is asked for; they reflect this run alone, so one
    // status object can be reused across runs.
    if (status) {
      const TConvertStatus &s = executor->ConvertStatus();
      status->Total = s.Total;
      status->SuccessCount = s.SuccessCount;
      status->ErrorCount = s.ErrorCount;
      status->WarningCount = s.WarningCount;
      status->Notes = s.Notes;
    }
    return result;
  }

  TTempHome Home;
  QTemporaryDir DbDir;
  QTemporaryDir Work;
  QString Kind;
  // Declared after the temporary folders, so it and its connection are destroyed before DbDir and
  // Work are removed.
  std::unique_ptr<TDBObjectFactory> Factory;
  QString Table;
  QString Log;
};

TEST_P(LobTransferTest, BlobAndClobRoundTripsAreByteExact) {
  // Starts with 3 MiB + 17 random bytes, then ends in zero bytes around CR LF, so neither line
  // ends nor zeros may be changed or dropped.
  const QByteArray big = RandomBytes((3 << 20) + 17, 42) + QByteArray("\0\r\n\0", 4);
  const QByteArray small = QByteArray("\r\n\x00\xff tail", 9);
  const QByteArray text = MultiByteText();
  const QString in = Path(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/a.bin"), big);
  WriteBytes(in + QStringLiteral("/empty.bin"), QByteArray());
  WriteBytes(in + QStringLiteral("/b.2021.bin"), small);
  auto import = ImportTask(in, QStringLiteral("data"), QStringLiteral("name"));
  TConvertStatus status;
  ASSERT_TRUE(Run(*import, &status)) << LogText().toStdString();
  // All three files count as successes, the empty one included.
  EXPECT_EQ(status.SuccessCount, 3);
  EXPECT_EQ(status.ErrorCount, 0);
  QStringList names = Column(QStringLiteral("select name from ") + Table);
  names.sort();
  // "b.2021.bin" becomes the key "b": the key stops at the first dot.
  EXPECT_EQ(names, (QStringList{"a", "b", "empty"}));

  // The text files update the rows their keys name; one key names no row.
  const QString texts = Path(QStringLiteral("texts"));
  WriteBytes(texts + QStringLiteral("/a.txt"), text);
  WriteBytes(texts + QStringLiteral("/b.txt"), QByteArray("short\r\n"));
  WriteBytes(texts + QStringLiteral("/empty.txt"), QByteArray());
  WriteBytes(texts + QStringLiteral("/zzz.txt"), QByteArray("nobody"));
  auto update = ImportTask(texts, QStringLiteral("txt"), QStringLiteral("name"));
  // In update mode each file fills the txt column of the row whose name equals its key.
  update->ImportType = itUpdate;
  update->FolderField = QStringLiteral("folder");
  ASSERT_TRUE(Run(*update, &status)) << LogText().toStdString();
  // The file for zzz still counts as one of the 4 successes, with the warning counted separately.
  EXPECT_EQ(status.SuccessCount, 4);
  EXPECT_EQ(status.WarningCount, 1);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Warning: no row has the key \"zzz\"; the file ") + texts +
                                 QStringLiteral("/zzz.txt was not stored.")))
      << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("4 records")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("1 file matched no row and was not stored.")));
  // The folder column holds the load folder as given, identical for every row.
  EXPECT_EQ(Column(QStringLiteral("select distinct folder from ") + Table), QStringList{texts});

  const QString out = Path(QStringLiteral("out"));
  QDir().mkpath(out);
  auto exportBlobs = ExportTask(out);
  exportBlobs->ExtType = eetFixed;
  exportBlobs->Ext = QStringLiteral("bin");
  ASSERT_TRUE(Run(*exportBlobs, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 3);
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/a.bin")), big);
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/b.bin")), small);
  // An empty value still gives a file, of zero bytes.
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/empty.bin")));
  EXPECT_EQ(QFileInfo(out + QStringLiteral("/empty.bin")).size(), 0);

  auto exportTexts = ExportTask(out);
  exportTexts->LobField = QStringLiteral("txt");
  exportTexts->ExtType = eetFixed;
  // A fixed extension given with its dot gives the same names as one without.
  exportTexts->Ext = QStringLiteral(".txt");
  ASSERT_TRUE(Run(*exportTexts, &status)) << LogText().toStdString();
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/a.txt")), text);
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/b.txt")), QByteArray("short\r\n"));
  // No file appears for zzz, since it was never stored.
  EXPECT_EQ(FilesBelow(out), (QStringList{"a.bin", "a.txt", "b.bin", "b.txt", "empty.bin", "empty.txt"}));
}

TEST_P(LobTransferTest, TextFilesOfAnyEncodingReachTheClobColumnWhole) {
  // The transfer chunk is 1 MiB: the last two files cut a character at its edge.
  const qsizetype chunk = 1 << 20;
  struct Case {
    const char *key;
    QByteArray bytes;
    QString expected;
  };
  // The expected texts show the rules at work: a file that is not valid UTF-8 is read as an 8-bit
  // code page, and a byte order mark selects UTF-16 or is dropped for UTF-8.
  const std::vector<Case> cases = {
      {"latin", QByteArray("caf\xE9 au lait"), QStringLiteral("café au lait")},
      {"cut", QByteArray("caf\xE9"), QStringLiteral("café")},
      {"quotes",
       QByteArray("\x93"
                  "quoted\x94 \x96 \x80 5"),
       QStringLiteral("“quoted” – € 5")},
      {"utf16", QByteArray("\xFF\xFE\xAC\x20u\0r\0o\0", 10), QStringLiteral("€uro")},
      {"bom", QByteArray("\xEF\xBB\xBF") + QStringLiteral("Grüße").toUtf8(), QStringLiteral("Grüße")},
      {"split2", QByteArray(chunk - 1, 'a') + QStringLiteral("é!").toUtf8(),
       QString(chunk - 1, QLatin1Char('a')) + QStringLiteral("é!")},
      {"split4", QByteArray(chunk - 2, 'b') + QStringLiteral("😀").toUtf8(),
       QString(chunk - 2, QLatin1Char('b')) + QStringLiteral("😀")},
  };
  const QString in = Path(QStringLiteral("texts"));
  for (const Case &c : cases)
    WriteBytes(in + QLatin1Char('/') + QLatin1String(c.key) + QStringLiteral(".txt"), c.bytes);
  auto task = ImportTask(in, QStringLiteral("txt"), QStringLiteral("name"));
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, int(cases.size()));
  for (const Case &c : cases) {
    const QStringList value =
        Column(QStringLiteral("select txt from %1 where name = '%2'").arg(Table, QLatin1String(c.key)));
    ASSERT_EQ(value.size(), 1) << c.key;
    // EXPECT_TRUE keeps a mismatch from printing megabyte strings; only the last 20 characters and
    // the length are shown.
    EXPECT_TRUE(value.front() == c.expected) << c.key << ": " << value.front().right(20).toStdString() << " ("
                                             << value.front().size() << " chars)";
  }
}

TEST_P(LobTransferTest, XmlAndHtmlFilesAreReadInTheirDeclaredEncodingWhichThenSaysUtf8) {
  // Encodes the text and fails the case if the encoding cannot represent it.
  const auto encode = [](const char *encoding, const QString &text) {
    QStringEncoder encoder(encoding);
    const QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << encoding;
    return bytes;
  };
  const QString sjis =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<doc>日本語のテキスト、ｶﾀｶﾅ</doc>\n");
  const QString latinXml = QStringLiteral("<?xml version='1.0' encoding='%1'?>\r\n<r a=\"é\">café crème</r>");
  const QString latinHtml =
      QStringLiteral("<!DOCTYPE html>\n<html><head><meta "
                     "charset=\"%1\"><title>Café</title></head><body>Grüße</body></html>\n");
  const QString equivHtml =
      QStringLiteral("  <html><head>\n<META HTTP-EQUIV=\"Content-Type\" "
                     "CONTENT=\"text/html; charset=%1\"></head><body>Ä ß</body></html>");
  const QString utf8Xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><r>Grüße</r>");
  const QString note = QStringLiteral("note: encoding=\"Shift_JIS\" is only words here, café");
  struct Case {
    const char *file;
    QByteArray bytes;
    QString stored;
    bool changed;
  };
  // Each declared file is stored with its declaration rewritten to UTF-8, whatever the spelling of
  // the declared name. The UTF-8 file is stored unchanged, and the .txt file keeps its text
  // although it mentions an encoding.
  const std::vector<Case> cases = {
      {"sjis.xml", encode("Shift_JIS", sjis.arg("Shift_JIS")), sjis.arg("UTF-8"), true},
      {"latinxml.xml", encode("ISO-8859-1", latinXml.arg("ISO-8859-1")), latinXml.arg("UTF-8"), true},
      {"latinhtml.html", encode("ISO-8859-1", latinHtml.arg("iso-8859-1")), latinHtml.arg("UTF-8"), true},
      {"equiv.htm", encode("ISO-8859-1", equivHtml.arg("ISO-8859-1")), equivHtml.arg("UTF-8"), true},
      {"utf8.xml", utf8Xml.toUtf8(), utf8Xml, false},
      {"note.txt", encode("windows-1252", note), note, false},
  };
  const QString in = Path(QStringLiteral("markup"));
  for (const Case &c : cases)
    WriteBytes(in + QLatin1Char('/') + QLatin1String(c.file), c.bytes);
  auto task = ImportTask(in, QStringLiteral("txt"), QStringLiteral("name"));
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, int(cases.size()));
  const QString log = LogText();
  for (const Case &c : cases) {
    const QString file = QString::fromLatin1(c.file);
    SCOPED_TRACE(c.file);
    const QStringList value = Column(QStringLiteral("select txt from %1 where name = '%2'")
                                         .arg(Table, file.left(file.indexOf(QLatin1Char('.')))));
    ASSERT_EQ(value.size(), 1);
    EXPECT_EQ(value.front(), c.stored);
    // One line per changed file names it and what it declared.
    const QString path = in + QLatin1Char('/') + file;
    const QStringList lines =
        log.split(QLatin1Char('\n')).filter(path + QStringLiteral(": declares the encoding"));
    // Files whose declaration was not rewritten must have no such line.
    EXPECT_EQ(lines.size(), c.changed ? 1 : 0) << log.toStdString();
    if (c.changed && !lines.isEmpty())
      EXPECT_TRUE(
          lines.front().contains(QStringLiteral("; stored as Unicode, its declaration now says \"UTF-8\".")))
          << lines.front().toStdString();
  }
}

TEST_P(LobTransferTest, EveryEntryOfTheLoadFolderIsImportedOrReported) {
  const QString in = Path(QStringLiteral("in"));
  for (const char *name : {"a.bin", "b.bin", "c.bin"})
    WriteBytes(in + QLatin1Char('/') + QLatin1String(name), name);
  ASSERT_NO_FATAL_FAILURE(WriteRawName(in, "caf\xE9.bin", "latin"));
  auto task = ImportTask(in, QStringLiteral("data"), QStringLiteral("name"));
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  // The badly named file is counted in Total as an error and not left out; the log writes its odd
  // byte as a backslash escape.
  EXPECT_EQ(status.Total, 4);
  EXPECT_EQ(status.SuccessCount, 3);
  EXPECT_EQ(status.ErrorCount, 1);
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/caf\\xE9.bin: The file name \"caf\\xE9.bin\" is not "
                                                     "valid UTF-8; the file cannot be imported.")))
      << LogText().toStdString();
}

TEST_P(LobTransferTest, UnreadableFoldersAreReportedNotSkipped) {
  const QString in = Path(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/top.bin"), "top");
  WriteBytes(in + QStringLiteral("/locked/inner.bin"), "inner");
  WriteBytes(in + QStringLiteral("/open/fine.bin"), "fine");
  const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  auto task = ImportTask(in, QStringLiteral("data"), QStringLiteral("name"));
  task->IncludeSubFolder = true;
  TConvertStatus status;
  // Each result starts at the value the test rejects, so a run that never happened fails the
  // checks.
  bool subResult = false, topResult = true;
  {
    TFileAccessLimit limit;
    ASSERT_TRUE(limit.Active());
    // Only the sub folder is locked for the first run, and it is unlocked before the top folder is
    // locked for the second.
    QFile::setPermissions(in + QStringLiteral("/locked"), QFileDevice::Permissions());
    subResult = Run(*task, &status);
    QFile::setPermissions(in + QStringLiteral("/locked"), all);
    QFile::setPermissions(in, QFileDevice::Permissions());
    topResult = Run(*task);
    // Permissions are restored inside the scope, so Work can be removed afterwards.
    QFile::setPermissions(in, all);
  }
  // A sub folder that cannot be read is one failed record; the others go on.
  EXPECT_TRUE(subResult) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 2);
  EXPECT_EQ(status.ErrorCount, 1);
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/locked/: Cannot read the folder \"") + in +
                                 QStringLiteral("/locked\". Permission denied")))
      << LogText().toStdString();
  // A load folder that cannot be read fails the run.
  EXPECT_FALSE(topResult);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Cannot read the folder \"") + in +
                                 QStringLiteral("\". Permission denied\n")))
      << LogText().toStdString();
}

TEST_P(LobTransferTest, TheFolderColumnDoesNotDependOnHowTheFolderWasTyped) {
  const QString in = Path(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/top.bin"), "top");
  WriteBytes(in + QStringLiteral("/sub/inner.bin"), "inner");
  // Absolute, trailing-slash, doubled-slash and dot spellings, plus two relative ones resolved
  // against Work by InFolder.
  for (const QString &typed : {in, in + QStringLiteral("/"), in + QStringLiteral("//"),
                               in + QStringLiteral("/./"), QStringLiteral("in/"), QStringLiteral("./in")}) {
    // The table and log are cleared per spelling, so each check sees only its own run.
    Exec(QStringLiteral("delete from ") + Table);
    QFile::remove(Log);
    auto task = ImportTask(typed, QStringLiteral("data"), QStringLiteral("name"));
    task->IncludeSubFolder = true;
    task->FolderField = QStringLiteral("folder");
    InFolder(Work.path(), [&] { ASSERT_TRUE(Run(*task)) << LogText().toStdString(); });
    QStringList folders = Column(QStringLiteral("select folder from ") + Table);
    folders.sort();
    // Every spelling must store the same absolute folders, with no doubled separators in the log
    // either.
    EXPECT_EQ(folders, (QStringList{in, in + QStringLiteral("/sub")})) << typed.toStdString();
    EXPECT_FALSE(LogText().contains(QStringLiteral("//"))) << LogText().toStdString();
  }
}

TEST_P(LobTransferTest, RelativeUnloadFoldersHoldTheirFiles) {
  InsertRow(1, QStringLiteral("one"), "1");
  InsertRow(2, QStringLiteral("two"), "2");
  for (const QString &typed :
       {QStringLiteral("."), QStringLiteral("./"), QStringLiteral("out"), QStringLiteral("out/../out/")}) {
    // A separate root per spelling, so files from one run cannot satisfy another.
    const QString root = Path(QStringLiteral("rel-") + QString::number(qHash(typed)));
    QDir().mkpath(root + QStringLiteral("/out"));
    auto task = ExportTask(typed);
    TConvertStatus status;
    InFolder(root, [&] { ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString(); });
    EXPECT_EQ(status.ErrorCount, 0) << typed.toStdString() << LogText().toStdString();
    // "." and "./" write into the working folder itself; "out" and "out/../out/" both land in its
    // out sub folder.
    const QString target = typed.startsWith(QLatin1Char('.')) ? root : root + QStringLiteral("/out");
    EXPECT_EQ(FilesBelow(target).filter(QStringLiteral(".bin")), (QStringList{"one.bin", "two.bin"}))
        << typed.toStdString();
  }
}

TEST_P(LobTransferTest, PaddedValuesAndEmptyExtensionsGiveCleanNames) {
  // Padding is trimmed from name, extension and each part of the sub value, and the backslash acts
  // as a separator, giving dir/in/abc.pdf.
  InsertRow(1, QStringLiteral("abc       "), "1", QStringLiteral("pdf   "), QStringLiteral("dir    \\in  "));
  // An extension of only spaces leaves the file with no extension.
  InsertRow(2, QStringLiteral("plain"), "2", QStringLiteral("   "), QStringLiteral("dir"));
  const QString out = Path(QStringLiteral("out"));
  QDir().mkpath(out);
  auto byField = ExportTask(out);
  byField->SubFolderCreateType = sfcCreateByField;
  byField->SubField = QStringLiteral("sub");
  TConvertStatus status;
  ASSERT_TRUE(Run(*byField, &status)) << LogText().toStdString();
  EXPECT_EQ(status.ErrorCount, 0) << LogText().toStdString();
  EXPECT_EQ(FilesBelow(out), (QStringList{"dir/in/abc.pdf", "dir/plain"}));

  const QString serial = Path(QStringLiteral("serial"));
  QDir().mkpath(serial);
  auto bySerial = ExportTask(serial);
  bySerial->NameType = ntSerialNumber;
  bySerial->ExtType = eetFixed;
  // An empty fixed extension gives bare serial numbers as names.
  bySerial->Ext = QString();
  ASSERT_TRUE(Run(*bySerial, &status)) << LogText().toStdString();
  EXPECT_EQ(FilesBelow(serial), (QStringList{"1", "2"}));
}

TEST_P(LobTransferTest, NumericKeysDropTheExtensionAndRejectOtherTexts) {
  const QString in = Path(QStringLiteral("in"));
  for (const char *name : {"1001.pdf", "1_002.pdf", "x.pdf"})
    WriteBytes(in + QLatin1Char('/') + QLatin1String(name), QByteArray(name));
  auto task = ImportTask(in, QStringLiteral("data"), QStringLiteral("id"));
  // With the key going to the integer id column, "1_002" is stored as 1002 and "x" is rejected,
  // though extensions are asked for.
  task->IncludeNameExt = true; // a numeric key never keeps the extension
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status));
  EXPECT_EQ(status.SuccessCount, 2);
  EXPECT_EQ(status.ErrorCount, 1);
  QStringList ids = Column(QStringLiteral("select id from ") + Table);
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"1001", "1002"}));
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/x.pdf: ")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("\"x\" can not insert to field \"id\"")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("2 records")));
  // The summary counts two stored records and one row that could not be converted.
  EXPECT_TRUE(LogText().contains(QStringLiteral("1 rows can not convert.")));
}

TEST_P(LobTransferTest, DateKeysFollowTheFirstKeysFormatAndNeverBecome1900) {
  const QString in = Path(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/2021-03-04.xml"), "<a/>");
  WriteBytes(in + QStringLiteral("/2021-03-05.xml"), "<b/>");
  // February 30 is no date: it must fail rather than turn into some other day.
  WriteBytes(in + QStringLiteral("/2021-02-30.xml"), "<c/>");
  // Files of a sub folder come after those of the folder: the format is fixed by then.
  WriteBytes(in + QStringLiteral("/later/04.03.2021.xml"), "<d/>");
  auto task = ImportTask(in, QStringLiteral("data"), QStringLiteral("d"));
  task->IncludeSubFolder = true;
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  // Two files of the first format succeed; the invalid day and the other format fail.
  EXPECT_EQ(status.SuccessCount, 2);
  EXPECT_EQ(status.ErrorCount, 2);
  QStringList dates = Column(QStringLiteral("select d from ") + Table);
  dates.sort();
  ASSERT_EQ(dates.size(), 2);
  EXPECT_TRUE(dates[0].startsWith(QStringLiteral("2021-03-04"))) << dates[0].toStdString();
  EXPECT_TRUE(dates[1].startsWith(QStringLiteral("2021-03-05"))) << dates[1].toStdString();
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/later/04.03.2021.xml: ")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("does not match the date format \"yyyy-mm-dd\"")))
      << LogText().toStdString();
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/2021-02-30.xml")));
}

TEST_P(LobTransferTest, ImportBadInputsAreLoggedAndTheRunGoesOn) {
  // A load folder that does not exist: a warning, nothing imported, no failure.
  auto missing = ImportTask(Path(QStringLiteral("nowhere")), QStringLiteral("data"), QStringLiteral("name"));
  TConvertStatus status;
  // A missing load folder gives a warning and a successful run.
  EXPECT_TRUE(Run(*missing, &status));
  EXPECT_EQ(status.SuccessCount, 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Warning: the load folder \"") +
                                 Path(QStringLiteral("nowhere")) +
                                 QStringLiteral("\" does not exist; no file was imported.")));

  // A file that cannot be read fails alone; odd characters in a name are just a key.
  const QString in = Path(QStringLiteral("in"));
  WriteBytes(in + QStringLiteral("/good*|\nname.bin"), "good");
  // A link to a file that does not exist, so opening it fails while listing it does not.
  ASSERT_TRUE(QFile::link(in + QStringLiteral("/gone.bin"), in + QStringLiteral("/broken.bin")));
  auto task = ImportTask(in, QStringLiteral("data"), QStringLiteral("name"));
  EXPECT_TRUE(Run(*task, &status));
  EXPECT_EQ(status.SuccessCount, 1);
  EXPECT_EQ(status.ErrorCount, 1);
  EXPECT_TRUE(LogText().contains(in + QStringLiteral("/broken.bin: Cannot open file")));
  // The name with *, | and a newline is stored as the key unchanged.
  EXPECT_EQ(Column(QStringLiteral("select name from ") + Table), QStringList{"good*|\nname"});

  // A table that does not exist ends the run before any file.
  auto bad = ImportTask(in, QStringLiteral("data"), QStringLiteral("name"));
  bad->Table = QStringLiteral("no_such_table");
  QFile::remove(Log);
  EXPECT_FALSE(Run(*bad, &status));
  EXPECT_TRUE(LogText().contains(QStringLiteral("no_such_table"))) << LogText().toStdString();
  // The run ends before any file, so no summary of records is written.
  EXPECT_FALSE(LogText().contains(QStringLiteral("records")));
  // So does a missing column, except where SQLite takes the quoted name for a text:
  // then every file fails on its own.
  bad = ImportTask(in, QStringLiteral("no_such_column"), QStringLiteral("name"));
  QFile::remove(Log);
  if (Run(*bad, &status))
    EXPECT_EQ(status.ErrorCount, 2);
  EXPECT_TRUE(LogText().contains(QStringLiteral("no_such_column"))) << LogText().toStdString();
  EXPECT_EQ(Column(QStringLiteral("select count(*) from ") + Table), QStringList{"1"});
}

TEST_P(LobTransferTest, ExportedNamesStayInsideTheTargetFolder) {
  struct Row {
    QVariant name;
    QString ext;
    QVariant sub;
  };
  // Unsafe names and sub values must all be written below out. Slashes in a name become
  // underscores, a slash in an extension becomes a dot, CR LF is dropped and a colon becomes an
  // underscore. "..", "\\" and a leading "/" in a sub value become "_" path parts, and "2021/03"
  // becomes the single folder 2021_03.
  const QList<Row> rows = {
      {QStringLiteral("report*1|a"), QStringLiteral("pdf"), QVariant()},
      {QStringLiteral("two\r\nlines 10:30"), QStringLiteral(".pdf"), QVariant()},
      {QStringLiteral(".."), QStringLiteral("pdf"), QVariant()},
      {QStringLiteral("../../escape"), QStringLiteral("tar/gz"), QVariant()},
      {QStringLiteral("/etc/abs"), QStringLiteral("pdf"), QVariant()},
      {QString(""), QStringLiteral("pdf"), QStringLiteral("empty")},
      {QVariant(), QStringLiteral("pdf"), QStringLiteral("null")},
      {QStringLiteral("dated"), QStringLiteral("pdf"), QStringLiteral("2021/03")},
      {QStringLiteral("deep"), QStringLiteral("pdf"), QStringLiteral("x\\y")},
      {QStringLiteral("up"), QStringLiteral("pdf"), QStringLiteral("..\\..\\up")},
      {QStringLiteral("up2"), QStringLiteral("pdf"), QStringLiteral("/abs")},
      {QStringLiteral("dup"), QStringLiteral("pdf"), QVariant()},
      {QStringLiteral("dup"), QStringLiteral("pdf"), QVariant()},
  };
  for (int i = 0; i < rows.size(); ++i)
    InsertRow(i + 1, rows[i].name, QByteArray::number(i + 1), rows[i].ext, rows[i].sub);
  const QString out = Path(QStringLiteral("out"));
  QDir().mkpath(out);
  auto task = ExportTask(out);
  task->SubFolderCreateType = sfcCreateByField;
  task->SubField = QStringLiteral("sub");
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  // Every row succeeds, including the two writing the same name.
  EXPECT_EQ(status.SuccessCount, rows.size());
  EXPECT_EQ(status.ErrorCount, 0);
  EXPECT_EQ(FilesBelow(out),
            (QStringList{"...pdf", ".._.._escape.tar.gz", "2021_03/dated.pdf", "_/_/up/up.pdf",
                         "_abs/up2.pdf", "_etc_abs.pdf", "dup.pdf", "empty/.pdf", "null/.pdf",
                         "report*1|a.pdf", "twolines 10_30.pdf", "x/y/deep.pdf"}))
      << FilesBelow(out).join(", ").toStdString();
  // Rows are exported by id, so row 13 overwrites row 12's dup.pdf.
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/dup.pdf")), QByteArray("13"));
  EXPECT_EQ(ReadBytes(out + QStringLiteral("/report*1|a.pdf")), QByteArray("1"));
  EXPECT_EQ(status.WarningCount, 1);
  EXPECT_TRUE(LogText().contains(QStringLiteral("Warning: Serial: 13 wrote the file ") + out +
                                 QStringLiteral("/dup.pdf again; the file of Serial: 12 was replaced.")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("1 row wrote a file an earlier row had written.")));
}

TEST_P(LobTransferTest, FailedRowsLeaveNoFileBehind) {
  InsertRow(1, QStringLiteral("first"), RandomBytes(3 << 20, 7));
  // An empty name with no extension would name the file ".", so this row must fail.
  InsertRow(2, QString(""), RandomBytes(3 << 20, 8), QString()); // the name "." is no file
  InsertRow(3, QStringLiteral("third"), QByteArray("3"));
  const QString out = Path(QStringLiteral("out"));
  QDir().mkpath(out);
  // Both orders of the columns: the naming columns read before or after the value.
  for (const QString &query : {QStringLiteral("select name, ext, data from %1 order by id"),
                               QStringLiteral("select data, ext, name from %1 order by id")}) {
    auto task = ExportTask(out);
    task->Query = query.arg(Table);
    TConvertStatus status;
    ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
    EXPECT_EQ(status.SuccessCount, 2);
    EXPECT_EQ(status.ErrorCount, 1);
    EXPECT_EQ(FilesBelow(out), (QStringList{"first.bin", "third.bin"})) << query.toStdString();
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("] [error]\tSerial: 2: "))) << LogText().toStdString();

  // A target that cannot be written: every row fails, and says so.
  const QString blocker = WriteBytes(Path(QStringLiteral("plain-file")), "x");
  auto task = ExportTask(blocker + QStringLiteral("/out"));
  TConvertStatus status;
  // Failures of single rows leave the run itself successful.
  ASSERT_TRUE(Run(*task, &status));
  EXPECT_EQ(status.ErrorCount, 3);
  EXPECT_EQ(status.SuccessCount, 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral(". On Save LOB to file."))) << LogText().toStdString();

  // A full disk, as a file-size limit: the big value fails and leaves nothing, the
  // small ones are written.
  const QString full = Path(QStringLiteral("full"));
  QDir().mkpath(full);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; ignored, the write
  // fails with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  // 1 MiB: the 3 MiB value exceeds it, while the 1-byte value of row 3 fits.
  limited.rlim_cur = 1 << 20;
  ::setrlimit(RLIMIT_FSIZE, &limited);
  auto fullTask = ExportTask(full);
  fullTask->Where = QStringLiteral("id <> 2"); // no sort: SQLite would sort in a temporary file
  const bool fullResult = Run(*fullTask, &status);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(fullResult) << LogText().toStdString();
  EXPECT_EQ(status.ErrorCount, 1);
  // The failed 3 MiB file leaves nothing behind.
  EXPECT_EQ(FilesBelow(full), QStringList{"third.bin"});
  if (::geteuid() != 0) {
    // The owner's write permission only binds when not running as root.
    const QString locked = Path(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto lockedTask = ExportTask(locked);
    EXPECT_TRUE(Run(*lockedTask, &status));
    EXPECT_EQ(status.ErrorCount, 3);
    EXPECT_TRUE(FilesBelow(locked).isEmpty());
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

TEST_P(LobTransferTest, AnUncountableStatementExportsEveryRow) {
  // psqlODBC runs a statement inside a cursor declaration, which the same comment
  // breaks, so only SQLite runs a statement that cannot be counted this way.
  if (Kind == QLatin1String("DB2"))
    return;
  for (int i = 1; i <= 3; ++i)
    InsertRow(i, QStringLiteral("r") + QString::number(i), QByteArray::number(i));
  const QString out = Path(QStringLiteral("out"));
  QDir().mkpath(out);
  auto task = ExportTask(out);
  // The comment swallows the closing parenthesis of any count wrapped around it.
  task->Query =
      QStringLiteral("select data, name, ext from ") + Table + QStringLiteral(" order by id -- all");
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 3);
  // Without a count, Total is still set to the rows exported, and a warning is logged.
  EXPECT_EQ(status.Total, 3);
  EXPECT_EQ(FilesBelow(out), (QStringList{"r1.bin", "r2.bin", "r3.bin"}));
  EXPECT_TRUE(LogText().contains(QStringLiteral("Warning: the rows of the statement could not be counted")));
}

TEST_P(LobTransferTest, ExportRunFailuresEndTheRunWithTheirMessage) {
  InsertRow(1, QStringLiteral("one"), "1");
  const QString out = Path(QStringLiteral("out"));
  // A syntax error, a missing table, a missing column, and a column that is not a LOB each make
  // the run fail.
  const QList<std::function<void(TLobExportSession &)>> breakers = {
      [](TLobExportSession &t) { t.Where = QStringLiteral("id = = 1"); },
      [](TLobExportSession &t) { t.Table = QStringLiteral("no_such_table"); },
      [](TLobExportSession &t) { t.NameField = QStringLiteral("no_such_column"); },
      [](TLobExportSession &t) { t.LobField = QStringLiteral("id"); }, // not a LOB column
  };
  for (const auto &breakTask : breakers) {
    auto task = ExportTask(out);
    breakTask(*task);
    // The log is removed before each run, so after the loop it holds only the last breaker's
    // messages.
    QFile::remove(Log);
    EXPECT_FALSE(Run(*task));
    EXPECT_FALSE(LogText().isEmpty());
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("The column \"id\" is not a LOB column.")));
  // No failed run creates the unload folder.
  EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_P(LobTransferTest, MergeWritesValuesWithCrLfAndSkipsNulls) {
  InsertRow(1, QStringLiteral("a"), "A\nx");
  // Row 2 has a null value; the merge skips it.
  Exec(QStringLiteral("insert into ") + Table + QStringLiteral(" (id, name) values (2, 'null')"));
  InsertRow(3, QStringLiteral("b"), QByteArray("B\0", 2));
  InsertRow(4, QStringLiteral("e"), QByteArray());
  InsertRow(10, QStringLiteral("late"), "late");
  const QString file = WriteBytes(Path(QStringLiteral("merged.bin")), "old content that is longer");
  for (const QString &where :
       {QStringLiteral("  where id < 10 order by id"), QStringLiteral("id < 10 order by id")}) {
    TLobMerger merger(Factory.get());
    merger.SetTable(Table);
    merger.SetLobField(QStringLiteral("data"));
    merger.SetWhere(where);
    merger.SetOutputFile(file);
    ASSERT_TRUE(merger.Execute());
    // Each value is followed by CR LF: 3 + 2 for "A\nx", 2 + 2 for "B\0", 0 + 2 for the empty
    // value, 11 bytes in all. Row 10 is filtered out, and the older, longer content is fully
    // replaced.
    EXPECT_EQ(ReadBytes(file), QByteArray("A\nx\r\nB\0\r\n\r\n", 11));
    // Four rows count, the null one included, though only three wrote bytes.
    EXPECT_EQ(merger.Status().SuccessCount, 4);
  }
  // A statement that fails leaves the former file alone.
  TLobMerger merger(Factory.get());
  merger.SetTable(QStringLiteral("no_such_table"));
  merger.SetLobField(QStringLiteral("data"));
  merger.SetOutputFile(file);
  EXPECT_ANY_THROW(merger.Execute());
  // The failed run threw and left the previous merge's bytes untouched.
  EXPECT_EQ(ReadBytes(file), QByteArray("A\nx\r\nB\0\r\n\r\n", 11));
}

TEST_P(LobTransferTest, ValuesLongerThanTheirColumnCarryTheTruncationHint) {
  if (Kind != QLatin1String("DB2"))
    GTEST_SKIP() << "SQLite does not hold a value to its declared length";
  const QString in = Path(QStringLiteral("in"));
  // 100 bytes cannot fit the varchar(40) ext column.
  WriteBytes(in + QStringLiteral("/long.txt"), QByteArray(100, 'x'));
  WriteBytes(in + QStringLiteral("/short.txt"), QByteArray("fits"));
  auto task = ImportTask(in, QStringLiteral("ext"), QStringLiteral("name"));
  TConvertStatus status;
  ASSERT_TRUE(Run(*task, &status)) << LogText().toStdString();
  EXPECT_EQ(status.SuccessCount, 1);
  EXPECT_EQ(status.ErrorCount, 1);
  const QString log = LogText();
  EXPECT_TRUE(log.contains(in + QStringLiteral("/long.txt: ") + TLobImporter::TruncationHint))
      << log.toStdString();
  EXPECT_FALSE(log.contains(in + QStringLiteral("/short.txt: ") + TLobImporter::TruncationHint));
  // Only the short value was stored.
  EXPECT_EQ(Column(QStringLiteral("select ext from ") + Table), QStringList{"fits"});
}

TEST_P(LobTransferTest, FieldTypesInfoSplitsLobColumns) {
  TTableFieldTypesInfo info;
  info.UseObjectFactory(Factory.get());
  info.Load(QString(), Table);
  for (const char *name : {"id", "name", "ext", "sub", "data", "txt", "folder", "d"})
    EXPECT_TRUE(info.FieldNames.contains(QLatin1String(name), Qt::CaseInsensitive)) << name;
  QStringList blobs = info.BlobFieldNames;
  for (QString &b : blobs)
    b = b.toLower();
  // Blob and clob columns both count as LOBs, listed in table order.
  EXPECT_EQ(blobs, (QStringList{"data", "txt"}));
  EXPECT_FALSE(info.OtherFieldNames.contains(QStringLiteral("data"), Qt::CaseInsensitive));
  EXPECT_ANY_THROW(info.Load(QString(), QStringLiteral("no_such_table")));

  TQueryFieldTypesInfo query;
  query.SetConnection(Conn());
  query.Load(QStringLiteral("select name, txt from ") + Table);
  EXPECT_EQ(query.FieldNames.size(), 2);
  EXPECT_EQ(query.BlobFieldNames.size(), 1);
  EXPECT_EQ(query.OtherFieldNames.size(), 1);
}

// Test names end in DB2 or SQLite, the parameter itself.
INSTANTIATE_TEST_SUITE_P(Servers, LobTransferTest, ::testing::Values("DB2", "SQLite"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
