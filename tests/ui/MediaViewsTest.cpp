/*
 * Tests the large-object field editor's views (image, PDF, HTML, hex and open-with) against a real
 * table on each database backend. Helpers near the top build inputs by hand: drawn pictures in any
 * Qt format, PDFs with several pages, a page tree that contains itself, an RC4-encrypted document,
 * huge grey PNGs that stay small as files, and JPEGs with an EXIF orientation. The fixture creates
 * a uniquely named table. Open fills its rows and binds a TBlobFieldEditor to the data column, and
 * ShowRow moves the row set and lets the edit form choose and load a view. TScriptedDialogs
 * answers file, question and error dialogs from queues and records each request, so every test
 * queues its answers before the step that opens the dialog, and a watchdog ends the process when a
 * step that could loop never returns.
 */
#include "WindowTestSupport.h"

#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "settings/RegistryStore.h"
#include "support/DatabaseSupport.h"
#include "support/QtPrinters.h"
#include "support/RowSetSupport.h"
#include "support/TestEnvironment.h"
#include "util/Exception.h"
#include "util/PrivateTempFolder.h"
#include "viewers/AlterBlobHexDBViewForm.h"
#include "viewers/AlterImageDBViewForm.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/DesktopHandlers.h"
#include "viewers/ExtDBViewForm.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/FileFormatList.h"
#include "viewers/HexViewer.h"
#include "viewers/HtmlDBViewForm.h"
#include "viewers/PathBox.h"
#include "viewers/PdfDBViewForm.h"
#include "viewers/PictureBox.h"
#include "viewers/PictureFiles.h"
#include "viewers/ViewNotice.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

// Fills the picture with one colour and draws a white diagonal from the top-left to the
// bottom-right pixel, so tests that sample a pixel must pick a point off that line to read the
// fill colour.
QImage DrawnPicture(const QSize &size, const QColor &color) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(color);
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.drawLine(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1));
  return picture;
}

// Encodes a drawn picture into memory in the named Qt image format; the default colour is the one
// later tests compare sampled pixels against.
QByteArray PictureBytes(const QSize &size, const char *format, const QColor &color = QColor(40, 90, 160)) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  DrawnPicture(size, color).save(&buffer, format);
  return bytes;
}

QByteArray PdfBytes(int pages) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A5));
  QPainter painter(&writer);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1)
      writer.newPage();
    painter.drawText(QRect(0, 0, 2000, 400), QStringLiteral("Page %1").arg(page));
  }
  painter.end();
  return bytes;
}

// A PDF whose page tree holds itself: the /Pages node lists itself among its kids.
QByteArray SelfContainingPdfBytes() {
  // Objects 1 to 3 in list order: the catalog, a /Pages node whose kids include object 2 itself,
  // and one page; the /Count of 2 matches the two kids listed.
  const QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
  // The header is 9 bytes, so the first object's recorded offset is 9.
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    // Each offset is taken before its object is appended, which is the byte position the
    // cross-reference table must hold.
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  // The xref section counts the objects plus entry 0, the free head entry with generation 65535;
  // for three objects that makes 4.
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets)
    pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  // startxref points at the byte where "xref" begins, recorded before the table was appended.
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// Ends the test program when the test does not get past a step within the limit,
// so that a hang fails the test instead of holding up the suite.
class THangWatchdog {
public:
  // The thread starts as soon as FThread is built and waits until the flag is set or the limit
  // passes; wait_for with a predicate also absorbs spurious wake-ups.
  explicit THangWatchdog(std::chrono::seconds limit)
      : FThread([this, limit] {
          std::unique_lock lock(FMutex);
          // wait_for returns false only when the limit passed with FDisarmed still false, meaning
          // the owning scope never ended.
          if (!FDone.wait_for(lock, limit, [this] { return FDisarmed; })) {
            std::fprintf(stderr, "The test hung for %lld seconds: stopped.\n", (long long)limit.count());
            // _Exit ends the process at once without running destructors or flushing stdio, so
            // stderr is flushed by hand to keep the message; exit code 3 marks the hang.
            std::fflush(stderr);
            std::_Exit(3);
          }
        }) {}
  // The flag is set under the mutex before notifying, so the waiting thread cannot miss it between
  // testing the predicate and blocking; join then waits until the thread has left, so the members
  // it uses outlive it.
  ~THangWatchdog() {
    {
      const std::lock_guard lock(FMutex);
      FDisarmed = true;
    }
    FDone.notify_all();
    FThread.join();
  }

private:
  std::mutex FMutex;
  std::condition_variable FDone;
  // Read by the waiting thread only inside its predicate, under FMutex.
  bool FDisarmed = false;
  // Declared last: members are built in declaration order, so the thread starts only after the
  // mutex, condition and flag it uses exist.
  std::thread FThread;
};

// ------------------------------------------------------------ an encrypted PDF
// The standard security handler, revision 2 (40-bit RC4), as the PDF reference
// describes it: enough to make a document that opens only with its user password.

QByteArray Rc4(const QByteArray &key, const QByteArray &data) {
  // Key scheduling: the state starts as the identity permutation and is shuffled with the key
  // repeated cyclically, one swap per position.
  unsigned char state[256];
  for (int i = 0; i < 256; ++i)
    state[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + state[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xff;
    std::swap(state[i], state[j]);
  }
  QByteArray out(data.size(), Qt::Uninitialized);
  // Output stage: each data byte is XORed with the next keystream byte, so applying the function
  // twice with the same key restores the input.
  for (qsizetype n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 0xff;
    j = (j + state[i]) & 0xff;
    std::swap(state[i], state[j]);
    out[n] = char(data[n] ^ char(state[(state[i] + state[j]) & 0xff]));
  }
  return out;
}

// Appends the fixed 32-byte padding and keeps the first 32 bytes: an empty password gives the
// padding itself, and a password of 32 bytes or more is cut to its first 32.
QByteArray PaddedPassword(const QByteArray &password) {
  static const unsigned char padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                            0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                            0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
  return (password + QByteArray(reinterpret_cast<const char *>(padding), 32)).left(32);
}

// The raw 16-byte digest, not its hex text.
QByteArray Md5(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5); }

// Builds a one-page PDF under revision 2 of the standard handler: the file key is 5 bytes, each
// object key 10, and only object 4's stream is encrypted.
QByteArray EncryptedPdfBytes(const QByteArray &userPassword) {
  // The document ID enters the file key and is also written twice in the trailer's /ID, so a
  // reader derives the same key from it.
  const QByteArray id = Md5("gravelin test document");
  const qint32 permissions = -44;
  // The /O entry: the padded user password encrypted with a key cut from the digest of the padded
  // owner password.
  const QByteArray owner = Rc4(Md5(PaddedPassword("owner")).left(5), PaddedPassword(userPassword));
  // The file key's input, in this order: padded user password, the /O entry, the permission value
  // as four bytes low byte first, then the ID. Changing any part or the order gives another key,
  // and the document no longer opens with its password.
  QByteArray keyInput = PaddedPassword(userPassword) + owner;
  for (int i = 0; i < 4; ++i)
    keyInput += char((quint32(permissions) >> (8 * i)) & 0xff);
  keyInput += id;
  const QByteArray key = Md5(keyInput).left(5);
  // The /U entry is the padding encrypted with the file key; a reader repeats the derivation from
  // a given password and compares, which is how "secret" opens the document.
  const QByteArray user = Rc4(key, PaddedPassword(QByteArray()));
  // Per-object key: the file key plus the object number's low three bytes, little-endian, and a
  // generation of 0 as two bytes, hashed and cut to the file-key length plus 5, here 10 bytes.
  const auto objectKey = [&](int number) {
    QByteArray input = key;
    input += char(number & 0xff);
    input += char((number >> 8) & 0xff);
    input += char((number >> 16) & 0xff);
    input += QByteArray(2, '\0');
    return Md5(input).left(10);
  };
  // The page content stream is object 4, so it is encrypted with object 4's key; its /Length is
  // the size after encryption, which RC4 leaves unchanged.
  const QByteArray content = Rc4(objectKey(4), "BT /F1 24 Tf 20 100 Td (Secret) Tj ET");
  // Object 5, the encryption dictionary, is written in clear; the trailer points at it through
  // /Encrypt.
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Filter /Standard /V 1 /R 2 /O <" + owner.toHex() + "> /U <" + user.toHex() + "> /P " +
          QByteArray::number(permissions) + " >>"};
  // Same layout as the self-containing PDF: offsets taken before each object, ten-digit xref
  // lines, then a trailer that adds /Encrypt and /ID.
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (int i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets)
    pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
         " /Root 1 0 R /Encrypt 5 0 R /ID [<" + id.toHex() + "> <" + id.toHex() + ">] >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

// ------------------------------------------------------------ pictures made by hand

quint32 Crc32(const QByteArray &data) {
  // Bitwise CRC-32 as PNG chunks carry it: start with all bits set, process each byte least
  // significant bit first, and invert at the end. 0u - (crc & 1u) is all ones when the low bit is
  // 1 and zero otherwise, so the polynomial is XORed in only on a set bit, without a branch.
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : data) {
    crc ^= uchar(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the lowest count bytes of value, most significant first: 0x0112 with 2 bytes gives 0x01
// then 0x12.
void AppendBigEndian(QByteArray &out, quint32 value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out += char((value >> (8 * i)) & 0xFF);
}

// The same bytes in the opposite order: 0x0112 with 2 bytes gives 0x12 then 0x01.
void AppendLittleEndian(QByteArray &out, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += char((value >> (8 * i)) & 0xFF);
}

// A PNG chunk: a 4-byte length of the data alone, the 4-byte type, the data, then a CRC over type
// and data together but not the length.
QByteArray PngChunk(const char *type, const QByteArray &data) {
  QByteArray chunk;
  AppendBigEndian(chunk, quint32(data.size()), 4);
  const QByteArray body = QByteArray(type) + data;
  chunk += body;
  AppendBigEndian(chunk, Crc32(body), 4);
  return chunk;
}

// A grey PNG of that size, small as a file however many pixels it has.
QByteArray LargeGreyPng(int width, int height) {
  // IHDR data: width and height as 4-byte big-endian numbers, followed by the five bytes for
  // depth, colour type, compression, filter and interlace.
  QByteArray header;
  AppendBigEndian(header, quint32(width), 4);
  AppendBigEndian(header, quint32(height), 4);
  header += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
  QByteArray rows;
  // Each scanline is a filter byte plus one byte per pixel, so 3000 x 2000 needs 3001 * 2000 =
  // 6,002,000 bytes before compression.
  rows.reserve(qsizetype(width + 1) * height);
  // Every pixel is 0x80, mid grey, which the large-picture test reads back as QColor(128, 128,
  // 128); the identical rows are why the compressed file stays small.
  QByteArray row(width + 1, char(0x80));
  row[0] = 0; // no filter
  for (int y = 0; y < height; ++y)
    rows += row;
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
         PngChunk("IDAT", qCompress(rows).mid(4)) + PngChunk("IEND", QByteArray());
}

// An APP1 segment of a JPEG holding the body.
QByteArray App1(const QByteArray &body) {
  // The segment length counts its own two length bytes but not the FF E1 marker, hence the body
  // size plus 2.
  QByteArray segment("\xFF\xE1", 2);
  AppendBigEndian(segment, quint32(body.size() + 2), 2);
  return segment + body;
}

// An EXIF body whose first directory states the orientation, in either byte order.
QByteArray ExifOrientationBody(int orientation, bool bigEndian) {
  // The TIFF header starts with the byte-order mark, and the lambda writes every later number in
  // that order.
  QByteArray tiff = bigEndian ? "MM" : "II";
  const auto number = [&](quint32 value, int bytes) {
    bigEndian ? AppendBigEndian(tiff, value, bytes) : AppendLittleEndian(tiff, value, bytes);
  };
  // 42 identifies TIFF, and 8 is the offset of the first directory, right after this 8-byte
  // header.
  number(42, 2);
  number(8, 4); // the first directory
  number(1, 2); // one entry
  // The entry: tag 0x0112, type SHORT, count 1, then a 4-byte value field holding the 2-byte
  // orientation followed by two zero bytes.
  number(0x0112, 2);
  number(3, 2); // SHORT
  number(1, 4);
  number(quint32(orientation), 2);
  number(0, 2);
  number(0, 4); // no next directory
  // The length argument keeps both NUL bytes of the 6-byte identifier; built from the literal
  // alone, the array would stop at the first NUL.
  return QByteArray("Exif\0\0", 6) + tiff;
}

// A camera's JPEG: an XMP segment, then the EXIF one with the orientation.
QByteArray JpegWithOrientation(const QSize &stored, int orientation) {
  // The first two bytes of an encoded JPEG are its start marker; the new segments go right after
  // it, ahead of everything the encoder wrote, so a reader must skip the XMP APP1 to reach the
  // EXIF one.
  const QByteArray plain = PictureBytes(stored, "JPEG");
  const QByteArray xmp =
      App1(QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"));
  return plain.left(2) + xmp + App1(ExifOrientationBody(orientation, false)) + plain.mid(2);
}

// Returns the permission bits, setuid, setgid and sticky included, so 0600 means exactly owner
// read and write; a path that cannot be stat'ed gives 0, which no expectation here accepts.
mode_t FileMode(const QString &path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A desktop entry for plain text, made the preferred program of that type.
void InstallTestEditor(const TTempHome &home) {
  // Writes into the temporary home a program entry for text/plain and a mimeapps.list naming it as
  // the default, so the open-with view finds a desktop program for .txt from the test's own files.
  WriteBytes(home.File(QStringLiteral(".local/share/applications/gravelin-test-editor.desktop")),
             "[Desktop Entry]\nType=Application\nName=Test Editor\nExec=/usr/bin/gravelin-test-editor %F\n"
             "MimeType=text/plain;\n");
  WriteBytes(home.File(QStringLiteral(".config/mimeapps.list")),
             "[Default Applications]\ntext/plain=gravelin-test-editor.desktop;\n");
}

// ------------------------------------------------------------ the fixture

// A table of large objects in a real database, a row set over it and a large-object
// field editor bound to its data column.
class MediaViewsTest : public testing::TestWithParam<TBackend> {
protected:
  // ConnectBackend fills Conn, Dir and Dict for the current parameter; ASSERT_NO_FATAL_FAILURE
  // stops SetUp there, since no table can be created without a connection.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ConnectBackend(GetParam(), Conn, Dir, Dict));
    // A fresh name per test, so no table left from another test or run is reused.
    Table = UniqueName(QStringLiteral("media"));
    Conn.ExecSQL(QStringLiteral("create table ") + Table +
                 QStringLiteral(" (id integer not null primary key, data blob)"));
  }
  // The editor is released first because it was bound to Rows as its data source, then the row set
  // is closed before its table is dropped; the drop is skipped when SetUp never connected.
  void TearDown() override {
    Editor.reset();
    Rows.Close();
    if (Conn.Connected())
      Conn.ExecSQL(QStringLiteral("drop table ") + Table);
  }
  // Rows 1, 2, ... with these values (nullopt: null), then the editor over them.
  void Open(const QList<std::optional<QByteArray>> &values) {
    // Rows are inserted through a separate parameterized query, ids counting from 1 in list order.
    TUniQuery insert(&Conn);
    insert.SetSQL(QStringLiteral("insert into ") + Table + QStringLiteral(" values (:id, :data)"));
    for (int i = 0; i < values.size(); ++i) {
      insert.ParamByName("id").SetAsInteger(i + 1);
      // A present value is bound as bytes even when empty, and a missing one is cleared to null;
      // the tests that tell null from empty values rely on this difference.
      if (values[i])
        insert.ParamByName("data").SetAsBytes(*values[i]);
      else
        insert.ParamByName("data").Clear();
      insert.Execute();
    }
    const QString sql = QStringLiteral("select id, data from ") + Table + QStringLiteral(" order by id");
    // The row set selects id and data ordered by id, so position i holds id i + 1, which is why
    // ShowRow subtracts one.
    OpenRowSet(Rows, Conn, *Dict, sql);
    // Views that load a file into the value need an editable row set.
    ASSERT_TRUE(Rows.CanModify());
    Editor = std::make_unique<TBlobFieldEditor>();
    Editor->SetDataSource(&Rows);
    // Field 1 is the data column; field 0 is the id.
    Editor->SetDataField(Rows.Field(1).Name);
  }
  TFieldLink *Link() const { return Editor->Link(); }
  TFieldEditForm *Form() const { return Editor->EditForm(); }
  template <class View> View *ViewOf() const {
    // EXPECT_NE only records the failure; the null pointer is still returned, and the caller's
    // next use of it fails the test.
    View *view = Editor->Selector()->ViewOf<View>();
    EXPECT_NE(view, nullptr);
    return view;
  }
  // Stands on the row (from 1) and lets the window show it as Edit does.
  void ShowRow(int id) {
    // MoveTo is zero-based, so id 1 is position 0.
    Rows.MoveTo(id - 1);
    // DataChange tells the link its record moved, then ShowRow makes the form pick and load the
    // view for the new value.
    Link()->DataChange();
    Form()->ShowRow();
  }
  // Waits until the PDF view has checked the value it was given and shows it or
  // its notice (the check runs in a helper process).
  static void WaitForPdf(TPdfDBViewForm *view) {
    // qWaitFor processes events while polling, so the result of the check can reach the view; it
    // waits at most 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Checking(); }, 30000));
  }
  // The caption of the selector's current tab, such as "Image", "PDF" or "Hex" in the tests below.
  QString CurrentCaption() const { return Editor->Selector()->CaptionAt(Editor->Selector()->CurrentIndex()); }
  // The stored value of a row, read past the row set.
  QByteArray Stored(int id) {
    // A query of its own reads the table directly, so tests compare against what was stored rather
    // than what the row set buffers.
    TUniQuery query(&Conn);
    query.SetSQL(QStringLiteral("select data from ") + Table + QStringLiteral(" where id = ") +
                 QString::number(id));
    query.Open();
    // A missing row and a null value both give an empty array, the same as a stored empty value.
    return query.Eof() || query.IsNull(0) ? QByteArray() : query.AsBytes(0);
  }

  // Members are destroyed in reverse order: the editor goes first, and the temporary home and
  // scripted dialogs last, so they outlive every view that could use them.
  TTempHome Home;
  // Answers file, question and error dialogs from queues and records each request; tests fill
  // FileAnswers or AskAnswers before the step that opens the dialog.
  TScriptedDialogs Dialogs;
  QTemporaryDir Dir;
  TUniConnection Conn;
  std::unique_ptr<TDBDictionary> Dict;
  QString Table;
  TRowSet Rows;
  std::unique_ptr<TBlobFieldEditor> Editor;
};

} // namespace

// ------------------------------------------------------------ image view

TEST_P(MediaViewsTest, ViewerChoiceOpensPicturesOnImageAndEverythingElseOnHex) {
  // Seven rows: three valid pictures, bytes that are no picture, the first half of the PNG, an
  // empty value and null, in that order so that case n sits on row n.
  const QByteArray png = PictureBytes(QSize(120, 80), "PNG");
  const QByteArray jpeg = PictureBytes(QSize(64, 48), "JPEG");
  const QByteArray bmp = PictureBytes(QSize(30, 20), "BMP");
  ASSERT_NO_FATAL_FAILURE(Open({png, jpeg, bmp, QByteArray("\x01\x02 bytes, not a picture", 24),
                                png.left(png.size() / 2), QByteArray(), std::nullopt}));
  struct TCase {
    int Id;
    const char *Caption;
    QSize Picture;
  };
  const TCase cases[] = {
      {1, "Image", QSize(120, 80)}, // PNG
      {2, "Image", QSize(64, 48)},  // JPEG
      {3, "Image", QSize(30, 20)},  // BMP
      {4, "Hex", QSize()},          // bytes that are no text
      {5, "Hex", QSize()},          // a PNG cut in half does not decode
      {6, "Hex", QSize()},          // no bytes
      {7, "Hex", QSize()},          // null
  };
  // The image view pointer stays the same across rows; only its link and picture change as the
  // selector loads and unloads it.
  auto *image = ViewOf<TAlterImageDBViewForm>();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Id);
    ShowRow(c.Id);
    EXPECT_EQ(CurrentCaption(), QString::fromLatin1(c.Caption));
    // An invalid QSize marks the cases the selector sends to the hex view.
    if (c.Picture.isValid()) {
      EXPECT_EQ(image->Link(), Link());
      EXPECT_TRUE(image->PictureLoaded());
      EXPECT_EQ(image->PictureBox()->Picture().size(), c.Picture);
    } else {
      // The choice unloaded the image view again.
      EXPECT_EQ(image->Link(), nullptr);
      EXPECT_TRUE(image->PictureBox()->Picture().isNull());
    }
  }
  // Loaded directly, the failure flag tells why nothing is shown; a null value is no
  // failure, only nothing to show.
  Rows.MoveTo(3);
  // Position 3 is id 4, the bytes that are no picture; position 6 below is id 7, the null row.
  image->LoadView(Link());
  EXPECT_TRUE(image->LoadFailed());
  EXPECT_FALSE(image->PictureLoaded());
  image->UnloadView();
  Rows.MoveTo(6);
  image->LoadView(Link());
  EXPECT_FALSE(image->LoadFailed());
  EXPECT_FALSE(image->PictureLoaded());
  image->UnloadView();
}

// Traced through the cases: 300x200 fitted to height 100 gives width 300 * 100 / 200 = 150, and
// fitted to width 100 gives height 200 * 100 / 300 = 66.67, rounded to 67. A 5x2 picture fitted to
// height 1 gives 2.5, which goes to the even 2, while 7x2 gives 3.5, which goes to 4.
TEST(ImageSizing, FitHeightAndFitWidthRoundHalvesToEven) {
  struct TCase {
    QSize Picture;
    int Panel;
    QSize FitHeight; // panel height = Panel
    QSize FitWidth;  // panel width = Panel
  };
  const TCase cases[] = {
      {QSize(300, 200), 100, QSize(150, 100), QSize(100, 67)},   // 66.67 up
      {QSize(3, 2), 1, QSize(2, 1), QSize(1, 1)},                // 1.5 -> 2, 0.67 -> 1
      {QSize(5, 2), 1, QSize(2, 1), QSize(1, 0)},                // 2.5 -> 2, 0.4 -> 0
      {QSize(7, 2), 1, QSize(4, 1), QSize(1, 0)},                // 3.5 -> 4
      {QSize(2, 5), 1, QSize(0, 1), QSize(1, 2)},                // 0.4 -> 0, 2.5 -> 2
      {QSize(2, 7), 1, QSize(0, 1), QSize(1, 4)},                // 3.5 -> 4
      {QSize(640, 480), 1000, QSize(640, 480), QSize(640, 480)}, // never larger than the picture
      {QSize(640, 480), 0, QSize(0, 0), QSize(0, 0)},
      {QSize(0, 0), 100, QSize(0, 0), QSize(0, 0)},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Picture.width() << "x" << c.Picture.height() << " in " << c.Panel);
    EXPECT_EQ(TAlterImageDBViewForm::FitHeightSize(c.Picture, c.Panel), c.FitHeight);
    EXPECT_EQ(TAlterImageDBViewForm::FitWidthSize(c.Picture, c.Panel), c.FitWidth);
  }
  // RoundedQuotient on its own: 5/2 = 2.5 and 10/4 = 2.5 both go to the even 2, 7/2 = 3.5 goes to
  // the even 4, and 11/4 = 2.75 rounds plainly to 3.
  EXPECT_EQ(RoundedQuotient(5, 2), 2);
  EXPECT_EQ(RoundedQuotient(7, 2), 4);
  EXPECT_EQ(RoundedQuotient(10, 4), 2);
  EXPECT_EQ(RoundedQuotient(11, 4), 3);
  // 9,000,000,000 / 2 = 4,500,000,000 lies beyond 32-bit range, so this checks that the quotient
  // is computed in 64 bits.
  EXPECT_EQ(RoundedQuotient(qint64(3000000000) * 3, 2), qint64(4500000000));
}

TEST_P(MediaViewsTest, SizingButtonsSetThePictureSizeFromThePanel) {
  // A 900x300 picture, ratio 3:1, and a 100x50 one; the window below is smaller than the first
  // picture both ways.
  ASSERT_NO_FATAL_FAILURE(Open({PictureBytes(QSize(900, 300), "PNG"), PictureBytes(QSize(100, 50), "PNG")}));
  // A panel smaller than the picture both ways.
  Form()->resize(700, 380);
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  ShowRow(1);
  ASSERT_EQ(CurrentCaption(), "Image");
  auto *image = ViewOf<TAlterImageDBViewForm>();
  TPictureBox *box = image->PictureBox();
  EXPECT_EQ(box->objectName(), "DBImage");
  // The panel size is read after the window is exposed because it depends on the laid-out form,
  // and the checks that follow only mean something when the picture is larger than the panel.
  const QSize panel = image->PanelSize();
  ASSERT_LT(panel.width(), 900);
  ASSERT_LT(panel.height(), 300);
  // Automatic: scaled down into the panel, proportions kept.
  const QRect automatic = box->PictureRect();
  EXPECT_LE(automatic.width(), panel.width());
  // Width about three times height, the 900:300 ratio, with 3 pixels allowed for rounding.
  EXPECT_NEAR(automatic.width(), 3 * automatic.height(), 3); // proportions kept, up to rounding
  EXPECT_EQ(automatic.center().x(), box->rect().center().x());
  // The centre lies on the white diagonal, so the sample is taken a quarter of the height below
  // it, where the fill colour shows.
  EXPECT_EQ(box->grab().toImage().pixelColor(automatic.center() + QPoint(0, automatic.height() / 4)),
            QColor(40, 90, 160));

  QTest::mouseClick(image->findChild<QToolButton *>(QStringLiteral("btnFitHeight")), Qt::LeftButton);
  EXPECT_FALSE(box->AutoSize());
  // Fit height keeps the panel height and scales the width: a 280-pixel-high panel would give 900
  // * 280 / 300 = 840, so 840x280.
  EXPECT_EQ(box->size(), TAlterImageDBViewForm::FitHeightSize(QSize(900, 300), panel.height()));
  QTest::mouseClick(image->findChild<QToolButton *>(QStringLiteral("btnFitWidth")), Qt::LeftButton);
  // Fit width keeps the panel width and derives the height with the same rounding: a 680-pixel
  // panel gives 680 * 300 / 900 = 226.67, so 227.
  EXPECT_EQ(box->size(), QSize(panel.width(), int(RoundedQuotient(qint64(panel.width()) * 300, 900))));
  QTest::mouseClick(image->findChild<QToolButton *>(QStringLiteral("btnNormalSize")), Qt::LeftButton);
  EXPECT_EQ(box->size(), QSize(900, 300));
  EXPECT_EQ(box->PictureRect(), QRect(0, 0, 900, 300));
  // The picture is drawn where it is said to be (off its white diagonal).
  EXPECT_EQ(box->grab().toImage().pixelColor(10, 30), QColor(40, 90, 160));

  // A picture narrower than the panel keeps its own width; a new picture starts
  // with automatic sizing again.
  Form()->Next();
  ASSERT_EQ(CurrentCaption(), "Image");
  EXPECT_TRUE(box->AutoSize());
  // 100 pixels is below the panel width and fitting never enlarges, so the box keeps 100x50.
  image->FitWidth();
  EXPECT_EQ(box->size(), QSize(100, 50));
  Form()->hide();
}

TEST(PictureFiles, ExifOrientationIsReadFromEitherByteOrderBehindOtherSegments) {
  // All eight orientations are checked in both byte orders, always behind an APP1 segment that
  // must be skipped.
  const QByteArray plain = PictureBytes(QSize(8, 8), "JPEG");
  const QByteArray xmp = App1(QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>"));
  for (const bool bigEndian : {false, true})
    for (int orientation = 1; orientation <= 8; ++orientation)
      EXPECT_EQ(JpegExifOrientation(plain.left(2) + xmp + App1(ExifOrientationBody(orientation, bigEndian)) +
                                    plain.mid(2)),
                orientation)
          << bigEndian;
  // No EXIF segment at all, and the out-of-range value 9, both give 0.
  EXPECT_EQ(JpegExifOrientation(plain), 0);
  EXPECT_EQ(JpegExifOrientation(plain.left(2) + App1(ExifOrientationBody(9, false)) + plain.mid(2)), 0);
  // Cut off inside the segment, or no JPEG at all.
  const QByteArray exif = plain.left(2) + App1(ExifOrientationBody(6, false));
  // Dropping the last 8 bytes removes the next-directory offset and the entry's 4-byte value
  // field, so no orientation can be read.
  EXPECT_EQ(JpegExifOrientation(exif.left(exif.size() - 8)), 0);
  // A PNG is no JPEG, so 0.
  EXPECT_EQ(JpegExifOrientation(PictureBytes(QSize(8, 8), "PNG")), 0);
}

TEST_P(MediaViewsTest, CameraPictureIsShownUprightAsItsExifOrientationSays) {
  // Orientation 6: stored on its side, shown turned a quarter clockwise.
  ASSERT_NO_FATAL_FAILURE(Open({JpegWithOrientation(QSize(40, 20), 6)}));
  ShowRow(1);
  ASSERT_EQ(CurrentCaption(), "Image");
  TPictureBox *box = ViewOf<TAlterImageDBViewForm>()->PictureBox();
  // Stored 40x20 comes out 20x40: both the decoded picture and the size the box reports are
  // already turned.
  EXPECT_EQ(box->Picture().size(), QSize(20, 40));
  EXPECT_EQ(box->PictureSize(), QSize(20, 40));
}

TEST_P(MediaViewsTest, PictureIsDecodedOnceWhenTheEditorOpens) {
  ASSERT_NO_FATAL_FAILURE(Open({PictureBytes(QSize(300, 200), "PNG")}));
  // PictureDecodeCount is a running total; the difference across Edit counts only this editor's
  // decodes.
  const qint64 before = PictureDecodeCount();
  QString caption;
  QSize shown;
  // Edit runs the editor window modally, so the checks run in the handler called once it shows,
  // and closing the window lets Edit return.
  WhenModalShows([&](QWidget *modal) {
    caption = CurrentCaption();
    shown = ViewOf<TAlterImageDBViewForm>()->PictureBox()->Picture().size();
    modal->close();
  });
  ASSERT_TRUE(Editor->Edit());
  EXPECT_EQ(caption, "Image");
  EXPECT_EQ(shown, QSize(300, 200));
  // Exactly one decode: showing the picture while the editor opens must not decode it again for
  // the chosen tab.
  EXPECT_EQ(PictureDecodeCount() - before, 1);
}

TEST_P(MediaViewsTest, LargePictureIsDecodedAtTheShownSizeAndWholeOnlyWhenAsked) {
  // 6 and 144 megapixels in files of a few hundred KiB.
  ASSERT_NO_FATAL_FAILURE(Open({LargeGreyPng(3000, 2000), LargeGreyPng(12000, 12000)}));
  Form()->resize(700, 500);
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  ShowRow(1);
  ASSERT_EQ(CurrentCaption(), "Image");
  auto *image = ViewOf<TAlterImageDBViewForm>();
  TPictureBox *box = image->PictureBox();
  auto *notice = image->findChild<TViewNotice *>();
  // The screen must be narrower than 3000 pixels for the decoded copy to be smaller than the
  // stored picture; the decode is expected to fit the available screen.
  const QSize screen = image->screen()->availableSize();
  ASSERT_LT(screen.width(), 3000);
  EXPECT_EQ(box->PictureSize(), QSize(3000, 2000));
  EXPECT_LE(box->Picture().width(), screen.width());
  EXPECT_LE(box->Picture().height(), screen.height());
  EXPECT_GT(box->Picture().width(), 0);
  // Shown within the panel, proportions kept.
  const QRect shown = box->PictureRect();
  // 3:2 proportions: width * 2 equals height * 3 within rounding.
  EXPECT_NEAR(shown.width() * 2, shown.height() * 3, 3);
  // Every stored pixel is 0x80, so a sample anywhere reads mid grey.
  EXPECT_EQ(box->grab().toImage().pixelColor(shown.center()), QColor(128, 128, 128));
  // Normal Size decodes the whole picture.
  const qint64 before = PictureDecodeCount();
  // Normal Size needs the full 3000x2000, so it decodes once more at full size.
  image->NormalSize();
  EXPECT_EQ(PictureDecodeCount() - before, 1);
  EXPECT_EQ(box->Picture().size(), QSize(3000, 2000));
  EXPECT_EQ(box->size(), QSize(3000, 2000));

  // Beyond what is decoded: the view says why.
  ShowRow(2);
  TDBViewFormSelector *selector = Editor->Selector();
  // Row 2 opens on another tab; the image tab is chosen by hand so the view tries to load 12000 x
  // 12000 = 144,000,000 pixels, above the limit its notice names.
  selector->Tabs()->setCurrentIndex(selector->IndexOfView<TAlterImageDBViewForm>());
  EXPECT_TRUE(box->Picture().isNull());
  EXPECT_TRUE(notice->text().contains("larger than 128 megapixels")) << notice->text().toStdString();
  Form()->hide();
}

TEST_P(MediaViewsTest, ExportWritesTheShownPictureInTheFormatItsNameAsksFor) {
  ASSERT_NO_FATAL_FAILURE(Open({PictureBytes(QSize(48, 32), "PNG")}));
  ShowRow(1);
  auto *image = ViewOf<TAlterImageDBViewForm>();
  ASSERT_TRUE(image->PictureLoaded());
  auto *button = image->findChild<QToolButton *>(QStringLiteral("btnExportPicture"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  // Each file name extension is paired with the format a reader detects from the written bytes;
  // jpg maps to jpeg.
  const std::pair<const char *, const char *> formats[] = {
      {"jpg", "jpeg"}, {"bmp", "bmp"}, {"tiff", "tiff"}, {"webp", "webp"}, {"png", "png"}};
  for (const auto &[extension, format] : formats) {
    SCOPED_TRACE(extension);
    const QString fileName = Dir.filePath(QStringLiteral("saved.") + QString::fromLatin1(extension));
    // The queued name answers the save dialog that the click opens.
    Dialogs.FileAnswers << fileName;
    button->click();
    ASSERT_EQ(Dialogs.Messages.last(), QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
    QImageReader reader(fileName);
    // The format is read from the content, so the check proves the bytes really are in the asked
    // format, not just named after it.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray(format));
    EXPECT_EQ(reader.size(), QSize(48, 32));
  }
  // The export dialog offers the writable formats, PNG first.
  EXPECT_TRUE(Dialogs.FileFilters.last().startsWith(QStringLiteral("PNG")))
      << Dialogs.FileFilters.last().toStdString();
  EXPECT_TRUE(Dialogs.FileFilters.last().contains(QStringLiteral("*.jpg")));
  // A name whose extension is no picture format: an error and no file.
  const QString unknown = Dir.filePath(QStringLiteral("saved.xyz"));
  Dialogs.FileAnswers << unknown;
  // Called directly so the exception reaches EXPECT_THROW.
  EXPECT_THROW(image->ExportPicture(), EInOutError);
  EXPECT_FALSE(QFileInfo::exists(unknown));
  // Without a picture there is nothing to export.
  Form()->Selector()->CurrentView()->UnloadView();
  EXPECT_FALSE(button->isEnabled());
}

TEST_P(MediaViewsTest, SaveWritesTheValuesOwnBytesAndOffersItsTypesExtension) {
  const QByteArray jpeg = PictureBytes(QSize(60, 40), "JPEG");
  const QByteArray bmp = PictureBytes(QSize(7, 5), "BMP");
  ASSERT_NO_FATAL_FAILURE(Open({jpeg, bmp}));
  const struct {
    int Id;
    QByteArray Bytes;
    const char *Pattern;
  } cases[] = {{1, jpeg, "*.jpg"}, {2, bmp, "*.bmp"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Pattern);
    // Pattern + 2 skips "*.", giving value1.jpg and value2.bmp.
    const QString fileName =
        Dir.filePath(QStringLiteral("value%1.%2").arg(c.Id).arg(QString::fromLatin1(c.Pattern + 2)));
    // Save is triggered inside the modal editor, and the file name is queued there so it answers
    // the dialog that actSave opens.
    WhenModalShows([&](QWidget *modal) {
      EXPECT_EQ(CurrentCaption(), "Image");
      Dialogs.FileAnswers << fileName;
      modal->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
      modal->close();
    });
    Rows.MoveTo(c.Id - 1);
    EXPECT_TRUE(Editor->Edit());
    EXPECT_EQ(Dialogs.Messages.last(), QStringLiteral("File ") + fileName + QStringLiteral(" saved."));
    // Byte equality with both the original array and the stored value shows the file is the value
    // itself, not a re-encoded picture.
    EXPECT_TRUE(ReadBytes(fileName) == c.Bytes)
        << ReadBytes(fileName).size() << " bytes written, " << c.Bytes.size() << " stored";
    EXPECT_TRUE(ReadBytes(fileName) == Stored(c.Id));
    // The value's own type comes first in the dialog.
    const QString first = Dialogs.FileFilters.last().section(QStringLiteral(";;"), 0, 0);
    EXPECT_TRUE(first.contains(QString::fromLatin1(c.Pattern))) << Dialogs.FileFilters.last().toStdString();
  }
  // Saving to a file does not change the value, so no save question is asked when the editor
  // closes.
  EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

TEST_P(MediaViewsTest, LoadedPictureIsStoredWhenTheSaveQuestionIsAnsweredYes) {
  const QByteArray original = PictureBytes(QSize(40, 30), "PNG");
  ASSERT_NO_FATAL_FAILURE(Open({original, original}));
  // Size, format and colour all differ from the original, so any mix-up shows in the stored bytes.
  const QByteArray replacement = PictureBytes(QSize(70, 20), "JPEG", Qt::darkGreen);
  // A JPEG under a name that says PNG: the content decides.
  const QString file = WriteBytes(Dir.filePath(QStringLiteral("photo.png")), replacement);
  const QString notPicture = WriteBytes(Dir.filePath(QStringLiteral("notes.png")), "just some words");

  // A read-only result takes no picture.
  Editor->SetReadOnly(true);
  ShowRow(1);
  Dialogs.FileAnswers << file;
  ViewOf<TAlterImageDBViewForm>()->LoadFromFile();
  EXPECT_FALSE(Link()->Editing());
  EXPECT_EQ(ViewOf<TAlterImageDBViewForm>()->PictureBox()->Picture().size(), QSize(40, 30));
  Form()->Selector()->CurrentView()->UnloadView();
  Editor->SetReadOnly(false);

  // Yes stores into row 1 and No leaves row 2; both rows start with the same original.
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    const int id = yes ? 1 : 2;
    Rows.MoveTo(id - 1);
    QSize shownInside;
    QString captionInside;
    WhenModalShows([&](QWidget *modal) {
      captionInside = CurrentCaption();
      auto *image = ViewOf<TAlterImageDBViewForm>();
      // A file that is not a picture changes nothing.
      Dialogs.FileAnswers << notPicture;
      // A file named .png that holds words: loading throws and the row stays out of editing, so
      // the later save question comes only from the real picture.
      EXPECT_THROW(image->LoadFromFile(), EGravelin);
      EXPECT_FALSE(Link()->Editing());
      Dialogs.FileAnswers << file;
      modal->findChild<QAction *>(QStringLiteral("actLoad"))->trigger();
      shownInside = image->PictureBox()->Picture().size();
      modal->close();
    });
    // The answer is queued before Edit because the question appears as the editor closes;
    // Questions is cleared so the check below sees only this round's question.
    Dialogs.AskAnswers << yes;
    Dialogs.Questions.clear();
    EXPECT_TRUE(Editor->Edit());
    EXPECT_EQ(captionInside, "Image");
    EXPECT_EQ(shownInside, QSize(70, 20));
    EXPECT_EQ(Dialogs.Questions, QStringList{QStringLiteral("Save Changes?")});
    EXPECT_EQ(Dialogs.AskTitles.last(), "Save");
    // Yes stores the JPEG bytes as loaded, not re-encoded; No keeps the original.
    EXPECT_EQ(Stored(id), yes ? replacement : original);
  }
}

// ------------------------------------------------------------ PDF view

TEST_P(MediaViewsTest, PdfValueIsShownFromAPrivateTemporaryFileUntilUnloaded) {
  // Three PDF pages on row 1 and a PNG on row 2, used later to show that a non-PDF value leaves
  // the viewer as it was.
  const QByteArray pdf = PdfBytes(3);
  ASSERT_NO_FATAL_FAILURE(Open({pdf, PictureBytes(QSize(20, 20), "PNG")}));
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  ShowRow(1);
  // The value begins with "%PDF-": the editor opens on its tab.
  EXPECT_EQ(CurrentCaption(), "PDF");
  auto *view = ViewOf<TPdfDBViewForm>();
  // The PDF tab is made current so the view is loaded before the test waits on its check.
  Form()->Tabs()->setCurrentIndex(Editor->Selector()->IndexOfView<TPdfDBViewForm>());
  ASSERT_EQ(view->Link(), Link());
  ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
  EXPECT_EQ(view->GetFileFilter(), "Pdf file (*.pdf)|*.pdf|All (*.*)|*.*");
  EXPECT_EQ(view->PdfView()->objectName(), "PdfView");
  EXPECT_EQ(view->PdfView()->document(), view->Document());
  EXPECT_EQ(view->Document()->status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(view->Document()->pageCount(), 3);
  EXPECT_EQ(view->NoticeText(), QString());

  const QString temp = view->TempFileName();
  ASSERT_FALSE(temp.isEmpty());
  EXPECT_TRUE(temp.endsWith(QStringLiteral(".pdf")));
  EXPECT_EQ(ReadBytes(temp), pdf);
  // The value is written to a file only the owner can read and write, inside a folder only the
  // owner can enter.
  EXPECT_EQ(FileMode(temp), mode_t(0600));
  EXPECT_EQ(FileMode(QFileInfo(temp).absolutePath()), mode_t(0700));

  // Page 2 exists; page 99 does not, and the current page stays 2.
  view->GoToPage(2);
  EXPECT_EQ(view->CurrentPage(), 2);
  view->GoToPage(99);
  EXPECT_EQ(view->CurrentPage(), 2);
  view->SetZoomChoice(5); // 100 %
  EXPECT_EQ(view->PdfView()->zoomMode(), QPdfView::ZoomMode::Custom);
  EXPECT_DOUBLE_EQ(view->PdfView()->zoomFactor(), 1.0);
  // From 100 %, zoom in gives 1.25, and two steps out from there give 0.75.
  view->ZoomIn();
  EXPECT_DOUBLE_EQ(view->PdfView()->zoomFactor(), 1.25);
  view->ZoomOut();
  view->ZoomOut();
  EXPECT_DOUBLE_EQ(view->PdfView()->zoomFactor(), 0.75);

  // "Load" puts a PDF file into the field, and the viewer shows it.
  const QByteArray other = PdfBytes(2);
  Dialogs.FileAnswers << WriteBytes(Dir.filePath(QStringLiteral("other.pdf")), other);
  view->LoadFromFile();
  ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
  // The view's own filter uses '|' pairs, while the dialog receives the ';;' form.
  EXPECT_EQ(Dialogs.FileFilters.last(), "Pdf file (*.pdf);;All (*)");
  EXPECT_TRUE(Link()->Editing());
  EXPECT_EQ(view->Document()->pageCount(), 2);
  EXPECT_EQ(ReadBytes(view->TempFileName()), other);
  // Loading a new value removes the previous temporary file.
  EXPECT_FALSE(QFileInfo::exists(temp));
  // Cancel drops the edit, and DataChange reloads the stored three-page value into a new temporary
  // file, whose name is kept for the checks below.
  Rows.Cancel();
  Link()->DataChange();
  ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
  EXPECT_EQ(view->Document()->pageCount(), 3);
  const QString shown = view->TempFileName();

  // Another value that is not a PDF leaves the viewer as it was.
  Rows.MoveTo(1);
  // Row 2 is the PNG: the view keeps its three-page document and file but shows a notice.
  view->LoadView(Link());
  EXPECT_EQ(view->Document()->pageCount(), 3);
  EXPECT_EQ(view->TempFileName(), shown);
  EXPECT_EQ(view->NoticeText(), "The value is not a PDF document.");

  // Switching to another tab unloads it: the file is gone, the viewer blank.
  Form()->Tabs()->setCurrentIndex(Editor->Selector()->IndexOfView<TAlterBlobHexDBViewForm>());
  EXPECT_EQ(view->Link(), nullptr);
  EXPECT_FALSE(QFileInfo::exists(shown));
  EXPECT_EQ(view->TempFileName(), QString());
  EXPECT_EQ(view->Document()->pageCount(), 0);
  Form()->hide();
}

TEST_P(MediaViewsTest, DamagedAndProtectedPdfsShowAnErrorInTheView) {
  // Four rows: a PDF header followed by 4000 filler bytes, the bare 4-byte signature, the
  // encrypted document, and a one-page PDF.
  const QByteArray encrypted = EncryptedPdfBytes("secret");
  ASSERT_NO_FATAL_FAILURE(Open(
      {QByteArray("%PDF-1.4\n") + QByteArray(4000, '\x07'), QByteArray("%PDF"), encrypted, PdfBytes(1)}));
  // The protected document is a good one: it opens with its password.
  {
    // Opened with its password outside the view first, so the incorrect-password result below is
    // known to come from the missing password and not from a broken file.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(encrypted);
    file.close();
    QPdfDocument document;
    document.setPassword(QStringLiteral("secret"));
    ASSERT_EQ(document.load(file.fileName()), QPdfDocument::Error::None);
    EXPECT_EQ(document.pageCount(), 1);
  }
  struct TCase {
    int Id;
    QPdfDocument::Error Error;
  };
  const TCase cases[] = {{1, QPdfDocument::Error::InvalidFileFormat},
                         {2, QPdfDocument::Error::InvalidFileFormat},
                         {3, QPdfDocument::Error::IncorrectPassword},
                         {4, QPdfDocument::Error::None}};
  auto *view = ViewOf<TPdfDBViewForm>();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Id);
    Rows.MoveTo(c.Id - 1);
    view->LoadView(Link());
    ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
    EXPECT_EQ(view->NoticeText(), PdfErrorText(c.Error));
    // Only the intact PDF has its one page; every error leaves the document empty.
    EXPECT_EQ(view->Document()->pageCount(), c.Error == QPdfDocument::Error::None ? 1 : 0);
    view->UnloadView();
  }
  // Errors appear as the view's notice, never as error dialogs.
  EXPECT_TRUE(Dialogs.Errors.isEmpty());
  // The two messages differ, so a protected document is told apart from a damaged one.
  EXPECT_NE(PdfErrorText(QPdfDocument::Error::IncorrectPassword),
            PdfErrorText(QPdfDocument::Error::InvalidFileFormat));
}

TEST_P(MediaViewsTest, UnusableTemporaryFolderIsAnErrorAndThePdfViewerKeepsItsDocument) {
  const QByteArray pdf = PdfBytes(2);
  ASSERT_NO_FATAL_FAILURE(Open({pdf}));
  auto *view = ViewOf<TPdfDBViewForm>();
  view->LoadView(Link());
  ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
  ASSERT_EQ(view->Document()->pageCount(), 2);
  const QString temp = view->TempFileName();

  // The private folder's place is taken by a file.
  const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
  // A file stands where the private temporary folder would be made under this cache home, so
  // making that folder fails.
  const QString cache = Dir.filePath(QStringLiteral("cache"));
  WriteBytes(cache + QStringLiteral("/db2gravelin-temp"), "not a folder");
  // XDG_CACHE_HOME is changed only around DataChange and restored at once; a null old value means
  // it was unset, and qputenv would leave it set to empty, hence qunsetenv.
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
  Link()->DataChange();
  qputenv("XDG_CACHE_HOME", oldCache);
  if (oldCache.isNull())
    qunsetenv("XDG_CACHE_HOME");

  // One error dialog, the view still on the earlier document and its file, and the stored value
  // untouched.
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Errors[0].contains(QStringLiteral("Cannot use the temporary folder")))
      << Dialogs.Errors[0].toStdString();
  EXPECT_EQ(view->Document()->pageCount(), 2);
  EXPECT_EQ(view->TempFileName(), temp);
  EXPECT_TRUE(QFileInfo::exists(temp));
  EXPECT_FALSE(Link()->Editing());
  EXPECT_EQ(Stored(1), pdf);
  view->UnloadView();
}

TEST_P(MediaViewsTest, NullAndEmptyValuesInTheImagePdfAndOpenWithViews) {
  // The text editor entry lets the open-with view choose the system handler for .txt.
  InstallTestEditor(Home);
  ASSERT_NO_FATAL_FAILURE(Open({std::nullopt, QByteArray()}));
  auto *image = ViewOf<TAlterImageDBViewForm>();
  auto *pdf = ViewOf<TPdfDBViewForm>();
  auto *ext = ViewOf<TExtDBViewForm>();
  ext->ChooseFormat(QStringLiteral("Text (.txt)"));
  ASSERT_EQ(ext->LaunchMode(), "system");
  for (const int id : {1, 2}) {
    SCOPED_TRACE(id);
    Rows.MoveTo(id - 1);
    image->LoadView(Link());
    EXPECT_TRUE(image->PictureBox()->Picture().isNull());
    // Only the empty value on row 2 counts as a failed picture; null is simply nothing to show.
    EXPECT_EQ(image->LoadFailed(), id == 2);
    image->UnloadView();
    pdf->LoadView(Link());
    EXPECT_EQ(pdf->Document()->pageCount(), 0);
    // Null gives no notice, while empty bytes are reported as no PDF.
    EXPECT_EQ(pdf->NoticeText(), id == 1 ? QString() : QStringLiteral("The value is not a PDF document."));
    pdf->UnloadView();
    ext->LoadView(Link());
    // Open writes a temporary file even for a null or empty value, and that file has size 0.
    ext->Open();
    ASSERT_FALSE(ext->LastTempFile().isEmpty());
    EXPECT_EQ(QFileInfo(ext->LastTempFile()).size(), 0);
    ext->UnloadView();
  }
  EXPECT_TRUE(Dialogs.Errors.isEmpty());
}

TEST_P(MediaViewsTest, APdfThatLoopsThePdfLibraryEndsInANoticeWhileTheWindowGoesOn) {
  // The 120-second watchdog ends the process if the PDF library never returns and the view does
  // not give up first.
  const THangWatchdog watchdog(std::chrono::seconds(120));
  const QByteArray looping = SelfContainingPdfBytes();
  // Under 400 bytes, so any hang comes from its structure, not its size.
  ASSERT_LT(looping.size(), 400);
  ASSERT_NO_FATAL_FAILURE(Open({looping, PdfBytes(2)}));
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  auto *view = ViewOf<TPdfDBViewForm>();
  Rows.MoveTo(0);
  view->LoadView(Link());
  // The window handles its events while the document is being opened.
  bool handledWhileChecking = false;
  // A zero timer fires from the event loop that WaitForPdf runs; had the window been blocked while
  // opening, the timer would only run after the check ended and see Checking false.
  QTimer::singleShot(0, view, [&] { handledWhileChecking = view->Checking(); });
  ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
  EXPECT_TRUE(handledWhileChecking);
  // The view gives up with the time-out notice, no pages and no temporary file.
  EXPECT_EQ(view->NoticeText(), PdfTimeOutText());
  EXPECT_EQ(view->Document()->pageCount(), 0);
  EXPECT_EQ(view->TempFileName(), QString());
  view->UnloadView();

  // The next document opens as ever: nothing of the abandoned one is left behind.
  Rows.MoveTo(1);
  // A following two-page document shows normally, so the abandoned check left nothing behind.
  view->LoadView(Link());
  ASSERT_NO_FATAL_FAILURE(WaitForPdf(view));
  EXPECT_EQ(view->NoticeText(), QString());
  EXPECT_EQ(view->Document()->pageCount(), 2);
  view->UnloadView();
  EXPECT_TRUE(Dialogs.Errors.isEmpty());
  Form()->hide();
}

// ------------------------------------------------------------ HTML view

TEST_P(MediaViewsTest, HtmlTooDeepOrLongToLayOutShowsItsSourceWithANotice) {
  // Laying out deeply nested tables can take very long; the watchdog turns a hang into a failure.
  const THangWatchdog watchdog(std::chrono::seconds(120));
  // Wraps inner in the given number of tables, each opening cell holding an x, with the same
  // number of closing tags after it.
  const auto nested = [](int levels, const QString &inner) {
    return QStringLiteral("<table><tr><td>x").repeated(levels) + inner +
           QStringLiteral("</td></tr></table>").repeated(levels);
  };
  // A page of the usual kind: tables in tables a few levels deep, a list, a long
  // paragraph.
  const QString ordinary = QStringLiteral("<html><body><h1>Report</h1>") +
                           nested(5, QStringLiteral("<ul><li>one</li><li>two</li></ul>")) +
                           QStringLiteral("<p>") + QStringLiteral("many words ").repeated(3000) +
                           QStringLiteral("</p></body></html>");
  struct TCase {
    const char *Name;
    QString Html;
    bool Source;
  };
  const TCase cases[] = {
      {"3000 nested tables", QStringLiteral("<table><tr><td>x").repeated(3000), true},
      {"30 nested tables", nested(30, QStringLiteral("y")), true},
      {"a line of a million characters", QStringLiteral("<p>") + QString(1000000, u'a'), true},
      {"an ordinary page", ordinary, false},
  };
  // One row per case, in order, so position i holds case i.
  QList<std::optional<QByteArray>> values;
  for (const TCase &c : cases)
    values << c.Html.toUtf8();
  ASSERT_NO_FATAL_FAILURE(Open(values));
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  Form()->Tabs()->setCurrentIndex(Editor->Selector()->IndexOfView<THtmlDBViewForm>());
  auto *view = ViewOf<THtmlDBViewForm>();
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const TCase &c = cases[i];
    SCOPED_TRACE(c.Name);
    Rows.MoveTo(i);
    view->LoadView(Link());
    QTextDocument *document = view->Browser()->document();
    // The whole layout, as painting and scrolling would ask for it.
    document->size();
    // Events are processed so that any deferred layout or switch to the source runs before the
    // checks.
    QCoreApplication::processEvents();
    ASSERT_EQ(view->ShowsSource(), c.Source);
    if (c.Source) {
      EXPECT_TRUE(view->NoticeText().endsWith(QStringLiteral("its source is shown as text.")))
          << view->NoticeText().toStdString();
      // Source shown as plain text: no frames for tables, and the text read back with newlines
      // removed equals the HTML itself.
      EXPECT_TRUE(document->rootFrame()->childFrames().isEmpty());
      EXPECT_EQ(view->Browser()->toPlainText().remove(u'\n'), c.Html);
    } else {
      EXPECT_EQ(view->NoticeText(), QString());
      // The ordinary page keeps its tables as frames, plus its headline and list text.
      EXPECT_FALSE(document->rootFrame()->childFrames().isEmpty());
      EXPECT_TRUE(view->Browser()->toPlainText().contains(QStringLiteral("Report\n")));
      EXPECT_TRUE(view->Browser()->toPlainText().contains(QStringLiteral("two")));
    }
  }
  Form()->hide();
}

TEST_P(MediaViewsTest, HtmlLoadsNothingFromTheDiskAndOnlySmallPicturesFromItsOwnText) {
  const THangWatchdog watchdog(std::chrono::seconds(120));
  // A real picture and a style sheet on disk, which the HTML must not load.
  const QString picture =
      WriteBytes(Dir.filePath(QStringLiteral("picture.png")), PictureBytes(QSize(40, 30), "PNG"));
  const QString style = WriteBytes(Dir.filePath(QStringLiteral("style.css")), "p { color: #ff0000 }");
  const QString fifo = Dir.filePath(QStringLiteral("fifo"));
  // A named pipe with no writer: opening it for reading would block, which the watchdog would end.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString pictureUrl = QUrl::fromLocalFile(picture).toString();
  const QString small = QStringLiteral("data:image/png;base64,") +
                        QString::fromLatin1(PictureBytes(QSize(40, 30), "PNG").toBase64());
  const QString huge = QStringLiteral("data:image/png;base64,") +
                       QString::fromLatin1(PictureBytes(QSize(5000, 5000), "PNG").toBase64());
  // The large data URL stays below the byte limit, so its refusal has to come from something other
  // than its length; a 5000x5000 picture of one colour encodes small.
  ASSERT_LT(huge.size(), kMaxDataUrlBytes);
  struct TCase {
    const char *Name;
    QString Html;
    QString Resource;
    QSize Shown; // the picture the document holds for the resource; empty: none
  };
  const TCase cases[] = {
      {"a picture file", QStringLiteral("<p>x<img src=\"%1\"></p>").arg(pictureUrl), pictureUrl, QSize()},
      {"a table background",
       QStringLiteral("<table background=\"%1\"><tr><td>x</td></tr></table>").arg(pictureUrl), pictureUrl,
       QSize()},
      {"a style sheet",
       QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head>"
                      "<body><p>x</p></body></html>")
           .arg(QUrl::fromLocalFile(style).toString()),
       QString(), QSize()},
      {"a pipe nobody writes to",
       QStringLiteral("<p>x<img src=\"%1\"></p>").arg(QUrl::fromLocalFile(fifo).toString()),
       QUrl::fromLocalFile(fifo).toString(), QSize()},
      {"a large data: picture", QStringLiteral("<p>x<img src=\"%1\"></p>").arg(huge), huge, QSize()},
      {"a small data: picture", QStringLiteral("<p>x<img src=\"%1\"></p>").arg(small), small, QSize(40, 30)},
  };
  QList<std::optional<QByteArray>> values;
  for (const TCase &c : cases)
    values << c.Html.toUtf8();
  ASSERT_NO_FATAL_FAILURE(Open(values));
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  Form()->Tabs()->setCurrentIndex(Editor->Selector()->IndexOfView<THtmlDBViewForm>());
  auto *view = ViewOf<THtmlDBViewForm>();
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const TCase &c = cases[i];
    SCOPED_TRACE(c.Name);
    Rows.MoveTo(i);
    view->LoadView(Link());
    QTextDocument *document = view->Browser()->document();
    document->size();
    QCoreApplication::processEvents();
    ASSERT_FALSE(view->ShowsSource());
    // The text is red only when the style sheet was read.
    QTextCursor cursor = document->find(QStringLiteral("x"));
    ASSERT_FALSE(cursor.isNull());
    // Not red, so the linked style sheet was never applied.
    ASSERT_NE(cursor.charFormat().foreground().color(), QColor(Qt::red));
    if (c.Resource.isEmpty())
      continue;
    // The document's cached image for that URL, as a QImage or a QPixmap; an empty size means
    // nothing was loaded.
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(c.Resource));
    QSize shown = resource.value<QImage>().size();
    if (shown.isEmpty())
      shown = resource.value<QPixmap>().size();
    ASSERT_EQ(shown.isEmpty() ? QSize() : shown, c.Shown);
    // Each case without a shown picture must appear among the browser's refused URLs.
    if (c.Shown.isEmpty())
      EXPECT_TRUE(view->Browser()->RefusedResources().contains(QUrl(c.Resource)));
  }
  // A link leads nowhere: the view keeps its document.
  EXPECT_FALSE(view->Browser()->openLinks());
  EXPECT_FALSE(view->Browser()->openExternalLinks());
  Form()->hide();
}

// ------------------------------------------------------------ Open With view

TEST(FileFormats, ListHoldsTheTypesADesktopProgramOpens) {
  // Builds a private data and config tree and reads handlers only from it, so the system's own
  // programs play no part.
  QTemporaryDir dir;
  const QString data = dir.filePath(QStringLiteral("data"));
  const QString config = dir.filePath(QStringLiteral("config"));
  WriteBytes(data + QStringLiteral("/applications/editor.desktop"),
             "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %U\nMimeType=text/plain;\n");
  WriteBytes(
      data + QStringLiteral("/applications/viewer.desktop"),
      "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=image/png;text/plain;\n");
  WriteBytes(data + QStringLiteral("/applications/kde/okular.desktop"),
             "[Desktop Entry]\nType=Application\nName=Okular\nExec=okular %U\nMimeType=application/pdf;\n");
  WriteBytes(data + QStringLiteral("/applications/hidden.desktop"),
             "[Desktop Entry]\nType=Application\nHidden=true\nExec=hidden %f\nMimeType=application/zip;\n");
  WriteBytes(data + QStringLiteral("/applications/bytes.desktop"),
             "[Desktop Entry]\nType=Application\nExec=hexer %f\nMimeType=application/octet-stream;\n");
  WriteBytes(data + QStringLiteral("/applications/link.desktop"),
             "[Desktop Entry]\nType=Link\nURL=https://example.org\nMimeType=image/gif;\n");
  // text/plain prefers missing.desktop, which does not exist, then viewer.desktop; image/png is
  // removed from viewer's associations.
  WriteBytes(config + QStringLiteral("/mimeapps.list"),
             "[Default Applications]\ntext/plain=missing.desktop;viewer.desktop\n"
             "[Removed Associations]\nimage/png=viewer.desktop\n");
  const TDesktopHandlers handlers({data}, {config});
  const QMimeDatabase mimes;
  // The preferred program (the first one installed), entries in sub folders, kinds of
  // a type; removed, hidden and non-program entries and raw bytes count for nothing.
  EXPECT_EQ(handlers.OpenCommand(mimes.mimeTypeForName(QStringLiteral("text/plain"))), "viewer %f");
  // An entry in a subfolder gets an id joining the folder and file name with a dash.
  EXPECT_EQ(handlers.Handler(mimes.mimeTypeForName(QStringLiteral("application/pdf"))), "kde-okular.desktop");
  // text/x-csrc is a kind of text/plain, so it takes the viewer's command.
  EXPECT_EQ(handlers.OpenCommand(mimes.mimeTypeForName(QStringLiteral("text/x-csrc"))), "viewer %f");
  EXPECT_EQ(handlers.OpenCommand(mimes.mimeTypeForName(QStringLiteral("image/png"))), QString());
  EXPECT_EQ(handlers.OpenCommand(mimes.mimeTypeForName(QStringLiteral("application/zip"))), QString());
  EXPECT_EQ(handlers.OpenCommand(mimes.mimeTypeForName(QStringLiteral("image/gif"))), QString());
  EXPECT_EQ(handlers.OpenCommand(mimes.mimeTypeForName(QStringLiteral("application/x-sqlite3"))), QString());

  // Entries have the form type comment, " (", extension, ")", and are built only for types that
  // have a program.
  const QStringList entries = TFileFormatList::Build(handlers);
  const auto entry = [&](const QString &type, const QString &extension) {
    return mimes.mimeTypeForName(type).comment() + QStringLiteral(" (") + extension + QLatin1Char(')');
  };
  EXPECT_TRUE(entries.contains(entry(QStringLiteral("text/plain"), QStringLiteral(".txt"))));
  EXPECT_TRUE(entries.contains(entry(QStringLiteral("application/pdf"), QStringLiteral(".pdf"))));
  EXPECT_TRUE(entries.contains(entry(QStringLiteral("text/x-csrc"), QStringLiteral(".c"))));
  for (const QString &extension : {QStringLiteral(".png"), QStringLiteral(".zip"), QStringLiteral(".gif"),
                                   QStringLiteral(".gz"), QStringLiteral(".jpg")})
    EXPECT_FALSE(entries.filter(QStringLiteral("(") + extension + QLatin1Char(')')).size())
        << extension.toStdString();
  // By extension, one entry each, and none for a suffix with a dot inside.
  QStringList extensions;
  for (const QString &e : entries)
    extensions << TFileFormatList::ExtensionOf(e);
  QStringList sorted = extensions;
  std::sort(sorted.begin(), sorted.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // Sorted by extension, ignoring case.
  EXPECT_EQ(extensions, sorted);
  // removeDuplicates returns how many it removed, so zero means each extension appears once.
  EXPECT_EQ(extensions.removeDuplicates(), 0);
  // No extension starts with a dot and holds another, so double suffixes are not listed.
  EXPECT_TRUE(extensions.filter(QRegularExpression(QStringLiteral("^\\..*\\."))).isEmpty());
}

TEST(FileFormats, ExtensionOfAnEntry) {
  // The extension is the parenthesized text at the end; dots and apostrophes earlier in the name
  // don't count, and an entry without one gives an empty string.
  const std::pair<const char *, const char *> cases[] = {
      {"plain text document (.txt)", ".txt"},
      {"C++ source code (.c++)", ".c++"},
      {"Mr. Smith's format (.xyz)", ".xyz"},
      {"no extension", ""},
      {"", ""},
  };
  for (const auto &[entry, extension] : cases)
    EXPECT_EQ(TFileFormatList::ExtensionOf(QString::fromUtf8(entry)), QString::fromUtf8(extension)) << entry;
  EXPECT_EQ(TFileFormatList::FileType(QStringLiteral(".txt")).name(), "text/plain");
  EXPECT_FALSE(TFileFormatList::FileType(QStringLiteral(".no-such-extension")).isValid());
  // FileType needs the leading dot: "txt" finds nothing.
  EXPECT_FALSE(TFileFormatList::FileType(QStringLiteral("txt")).isValid());
}

TEST(OpenWithView, TemporaryFolderSetting) {
  // A temporary home keeps the settings store and config folder apart from the user's own.
  TTempHome home;
  TScriptedDialogs dialogs;
  const QString key = TExtDBViewForm::kSettingsKey;
  EXPECT_EQ(key, "Software\\tallowmark\\blobfieldeditor");
  const QString folder = home.ConfigPath() + QStringLiteral("/blobfieldeditor");
  {
    TExtDBViewForm view;
    // The default folder, made private to the user, is shown and stored.
    EXPECT_EQ(view.TempFolder(), folder);
    EXPECT_EQ(FileMode(folder), mode_t(0700));
    EXPECT_EQ(view.FolderBox()->Text(), folder);
    EXPECT_EQ(view.FolderBox()->objectName(), "deTempFolder");
    EXPECT_TRUE(view.FolderBox()->Edit()->isReadOnly());
    EXPECT_EQ(RegReadString(key, QStringLiteral("tempfolder")), folder);
    // A chosen folder is stored at once and used by views made afterwards.
    const QString chosen = home.File(QStringLiteral("elsewhere"));
    QDir().mkpath(chosen);
    dialogs.FileAnswers << chosen;
    // The click takes the queued folder; the setting changes at once, while this view keeps the
    // folder it started with.
    QTest::mouseClick(view.FolderBox()->Button(), Qt::LeftButton);
    EXPECT_EQ(view.FolderBox()->Text(), chosen);
    EXPECT_EQ(RegReadString(key, QStringLiteral("tempfolder")), chosen);
    EXPECT_EQ(view.TempFolder(), folder);
    // A cancelled dialog changes nothing.
    view.FolderBox()->Choose();
    EXPECT_EQ(RegReadString(key, QStringLiteral("tempfolder")), chosen);
    TExtDBViewForm later;
    EXPECT_EQ(later.TempFolder(), chosen);
  }
  // A folder whose parent is missing is left to fail when it is used.
  RegWriteString(key, QStringLiteral("tempfolder"), home.File(QStringLiteral("missing/deeper")));
  TExtDBViewForm view;
  EXPECT_EQ(view.TempFolder(), home.File(QStringLiteral("missing/deeper")));
  EXPECT_FALSE(QFileInfo::exists(view.TempFolder()));
}

TEST_P(MediaViewsTest, OpenWithListDoubleClickAndTheDesktopsProgram) {
  InstallTestEditor(Home);
  const QByteArray value = "some text to edit elsewhere\n";
  ASSERT_NO_FATAL_FAILURE(Open({value}));
  Form()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
  ShowRow(1);
  auto *view = ViewOf<TExtDBViewForm>();
  Form()->Tabs()->setCurrentIndex(Editor->Selector()->IndexOfView<TExtDBViewForm>());
  ASSERT_EQ(view->Link(), Link());
  auto *show = view->findChild<QPushButton *>(QStringLiteral("btnShowFormats"));
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->text(), "Show File Format List");
  EXPECT_EQ(view->FormatList()->objectName(), "ListBox1");
  EXPECT_EQ(view->ExtensionBox()->objectName(), "edtExt");
  EXPECT_EQ(view->ProgramBox()->objectName(), "feProgram");
  // No format or program chosen yet, so the launch mode is empty.
  EXPECT_EQ(view->LaunchMode(), QString());

  // Nothing chosen yet: "Open" does nothing.
  view->Open();
  EXPECT_TRUE(view->LastTempFile().isEmpty());

  // Showing the list disables the button, and the list is kept for views made later.
  QTest::mouseClick(show, Qt::LeftButton);
  EXPECT_FALSE(show->isEnabled());
  const QString text =
      QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).comment() + QStringLiteral(" (.txt)");
  const QList<QListWidgetItem *> found = view->FormatList()->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text.toStdString();
  // The list is kept: a view made later shows it at once.
  {
    TExtDBViewForm later;
    EXPECT_EQ(later.FormatList()->count(), view->FormatList()->count());
    EXPECT_FALSE(later.findChild<QPushButton *>(QStringLiteral("btnShowFormats"))->isEnabled());
  }

  // Layout has to run before the item rectangle is valid.
  QApplication::processEvents(); // the tab's layout
  view->FormatList()->scrollToItem(found[0]);
  const QPoint at = view->FormatList()->visualItemRect(found[0]).center();
  // A double click as the window system delivers it: press, release, double click.
  QTest::mouseClick(view->FormatList()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->FormatList()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(view->ExtensionBox()->text(), ".txt");
  EXPECT_EQ(view->ProgramBox()->Text(), "/usr/bin/gravelin-test-editor %F");
  // The program comes from the desktop's default for the type and is launched through the system,
  // so the file is opened as a URL instead of started directly.
  EXPECT_EQ(view->LaunchMode(), "system");

  QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("btnOpen")), Qt::LeftButton);
  // Names are temp- plus six letters or digits and the extension, inside the configured folder,
  // with owner-only access.
  const QString first = view->LastTempFile();
  EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(view->TempFolder()) +
                                 QStringLiteral("/temp-[A-Za-z0-9]{6}\\.txt"))
                  .match(first)
                  .hasMatch())
      << first.toStdString();
  EXPECT_EQ(ReadBytes(first), value);
  EXPECT_EQ(FileMode(first), mode_t(0600));
  EXPECT_EQ(Dialogs.OpenedUrls, QList<QUrl>{QUrl::fromLocalFile(first)});
  EXPECT_TRUE(Dialogs.StartedPrograms.isEmpty());

  // The next "Open" replaces the file; "Clear Temp File" removes it.
  view->Open();
  ASSERT_NE(view->LastTempFile(), first);
  EXPECT_FALSE(QFileInfo::exists(first));
  const QString second = view->LastTempFile();
  EXPECT_TRUE(QFileInfo::exists(second));
  QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("btnClearTempFile")), Qt::LeftButton);
  EXPECT_FALSE(QFileInfo::exists(second));
  EXPECT_TRUE(view->LastTempFile().isEmpty());
  // Handing the value out never changes it.
  EXPECT_FALSE(Link()->Editing());
  EXPECT_TRUE(Dialogs.Errors.isEmpty());
  Form()->hide();
}

TEST_P(MediaViewsTest, OpenWithAChosenProgramPassesTheFileAsItsOneArgument) {
  const QByteArray value = PdfBytes(1);
  ASSERT_NO_FATAL_FAILURE(Open({value}));
  Rows.MoveTo(0);
  auto *view = ViewOf<TExtDBViewForm>();
  view->LoadView(Link());
  // The program's name holds a space, so the argument list must keep the path as one argument.
  const QString program = WriteBytes(Dir.filePath(QStringLiteral("bin/my editor")), "#!/bin/sh\nexit 0\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Dialogs.FileAnswers << program;
  // Choose takes its answer from the queue; picking a program sets the launch mode to select.
  view->ProgramBox()->Choose();
  EXPECT_EQ(view->ProgramBox()->Text(), program);
  EXPECT_TRUE(view->ProgramBox()->Edit()->isReadOnly());
  EXPECT_EQ(view->LaunchMode(), "select");

  // No extension: "temp.tmp" in the private form.
  view->Open();
  const QString file = view->LastTempFile();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/temp-[A-Za-z0-9]{6}\\.tmp$")).match(file).hasMatch())
      << file.toStdString();
  EXPECT_EQ(ReadBytes(file), value);
  ASSERT_EQ(Dialogs.StartedPrograms.size(), 1);
  // The program gets exactly one argument, the file, and nothing is opened as a URL.
  EXPECT_EQ(Dialogs.StartedPrograms[0], (QStringList{program, file}));
  EXPECT_TRUE(Dialogs.OpenedUrls.isEmpty());

  // An extension typed without its dot gets one; one that names a folder is refused.
  view->ExtensionBox()->setText(QStringLiteral("pdf"));
  view->Open();
  EXPECT_TRUE(view->LastTempFile().endsWith(QStringLiteral(".pdf")));
  EXPECT_FALSE(QFileInfo::exists(file));
  // An extension with slashes is refused with an error and starts nothing: the two starts so far
  // come from the .tmp and .pdf opens.
  view->ExtensionBox()->setText(QStringLiteral("/../../escape"));
  view->Open();
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_EQ(Dialogs.StartedPrograms.size(), 2);
  view->ExtensionBox()->clear();

  // A program that does not exist, or is not a program: an error, nothing written
  // or started.
  Dialogs.Errors.clear();
  const QString notProgram = WriteBytes(Dir.filePath(QStringLiteral("data.txt")), "x");
  QFile::setPermissions(notProgram, QFile::ReadOwner | QFile::WriteOwner);
  // A missing path, a file without execute permission, a folder, and a bare name: each is refused
  // before any file is written.
  for (const QString &bad :
       {Dir.filePath(QStringLiteral("bin/missing")), notProgram, Dir.path(), QStringLiteral("sh")}) {
    SCOPED_TRACE(bad.toStdString());
    view->ProgramBox()->SetText(bad);
    EXPECT_EQ(view->LaunchMode(), "select");
    view->ClearTempFile();
    view->Open();
    EXPECT_TRUE(view->LastTempFile().isEmpty());
    ASSERT_FALSE(Dialogs.Errors.isEmpty());
    EXPECT_TRUE(Dialogs.Errors.last().contains(QStringLiteral("does not exist or cannot be run")))
        << Dialogs.Errors.last().toStdString();
  }
  // One error for each of the four, and still only the two earlier starts.
  EXPECT_EQ(Dialogs.Errors.size(), 4);
  EXPECT_EQ(Dialogs.StartedPrograms.size(), 2);
  view->UnloadView();
}

TEST_P(MediaViewsTest, OpenWithAMissingTemporaryFolderIsAnErrorAndTheValueIsUntouched) {
  InstallTestEditor(Home);
  const QByteArray value = "value";
  ASSERT_NO_FATAL_FAILURE(Open({value}));
  // The folder is written to the settings before the view is made, since the settings test shows a
  // view takes its folder when it is constructed.
  RegWriteString(TExtDBViewForm::kSettingsKey, TExtDBViewForm::kFolderValue,
                 Dir.filePath(QStringLiteral("missing/deeper")));
  TExtDBViewForm view;
  Rows.MoveTo(0);
  view.LoadView(Link());
  view.ChooseFormat(QStringLiteral("Text (.txt)"));
  ASSERT_EQ(view.LaunchMode(), "system");
  ASSERT_FALSE(view.ProgramBox()->Text().isEmpty());
  view.Open();
  // The error names the missing folder; nothing is opened and the value stays as stored.
  ASSERT_EQ(Dialogs.Errors.size(), 1);
  EXPECT_TRUE(Dialogs.Errors[0].contains(Dir.filePath(QStringLiteral("missing/deeper"))))
      << Dialogs.Errors[0].toStdString();
  EXPECT_TRUE(view.LastTempFile().isEmpty());
  EXPECT_TRUE(Dialogs.OpenedUrls.isEmpty());
  EXPECT_FALSE(Link()->Editing());
  EXPECT_EQ(Stored(1), value);
  view.UnloadView();
}

// ------------------------------------------------------------ large values

namespace {

// Bytes of every value, in an order of their own: a dump line shows where it was
// taken from.
QByteArray PatternBytes(qint64 size, quint32 seed) {
  // Each step multiplies and adds modulo 2^32 and keeps the top byte, so the bytes depend only on
  // the seed and the position.
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  quint32 state = seed;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = char(state >> 24);
  }
  return bytes;
}

// The bytes in this process's spool folder, where a value's temporary files go.
qint64 SpoolFolderBytes() {
  // Sums file sizes in the spool folder, hidden files included, so a test can see how much of a
  // value has been written there.
  qint64 total = 0;
  for (const QFileInfo &entry :
       QDir(ProcessSpoolFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
    total += entry.size();
  return total;
}

// Runs action at every paint of the widget.
class TPaintWatch : public QObject {
public:
  TPaintWatch(QWidget *widget, std::function<void()> action) : FAction(std::move(action)) {
    // The filter sees each of the widget's events before the widget does; returning false lets
    // painting go on.
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      FAction();
    return false;
  }

private:
  std::function<void()> FAction;
};

// Presses Cancel on the value's progress bar once it has shown a piece or two;
// notes how far the bar had come.
class TCancelProgress : public QObject {
public:
  // Polls every 5 ms for the application's modal progress dialog named ValueProgress, ignoring any
  // other modal widget.
  TCancelProgress() {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
      if (!progress || !progress->isVisible() || progress->objectName() != QLatin1String("ValueProgress"))
        return;
      // The timer stops before the click, so the dialog is cancelled only once; the values read
      // first show how far reading had come.
      FTimer.stop();
      ValueAtCancel = progress->value();
      Maximum = progress->maximum();
      ApplicationModal = progress->windowModality() == Qt::ApplicationModal;
      auto *cancel = progress->findChild<QPushButton *>();
      if (cancel)
        QTest::mouseClick(cancel, Qt::LeftButton);
      Pressed = cancel != nullptr;
    });
    FTimer.start();
  }
  // True only when a button was found and clicked.
  bool Pressed = false;
  bool ApplicationModal = false;
  // Stays -1 until the dialog has been seen.
  int ValueAtCancel = -1;
  int Maximum = -1;

private:
  QTimer FTimer;
};

} // namespace

TEST_P(MediaViewsTest, TheHexViewShowsTheBeginningBeforeTheWholeValueIsReadAndTheValueSavesByteExact) {
  // 12 MiB, 12,582,912 bytes, so the value arrives in many pieces.
  const qint64 size = qint64(12) << 20;
  const QByteArray value = PatternBytes(size, 7);
  ASSERT_NO_FATAL_FAILURE(Open({value}));
  THexViewer *viewer = ViewOf<TAlterBlobHexDBViewForm>()->Viewer();
  const qint64 spooledBefore = SpoolFolderBytes();
  const qint64 piecesBefore = Conn.PieceCounts().Bytes;
  // Set at the first paint that has data; -1 means no such paint yet.
  qint64 spooledAtFirstPaint = -1;
  qint64 piecesAtFirstPaint = -1;
  QByteArray firstLine;
  TPaintWatch watch(viewer->viewport(), [&] {
    if (spooledAtFirstPaint >= 0 || viewer->DataSize() == 0)
      return;
    spooledAtFirstPaint = SpoolFolderBytes() - spooledBefore;
    piecesAtFirstPaint = Conn.PieceCounts().Bytes - piecesBefore;
    // The first 16-byte line as the viewer reads it at that moment.
    firstLine = viewer->Reader().ReadLines(0, 1).value(0).Bytes;
  });
  Form()->show();
  ShowRow(1);
  ASSERT_EQ(CurrentCaption(), "Hex");
  // The rest of the value arrives while the window shows its beginning.
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->DataSize() == size; }, 120000)) << viewer->DataSize();
  ASSERT_TRUE(QTest::qWaitFor([&] { return spooledAtFirstPaint >= 0; }, 30000));
  EXPECT_EQ(firstLine.toHex(), value.left(16).toHex());
  EXPECT_GE(spooledAtFirstPaint, 0);
  // Less than half spooled at the first paint shows the screen did not wait for the full file.
  EXPECT_LT(spooledAtFirstPaint, size / 2) << "the first screen waited for the value's file";
  // Pieces the driver handed over: the whole value takes one per chunk.
  const qint64 wholePieces = (size + TUniQuery().ChunkSize - 1) / TUniQuery().ChunkSize;
  EXPECT_LT(piecesAtFirstPaint, wholePieces / 2);
  EXPECT_GE(Conn.PieceCounts().Bytes - piecesBefore, wholePieces);
  // The last line holds the final 16 bytes, since 12 MiB splits into whole 16-byte lines.
  const QList<THexLine> last = viewer->Reader().ReadLines(viewer->Reader().LineCount() - 1, 1);
  ASSERT_EQ(last.size(), 1);
  EXPECT_EQ(last[0].Bytes.toHex(), value.right(16).toHex());

  // The value read this way goes to a file, and a file loaded in its place goes to
  // the table, byte for byte.
  const QString saved = Dir.filePath(QStringLiteral("saved.bin"));
  Link()->SaveToFile(saved);
  QFile savedFile(saved);
  ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(savedFile.readAll() == value);
  // Five bytes longer and from another seed, so a stale or cut-off write would show.
  const QByteArray other = PatternBytes(size + 5, 11);
  const QString load = Dir.filePath(QStringLiteral("load.bin"));
  QFile loadFile(load);
  ASSERT_TRUE(loadFile.open(QIODevice::WriteOnly));
  loadFile.write(other);
  loadFile.close();
  Dialogs.FileAnswers.enqueue(load);
  ViewOf<TAlterBlobHexDBViewForm>()->LoadFromFile();
  // Post writes the edited row, and Stored reads it back from the table.
  Rows.Post();
  EXPECT_TRUE(Stored(1) == other);
  Form()->close();
}

TEST_P(MediaViewsTest, CancelStopsReadingAValueForThePdfAndOpenWithViewsAndLeavesNoFile) {
  InstallTestEditor(Home);
  const qint64 size = qint64(12) << 20;
  // A PDF header followed by 12 MiB of pattern, so the selector opens the PDF tab and reading
  // lasts long enough to cancel.
  const QByteArray value = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n" + PatternBytes(size, 3);
  ASSERT_NO_FATAL_FAILURE(Open({value}));
  const qint64 spooledBefore = SpoolFolderBytes();
  Form()->show();
  {
    SCOPED_TRACE("PDF");
    // Created before ShowRow so its timer is already running when the progress dialog appears
    // modally inside that call.
    TCancelProgress cancel;
    ShowRow(1);
    ASSERT_EQ(CurrentCaption(), "PDF");
    auto *pdf = ViewOf<TPdfDBViewForm>();
    EXPECT_TRUE(cancel.Pressed);
    EXPECT_TRUE(cancel.ApplicationModal);
    EXPECT_LT(cancel.ValueAtCancel, cancel.Maximum);
    // The bar counts kibibytes: 12 MiB plus the header's few bytes, shifted right by 10, gives
    // 12288.
    EXPECT_EQ(cancel.Maximum, int(value.size() >> 10));
    EXPECT_EQ(pdf->NoticeText(), PdfCancelledText());
    EXPECT_TRUE(pdf->TempFileName().isEmpty());
    EXPECT_FALSE(pdf->Checking());
    EXPECT_EQ(pdf->Document()->pageCount(), 0);
    // The cancel leaves no bytes in the spool folder.
    EXPECT_EQ(SpoolFolderBytes(), spooledBefore);
  }
  {
    SCOPED_TRACE("Open With");
    auto *ext = ViewOf<TExtDBViewForm>();
    Form()->Tabs()->setCurrentIndex(Editor->Selector()->IndexOfView<TExtDBViewForm>());
    ext->ChooseFormat(QStringLiteral("Text (.txt)"));
    ASSERT_EQ(ext->LaunchMode(), "system");
    // The files in the temporary folder beforehand, compared afterwards to show the cancelled open
    // left none.
    const QStringList before = QDir(ext->TempFolder()).entryList(QDir::Files);
    TCancelProgress cancel;
    ext->Open();
    EXPECT_TRUE(cancel.Pressed);
    EXPECT_LT(cancel.ValueAtCancel, cancel.Maximum);
    EXPECT_TRUE(ext->LastTempFile().isEmpty());
    EXPECT_TRUE(Dialogs.OpenedUrls.isEmpty());
    EXPECT_EQ(QDir(ext->TempFolder()).entryList(QDir::Files), before);
  }
  EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join(QLatin1Char('\n')).toStdString();
  Form()->close();
}

// Runs every TEST_P once for PostgreSQL and once for SQLite, naming each instance with
// BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, MediaViewsTest, testing::Values(bPostgres, bSQLite), BackendName);
