/*
 * Checks which tab the field editor's window opens on first for each fixture value stored in a
 * binary (b), a character (c) and a wide-character (w) column, on PostgreSQL read with and without
 * Unicode and on SQLite. SetUp inserts one row per fixture in the order Fixtures() returns them,
 * so a fixture's row id is its position counted from 1, and every test walks the same list to find
 * its row again. EditWith opens the editor modally and runs a callback inside the window before
 * closing it. ExpectTabs compares the caption of the current tab with the fixture's expected tab
 * while TFirstViewOption holds the global option on or off.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "settings/GravelinSettings.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "uikit/UIUtil.h"
#include "viewers/AlterBlobHexDBViewForm.h"
#include "viewers/BlobTypeUtil.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QStringEncoder>

namespace {

// Each value in one encoding: the bytes a BLOB holds; a character column holds the
// same text as Unicode.
struct TFixture {
  const char *Name;
  // Stored unchanged in b; for c and w it is decoded with QString::fromUtf8 in SetUp, which is why
  // fixtures that are not UTF-8 text have nullptr tabs there and leave those columns null.
  QByteArray Bytes;
  // The tab per column kind (BLOB, CLOB, DBCLOB); nullptr: the value is not put
  // in that column (bytes that are no text).
  const char *Tabs[3];
  // The tab with the first view chosen by the column's kind only.
  const char *ByKind[3];
};

// WriteBom puts the byte order mark of the chosen encoding before the text, so the value carries
// its endianness in its first bytes.
QByteArray Utf16(const QString &text, QStringConverter::Encoding encoding) {
  QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
  return encoder.encode(text);
}

// A 12 by 8 image of one colour, encoded as PNG into memory through a QBuffer over the returned
// array.
QByteArray PngBytes() {
  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(Qt::darkMagenta);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A JSON array longer than what is looked at: only its beginning is checked.
QByteArray LongJson() {
  QByteArray json = "[\n";
  // Records are added until the array holds at least three times kContentSniffBytes, so the
  // closing bracket lies well past the part that is examined.
  for (int i = 0; json.size() < 3 * kContentSniffBytes; ++i)
    json += "  {\"n\": " + QByteArray::number(i) + ", \"name\": \"item \\u00e9 " + QByteArray::number(i) +
            "\", \"ok\": true, \"v\": -1.5e3},\n";
  // The final null and closing bracket make the whole value valid JSON; the fixture "long text in
  // brackets" unquotes the "ok" keys, so it stops being JSON within the examined part.
  return json + "  null\n]\n";
}

// A zip archive's beginning as a word processor document starts: the parts'
// local headers with their names.
QByteArray OfficeZip() {
  QByteArray zip;
  for (const QByteArray name :
       {QByteArray("[Content_Types].xml"), QByteArray("_rels/.rels"), QByteArray("word/document.xml")}) {
    QByteArray header("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00\x21\x00", 14);
    header += QByteArray(12, '\0');
    // The name's length goes in a single byte, which holds for the three short names used here.
    header += char(name.size());
    header += QByteArray(3, '\0');
    zip += header + name + QByteArray("\xA4\x93\xCB\x6E\xC2\x30\x00\x01", 8);
  }
  return zip;
}

QList<TFixture> Fixtures() {
  const QString html = QStringLiteral("<!DOCTYPE html>\n<html><body><p>Grüße</p></body></html>\n");
  const QString xml =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<note><to>Zoë</to></note>\n");
  // Order matters: SetUp numbers rows from 1 in this order and the tests count fixtures the same
  // way to reach a row. Indexes 0, 1 and 2 of Tabs and ByKind stand for b, c and w. With the
  // option off, a binary column opens on Hex and a character column on Text, except that the RTF
  // opens on Rich and the PNG on Image wherever they are stored; with it on, for example, the PDF
  // bytes open on PDF in b.
  return {
      {"pdf",
       QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n"),
       {"PDF", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
      {"xml utf-8", xml.toUtf8(), {"Xml", "Xml", "Xml"}, {"Hex", "Text", "Text"}},
      {"xml root after bom and blanks",
       QByteArray("\xEF\xBB\xBF \r\n\t<catalog><book id=\"1\"/></catalog>"),
       {"Xml", "Xml", "Xml"},
       {"Hex", "Text", "Text"}},
      {"xml utf-16le",
       Utf16(xml, QStringConverter::Utf16LE),
       {"Xml", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
      {"html doctype", html.toUtf8(), {"Html", "Html", "Html"}, {"Hex", "Text", "Text"}},
      {"html element after comment",
       QByteArray("<!-- page -->\n<HTML lang=\"en\"><head><title>t</title></head></HTML>"),
       {"Html", "Html", "Html"},
       {"Hex", "Text", "Text"}},
      {"html utf-16be",
       Utf16(html, QStringConverter::Utf16BE),
       {"Html", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
      {"json object",
       QStringLiteral("{\"name\": \"Grüße\", \"list\": [1, 2.5e3, true, null]}").toUtf8(),
       {"JSON", "JSON", "JSON"},
       {"Hex", "Text", "Text"}},
      {"json array longer than looked at", LongJson(), {"JSON", "JSON", "JSON"}, {"Hex", "Text", "Text"}},
      {"braces but no json",
       QByteArray("{ this is a note in braces }"),
       {"Text", "Text", "Text"},
       {"Hex", "Text", "Text"}},
      {"long text in brackets",
       "[" + LongJson().mid(1).replace("\"ok\"", "ok"),
       {"Text", "Text", "Text"},
       {"Hex", "Text", "Text"}},
      {"text utf-8",
       QStringLiteral("Grüße aus Köln\r\n\tzweite Zeile\f\n").toUtf8(),
       {"Text", "Text", "Text"},
       {"Hex", "Text", "Text"}},
      {"text utf-16be",
       Utf16(QStringLiteral("Grüße aus Köln\n"), QStringConverter::Utf16BE),
       {"Text", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
      {"text windows-1252",
       QByteArray("Caf\xE9 cr\xE8me \x80 5\r\n"),
       {"Text", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
      {"rtf",
       QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 {\\b Hello}\\par}"),
       {"Rich", "Rich", "Rich"},
       {"Rich", "Rich", "Rich"}},
      {"png", PngBytes(), {"Image", nullptr, nullptr}, {"Image", nullptr, nullptr}},
      {"control bytes",
       QByteArray("\x01\x02 not a picture, no text", 26),
       {"Hex", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
      {"office document", OfficeZip(), {"Hex", nullptr, nullptr}, {"Hex", nullptr, nullptr}},
      {"gzip",
       QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x4B\x4C\x4A\x06\x00", 15),
       {"Hex", nullptr, nullptr},
       {"Hex", nullptr, nullptr}},
  };
}

// Column names in the same order as the indexes of TFixture::Tabs and ByKind.
const char *const kColumns[3] = {"b", "c", "w"};

// Puts the option back as it was.
class TFirstViewOption {
public:
  // Saves the global option before setting it; the destructor writes it back when the scope ends,
  // so a test that fails midway still leaves later tests with the value they started with.
  explicit TFirstViewOption(bool fromContent) : FOld(TGravelinSettings::FirstViewFromContent) {
    TGravelinSettings::FirstViewFromContent = fromContent;
  }
  ~TFirstViewOption() { TGravelinSettings::FirstViewFromContent = FOld; }

private:
  bool FOld;
};

// The server, and whether the connection reads character columns as Unicode (the
// logon window's "Use Unicode"). The PostgreSQL driver names the fixture's dbclob
// type by its base type, so there a DBCLOB reads as a CLOB unless the connection
// reads them all as Unicode.
struct TConnectionCase {
  TBackend Backend;
  bool Unicode;
};

// gtest calls this to print a parameter in failure messages, for example "PostgreSQL Unicode".
void PrintTo(const TConnectionCase &param, std::ostream *out) {
  *out << (param.Backend == bPostgres ? "PostgreSQL" : "SQLite") << (param.Unicode ? " Unicode" : "");
}

// Test names come from BackendName plus "Unicode", which keeps the two PostgreSQL cases apart.
std::string CaseName(const testing::TestParamInfo<TConnectionCase> &info) {
  return BackendName(testing::TestParamInfo<TBackend>(info.param.Backend, info.index)) +
         (info.param.Unicode ? "Unicode" : "");
}

class FirstViewTest : public testing::TestWithParam<TConnectionCase> {
protected:
  void SetUp() override {
    // ASSERT_NO_FATAL_FAILURE ends SetUp if ConnectBackend failed, and gtest then skips the test
    // body; TearDown copes with the missing table and connection.
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam().Backend, Conn, Dir, Dict));
    // The option is in place before the table is created and the row set opened;
    // TheColumnKindsAreBinaryCharacterAndWideCharacter checks the field types it leads to.
    if (GetParam().Unicode)
      Conn.SpecificOptions.insert(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    // A fresh name per test, dropped again in TearDown.
    Table = UniqueName(QStringLiteral("fv"));
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, b blob, c clob, w dbclob)"));
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :b, :c, :w)"));
    int id = 0;
    for (const TFixture &fixture : Fixtures()) {
      insert.ParamByName("id").SetAsInteger(++id);
      insert.ParamByName("b").SetAsBytes(fixture.Bytes);
      const QString text = QString::fromUtf8(fixture.Bytes);
      insert.ParamByName("c").DataType = ftMemo;
      insert.ParamByName("w").DataType = ftWideMemo;
      // Character columns get null where the fixture names no tab for them, such as the PNG and
      // the UTF-16 values; ExpectTabs skips those columns, so these nulls are never opened.
      if (fixture.Tabs[1])
        insert.ParamByName("c").SetAsString(text);
      else
        insert.ParamByName("c").Clear();
      if (fixture.Tabs[2])
        insert.ParamByName("w").SetAsString(text);
      else
        insert.ParamByName("w").Clear();
      insert.Execute();
    }
    // Ordered by id so that row position id - 1, used by EditWith, is the row with that id.
    OpenRowSet(Rows, Conn, *Dict,
               QStringLiteral("select id, b, c, w from ") + Table + QStringLiteral(" order by id"));
  }
  void TearDown() override {
    // The editor points at Rows through SetDataSource, so it is released before the row set is
    // closed.
    Editor.reset();
    if (Rows.Active())
      Rows.Close();
    // Table stays empty and Conn unconnected when SetUp stopped early, and then there is nothing
    // to drop.
    if (Conn.Connected() && !Table.isEmpty())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }
  // Opens the editor on the column of row id and runs inside in its window.
  void EditWith(const QString &column, int id, const std::function<void(TFieldEditForm &)> &inside) {
    // One editor serves every call; SetDataField and SetDataSource retarget it each time.
    if (!Editor)
      Editor = std::make_unique<TBlobFieldEditor>();
    Rows.MoveTo(id - 1);
    Editor->SetDataField(column);
    Editor->SetDataSource(&Rows);
    bool ran = false;
    // Edit() blocks in the window's own loop; the callback runs when that window shows and closing
    // it lets Edit() return. ran is set even when the window is not a TFieldEditForm, in which
    // case inside is skipped and FirstTab returns an empty caption that fails the comparison.
    WhenModalShows([&](QWidget *modal) {
      if (auto *form = qobject_cast<TFieldEditForm *>(modal))
        inside(*form);
      ran = true;
      modal->close();
    });
    EXPECT_TRUE(Editor->Edit());
    EXPECT_TRUE(ran);
  }
  QString FirstTab(const QString &column, int id) {
    QString caption;
    EditWith(column, id, [&caption](TFieldEditForm &form) {
      // The tab current when the window first shows is the first view the selector chose.
      caption = form.Selector()->CaptionAt(form.Selector()->CurrentIndex());
    });
    return caption;
  }
  void ExpectTabs(bool fromContent) {
    const TFirstViewOption option(fromContent);
    int id = 0;
    for (const TFixture &fixture : Fixtures()) {
      ++id;
      for (int kind = 0; kind < 3; ++kind) {
        // nullptr marks a column the fixture was not stored in, for example the pdf in c and w.
        const char *tab = fromContent ? fixture.Tabs[kind] : fixture.ByKind[kind];
        if (!tab)
          continue;
        SCOPED_TRACE(std::string(fixture.Name) + " in " + kColumns[kind]);
        EXPECT_EQ(FirstTab(QString::fromLatin1(kColumns[kind]), id), QString::fromLatin1(tab));
      }
    }
  }

  // Members are destroyed in reverse order: the editor before the row set, the row set before the
  // dictionary and connection, and the temporary directory last.
  QTemporaryDir Dir;
  TTempHome Home;
  TScriptedDialogs Dialogs;
  TUniConnection Conn;
  std::unique_ptr<TDBDictionary> Dict;
  QString Table;
  TRowSet Rows;
  std::unique_ptr<TFieldEditor> Editor;
};

TEST_P(FirstViewTest, TheColumnKindsAreBinaryCharacterAndWideCharacter) {
  const bool pg = GetParam().Backend == bPostgres;
  const bool unicode = GetParam().Unicode;
  // Worked through the three cases: PostgreSQL without Unicode gives ftMemo for both c and w,
  // PostgreSQL with Unicode gives ftWideMemo for both, and SQLite gives ftMemo for c and
  // ftWideMemo for w.
  EXPECT_EQ(Rows.Field(Rows.FieldIndex(QStringLiteral("b"))).DataType, ftBlob);
  EXPECT_EQ(Rows.Field(Rows.FieldIndex(QStringLiteral("c"))).DataType, unicode ? ftWideMemo : ftMemo);
  EXPECT_EQ(Rows.Field(Rows.FieldIndex(QStringLiteral("w"))).DataType, pg && !unicode ? ftMemo : ftWideMemo);
}

TEST_P(FirstViewTest, TheBeginningOfTheValueChoosesTheFirstTab) { ExpectTabs(true); }

TEST_P(FirstViewTest, WithTheOptionOffTheColumnKindChooses) { ExpectTabs(false); }

TEST_P(FirstViewTest, TheHexViewNamesTheFileTypeAndSuggestsOpenWith) {
  // Keyed by fixture name; the empty note for the control bytes means the status ends after the
  // size.
  const QMap<QString, QString> notes = {
      {"office document",
       "Word 2007 document (application/vnd.openxmlformats-officedocument.wordprocessingml.document)"
       ": use Open With to view it in another program"},
      {"gzip", "Gzip archive (application/gzip): use Open With to view it in another program"},
      // Nothing known: no note.
      {"control bytes", ""},
  };
  int id = 0;
  for (const TFixture &fixture : Fixtures()) {
    ++id;
    const QString name = QString::fromLatin1(fixture.Name);
    if (!notes.contains(name))
      continue;
    SCOPED_TRACE(fixture.Name);
    QString status;
    EditWith(QStringLiteral("b"), id, [&status](TFieldEditForm &form) {
      auto *hex = form.Selector()->ViewOf<TAlterBlobHexDBViewForm>();
      // A failing ASSERT here returns only from the callback, leaving status empty so the
      // comparison below fails as well.
      ASSERT_EQ(form.Selector()->CurrentView(), hex);
      status = FindComponentOrFail<QLabel>(hex, "lblHexStatus")->text();
    });
    // QLocale() is the default locale, so the expected size carries the same digit grouping the
    // label is expected to use.
    const QString size =
        QStringLiteral("Size: %1 bytes").arg(QLocale().toString(qsizetype(fixture.Bytes.size())));
    // With the cursor at offset 0 the status is the offset, four spaces and the size, then four
    // more spaces and the note when there is one.
    EXPECT_EQ(status, notes[name].isEmpty() ? QStringLiteral("Offset: 0x00000000 (0)    ") + size
                                            : QStringLiteral("Offset: 0x00000000 (0)    ") + size +
                                                  QStringLiteral("    ") + notes[name]);
  }
}

// SQLite runs only without the Unicode option; PostgreSQL runs both ways.
INSTANTIATE_TEST_SUITE_P(Backends, FirstViewTest,
                         testing::Values(TConnectionCase{bPostgres, false}, TConnectionCase{bPostgres, true},
                                         TConnectionCase{bSQLite, false}),
                         CaseName);

} // namespace
