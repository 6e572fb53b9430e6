// Opens large values in the real field editor (offscreen) and times each from the
// call until the first view has painted the value, against a bare read of the same
// value in C: sqlite3 on the same file for SQLite, an SQLGetData loop on a
// statement of its own for PostgreSQL (the DB2 kind). The values: 20 MB of random
// bytes (Hex), a 5 MB and a 31 MB PNG picture (Image), 9 MiB of text in a CLOB
// (Text). Prints each run and, last, the medians:
//   open <backend> <value>: <ms> ms, reference <ms> ms, ratio <x>x [view]
// A picture line also names the reference with the picture decoded from memory
// (QImage::loadFromData), what a program that reads the whole value first adds; on
// SQLite each line also names a bare ODBC read of the value (the driver's own cost).
//
// Usage: editor_open_bench [sqlite|pg] [runs=5] [value names to run...]
// PostgreSQL reads GRAVELIN_PG_DSN, GRAVELIN_PG_USER and GRAVELIN_PG_PASSWORD
// (source scripts/start-services.sh first).

#include "dataaccess/Connection.h"
#include "dataaccess/Odbc.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "viewers/AlterBlobHexDBViewForm.h"
#include "viewers/AlterImageDBViewForm.h"
#include "viewers/DBViewFormSelector.h"
#include "viewers/FieldEditForm.h"
#include "viewers/FieldEditor.h"
#include "viewers/HexViewer.h"
#include "viewers/MemoDBViewForm.h"
#include "viewers/PictureBox.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct TValue {
  const char *Name;
  const char *Column; // "data" (BLOB) or "txt" (CLOB)
  QByteArray Bytes;
  bool Picture = false;
};

QByteArray RandomBytes(qint64 size, quint32 seed) {
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  std::mt19937 random(seed);
  for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
    const quint32 word = random();
    std::memcpy(bytes.data() + i, &word, 4);
  }
  return bytes;
}

// A picture of noise: PNG cannot make it much smaller than its pixels.
QByteArray NoisePng(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = 0xff000000u | (random() & 0xffffffu);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG", 0);
  return bytes;
}

QByteArray TextOf(qint64 size) {
  QByteArray text;
  text.reserve(qsizetype(size));
  for (int line = 1; text.size() < size; ++line)
    text += "Line " + QByteArray::number(line) + ": the quick brown fox jumps over the lazy dog, " +
            QByteArray::number(line * 7919 % 100000) + "\n";
  text.truncate(qsizetype(size));
  return text;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whether the view has put the value on screen: the paint that follows draws it.
bool ShowsValue(QWidget *view) {
  if (auto *hex = qobject_cast<TAlterBlobHexDBViewForm *>(view))
    return hex->Viewer()->DataSize() > 0;
  if (auto *image = qobject_cast<TAlterImageDBViewForm *>(view))
    return image->PictureLoaded();
  if (auto *memo = qobject_cast<TMemoDBViewForm *>(view))
    return !memo->Editor()->document()->isEmpty();
  return false;
}

// Notes the first paint of a widget inside the current view once the view shows
// the value, and closes the editor window then.
class TFirstPaint : public QObject {
public:
  TFieldEditor *Editor = nullptr;
  QElapsedTimer Clock;
  double Ms = -1;
  QString ViewName;

  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Paint || Ms >= 0 || !watched->isWidgetType())
      return false;
    TDBViewForm *view = Editor->Selector()->CurrentView();
    auto *widget = static_cast<QWidget *>(watched);
    if (!view || !view->isAncestorOf(widget) || !ShowsValue(view))
      return false;
    Ms = double(Clock.nsecsElapsed()) / 1e6;
    ViewName = view->Caption();
    QTimer::singleShot(0, Editor->EditForm(), &QDialog::reject);
    return false;
  }
};

double OpenInEditor(TFieldEditor &editor, TRowSet &rows, int row, const char *column, QString &viewName) {
  rows.MoveTo(row);
  editor.SetDataField(QString::fromLatin1(column));
  editor.SetDataSource(&rows);
  TFirstPaint watch;
  watch.Editor = &editor;
  qApp->installEventFilter(&watch);
  // A window that never shows the value is closed after a while.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&editor] { editor.EditForm()->reject(); });
  guard.start(120000);
  watch.Clock.start();
  editor.Edit();
  qApp->removeEventFilter(&watch);
  // Whatever the view still does in the background ends before the next run.
  QApplication::processEvents();
  viewName = watch.ViewName;
  return watch.Ms;
}

// The reference: the whole value read into memory by a bare C loop.
struct TReference {
  virtual ~TReference() = default;
  virtual QByteArray Read(int id, const char *column) = 0;
};

struct TSqliteReference : TReference {
  sqlite3 *Db = nullptr;
  explicit TSqliteReference(const QString &path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &Db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
      std::exit(1);
    }
  }
  ~TSqliteReference() override { sqlite3_close(Db); }
  QByteArray Read(int id, const char *column) override {
    const QByteArray sql = QByteArray("select ") + column + " from editor_open where id = ?";
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(Db, sql.constData(), -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, id);
    QByteArray value;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const void *data = sqlite3_column_blob(stmt, 0);
      const int size = sqlite3_column_bytes(stmt, 0);
      value = QByteArray(static_cast<const char *>(data), size);
    }
    sqlite3_finalize(stmt);
    return value;
  }
};

struct TOdbcReference : TReference {
  TUniConnection &Conn;
  QString Table;
  TOdbcReference(TUniConnection &conn, const QString &table) : Conn(conn), Table(table) {}
  QByteArray Read(int id, const char *column) override {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(Conn.DbcHandle()), &stmt);
    const QString sql =
        QStringLiteral("select %1 from %2 where id = %3").arg(QLatin1String(column), Table).arg(id);
    SQLExecDirectW(stmt, Odbc::W(sql), SQL_NTS);
    QByteArray value;
    if (SQL_SUCCEEDED(SQLFetch(stmt))) {
      const bool text = std::strcmp(column, "txt") == 0;
      QByteArray buffer(1 << 20, Qt::Uninitialized);
      SQLLEN indicator = 0;
      SQLRETURN ret;
      while ((ret = SQLGetData(stmt, 1, text ? SQL_C_CHAR : SQL_C_BINARY, buffer.data(), buffer.size(),
                               &indicator)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(ret) || indicator == SQL_NULL_DATA)
          break;
        qint64 got = indicator == SQL_NO_TOTAL || indicator >= buffer.size() ? buffer.size() : indicator;
        if (text && got == buffer.size())
          --got; // the terminating zero
        value.append(buffer.constData(), qsizetype(got));
        if (ret == SQL_SUCCESS)
          break;
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return value;
  }
};

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString backend = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("sqlite");
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  QStringList only;
  for (int i = 3; i < argc; ++i)
    only << QString::fromLocal8Bit(argv[i]);

  std::vector<TValue> values = {
      {"binary 20 MB", "data", RandomBytes(20000000, 1)},
      {"png 5 MB", "data", NoisePng(1300, 1290, 2), true},
      {"png 31 MB", "data", NoisePng(3230, 3200, 3), true},
      {"text 9 MiB", "txt", TextOf(qint64(9) << 20)},
  };

  QTemporaryDir dir;
  TUniConnection conn;
  const bool pg = backend == QLatin1String("pg");
  if (pg) {
    conn.ProviderName = QStringLiteral("DB2");
    conn.SpecificOptions.insert(QStringLiteral("Protocol"), QStringLiteral("Standard"));
    conn.Database = qEnvironmentVariable("GRAVELIN_PG_DSN");
    conn.Username = qEnvironmentVariable("GRAVELIN_PG_USER");
    conn.Password = qEnvironmentVariable("GRAVELIN_PG_PASSWORD");
  } else {
    conn.ProviderName = QStringLiteral("SQLite");
    conn.Database = dir.filePath(QStringLiteral("bench.db"));
  }
  conn.Connect();
  const QString table = pg ? QStringLiteral("editor_open_%1").arg(QCoreApplication::applicationPid())
                           : QStringLiteral("editor_open");
  conn.ExecSQL(QStringLiteral("create table ") + table +
               QStringLiteral(" (id integer not null primary key, data blob, txt clob)"));
  {
    TUniQuery insert(&conn);
    insert.SetSQL(QStringLiteral("insert into ") + table + QStringLiteral(" values (:id, :data, :txt)"));
    int id = 0;
    for (const TValue &value : values) {
      insert.ParamByName(QStringLiteral("id")).SetAsInteger(++id);
      insert.ParamByName(QStringLiteral("data")).DataType = ftBlob;
      insert.ParamByName(QStringLiteral("txt")).DataType = ftMemo;
      if (std::strcmp(value.Column, "data") == 0) {
        insert.ParamByName(QStringLiteral("data")).SetAsBytes(value.Bytes);
        insert.ParamByName(QStringLiteral("txt")).Clear();
      } else {
        insert.ParamByName(QStringLiteral("data")).Clear();
        insert.ParamByName(QStringLiteral("txt")).SetAsString(QString::fromUtf8(value.Bytes));
      }
      insert.Execute();
    }
  }

  TRowSet rows(&conn);
  rows.SetSQL(QStringLiteral("select id, data, txt from ") + table + QStringLiteral(" order by id"));
  TRowSetTable update;
  update.Table = table;
  update.Columns = {QStringLiteral("id"), QStringLiteral("data"), QStringLiteral("txt")};
  update.KeyFields = {QStringLiteral("id")};
  rows.SetUpdateTable(update);
  rows.Open();
  rows.FetchTo(int(values.size()) - 1);

  std::unique_ptr<TReference> reference;
  // On SQLite the same value read by a bare ODBC loop is shown beside: what the
  // driver alone costs.
  std::unique_ptr<TReference> odbc;
  if (pg) {
    reference = std::make_unique<TOdbcReference>(conn, table);
  } else {
    reference = std::make_unique<TSqliteReference>(conn.Database);
    odbc = std::make_unique<TOdbcReference>(conn, table);
  }

  TBlobFieldEditor editor;
  int failures = 0;
  QStringList summary;
  for (size_t v = 0; v < values.size(); ++v) {
    const TValue &value = values[v];
    if (!only.isEmpty() && !only.contains(QString::fromLatin1(value.Name)))
      continue;
    std::vector<double> open, bare, decoded, driver;
    QString viewName;
    for (int run = 0; run < runs; ++run) {
      QElapsedTimer clock;
      clock.start();
      const QByteArray read = reference->Read(int(v) + 1, value.Column);
      bare.push_back(double(clock.nsecsElapsed()) / 1e6);
      if (read != value.Bytes) {
        std::fprintf(stderr, "%s: the reference read %lld bytes, not the value's %lld\n", value.Name,
                     qint64(read.size()), qint64(value.Bytes.size()));
        ++failures;
      }
      if (value.Picture) {
        QImage image;
        image.loadFromData(read);
        decoded.push_back(double(clock.nsecsElapsed()) / 1e6);
      }
      if (odbc) {
        clock.restart();
        const QByteArray again = odbc->Read(int(v) + 1, value.Column);
        driver.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (again.size() != value.Bytes.size())
          std::fprintf(stderr, "%s: the ODBC read gave %lld bytes\n", value.Name, qint64(again.size()));
      }
      const double ms = OpenInEditor(editor, rows, int(v), value.Column, viewName);
      if (ms < 0) {
        std::fprintf(stderr, "%s: the editor never showed the value\n", value.Name);
        ++failures;
        break;
      }
      open.push_back(ms);
      std::printf("run %d %s: editor %.0f ms (%s), reference %.0f ms%s\n", run + 1, value.Name, ms,
                  qPrintable(viewName), bare.back(),
                  value.Picture
                      ? qPrintable(QStringLiteral(", read and decoded %1 ms").arg(decoded.back(), 0, 'f', 0))
                      : "");
      std::fflush(stdout);
    }
    if (open.empty())
      continue;
    const double o = Median(open), b = Median(bare);
    QString line = QStringLiteral("open %1 %2: %3 ms, reference %4 ms, ratio %5x [%6]")
                       .arg(backend, QString::fromLatin1(value.Name))
                       .arg(o, 0, 'f', 0)
                       .arg(b, 0, 'f', 0)
                       .arg(o / b, 0, 'f', 2)
                       .arg(viewName);
    if (value.Picture) {
      const double d = Median(decoded);
      line += QStringLiteral("; read and decoded %1 ms, ratio %2x").arg(d, 0, 'f', 0).arg(o / d, 0, 'f', 2);
    }
    if (!driver.empty())
      line += QStringLiteral("; bare ODBC read %1 ms, ratio %2x")
                  .arg(Median(driver), 0, 'f', 0)
                  .arg(o / Median(driver), 0, 'f', 2);
    summary << line;
  }
  for (const QString &line : summary)
    std::printf("%s\n", qPrintable(line));
  rows.Close();
  if (pg)
    conn.ExecSQL(QStringLiteral("drop table ") + table);
  return failures ? 1 : 0;
}
