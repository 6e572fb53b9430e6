// Makes the demo: an SQLite database with a table of LOBs of every kind the
// viewers show, and an export and an import task that run on it from the command
// line. Usage: gravelin_demo_data <folder>
#include "app/Modules.h"
#include "dataaccess/Connection.h"
#include "dataaccess/Query.h"
#include "db/SQLiteDBLogonOption.h"
#include "transfer/LobExportSession.h"
#include "transfer/LobImportSession.h"
#include "util/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

namespace {
// One demo row: the NAME, EXT and KIND columns and the CONTENT bytes. null marks the row whose
// CONTENT is stored as SQL NULL. Both the "empty" and the "missing" rows have empty bytes, so only
// this flag tells them apart.
struct TDemoRow {
  QString name, ext, kind;
  QByteArray content;
  bool null = false;
};

// Draws a 160x100 picture used by the image rows and by the picture inside the RTF. It is a
// gradient from dark blue at the top-left corner to yellow at the bottom-right, with white text
// centred over it.
QImage Picture() {
  QImage image(160, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 160, 100);
  gradient.setColorAt(0, QColor(20, 60, 140));
  gradient.setColorAt(1, QColor(240, 200, 80));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("DB2Gravelin"));
  return image;
}

// Encodes the picture in memory with Qt's image writer. format is a Qt format name such as "PNG"
// or "JPEG". If that format cannot be written, save fails and the result is empty.
QByteArray ImageBytes(const char *format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Picture().save(&buffer, format);
  return bytes;
}

// Builds a one-page PDF in memory. painter.end() finishes the document into bytes before they are
// returned.
QByteArray PdfBytes() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setTitle(QStringLiteral("DB2Gravelin demo report"));
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
  // The text box spans the page width in the writer's device units and is 2000 units tall. The \n
  // puts the two sentences on separate lines.
  painter.drawText(QRect(0, 0, writer.width(), 2000), Qt::AlignLeft,
                   QStringLiteral("DB2Gravelin demo report\nLOB values exported to files."));
  painter.end();
  return bytes;
}

QByteArray BinaryBytes() {
  // Byte i is (i * 37) mod 256, giving 0, 37, 74, 111 and so on. Since 37 is odd, each block of
  // 256 bytes holds every byte value once, so all 256 values, zero included, appear 16 times.
  QByteArray bytes(4096, '\0');
  for (int i = 0; i < bytes.size(); ++i)
    bytes[i] = char((i * 37) % 256); // zero bytes included
  return bytes;
}

// Rich text as AbiWord writes it: colour-table entry 0 is black and stands for the
// automatic colour, the picture comes with Word's shape and its metafile copy, and
// a table has a dark header row with white text and a shaded cell.
QByteArray AbiWordBytes() {
  // The colour table has entries 0 to 4. \cf4 is the red word, \cf1 is the white header text,
  // \clcbpat2 shades the header cells, and \clcbpat3 shades the Place cells.
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
                   "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red31\\green56\\blue100;"
                   "\\red255\\green242\\blue204;\\red192\\green0\\blue0;}\n"
                   "\\pard\\sa120\\f0\\fs32{\\b Inventory report}\\par\n"
                   "\\pard\\li360\\sa120\\fs22 Written by AbiWord: the text has the automatic colour, "
                   "{\\cf4 a red word}, and a picture:\\par\n"
                   "\\pard\\qc{\\*\\shppict{\\pict\\pngblip\\picwgoal2400\\pichgoal1500 ";
  // The picture data goes into the \pngblip group as hex digits. It is the same image as the logo
  // row's.
  rtf += ImageBytes("PNG").toHex();
  // Each table row starts with \trowd and gives the cells' right edges at 2400, 4200 and 6000
  // twips. The header row shades all three cells, and the later rows shade only the third.
  rtf += "}}{\\nonshppict{\\pict\\wmetafile8 0100090000}}\\par\n"
         "\\trowd\\trgaph108\\clcbpat2\\cellx2400\\clcbpat2\\cellx4200\\clcbpat2\\cellx6000\n"
         "\\pard\\intbl\\fs22{\\b\\cf1 Item}\\cell{\\b\\cf1 Count}\\cell{\\b\\cf1 Place}\\cell\\row\n"
         "\\trowd\\trgaph108\\cellx2400\\cellx4200\\clcbpat3\\cellx6000\n"
         "\\pard\\intbl Lamp\\cell\\qr 12\\cell\\ql Hall\\cell\\row\n"
         "\\trowd\\trgaph108\\cellx2400\\cellx4200\\clcbpat3\\cellx6000\n"
         "\\pard\\intbl Chair\\cell\\qr 40\\cell\\ql Office\\cell\\row\n"
         "\\pard\\sb120 End of the report.\\par}\n";
  return rtf;
}

// The rows are inserted in this order. MakeDatabase numbers them from 1, so readme gets ID 1 and
// missing gets ID 13.
QList<TDemoRow> DemoRows() {
  // The greetings text is stored as UTF-8, so its byte count is larger than its character count.
  return {
      {"readme", "txt", "plain text", "DB2Gravelin demo.\nOne file per row.\n"},
      {"greetings", "txt", "multi-byte text",
       QStringLiteral("Grüße aus Zürich — 日本語のテキスト — Ελληνικά — emoji 🎉\n").toUtf8()},
      {"letter", "rtf", "rich text",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 {\\b Dear user,}\\par "
       "this letter is {\\i rich text} kept in a BLOB.\\par}"},
      {"inventory", "rtf", "rich text with a table", AbiWordBytes()},
      {"catalog", "xml", "XML",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n  <item id=\"1\">Lamp</item>\n"
       "  <item id=\"2\">Chair</item>\n</catalog>\n"},
      {"page", "html", "HTML",
       "<!DOCTYPE html>\n<html><head><title>Demo</title></head><body><h1>DB2Gravelin</h1>"
       "<p>An HTML value.</p></body></html>\n"},
      {"settings", "json", "JSON",
       "{\n  \"name\": \"demo\",\n  \"rows\": 12,\n  \"tags\": [\"lob\", \"export\"]\n}\n"},
      {"logo", "png", "PNG picture", ImageBytes("PNG")},
      {"photo", "jpg", "JPEG picture", ImageBytes("JPEG")},
      {"report", "pdf", "PDF document", PdfBytes()},
      {"random", "bin", "binary", BinaryBytes()},
      {"empty", "dat", "empty value", QByteArray()},
      {"missing", "dat", "null value", QByteArray(), true},
  };
}

// Runs one statement without parameters. The query is bound to connection and lives only for this
// call.
void Execute(TUniConnection &connection, const QString &sql) {
  TUniQuery query(&connection);
  query.SetSQL(sql);
  query.Execute();
}

// Removing the file first makes every run start from an empty database. Otherwise the create table
// statements would meet the tables left by an earlier run.
void MakeDatabase(const QString &file) {
  QFile::remove(file);
  TUniConnection connection;
  connection.ProviderName = QStringLiteral("SQLite");
  connection.Database = file;
  connection.Connect();
  Execute(connection, QStringLiteral("create table DOCUMENTS (ID integer primary key, NAME varchar(100), "
                                     "EXT varchar(10), KIND varchar(40), CONTENT blob)"));
  // DOCUMENTS_COPY stays empty here; it is the table the import task fills.
  Execute(connection, QStringLiteral("create table DOCUMENTS_COPY (NAME varchar(200), CONTENT blob)"));
  // One insert is reused for every row. Each pass sets all five parameters again, so no value
  // carries over from the previous row.
  TUniQuery insert(&connection);
  insert.SetSQL(QStringLiteral("insert into DOCUMENTS (ID, NAME, EXT, KIND, CONTENT) "
                               "values (:ID, :NAME, :EXT, :KIND, :CONTENT)"));
  int id = 0;
  for (const TDemoRow &row : DemoRows()) {
    insert.ParamByName(QStringLiteral("ID")).SetAsInteger(++id);
    insert.ParamByName(QStringLiteral("NAME")).SetAsString(row.name);
    insert.ParamByName(QStringLiteral("EXT")).SetAsString(row.ext);
    insert.ParamByName(QStringLiteral("KIND")).SetAsString(row.kind);
    TUniParam &content = insert.ParamByName(QStringLiteral("CONTENT"));
    // The type is set before the branch, so the null row's parameter is typed as a BLOB, just like
    // the rows that carry bytes.
    content.DataType = ftBlob;
    if (row.null)
      content.Clear();
    else
      content.SetAsBytes(row.content);
    insert.Execute();
    // Prints one line per row. The size is cast to long long to match %lld. The null row prints 0
    // bytes plus " (null)", which tells it apart from the empty row.
    std::printf("  %2d  %-10s %-4s %-16s %7lld bytes%s\n", id, qPrintable(row.name), qPrintable(row.ext),
                qPrintable(row.kind), static_cast<long long>(row.content.size()), row.null ? " (null)" : "");
  }
  connection.Disconnect();
}

// Writes two task files, each carrying the same SQLite logon under SourceDB. One exports
// DOCUMENTS.CONTENT to files named from NAME and EXT. The other loads those files into
// DOCUMENTS_COPY.
void WriteTasks(const QString &folder, const QString &database) {
  TSQLiteDBLogonOption logon;
  logon.Database = database;
  logon.UseUnicode = QStringLiteral("True");

  TLobExportSession exportTask;
  exportTask.Table = QStringLiteral("DOCUMENTS");
  exportTask.LobField = QStringLiteral("CONTENT");
  exportTask.NameField = QStringLiteral("NAME");
  exportTask.ExtField = QStringLiteral("EXT");
  exportTask.UnloadFolder = folder + QStringLiteral("/exported");
  QDir().mkpath(exportTask.UnloadFolder); // the export writes into an existing folder
  const QString exportFile = folder + QStringLiteral("/export-documents.elt");
  exportTask.SaveToFile(exportFile);
  logon.SaveToIni(exportFile, QStringLiteral("SourceDB"));

  TLobImportSession importTask;
  importTask.Table = QStringLiteral("DOCUMENTS_COPY");
  importTask.LobField = QStringLiteral("CONTENT");
  importTask.NameField = QStringLiteral("NAME");
  importTask.IncludeNameExt = true;
  // The import reads the folder that the export writes to, so the export task has to run first.
  importTask.LoadFolder = folder + QStringLiteral("/exported");
  const QString importFile = folder + QStringLiteral("/import-documents.ilt");
  importTask.SaveToFile(importFile);
  logon.SaveToIni(importFile, QStringLiteral("SourceDB"));
}
} // namespace

int main(int argc, char **argv) {
  // Painting the images and the PDF needs a QGuiApplication. When no platform is set, offscreen
  // lets the tool run without a display; a platform that is already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The argument count is checked after the application is built, because QGuiApplication removes
  // the Qt options it knows from argc and argv. Only the folder argument is left to count.
  if (argc != 2) {
    std::fprintf(stderr, "usage: gravelin_demo_data <folder>\n");
    return 1;
  }
  try {
    InitializeModules();
    // A relative folder is resolved against the current directory, so the printed paths and the
    // paths saved in the tasks are absolute.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);
    const QString database = folder + QStringLiteral("/demo.sqlite");
    std::printf("demo: database %s, table DOCUMENTS:\n", qPrintable(database));
    MakeDatabase(database);
    WriteTasks(folder, database);
    std::printf("demo: tasks %s/export-documents.elt and %s/import-documents.ilt\n", qPrintable(folder),
                qPrintable(folder));
    // FinalizeModules runs only when everything succeeded. On an exception the tool prints the
    // message and exits with 1.
    FinalizeModules();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "gravelin_demo_data: %s\n", qPrintable(ExceptionMessage(e)));
    return 1;
  }
  return 0;
}
