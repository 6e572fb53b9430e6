/*
 * Runs SQL text and ODBC catalog calls over one statement handle, binds named parameters and reads
 * result columns piece by piece. SetSQL turns :name markers into ? and keeps one TUniParam per
 * distinct name. Run allocates a statement or reuses a prepared one, prepares the text from its
 * second run on, binds the parameters, executes, streams file and device values at execution, then
 * describes the columns and fetches the first row. Column reads all go through PrepareAccess,
 * which keeps each column's state (unread, pending, cached, consumed) in FValues. SQLGetData
 * yields each value only once and, unless the connection allows any order, only from left to
 * right. The query registers as a client of its connection and unregisters when it is destroyed or
 * moved to another connection.
 */
#include "dataaccess/Query.h"

#include "dataaccess/Odbc.h"
#include "util/FdDevice.h"
#include "util/StrUtils.h"
#include "util/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// BindParams passes the address of each binding's Indicator to the driver as an SQLLEN pointer, so
// that storage must be exactly SQLLEN's size.
static_assert(sizeof(SQLLEN) == sizeof(long), "indicator storage must match SQLLEN");

namespace {
// UTF-8 bytes of a text value as the text: a leading byte-order mark is the text's
// first character (U+FEFF) and stays (QString::fromUtf8 would drop it).
QString Utf8Text(const QByteArray &bytes) {
  // Without a leading EF BB BF, the bytes are decoded as plain UTF-8.
  if (!bytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(bytes);
  // Skips the three bytes of the mark and puts U+FEFF back in front of the decoded rest.
  return QChar(0xFEFF) + QString::fromUtf8(QByteArrayView(bytes).sliced(3));
}

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// UTF-16 code units from the driver as text; a leading U+FEFF is a character of the
// value and stays (QString::fromUtf16 would take it for a byte-order mark and drop it).
QString WideText(const char *utf16, qint64 bytes) {
  // The byte count is halved to code units; an odd trailing byte is dropped.
  return QString(reinterpret_cast<const QChar *>(utf16), qsizetype(bytes / 2));
}

// Text written to a byte sink as UTF-8, never splitting a surrogate pair between
// two pieces of UTF-16.
class TUtf8Writer {
public:
  explicit TUtf8Writer(const std::function<void(const char *, qint64)> &sink) : FSink(sink) {}
  void Write(const char *utf16, qint64 length) {
    // Puts in front the high surrogate kept back from the previous piece, so that it meets its low
    // half.
    QString text = FHeld + WideText(utf16, length);
    FHeld.clear();
    // A piece that ends in a high surrogate (such as D83D) keeps that unit back, because encoding
    // it alone would not give the UTF-8 of the whole character.
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
      FHeld = text.back();
      text.chop(1);
    }
    const QByteArray bytes = text.toUtf8();
    if (!bytes.isEmpty())
      FSink(bytes.constData(), bytes.size());
  }
  // After the last piece, a surrogate still kept back is written on its own, so no code unit is
  // lost.
  void Finish() {
    if (!FHeld.isEmpty()) {
      const QByteArray bytes = FHeld.toUtf8();
      FSink(bytes.constData(), bytes.size());
      FHeld.clear();
    }
  }

private:
  std::function<void(const char *, qint64)> FSink;
  QString FHeld;
};
} // namespace

// ---------------------------------------------------------------- TUniParam

void TUniParam::Clear() {
  // Name and DataType survive Clear. Integer and Float keep their old values, but Kind decides
  // which payload is used.
  Kind = pkNull;
  Text.clear();
  Bytes.clear();
  FileName.clear();
  Device = nullptr;
}

void TUniParam::SetAsString(const QString &value) {
  Clear();
  Kind = pkText;
  Text = value;
  // Only an unset type is filled in. A type given earlier, by the caller or a previous setter, is
  // kept; a text set after ftMemo was chosen, for example, still binds as a long text.
  if (DataType == ftUnknown)
    DataType = ftWideString;
}

void TUniParam::SetAsBytes(const QByteArray &value) {
  Clear();
  Kind = pkBytes;
  Bytes = value;
  if (DataType == ftUnknown)
    DataType = ftBlob;
}

void TUniParam::SetAsInteger(qint64 value) {
  Clear();
  Kind = pkInteger;
  Integer = value;
  // Unlike the text and byte setters, the type is always overwritten here.
  DataType = ftLargeint;
}

void TUniParam::SetAsFloat(double value) {
  Clear();
  Kind = pkFloat;
  Float = value;
  DataType = ftFloat;
}

void TUniParam::LoadFromFile(const QString &fileName, TFieldType blobType) {
  // Only the file's existence is checked now; it is opened and read when the statement runs, in
  // ReadParamSource.
  if (!QFile::exists(fileName))
    throw EInOutError(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". No such file."));
  Clear();
  Kind = pkFile;
  FileName = fileName;
  DataType = blobType;
}

void TUniParam::LoadFromDevice(QIODevice *device, TFieldType blobType) {
  Clear();
  Kind = pkDevice;
  // The device is not owned. It must stay open and alive until the run that sends it is over.
  Device = device;
  DataType = blobType;
}

// Binary kinds include the short ftBytes and ftVarBytes as well as the byte large objects; text
// large objects are not binary.
bool TUniField::IsBinary() const {
  switch (DataType) {
  case ftBytes:
  case ftVarBytes:
  case ftBlob:
  case ftGraphic:
  case ftTypedBinary:
  case ftOraBlob:
  case ftParadoxOle:
  case ftDBaseOle:
    return true;
  default:
    return false;
  }
}

// ---------------------------------------------------------------- TUniQuery

TUniQuery::TUniQuery(TUniConnection *connection) { SetConnection(connection); }

TUniQuery::~TUniQuery() {
  // Close frees the statement before the query leaves its connection's list of clients.
  Close();
  if (FConnection)
    FConnection->RemoveClient(this);
}

void TUniQuery::SetConnection(TUniConnection *connection) {
  if (connection == FConnection)
    return;
  // The statement belongs to the old connection's handle, so it is freed before the connection
  // changes.
  Close();
  if (FConnection)
    FConnection->RemoveClient(this);
  FConnection = connection;
  if (FConnection)
    FConnection->AddClient(this);
}

QString TUniQuery::TranslateParams(const QString &sql, QStringList &names) {
  names.clear();
  QString out;
  out.reserve(sql.size());
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      qsizetype j = i + 1;
      while (j < n) {
        if (sql.at(j) == c) {
          // A doubled quote character inside a literal is part of the literal, not its end.
          if (j + 1 < n && sql.at(j + 1) == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // With no closing quote, j is n, so the rest of the text is copied and i = n + 1 ends the
      // loop.
      out += sql.mid(i, j - i + 1);
      i = j + 1;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      // The comment is copied up to, but not including, the newline, which the final branch then
      // copies.
      qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
      if (j < 0)
        j = n;
      out += sql.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
      qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
      // An unclosed block comment runs to the end of the text.
      j = j < 0 ? n : j + 2;
      out += sql.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
      out += QLatin1String("::");
      i += 2;
    } else if (c == QLatin1Char(':') && i + 1 < n && IsNameChar(sql.at(i + 1))) {
      qsizetype j = i + 1;
      while (j < n && IsNameChar(sql.at(j)))
        ++j;
      names << sql.mid(i + 1, j - i - 1);
      out += QLatin1Char('?');
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void TUniQuery::SetSQL(const QString &sql) {
  Close();
  // A new text starts without a run count or a refused prepare, so it is sent whole once before
  // any prepare is tried.
  FRunsOfText = 0;
  FPrepareRefused = false;
  FSQL = sql;
  QList<TUniParam> old = FParams;
  FParams.clear();
  FMarkerNames.clear();
  // With ParamCheck off there are no markers or parameters, and the text is sent as it is.
  if (!ParamCheck) {
    FTranslated = sql;
    return;
  }
  FTranslated = TranslateParams(sql, FMarkerNames);
  for (const QString &name : std::as_const(FMarkerNames)) {
    // Markers with the same name, compared without regard to case, share one parameter.
    if (FindParam(name))
      continue;
    TUniParam param;
    // A parameter whose name is still in the text keeps its value and type from the previous text.
    for (const TUniParam &kept : std::as_const(old))
      if (kept.Name.compare(name, Qt::CaseInsensitive) == 0)
        param = kept;
    param.Name = name;
    FParams << param;
  }
}

// The pointer points into FParams and is valid only until that list changes.
TUniParam *TUniQuery::FindParam(const QString &name) {
  for (TUniParam &param : FParams)
    if (param.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &param;
  return nullptr;
}

TUniParam &TUniQuery::ParamByName(const QString &name) {
  if (TUniParam *param = FindParam(name))
    return *param;
  throw EDatabaseError(QStringLiteral("Parameter '") + name + QStringLiteral("' not found"));
}

void TUniQuery::AllocStatement() {
  if (!FConnection)
    throw EDatabaseError(QStringLiteral("Connection is not set."));
  // Throws before any handle is asked for when the connection is not open.
  FConnection->CheckConnected();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  const SQLRETURN ret =
      SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(FConnection->DbcHandle()), &stmt);
  CheckCall(ret, SQL_HANDLE_DBC, FConnection->DbcHandle(), QStringLiteral("Can not allocate a statement."));
  // From here FStmt owns the handle; replacing or resetting it closes the handle's cursor and
  // frees it.
  FStmt.reset(stmt);
}

void TUniQuery::Open() { Run(true); }

void TUniQuery::Execute() { Run(false); }

void TUniQuery::Run(bool needResult) {
  // A prepared statement is run again on the same handle: only its cursor is closed, and the
  // prepared text stays. Example: the first Open uses SQLExecDirectW, the second prepares and then
  // executes, and the third only closes the cursor and calls SQLExecute.
  const bool reuse = FStmt && FPrepared;
  if (reuse) {
    CloseCursor();
  } else {
    Close();
    // With ParamCheck off, the text goes to the driver unchanged, whatever SetSQL translated.
    if (!ParamCheck)
      FTranslated = FSQL;
    AllocStatement();
  }
  // A run that fails half-way leaves the query closed, not half open (the next run
  // prepares the text afresh).
  auto closeOnFailure = qScopeGuard([this] { Close(); });
  // A text run once is sent whole; run again, it is prepared once and from then on
  // only executed, which spares the server a parse and a round trip per run.
  if (!reuse && FRunsOfText > 0 && !FPrepareRefused)
    Prepare();
  // The count stops at the int maximum instead of overflowing; only whether it is above zero
  // matters.
  if (FRunsOfText < std::numeric_limits<int>::max())
    ++FRunsOfText;
  // Bound on every run, so values set between runs are read from the bindings.
  BindParams();
  SQLRETURN ret;
  {
    // The run can be cancelled from another thread while it lasts.
    FConnection->BeginRunning(FStmt.get());
    auto ended = qScopeGuard([this] { FConnection->EndRunning(); });
    // SQL_NTS works because utf16() gives null-terminated text, and FTranslated outlives the call.
    ret = FPrepared ? SQLExecute(FStmt.get()) : SQLExecDirectW(FStmt.get(), Odbc::W(FTranslated), SQL_NTS);
    // SQL_NEED_DATA means file or device parameters wait for their data before the statement
    // finishes.
    if (ret == SQL_NEED_DATA)
      ret = PutDataAtExec(ret);
  }
  CheckCall(ret, SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("The statement failed."));
  SQLLEN rows = -1;
  // Drivers may report -1 or fail here; a failed call leaves FRowsAffected as it was.
  if (SQL_SUCCEEDED(SQLRowCount(FStmt.get(), &rows)))
    FRowsAffected = rows;
  DescribeColumns();
  // A statement without result columns is a successful Execute, but Open throws, and the guard
  // then closes the query.
  if (FFields.empty()) {
    if (needResult)
      throw EDatabaseError(QStringLiteral("The statement returned no result set."));
    closeOnFailure.dismiss();
    return;
  }
  FHasResult = true;
  Fetch();
  closeOnFailure.dismiss();
}

void TUniQuery::Prepare() {
  // FTranslated must stay unchanged while the statement remains prepared, because the driver keeps
  // the prepared text.
  const SQLRETURN ret = SQLPrepareW(FStmt.get(), Odbc::W(FTranslated), SQL_NTS);
  if (SQL_SUCCEEDED(ret)) {
    FPrepared = true;
    return;
  }
  // A text the driver cannot prepare still runs the way it ran the first time.
  FPrepareRefused = true;
  FStmt.reset();
  AllocStatement();
}

void TUniQuery::CloseCursor() {
  // Keeps the handle, its prepared text and FBindings; only the result and the row state are
  // dropped.
  SQLFreeStmt(FStmt.get(), SQL_CLOSE);
  FHasResult = false;
  FEof = true;
  FFields.clear();
  FValues.clear();
  FNextColumn = 0;
}

// The callback receives the raw statement handle and returns the catalog function's code. A
// catalog result with no columns leaves the query without a result.
void TUniQuery::OpenCatalog(const std::function<short(void *stmt)> &call) {
  Close();
  AllocStatement();
  auto closeOnFailure = qScopeGuard([this] { Close(); });
  CheckCall(call(FStmt.get()), SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("The catalog function failed."));
  DescribeColumns();
  FHasResult = !FFields.empty();
  if (FHasResult)
    Fetch();
  closeOnFailure.dismiss();
}

// How one parameter marker is bound: the C and SQL types, the column size and the
// buffer the driver reads (or the data-at-execution token).
struct TUniQuery::TBindSpec {
  // The defaults describe a wide-text value of one character with no buffer, so each describer
  // overrides only what its kind changes.
  SQLSMALLINT CType = SQL_C_WCHAR;
  SQLSMALLINT SqlType = SQL_WVARCHAR;
  SQLULEN ColumnSize = 1;
  SQLPOINTER Value = nullptr;
  SQLLEN BufferLength = 0;
};

void TUniQuery::BindParams() {
  // The bindings of the previous run are reused: the driver reads the new values
  // from the same places.
  FBindings.resize(size_t(FMarkerNames.size()));
  for (qsizetype m = 0; m < FMarkerNames.size(); ++m) {
    TBinding &b = FBindings[m];
    b.Indicator = 0;
    TUniParam &param = ParamByName(FMarkerNames[m]);
    // Stores the parameter's index rather than a pointer, because PutDataAtExec looks the
    // parameter up later through FParams.
    b.Param = int(&param - FParams.data());
    TBindSpec spec;
    if (param.Kind == TUniParam::pkFile || param.Kind == TUniParam::pkDevice)
      DescribeStream(m, b, param, spec);
    else
      DescribeValue(b, param, spec);
    // Markers are bound in text order as 1, 2, and so on, which matches the ? order that
    // TranslateParams produced.
    const SQLRETURN ret = SQLBindParameter(FStmt.get(), SQLUSMALLINT(m + 1), SQL_PARAM_INPUT, spec.CType,
                                           spec.SqlType, spec.ColumnSize, 0, spec.Value, spec.BufferLength,
                                           reinterpret_cast<SQLLEN *>(&b.Indicator));
    CheckCall(ret, SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("Can not bind parameter ") + param.Name);
  }
}

void TUniQuery::DescribeValue(TBinding &b, const TUniParam &param, TBindSpec &spec) const {
  switch (param.Kind) {
  case TUniParam::pkNull:
    // A null is bound as a null varchar, with no buffer.
    b.Indicator = SQL_NULL_DATA;
    spec.SqlType = SQL_VARCHAR;
    spec.CType = SQL_C_CHAR;
    break;
  case TUniParam::pkText:
    b.Text = param.Text;
    // The indicator counts bytes, two per UTF-16 code unit. For example, "abc" gives 6.
    b.Indicator = b.Text.size() * qsizetype(sizeof(SQLWCHAR));
    // At least 1, so an empty text still describes a valid column size.
    spec.ColumnSize = std::max<SQLULEN>(b.Text.size(), 1);
    // More than 4000 code units, or a text large-object type, binds as a long text. For example,
    // 5000 characters give SQL_WLONGVARCHAR with an indicator of 10000.
    spec.SqlType =
        b.Text.size() > 4000 || IsTextLobFieldType(param.DataType) ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    spec.Value = Odbc::W(b.Text);
    spec.BufferLength = b.Indicator;
    break;
  case TUniParam::pkBytes:
    CheckValueSize(param, param.Bytes.size());
    b.Bytes = param.Bytes;
    b.Indicator = b.Bytes.size();
    spec.CType = SQL_C_BINARY;
    // Drivers convert long binary to every binary column type; PostgreSQL's
    // refuses the short form for bytea.
    spec.SqlType = SQL_LONGVARBINARY;
    spec.ColumnSize = std::max<SQLULEN>(b.Bytes.size(), 1);
    // The driver only reads the bytes: no copy of a shared value.
    spec.Value = const_cast<char *>(b.Bytes.constData());
    spec.BufferLength = b.Indicator;
    break;
  case TUniParam::pkInteger:
    b.Integer = param.Integer;
    spec.CType = SQL_C_SBIGINT;
    spec.SqlType = SQL_BIGINT;
    // 19 is the number of digits in the largest 64-bit integer, 9223372036854775807.
    spec.ColumnSize = 19;
    spec.Value = &b.Integer;
    b.Indicator = 0;
    break;
  case TUniParam::pkFloat:
    b.Float = param.Float;
    spec.CType = SQL_C_DOUBLE;
    spec.SqlType = SQL_DOUBLE;
    // 15 is the number of decimal digits a double always keeps.
    spec.ColumnSize = 15;
    spec.Value = &b.Float;
    b.Indicator = 0;
    break;
  case TUniParam::pkFile:
  case TUniParam::pkDevice:
    break; // streamed: DescribeStream
  }
}

void TUniQuery::DescribeStream(qsizetype marker, TBinding &b, const TUniParam &param, TBindSpec &spec) {
  const bool text = IsTextLobFieldType(param.DataType);
  spec.CType = text ? SQL_C_WCHAR : SQL_C_BINARY;
  spec.SqlType = text ? SQL_WLONGVARCHAR : SQL_LONGVARBINARY;
  qint64 length = 0;
  if (param.Kind == TUniParam::pkFile) {
    // For a file, the length is its size on disk. For a seekable device, it is the bytes from the
    // current position to the end. A sequential device stays at 0.
    length = QFile(param.FileName).size();
  } else if (param.Device && !param.Device->isSequential()) {
    length = param.Device->size() - param.Device->pos();
  }
  // The source's bytes are what the database stores (text arrives as UTF-8).
  CheckValueSize(param, length);
  if (text && FConnection->NeedLongDataLength()) {
    // The driver wants the length in UTF-16 bytes before the first piece.
    length = 0;
    // Counts the UTF-16 bytes by decoding the whole source once; ReadParamSource puts a seekable
    // device back to its start position afterwards.
    ReadParamSource(param, [&length](const char *, qint64 n) { length += n; });
  } else if (text) {
    length = 0;
  }
  // A binary source keeps its byte count: a 1000-byte file gives a column size of 1000 and an
  // indicator of SQL_LEN_DATA_AT_EXEC(1000).
  spec.ColumnSize = std::max<SQLULEN>(SQLULEN(length), 1);
  // The token SQLParamData hands back: which marker wants its data.
  spec.Value = reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(marker + 1));
  b.Indicator = SQL_LEN_DATA_AT_EXEC(SQLLEN(length));
}

void TUniQuery::CheckValueSize(const TUniParam &param, qint64 bytes) const {
  const qint64 limit = FConnection->Provider().MaxValueBytes();
  // A negative limit means the provider sets no maximum.
  if (limit >= 0 && bytes > limit)
    throw EDatabaseError(
        QStringLiteral("The value of parameter '%1' has %2 bytes; the database stores at most %3.")
            .arg(param.Name)
            .arg(bytes)
            .arg(limit));
}

void TUniQuery::ReadParamSource(const TUniParam &param, const TSink &sink) {
  const bool text = IsTextLobFieldType(param.DataType);
  QFile file;
  TFdDevice binaryFile;
  QIODevice *device = param.Device;
  qint64 start = 0;
  if (param.Kind == TUniParam::pkFile) {
    // Opened without waiting, and read only when it is a regular file: a pipe would
    // block the run and a device would never end.
    const int fd = ::open(QFile::encodeName(param.FileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      throw EInOutError(QStringLiteral("Cannot open file \"") + param.FileName + QStringLiteral("\". ") +
                        qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw EInOutError(QStringLiteral("Cannot open file \"") + param.FileName +
                        QStringLiteral("\". It is not a regular file."));
    }
    // Text is read twice (its encoding is settled first) and needs a file that seeks;
    // bytes are read once, straight from the descriptor, with no call to ask the
    // file's size and position again.
    if (!text) {
      binaryFile.OpenDescriptor(fd, QIODevice::ReadOnly);
      device = &binaryFile;
    } else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      throw EInOutError(QStringLiteral("Cannot open file \"") + param.FileName + QStringLiteral("\". ") +
                        file.errorString());
    } else {
      device = &file;
    }
  } else if (!device) {
    throw EDatabaseError(QStringLiteral("Parameter '") + param.Name + QStringLiteral("' has no device."));
  } else if (!device->isSequential()) {
    start = device->pos();
  }
  // Text goes to the driver as UTF-16, decoded by the rule for text files (the
  // encoding is settled by one pass over the bytes before the first is sent).
  // An XML or HTML text's declared encoding comes before the fallback, and its
  // declaration then names UTF-8 (the column holds Unicode).
  TTextDecoder decoder = text ? TextFileDecoder(*device) : TTextDecoder(TTextEncoding::Utf8);
  const auto sendText = [&sink](const QString &piece) {
    if (!piece.isEmpty())
      sink(reinterpret_cast<const char *>(piece.utf16()), piece.size() * 2);
  };
  // The send buffer is reused across calls and is only resized when ChunkSize changes.
  QByteArray &buffer = FSendBuffer;
  if (buffer.size() != qsizetype(ChunkSize))
    buffer.resize(qsizetype(ChunkSize));
  for (;;) {
    const qint64 n = device->read(buffer.data(), buffer.size());
    // The file name in this message is empty when the source is a device.
    if (n < 0)
      throw EInOutError(QStringLiteral("Cannot read \"") + param.FileName + QStringLiteral("\". ") +
                        device->errorString());
    if (n == 0)
      break;
    if (text)
      sendText(decoder.Decode(QByteArrayView(buffer.constData(), n)));
    else
      sink(buffer.constData(), n);
  }
  if (text)
    sendText(decoder.Finish());
  // A seekable caller device is put back where it started, so the counting pass in DescribeStream
  // and the sending pass read the same bytes.
  if (device == param.Device && !device->isSequential())
    device->seek(start);
}

short TUniQuery::PutDataAtExec(short ret) {
  // Each SQLParamData that returns SQL_NEED_DATA gives the token of the next marker waiting for
  // data. The first other code it returns is the result of the execution.
  while (ret == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    ret = SQLParamData(FStmt.get(), &token);
    if (ret != SQL_NEED_DATA)
      break;
    const qsizetype marker = static_cast<qsizetype>(reinterpret_cast<intptr_t>(token)) - 1;
    if (marker < 0 || marker >= qsizetype(FBindings.size()))
      throw EDatabaseError(QStringLiteral("The driver asked for an unknown parameter."));
    // The binding's stored index finds the parameter, which may be shared by several markers.
    const TUniParam &param = FParams[FBindings[marker].Param];
    bool any = false;
    // A value that cannot be read or sent leaves the statement waiting for data:
    // the cancel returns it to the driver whole.
    auto cancel = qScopeGuard([this] { SQLCancel(FStmt.get()); });
    ReadParamSource(param, [this, &any](const char *data, qint64 n) {
      any = true;
      const SQLRETURN put = SQLPutData(FStmt.get(), const_cast<char *>(data), SQLLEN(n));
      // A failed piece throws out of the read, and the guard then cancels the statement.
      CheckCall(put, SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("Can not send the value."));
    });
    if (!any) {
      // An empty value is still a value, not a null.
      char empty = 0;
      // A zero-length put sends an empty value. Without any SQLPutData the driver would not have a
      // value for the marker.
      CheckCall(SQLPutData(FStmt.get(), &empty, 0), SQL_HANDLE_STMT, FStmt.get(),
                QStringLiteral("Can not send the value."));
    }
    cancel.dismiss();
  }
  return ret;
}

void TUniQuery::DescribeColumns() {
  FFields.clear();
  SQLSMALLINT count = 0;
  CheckCall(SQLNumResultCols(FStmt.get(), &count), SQL_HANDLE_STMT, FStmt.get(),
            QStringLiteral("Can not describe the result."));
  // Field types come from the provider's mapping of each column's description; the code here only
  // gathers that description.
  const TUniProvider &provider = FConnection->Provider();
  bool useUnicode = false;
  // UseUnicode starts false and is changed only by the connection's option of that name.
  TryStrToBool(FConnection->SpecificOptions.value(QStringLiteral("UseUnicode")), useUnicode);
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    SQLWCHAR name[512];
    SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    CheckCall(SQLDescribeColW(FStmt.get(), SQLUSMALLINT(i), name, 512, &nameLength, &sqlType, &size, &digits,
                              &nullable),
              SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("Can not describe the result."));
    TUniField field;
    // The driver reports the name's full length even when it cut the name short, so the length is
    // clamped to the 511 characters that fit with the terminator.
    field.Description.Name = Odbc::FromW(name, std::min<SQLSMALLINT>(nameLength, 511));
    field.Description.SqlType = sqlType;
    field.Description.Size = qint64(size);
    field.Description.Scale = digits;
    field.Description.Nullable = nullable != SQL_NO_NULLS;
    field.Description.UseUnicode = useUnicode;
    SQLWCHAR typeName[256];
    SQLSMALLINT typeLength = 0;
    if (SQL_SUCCEEDED(SQLColAttributeW(FStmt.get(), SQLUSMALLINT(i), SQL_DESC_TYPE_NAME, typeName,
                                       sizeof(typeName), &typeLength, nullptr)))
      field.Description.TypeName =
          Odbc::FromW(typeName, std::min<qsizetype>(typeLength / qsizetype(sizeof(SQLWCHAR)), 255));
    field.Name = field.Description.Name;
    field.DataType = provider.MapFieldType(field.Description);
    FFields.push_back(field);
  }
}

void TUniQuery::Fetch() {
  // Each fetched row starts with every column unread and reads from the first column again.
  FValues.assign(FFields.size(), TColumnValue());
  FNextColumn = 0;
  // The fetch is marked as running so that another thread can cancel it.
  if (FConnection)
    FConnection->BeginRunning(FStmt.get());
  const SQLRETURN ret = SQLFetch(FStmt.get());
  if (FConnection)
    FConnection->EndRunning();
  // No more rows only sets Eof; the statement and its result stay open.
  if (ret == SQL_NO_DATA) {
    FEof = true;
    return;
  }
  CheckCall(ret, SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("Can not fetch a row."));
  FEof = false;
}

void TUniQuery::Next() {
  CheckActive();
  // At Eof, Next does nothing instead of fetching again.
  if (!FEof)
    Fetch();
}

void TUniQuery::Close() {
  // Resetting FStmt closes the cursor and frees the handle, which also drops the prepared text;
  // the run count and FPrepareRefused stay.
  FStmt.reset();
  FPrepared = false;
  FHasResult = false;
  FEof = true;
  FFields.clear();
  FValues.clear();
  FBindings.clear();
  FNextColumn = 0;
}

qint64 TUniQuery::RecordCount() {
  // Counts on its own statement, so this query's open cursor and current row are untouched.
  TUniQuery count(FConnection);
  count.ParamCheck = ParamCheck;
  // Wraps the text as a derived table aliased a, so the count covers exactly the rows this text
  // returns.
  count.SetSQL(QStringLiteral("select count(*) from (") + FSQL + QStringLiteral(") a"));
  // Values are copied by name from this query's parameters; a name this query lacks keeps an empty
  // parameter.
  for (TUniParam &param : count.Params())
    if (const TUniParam *own = FindParam(param.Name))
      param = *own;
  count.Open();
  // An empty count result gives 0.
  return count.Eof() ? 0 : count.AsLargeInt(0);
}

void TUniQuery::CheckActive() const {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Query is not open."));
}

const TUniField &TUniQuery::Field(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError(QStringLiteral("Field index out of range: ") + QString::number(index));
  return FFields[size_t(index)];
}

// For example, with columns "a" and "A", "A" returns 1 and "a" returns 0. With "Id" and "ID", "id"
// matches both without regard to case, so it returns -1. With only "Id", "id" returns 0.
int TUniQuery::FieldIndex(const QString &name) const {
  // A result may hold columns whose names differ only in case ("a" and "A"): the
  // exact name wins, and one that differs in case only when it is the only one.
  int found = -1;
  for (int i = 0; i < FieldCount(); ++i) {
    const QString &field = FFields[size_t(i)].Name;
    if (field == name)
      return i;
    if (field.compare(name, Qt::CaseInsensitive) == 0)
      found = found < 0 ? i : -2;
  }
  return found < 0 ? -1 : found;
}

int TUniQuery::IndexOfField(const QString &name) const {
  const int index = FieldIndex(name);
  if (index < 0)
    throw EDatabaseError(QStringLiteral("Field '") + name + QStringLiteral("' not found"));
  return index;
}

bool TUniQuery::ReadsBytes(int index) const {
  const TUniField &field = FFields[size_t(index)];
  // Text large objects are read as bytes when the provider delivers them as UTF-8; other text is
  // read as UTF-16.
  return field.IsBinary() ||
         (IsTextLobFieldType(field.DataType) && FConnection && FConnection->Provider().ReadsTextLobAsUtf8());
}

qint64 TUniQuery::GetPiece(int index, bool &null, bool &last) {
  const TUniField &field = FFields[size_t(index)];
  const SQLSMALLINT cType = ReadsBytes(index) ? SQL_C_BINARY : SQL_C_WCHAR;
  if (FConnection)
    ++(cType == SQL_C_BINARY ? FConnection->PieceCounts().Bytes : FConnection->PieceCounts().Wide);
  // Wide text pieces end in a terminator the driver adds to every piece.
  const qint64 terminator = cType == SQL_C_WCHAR ? qint64(sizeof(SQLWCHAR)) : 0;
  // Wide pieces hold whole code units only.
  const qint64 chunk =
      cType == SQL_C_WCHAR ? std::max<qint64>(2, ChunkSize & ~qint64(1)) : std::max<qint64>(1, ChunkSize);
  if (FBuffer.size() != chunk + terminator)
    FBuffer.resize(qsizetype(chunk + terminator));
  SQLLEN indicator = 0;
  const SQLRETURN ret = SQLGetData(FStmt.get(), SQLUSMALLINT(index + 1), cType, FBuffer.data(),
                                   SQLLEN(FBuffer.size()), &indicator);
  null = false;
  last = true;
  // SQL_NO_DATA means every piece was already read, so this call returns 0 bytes as the last
  // piece.
  if (ret == SQL_NO_DATA)
    return 0;
  CheckCall(ret, SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("Can not read column ") + field.Name);
  if (indicator == SQL_NULL_DATA) {
    null = true;
    return 0;
  }
  // The indicator is the length the driver still had before this piece; ValueLength reads it.
  FLastIndicator = qint64(indicator);
  const qint64 room = FBuffer.size() - terminator;
  // A piece cut short fills the whole room and is not the last one; otherwise the indicator is the
  // size of this final piece.
  if (ret == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room)) {
    last = false;
    return room;
  }
  return qint64(indicator);
}

void TUniQuery::PrepareAccess(int index) {
  CheckActive();
  if (FEof)
    throw EDatabaseError(QStringLiteral("No current row."));
  (void)Field(index);
  TColumnValue &value = FValues[size_t(index)];
  // A cached value can be read any number of times and in any order.
  if (value.State == csCached)
    return;
  if (value.State == csConsumed)
    throw EDatabaseError(QStringLiteral("The value of column ") + FFields[size_t(index)].Name +
                         QStringLiteral(" was already read as a stream."));
  // Reading another column ends the driver's partial read of a pending LOB.
  for (size_t j = 0; j < FValues.size(); ++j)
    if (int(j) != index && FValues[j].State == csPending)
      FValues[j].State = csConsumed;
  // Without any-order reads, the columns skipped on the way to index are read now. For example,
  // with columns int, blob, int, reading column 2 first caches column 0 and marks column 1
  // consumed, so a later read of column 1 throws.
  if (!FConnection->GetDataAnyOrder()) {
    if (index < FNextColumn && value.State == csUnread)
      throw EDatabaseError(QStringLiteral("Column ") + FFields[size_t(index)].Name +
                           QStringLiteral(" can not be read after the columns behind it."));
    for (int j = FNextColumn; j < index; ++j) {
      if (FValues[size_t(j)].State != csUnread)
        continue;
      if (FFields[size_t(j)].IsLob()) {
        FValues[size_t(j)].State = csConsumed;
      } else {
        FNextColumn = j;
        ReadWhole(j);
      }
    }
  }
  // FNextColumn only grows, so reading a cached column to the left never moves it back.
  FNextColumn = std::max(FNextColumn, index + 1);
}

void TUniQuery::ReadPending(int index) {
  TColumnValue &value = FValues[size_t(index)];
  bool null = false, last = true;
  const qint64 n = GetPiece(index, null, last);
  value.Null = null;
  value.Data = QByteArray(FBuffer.constData(), qsizetype(n));
  value.PendingLast = last;
  // A value that fits in one piece is cached at once; a longer one waits, pending, with its first
  // piece kept.
  value.State = last ? csCached : csPending;
}

// Sends the value's bytes to the sink and returns false only for a null. A value read this way is
// consumed, unless it was cached before.
bool TUniQuery::StreamValue(int index, const TSink &sink) {
  TColumnValue &value = FValues[size_t(index)];
  if (value.State == csCached) {
    if (!value.Null && !value.Data.isEmpty())
      sink(value.Data.constData(), value.Data.size());
    return !value.Null;
  }
  if (value.State == csPending) {
    // The kept first piece is sent, then the loop below fetches the rest.
    const QByteArray first = value.Data;
    value.Data.clear();
    value.State = csConsumed;
    sink(first.constData(), first.size());
  } else {
    bool null = false, last = true;
    const qint64 n = GetPiece(index, null, last);
    value.State = csConsumed;
    if (null)
      return false;
    sink(FBuffer.constData(), n);
    if (last)
      return true;
  }
  for (;;) {
    bool null = false, last = true;
    const qint64 n = GetPiece(index, null, last);
    if (n > 0)
      sink(FBuffer.constData(), n);
    if (last)
      return true;
  }
}

void TUniQuery::ReadWhole(int index) {
  TColumnValue &value = FValues[size_t(index)];
  if (value.State == csCached)
    return;
  QByteArray data;
  // The whole value is gathered through StreamValue, so a pending first piece is joined with the
  // rest.
  const bool notNull = StreamValue(index, [&data](const char *p, qint64 n) { data.append(p, qsizetype(n)); });
  value.Null = !notNull;
  value.Data = data;
  value.State = csCached;
}

bool TUniQuery::IsNull(int index) {
  PrepareAccess(index);
  TColumnValue &value = FValues[size_t(index)];
  if (value.State == csUnread) {
    // A large object reads only its first piece, so a later stream read can still go on from
    // there; any other column is cached whole.
    if (FFields[size_t(index)].IsLob())
      ReadPending(index);
    else
      ReadWhole(index);
  }
  return value.Null;
}

TUniQuery::TPresence TUniQuery::Presence(int index) {
  PrepareAccess(index);
  TColumnValue &value = FValues[size_t(index)];
  if (value.State == csCached)
    return value.Null ? vpNull : value.Data.isEmpty() ? vpEmpty : vpData;
  // A pending value is empty only when its single piece was both empty and the last.
  if (value.State == csPending)
    return value.Data.isEmpty() && value.PendingLast ? vpEmpty : vpData;
  const TUniField &field = FFields[size_t(index)];
  const SQLSMALLINT cType = ReadsBytes(index) ? SQL_C_BINARY : SQL_C_WCHAR;
  char probe[8];
  SQLLEN indicator = 0;
  // An 8-byte probe is enough to tell null, empty and data apart. The probe takes data, so the
  // value can no longer be read.
  const SQLRETURN ret =
      SQLGetData(FStmt.get(), SQLUSMALLINT(index + 1), cType, probe, SQLLEN(sizeof(probe)), &indicator);
  value.State = csConsumed;
  if (ret == SQL_NO_DATA)
    return vpEmpty;
  Odbc::Check(ret, SQL_HANDLE_STMT, FStmt.get(), QStringLiteral("Can not read column ") + field.Name);
  if (indicator == SQL_NULL_DATA)
    return vpNull;
  return indicator == 0 ? vpEmpty : vpData;
}

QString TUniQuery::AsString(int index) {
  PrepareAccess(index);
  ReadWhole(index);
  const TColumnValue &value = FValues[size_t(index)];
  if (value.Null)
    return QString();
  // Binary columns are read as bytes and decoded as UTF-8. Text read as bytes keeps a leading
  // byte-order mark; text read as UTF-16 is taken as it is.
  if (FFields[size_t(index)].IsBinary())
    return QString::fromUtf8(value.Data);
  if (ReadsBytes(index))
    return Utf8Text(value.Data);
  return WideText(value.Data.constData(), value.Data.size());
}

QByteArray TUniQuery::AsBytes(int index) {
  PrepareAccess(index);
  ReadWhole(index);
  const TColumnValue &value = FValues[size_t(index)];
  if (value.Null)
    return QByteArray();
  if (ReadsBytes(index))
    return value.Data;
  // Text read as UTF-16 is returned as its UTF-8 encoding.
  return WideText(value.Data.constData(), value.Data.size()).toUtf8();
}

qint64 TUniQuery::AsLargeInt(int index) {
  // A null or empty value gives an empty text and returns 0 without an error.
  const QString text = AsString(index).trimmed();
  bool ok = false;
  qint64 result = text.toLongLong(&ok);
  // A text that is not a whole number falls back to a double and is truncated: "12.7" gives 12. A
  // text that is not a number at all, such as "abc", throws.
  if (!ok) {
    const double d = text.toDouble(&ok);
    result = ok ? qint64(d) : 0;
  }
  if (!ok && !text.isEmpty())
    throw EDatabaseError(QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value"));
  return result;
}

qint64 TUniQuery::SaveToDevice(int index, QIODevice &device) {
  PrepareAccess(index);
  qint64 written = 0;
  const auto write = [&device, &written](const char *data, qint64 n) {
    // A short write throws, so the returned count is always the number of bytes that reached the
    // device.
    if (device.write(data, n) != n)
      throw WriteError(device);
    written += n;
  };
  if (ReadsBytes(index)) {
    StreamValue(index, write);
  } else {
    // Text read as UTF-16 goes to the device as UTF-8, kept whole across piece boundaries by the
    // writer.
    TUtf8Writer writer(write);
    StreamValue(index, [&writer](const char *data, qint64 n) { writer.Write(data, n); });
    writer.Finish();
  }
  return written;
}

qint64 TUniQuery::ValueLength(int index) {
  PrepareAccess(index);
  TColumnValue &value = FValues[size_t(index)];
  if (value.State == csConsumed)
    throw EDatabaseError(QStringLiteral("The value of column ") + FFields[size_t(index)].Name +
                         QStringLiteral(" was already read as a stream."));
  // For text read as UTF-16, the UTF-8 length is known only after a full read, so it is -1 until
  // the value is cached.
  if (!ReadsBytes(index)) {
    if (value.State != csCached)
      return -1;
    return value.Null ? 0 : WideText(value.Data.constData(), value.Data.size()).toUtf8().size();
  }
  if (value.State == csCached)
    return value.Null ? 0 : value.Data.size();
  if (value.State == csPending)
    return -1;
  // A first piece of a few bytes: the driver's indicator gives the whole length,
  // and the piece waits for the read that follows.
  const qint64 chunk = ChunkSize;
  // The probe piece is 16 bytes, so the first piece asked for is small; the rest of the value
  // waits, pending, for the next read.
  ChunkSize = 16;
  // Reset so that a length left by an earlier read is never returned for this column.
  FLastIndicator = SQL_NO_TOTAL;
  // ChunkSize is restored whether the read succeeds or throws.
  try {
    ReadPending(index);
  } catch (...) {
    ChunkSize = chunk;
    throw;
  }
  ChunkSize = chunk;
  if (value.Null)
    return 0;
  if (value.State == csCached)
    return value.Data.size();
  // For example, a 1 MB blob gives a 16-byte first piece and an indicator of 1048576, and that is
  // the length returned. A driver that gives no total returns -1.
  return FLastIndicator >= 0 ? FLastIndicator : -1;
}

qint64 TUniQuery::SaveToFile(int index, const QString &fileName) {
  // QSaveFile writes elsewhere first and replaces the target only on commit, so a read that throws
  // leaves an existing file unchanged.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw CannotCreateFileError(fileName, file.errorString());
  const qint64 written = SaveToDevice(index, file);
  if (!file.commit())
    throw EInOutError(QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
  return written;
}

void TUniQuery::CheckCall(short ret, short handleType, void *handle, const QString &fallback) const {
  try {
    Odbc::Check(ret, handleType, handle, fallback);
  } catch (const EDatabaseError &error) {
    // The connection may raise a different error of its own; if it returns, the driver's error is
    // rethrown unchanged.
    if (FConnection)
      FConnection->RaiseWithLinkDiagnosis(error);
    throw;
  }
}
