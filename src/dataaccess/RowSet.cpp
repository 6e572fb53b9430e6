#include "dataaccess/RowSet.h"

#include "dataaccess/Odbc.h"
#include "dataaccess/Script.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <climits>

namespace {
// UTF-8 bytes of a text value as the text: a leading byte-order mark is the text's
// first character (U+FEFF) and stays (QString::fromUtf8 would drop it).
QString Utf8Text(const QByteArray &bytes) {
  if (!bytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(bytes);
  return QChar(0xFEFF) + QString::fromUtf8(QByteArrayView(bytes).sliced(3));
}
QString QuoteName(const QString &name) {
  QString inner = name;
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool IsFloatKind(TFieldType type) { return type == ftFloat || type == ftSingle || type == ftExtended; }

constexpr qint64 kCopyChunk = 1 << 20;

void CopyDevice(QIODevice &from, QIODevice &to, qint64 length = -1) {
  QByteArray buffer(qsizetype(kCopyChunk), Qt::Uninitialized);
  qint64 left = length;
  for (;;) {
    const qint64 want = left < 0 ? buffer.size() : std::min<qint64>(left, buffer.size());
    if (want == 0)
      break;
    const qint64 n = from.read(buffer.data(), want);
    if (n < 0)
      throw ReadError(from);
    if (n == 0)
      break;
    if (to.write(buffer.constData(), n) != n)
      throw WriteError(to);
    if (left > 0)
      left -= n;
  }
}

// Keeps the first bytes written to it and stops the writer once it has them all.
class TPrefixDevice : public QIODevice {
public:
  struct Full {};
  explicit TPrefixDevice(qint64 maxBytes) : FMax(maxBytes) { open(QIODevice::WriteOnly); }
  const QByteArray &Bytes() const { return FBytes; }

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 size) override {
    const qint64 take = std::min(size, FMax - FBytes.size());
    FBytes.append(data, qsizetype(take));
    if (FBytes.size() >= FMax)
      throw Full();
    return size;
  }

private:
  qint64 FMax;
  QByteArray FBytes;
};

// Hashes what is written through it, passing it on to a device when there is one.
class THashingDevice : public QIODevice {
public:
  explicit THashingDevice(QIODevice *target) : FTarget(target) { open(QIODevice::WriteOnly); }
  QByteArray Result() const { return FHash.result(); }

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 size) override {
    FHash.addData(QByteArrayView(data, qsizetype(size)));
    if (FTarget && FTarget->write(data, size) != size)
      throw WriteError(*FTarget);
    return size;
  }

private:
  QIODevice *FTarget;
  QCryptographicHash FHash{QCryptographicHash::Sha256};
};

// Column kinds whose fetched text compares equal to the stored value on every
// server: whole numbers, text and bytes. Others (floating point, decimals, dates)
// may come back in another form than they are stored in.
bool ComparesExactly(const TUniField &field) {
  if (field.IsLob())
    return false;
  if (field.IsBinary() || IsIntegerFieldType(field.DataType))
    return true;
  switch (field.DataType) {
  case ftString:
  case ftFixedChar:
  case ftWideString:
    return true;
  default:
    return false;
  }
}

// Manual commit for the life of the guard; the connection is back in auto-commit
// afterwards whatever happened.
class TTransaction {
public:
  explicit TTransaction(TUniConnection &connection) : FConnection(connection) { SetAutoCommit(false); }
  ~TTransaction() {
    if (!FDone)
      End(SQL_ROLLBACK);
    SetAutoCommit(true);
  }
  void Commit() { End(SQL_COMMIT); }
  void Rollback() { End(SQL_ROLLBACK); }

private:
  void SetAutoCommit(bool on) {
    const SQLRETURN ret =
        SQLSetConnectAttr(static_cast<SQLHDBC>(FConnection.DbcHandle()), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    if (!on)
      Odbc::Check(ret, SQL_HANDLE_DBC, FConnection.DbcHandle(),
                  QStringLiteral("Can not start a transaction."));
  }
  void End(SQLSMALLINT how) {
    FDone = true;
    Odbc::Check(SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(FConnection.DbcHandle()), how),
                SQL_HANDLE_DBC, FConnection.DbcHandle(), QStringLiteral("Can not end the transaction."));
  }
  TUniConnection &FConnection;
  bool FDone = false;
};
} // namespace

TRowSet::TRowSet(TUniConnection *connection) { SetConnection(connection); }

TRowSet::~TRowSet() {
  Close();
  if (FConnection)
    FConnection->RemoveClient(this);
}

void TRowSet::SetConnection(TUniConnection *connection) {
  if (connection == FConnection)
    return;
  Close();
  if (FConnection)
    FConnection->RemoveClient(this);
  FConnection = connection;
  if (FConnection)
    FConnection->AddClient(this);
}

void TRowSet::SetSQL(const QString &sql) {
  Close();
  FSQL = sql;
}

void TRowSet::SetUpdateTable(const TRowSetTable &table) { FTable = table; }

bool TRowSet::CanModify() const {
  if (!FTable.IsSet() || FTable.Columns.size() != qsizetype(FFields.size()))
    return false;
  for (const QString &column : FTable.Columns)
    if (column.isEmpty())
      return false;
  return true;
}

void TRowSet::Open() {
  FNoServerPrefix = false;
  Close();
  if (!FConnection)
    throw EDatabaseError(QStringLiteral("Connection is not set."));
  // Drivers run every statement of a text they are handed: a second one after the
  // query (a delete behind a select) would run unseen.
  if (TUniScript::SplitStatements(FSQL).size() > 1)
    throw EDatabaseError(QStringLiteral("The query holds more than one statement: rows are shown for one "
                                        "statement at a time. Run the text as a script to run them all."));
  FQuery = RunCursor(FSQL);
  FRefreshable = true;
  StartRows();
}

void TRowSet::Open(std::unique_ptr<TUniQuery> executed) {
  FNoServerPrefix = false;
  Close();
  if (!executed || !executed->Active())
    throw EDatabaseError(QStringLiteral("The statement returned no rows."));
  FQuery = std::move(executed);
  FRefreshable = false;
  StartRows();
}

void TRowSet::StartRows() {
  for (int i = 0; i < FQuery->FieldCount(); ++i)
    FFields.push_back(FQuery->Field(i));
  // The table is known before any row is read, so LOB values need no spooling.
  if (UpdateTableResolver) {
    QStringList names;
    for (const TUniField &field : FFields)
      names << field.Name;
    FTable = UpdateTableResolver(names);
  }
  FPaging = FRefreshable && PagingResolver ? PagingResolver(FTable) : TRowSetPaging();
  // Pages are read in one definite order: the cursor reads the first rows in it too,
  // so the rows fetched so far are the first pages.
  if (FPaging.IsSet() && FPaging.Ordered != FSQL) {
    FQuery.reset();
    try {
      FQuery = RunCursor(FPaging.Ordered);
    } catch (const EDatabaseError &) {
      if (!FConnection->Connected())
        throw;
      // Not an order the server takes: the rows come one after another as written.
      FPaging = TRowSetPaging();
      FQuery = RunCursor(FSQL);
    }
  }
  FAllFetched = false;
  if (SpoolsLobs()) {
    for (const TUniField &field : FFields)
      if (field.IsLob()) {
        FSpool = std::make_unique<QTemporaryFile>();
        if (!FSpool->open())
          throw CannotCreateFileError(FSpool->fileTemplate(), FSpool->errorString());
        break;
      }
  }
  FState = rsBrowse;
  FetchMore();
  FCurrent = 0;
  FBof = true;
  FEof = FRows.size() <= 1 && FAllFetched;
  if (FListener)
    FListener->RowSetReset();
}

void TRowSet::Close() {
  FQuery.reset();
  FWrittenKeys.clear();
  FFields.clear();
  FRows.clear();
  FBuffer.clear();
  FPending.clear();
  FModified.clear();
  FSpool.reset();
  FHeldBytes = 0;
  FAllFetched = true;
  FPaging = TRowSetPaging();
  FPaged = false;
  FTotal = -1;
  FInsertedHere = 0;
  FLoadedPages.clear();
  FPageError.clear();
  FCurrent = 0;
  FBof = FEof = true;
  const bool was = FState != rsInactive;
  FState = rsInactive;
  if (was && FListener)
    FListener->RowSetReset();
}

void TRowSet::Refresh() {
  if (!FRefreshable)
    throw EDatabaseError(
        QStringLiteral("The result can not be refreshed: its statement is not a query and would run again."));
  const int row = FCurrent;
  const QString key = !FRows.empty() && !FTable.KeyFields.isEmpty() && FState == rsBrowse
                          ? KeyText(FRows[size_t(FCurrent)])
                          : QString();
  Open();
  FetchTo(row);
  // The row may have moved when others inserted or deleted rows before it: it is
  // looked for a few turns beyond where it was.
  int at = key.isEmpty() ? -1 : FindRowByKey(key);
  while (at < 0 && !key.isEmpty() && !FAllFetched && RowCount() < row + 4 * FetchTurn) {
    FetchMore();
    at = FindRowByKey(key);
  }
  if (at < 0)
    at = std::min(row, RowCount() - 1);
  if (!FRows.empty())
    SetCurrent(at);
}

int TRowSet::FindRowByKey(const QString &key) const {
  for (int i = 0; i < RowCount(); ++i)
    if (!FRows[size_t(i)].empty() && KeyText(FRows[size_t(i)]) == key)
      return i;
  return -1;
}

// The query is a client of the connection too and closes itself: it is not freed
// here, while the connection goes through its clients.
void TRowSet::ConnectionClosing() {
  // The rows fetched so far stay on view; nothing more can come.
  FAllFetched = true;
}

void TRowSet::ConnectionDestroyed() {
  FAllFetched = true;
  FConnection = nullptr;
}

const TUniField &TRowSet::Field(int index) const {
  CheckField(index);
  return FFields[size_t(index)];
}

int TRowSet::FieldIndex(const QString &name) const {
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

void TRowSet::CheckField(int field) const {
  if (field < 0 || field >= FieldCount())
    throw EDatabaseError(QStringLiteral("Field index out of range: ") + QString::number(field));
}

// ---------------------------------------------------------------- fetching

bool TRowSet::SpoolsLobs() const { return !FTable.IsSet() || FTable.KeyFields.isEmpty(); }

QString TRowSet::KeyText(const TRow &row) const {
  QString text;
  for (const QString &key : FTable.KeyFields) {
    const int field = FieldIndex(key);
    const TCell &cell = row[size_t(field)];
    text += cell.Null ? QStringLiteral("\x1F") : QString::fromUtf8(cell.Data.toHex()) + QLatin1Char('.');
  }
  return text;
}

TRowSet::TRow TRowSet::ReadRow(TUniQuery &query) {
  TRow row(FFields.size());
  for (int i = 0; i < FieldCount(); ++i) {
    const TUniField &field = FFields[size_t(i)];
    TCell &cell = row[size_t(i)];
    if (field.IsLob() && !FSpool) {
      const TUniQuery::TPresence presence = query.Presence(i);
      cell.Null = presence == TUniQuery::vpNull;
      cell.Empty = presence != TUniQuery::vpData;
    } else if (field.IsLob()) {
      cell.Null = query.IsNull(i);
      if (!cell.Null) {
        FSpool->seek(FSpool->size());
        cell.SpoolAt = FSpool->pos();
        cell.SpoolSize = query.SaveToDevice(i, *FSpool);
        cell.Length = cell.SpoolSize;
        FSpool->seek(cell.SpoolAt);
        cell.Head = FSpool->read(std::min<qint64>(cell.SpoolSize, LobHeadBytes));
      }
      cell.Empty = cell.SpoolSize == 0;
    } else {
      cell.Null = query.IsNull(i);
      if (!cell.Null)
        cell.Data = field.IsBinary() ? query.AsBytes(i) : query.AsString(i).toUtf8();
      cell.Empty = cell.Data.isEmpty();
      FHeldBytes += cell.Data.size();
    }
  }
  return row;
}

bool TRowSet::FetchRow() {
  TRow row = ReadRow(*FQuery);
  // A live cursor (SQLite's) also meets the rows this row set wrote: they are on
  // view already.
  if (!FWrittenKeys.isEmpty() && FWrittenKeys.contains(KeyText(row)))
    return false;
  FHeldBytes += qint64(sizeof(TCell)) * FieldCount();
  FRows.push_back(std::move(row));
  return true;
}

int TRowSet::FetchMore() {
  if (FAllFetched || FInStep)
    return 0;
  if (!FQuery || !FQuery->Active()) {
    FAllFetched = true;
    return 0;
  }
  // Rows go behind the fetched ones; a row being inserted stays where it is.
  const int first = RowCount();
  int count = 0;
  try {
    while (count < FetchTurn && !FQuery->Eof()) {
      if (FetchRow())
        ++count;
      FQuery->Next();
    }
  } catch (...) {
    FAllFetched = true;
    if (count > 0 && FListener)
      FListener->RowsFetched(first, count);
    throw;
  }
  if (FQuery->Eof()) {
    FAllFetched = true;
    FQuery.reset();
  }
  if (count > 0)
    ReadLobHeads(first, count);
  if (count > 0 && FListener)
    FListener->RowsFetched(first, count);
  return count;
}

void TRowSet::ReadLobHeads(int first, int count) {
  if (FSpool || FNoLobHeads || !FTable.IsSet() || FTable.KeyFields.isEmpty() || !FConnection)
    return;
  QList<int> lobs;
  for (int i = 0; i < FieldCount(); ++i)
    if (FFields[size_t(i)].IsLob())
      lobs << i;
  QList<int> rows;
  for (int row = first; row < first + count; ++row) {
    bool wanted = false;
    for (int field : std::as_const(lobs))
      wanted = wanted || !FRows[size_t(row)][size_t(field)].Empty;
    if (wanted && FoundByUniqueKey(FRows[size_t(row)]))
      rows << row;
  }
  if (lobs.isEmpty() || rows.isEmpty())
    return;
  QStringList columns;
  for (const QString &key : FTable.KeyFields)
    columns << ColumnName(FieldIndex(key));
  // A server that refuses a substring longer than the value (DB2) is asked for
  // the whole of a short value instead.
  const QString head = QString::number(LobHeadBytes);
  for (int field : std::as_const(lobs)) {
    const QString name = ColumnName(field);
    columns << QStringLiteral("length(") + name + QLatin1Char(')')
            << QStringLiteral("case when length(") + name + QStringLiteral(") > ") + head +
                   QStringLiteral(" then substr(") + name + QStringLiteral(", 1, ") + head +
                   QStringLiteral(") else ") + name + QStringLiteral(" end");
  }
  try {
    TUniQuery query(FConnection);
    QStringList where;
    int next = 0;
    for (int row : std::as_const(rows))
      where << QLatin1Char('(') + WhereClause(query, FRows[size_t(row)], next) + QLatin1Char(')');
    query.SetSQL(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                 TableName() + QStringLiteral(" where ") + where.join(QStringLiteral(" or ")));
    int bound = 0;
    for (int row : std::as_const(rows))
      WhereClause(query, FRows[size_t(row)], bound);
    query.Open();
    QHash<QString, int> byKey;
    for (int row : std::as_const(rows))
      byKey.insert(KeyText(FRows[size_t(row)]), row);
    const int keys = int(FTable.KeyFields.size());
    for (; !query.Eof(); query.Next()) {
      // The key as the result holds it, read the way the rows hold theirs.
      TRow key(FFields.size());
      for (int k = 0; k < keys; ++k) {
        const int field = FieldIndex(FTable.KeyFields[k]);
        TCell &cell = key[size_t(field)];
        cell.Null = query.IsNull(k);
        if (!cell.Null)
          cell.Data = FFields[size_t(field)].IsBinary() ? query.AsBytes(k) : query.AsString(k).toUtf8();
      }
      const auto found = byKey.constFind(KeyText(key));
      if (found == byKey.constEnd())
        continue;
      TRow &row = FRows[size_t(*found)];
      for (qsizetype l = 0; l < lobs.size(); ++l) {
        const int column = keys + int(l) * 2;
        TCell &cell = row[size_t(lobs[l])];
        if (cell.Null || query.IsNull(column))
          continue;
        cell.Length = query.AsLargeInt(column);
        const QByteArray bytes = FFields[size_t(lobs[l])].IsBinary() ? query.AsBytes(column + 1)
                                                                     : query.AsString(column + 1).toUtf8();
        cell.Head = bytes.left(LobHeadBytes);
      }
    }
  } catch (const EDatabaseError &) {
    // A server without these functions for this kind of column: the cells show
    // what they showed without them, and the next turns do not ask again.
    if (!FConnection->Connected())
      throw;
    FNoLobHeads = true;
  }
}

bool TRowSet::FetchTo(int row) {
  // A row beyond the next page is reached by pages, not by fetching every row before it.
  if (!FPaged && !FAllFetched && row >= RowCount() + PageRows && CanPage() && FState == rsBrowse) {
    CountAll();
    if (!FPaged && FTotal >= 0 && FTotal < INT_MAX / 2)
      EnterPaged();
  }
  if (FPaged)
    return row >= 0 && row < RowCount();
  while (row >= RowCount() && !FAllFetched)
    if (FetchMore() == 0)
      break;
  return row >= 0 && row < RowCount();
}

// ---------------------------------------------------------------- pages

qint64 TRowSet::TotalRows() const {
  if (!Active())
    return -1;
  if (FPaged || FAllFetched)
    return RowCount() - (FState == rsInsert ? 1 : 0);
  return FTotal;
}

qint64 TRowSet::CountAll() {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Query is not open."));
  if (FPaged || FAllFetched)
    return TotalRows();
  if (!FRefreshable)
    throw EDatabaseError(
        QStringLiteral("The rows can not be counted: the statement is not a query and would run again."));
  TUniQuery query(FConnection);
  query.ParamCheck = false;
  query.SetSQL(QStringLiteral("select count(*) from (") + FSQL + QStringLiteral(") a"));
  RunStep(QStringLiteral("Counting the rows…"), [&query] { query.Open(); });
  FTotal = query.Eof() ? 0 : query.AsLargeInt(0);
  if (CanPage() && FState == rsBrowse && FTotal < INT_MAX / 2)
    EnterPaged();
  return TotalRows();
}

qint64 TRowSet::RowBytes(const TRow &row) {
  qint64 bytes = qint64(sizeof(TCell)) * qint64(row.size());
  for (const TCell &cell : row)
    bytes += cell.Data.size();
  return bytes;
}

void TRowSet::EnterPaged() {
  const int total = int(FTotal);
  const int before = RowCount();
  FQuery.reset();
  FWrittenKeys.clear();
  // Rows inserted here stand where they were inserted, not where the order puts
  // them: the pages are then read from the start.
  const int kept = FInsertedHere > 0 ? 0 : std::min(before, total);
  while (RowCount() > kept) {
    FHeldBytes -= RowBytes(FRows.back());
    FRows.pop_back();
  }
  FRows.resize(size_t(total));
  FLoadedPages.clear();
  for (int page = 0; page * PageRows < kept; ++page)
    FLoadedPages.push_back(page);
  FPaged = true;
  FAllFetched = true;
  FCurrent = std::clamp(FCurrent, 0, std::max(0, total - 1));
  FBof = FCurrent <= 0;
  FEof = FCurrent >= total - 1;
  if (!FListener)
    return;
  if (kept == before && total > kept)
    FListener->RowsFetched(kept, total - kept);
  else if (kept != before || total != before)
    FListener->RowSetReset();
}

void TRowSet::RunStep(const QString &what, const std::function<void()> &work) {
  // Asked for from the event loop while another step has the connection.
  if (FInStep)
    throw EDatabaseError(QStringLiteral("The database is busy with another step: try again when it ends."));
  // While the step runs the views may paint: they get what is in memory and nothing
  // is read, as the connection is busy.
  FInStep = true;
  auto done = qScopeGuard([this] { FInStep = false; });
  if (StepRunner)
    StepRunner(what, work);
  else
    work();
}

std::unique_ptr<TUniQuery> TRowSet::RunCursor(const QString &sql) {
  auto query = std::make_unique<TUniQuery>(FConnection);
  query->ParamCheck = false;
  query->FetchRows = FetchTurn;
  query->SetSQL(sql);
  RunStep(QStringLiteral("Running the query…"), [&query] { query->Open(); });
  return query;
}

void TRowSet::EnsureRow(int row) {
  if (FInStep)
    return;
  if (FPaged && row >= 0 && row < RowCount() && FRows[size_t(row)].empty())
    LoadPage(row / PageRows);
}

void TRowSet::LoadPage(int page) {
  const int first = page * PageRows;
  const int count = std::min(PageRows, RowCount() - first);
  if (count <= 0 || !FConnection)
    return;
  // The last rows are read from the end when the order can be turned round: a page
  // costs what its distance from the nearer end costs.
  const qint64 fromEndOffset = qint64(RowCount()) - first - count;
  const bool fromEnd = FPaging.FromEnd && fromEndOffset < first;
  TUniQuery query(FConnection);
  query.ParamCheck = false;
  query.FetchRows = count;
  query.SetSQL(FPaging.Page(fromEnd ? fromEndOffset : first, count, fromEnd));
  query.Open();
  std::vector<TRow> rows;
  for (; !query.Eof() && int(rows.size()) < count; query.Next()) {
    rows.push_back(ReadRow(query));
    FHeldBytes += qint64(sizeof(TCell)) * FieldCount();
  }
  query.Close();
  if (fromEnd)
    std::reverse(rows.begin(), rows.end());
  // Rows another user deleted since the count leave places the page cannot fill:
  // they show as empty rows rather than being asked for again and again.
  const int shift = fromEnd ? count - int(rows.size()) : 0;
  for (int i = 0; i < count; ++i) {
    TRow &place = FRows[size_t(first + i)];
    if (!place.empty())
      continue;
    const int from = i - shift;
    if (from >= 0 && from < int(rows.size())) {
      place = std::move(rows[size_t(from)]);
    } else {
      place = TRow(FFields.size());
      FHeldBytes += qint64(sizeof(TCell)) * FieldCount();
    }
  }
  for (const TRow &unused : rows)
    if (!unused.empty())
      FHeldBytes -= RowBytes(unused);
  ReadLobHeads(first, count);
  FLoadedPages.erase(std::remove(FLoadedPages.begin(), FLoadedPages.end(), page), FLoadedPages.end());
  FLoadedPages.push_back(page);
  ForgetPages();
}

void TRowSet::ForgetPages() {
  const int current = FCurrent / PageRows;
  while (int(FLoadedPages.size()) > MaxLoadedPages) {
    const auto oldest = std::find_if(FLoadedPages.begin(), FLoadedPages.end(),
                                     [current](int page) { return page != current; });
    if (oldest == FLoadedPages.end())
      break;
    const int page = *oldest;
    FLoadedPages.erase(oldest);
    const int end = std::min(RowCount(), (page + 1) * PageRows);
    for (int row = page * PageRows; row < end; ++row) {
      if (row == FCurrent)
        continue;
      TRow &cached = FRows[size_t(row)];
      FHeldBytes -= RowBytes(cached);
      cached = TRow();
    }
  }
}

void TRowSet::RePage() {
  // The new row's place in the result's order is where the rows with a smaller key
  // end; without a single-column key the rows are read again around the same number.
  const TRow row = FRows[size_t(FCurrent)];
  int at = -1;
  if (FPaging.FromEnd && FTable.KeyFields.size() == 1) {
    const int field = FieldIndex(FTable.KeyFields.first());
    if (field >= 0 && !row[size_t(field)].Null) {
      try {
        TUniQuery count(FConnection);
        count.SetSQL(QStringLiteral("select count(*) from (") + FSQL + QStringLiteral(") a where a.") +
                     QuoteName(FTable.KeyFields.first()) + QStringLiteral(" < :k"));
        if (TUniParam *param = count.FindParam(QStringLiteral("k")))
          BindValue(*param, field, row[size_t(field)]);
        count.Open();
        if (!count.Eof())
          at = int(count.AsLargeInt(0));
      } catch (const EDatabaseError &) {
        if (!FConnection->Connected())
          throw;
      }
    }
  }
  const size_t total = FRows.size();
  FRows.assign(total, TRow());
  FLoadedPages.clear();
  FHeldBytes = 0;
  FInsertedHere = 0;
  if (at >= 0 && at < int(total)) {
    FRows[size_t(at)] = row;
    FHeldBytes = RowBytes(row);
    FCurrent = at;
  }
  FBof = FCurrent <= 0;
  FEof = FCurrent >= int(total) - 1;
  if (FListener) {
    FListener->RowSetReset();
    FListener->CurrentChanged(FCurrent);
  }
}

// ---------------------------------------------------------------- moving

void TRowSet::SetCurrent(int row) {
  EnsureRow(row);
  const int old = FCurrent;
  FCurrent = row;
  FBof = row <= 0;
  // Whether a row follows is known by fetching one turn ahead at the end.
  FEof = !FetchTo(row + 1);
  if (old != row && FListener)
    FListener->CurrentChanged(row);
}

void TRowSet::MoveTo(int row) {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Query is not open."));
  if (FState != rsBrowse)
    Post();
  if (FetchTo(row))
    SetCurrent(row);
}

void TRowSet::First() { MoveTo(0); }

void TRowSet::Prior() {
  if (FCurrent > 0)
    MoveTo(FCurrent - 1);
  else
    FBof = true;
}

void TRowSet::Next() {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Query is not open."));
  if (FetchTo(FCurrent + 1))
    MoveTo(FCurrent + 1);
  else
    FEof = true;
}

void TRowSet::Last() {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Query is not open."));
  if (FState != rsBrowse)
    Post();
  if (!FAllFetched && CanPage())
    CountAll();
  while (!FAllFetched)
    FetchMore();
  if (!FRows.empty())
    MoveTo(RowCount() - 1);
}

// ---------------------------------------------------------------- values

const TRowSet::TCell &TRowSet::CellOf(int row, int field) const {
  CheckField(field);
  if (row < 0 || row >= RowCount())
    throw EDatabaseError(QStringLiteral("No current row."));
  if (row == FCurrent && FState != rsBrowse)
    return FBuffer[size_t(field)];
  if (FRows[size_t(row)].empty()) {
    // A row of a paged result not in memory: its page is read now. The views ask
    // while they paint, where a failure can only leave the cells blank.
    try {
      const_cast<TRowSet *>(this)->EnsureRow(row);
    } catch (const EDatabaseError &e) {
      const_cast<TRowSet *>(this)->FPageError = e.Message();
    }
    if (FRows[size_t(row)].empty()) {
      static const TCell unknown;
      return unknown;
    }
  }
  return FRows[size_t(row)][size_t(field)];
}

bool TRowSet::IsNull(int row, int field) const { return CellOf(row, field).Null; }

bool TRowSet::IsEmptyValue(int row, int field) const { return CellOf(row, field).Empty; }

qint64 TRowSet::LobLength(int row, int field) const {
  const TCell &cell = CellOf(row, field);
  return cell.Null ? -1 : cell.Empty ? 0 : cell.Length;
}

QByteArray TRowSet::LobHead(int row, int field) const { return CellOf(row, field).Head; }

QString TRowSet::DisplayText(int row, int field) const {
  const TCell &cell = CellOf(row, field);
  if (cell.Null || FFields[size_t(field)].IsLob())
    return QString();
  if (FFields[size_t(field)].IsBinary())
    return QString::fromLatin1(cell.Data.toHex(' ').toUpper());
  return QString::fromUtf8(cell.Data);
}

QString TRowSet::AsString(int field) {
  CheckField(field);
  if (!FFields[size_t(field)].IsLob()) {
    const TCell &cell = CellOf(FCurrent, field);
    return FFields[size_t(field)].IsBinary() ? QString::fromUtf8(cell.Data) : Utf8Text(cell.Data);
  }
  return Utf8Text(AsBytes(field));
}

QByteArray TRowSet::AsBytes(int field) {
  CheckField(field);
  if (!FFields[size_t(field)].IsLob())
    return CellOf(FCurrent, field).Data;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  StreamLob(field, buffer);
  return bytes;
}

qint64 TRowSet::SaveToDevice(int field, QIODevice &device) {
  CheckField(field);
  if (FFields[size_t(field)].IsLob())
    return StreamLob(field, device);
  const QByteArray data = CellOf(FCurrent, field).Data;
  if (device.write(data) != data.size())
    throw WriteError(device);
  return data.size();
}

QByteArray TRowSet::ReadPrefix(int field, qint64 maxBytes) {
  CheckField(field);
  if (maxBytes <= 0)
    return QByteArray();
  if (!FFields[size_t(field)].IsLob())
    return CellOf(FCurrent, field).Data.left(qsizetype(maxBytes));
  TPrefixDevice device(maxBytes);
  try {
    StreamLob(field, device, maxBytes);
  } catch (const TPrefixDevice::Full &) {
    // the rest of the value is not read
  }
  return device.Bytes();
}

qint64 TRowSet::SaveToFile(int field, const QString &fileName) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw CannotCreateFileError(fileName, file.errorString());
  const qint64 written = SaveToDevice(field, file);
  if (!file.commit())
    throw EInOutError(QStringLiteral("Cannot write file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
  return written;
}

qint64 TRowSet::StreamLob(int field, QIODevice &device, qint64 limit) {
  const TCell &cell = CellOf(FCurrent, field);
  if (cell.Null || cell.Empty)
    return 0;
  if (FState != rsBrowse && FModified[size_t(field)]) {
    const TPending &pending = FPending[size_t(field)];
    if (pending.Kind == pkValue) {
      if (device.write(cell.Data) != cell.Data.size())
        throw WriteError(device);
      return cell.Data.size();
    }
    QFile file(pending.Copy ? pending.Copy->fileName() : pending.FileName);
    if (!file.open(QIODevice::ReadOnly))
      throw EInOutError(QStringLiteral("Cannot open file \"") + file.fileName() + QStringLiteral("\". ") +
                        file.errorString());
    const qint64 before = device.pos();
    CopyDevice(file, device);
    return device.pos() - before;
  }
  if (FSpool && cell.SpoolAt >= 0) {
    FSpool->seek(cell.SpoolAt);
    const qint64 before = device.isSequential() ? 0 : device.pos();
    CopyDevice(*FSpool, device, cell.SpoolSize);
    return device.isSequential() ? cell.SpoolSize : device.pos() - before;
  }
  // Read again from the table: only this row's value of this column.
  if (!FTable.IsSet())
    throw EDatabaseError(
        QStringLiteral("The value can not be read again: the result does not come from one table."));
  if (!FConnection)
    throw EDatabaseError(QStringLiteral("Connection is not set."));
  if (limit <= 0) {
    // A whole value read from the table is remembered by its hash: a later write
    // of this column checks that the table still holds it.
    THashingDevice hashing(&device);
    const qint64 written = ReReadLob(ColumnName(field), hashing);
    FRows[size_t(FCurrent)][size_t(field)].Hash = hashing.Result();
    if (FState != rsBrowse)
      FBuffer[size_t(field)].Hash = hashing.Result();
    return written;
  }
  if (!FNoServerPrefix) {
    // Some drivers fetch a whole LOB value before its first piece can be read:
    // asking the server for the beginning only keeps a look at a huge value cheap.
    // A server that refuses substr here (DB2 does for a value shorter than the
    // length asked for; its driver reads pieces as they are asked for anyway) is
    // not asked again and reads the whole value below.
    try {
      return ReReadLob(QStringLiteral("substr(") + ColumnName(field) + QStringLiteral(", 1, ") +
                           QString::number(limit) + QLatin1Char(')'),
                       device);
    } catch (const EDatabaseError &) {
      if (!FConnection->Connected())
        throw;
      FNoServerPrefix = true;
    }
  }
  return ReReadLob(ColumnName(field), device);
}

qint64 TRowSet::ReReadLob(const QString &expression, QIODevice &device) {
  TUniQuery query(FConnection);
  int next = 0;
  const QString where = WhereClause(query, FRows[size_t(FCurrent)], next);
  query.SetSQL(QStringLiteral("select ") + expression + QStringLiteral(" from ") + TableName() +
               QStringLiteral(" where ") + where);
  int bound = 0;
  WhereClause(query, FRows[size_t(FCurrent)], bound);
  query.Open();
  if (query.Eof())
    throw EDatabaseError(QStringLiteral("The row is no longer in the table: it was changed or deleted."));
  const qint64 written = query.SaveToDevice(0, device);
  query.Next();
  if (!query.Eof())
    throw EDatabaseError(QStringLiteral(
        "The value can not be read: the table has no key and more than one row is like this one."));
  return written;
}

// ---------------------------------------------------------------- statements

QString TRowSet::TableName() const {
  return FTable.Schema.isEmpty() ? QuoteName(FTable.Table)
                                 : QuoteName(FTable.Schema) + QLatin1Char('.') + QuoteName(FTable.Table);
}

QString TRowSet::ColumnName(int field) const { return QuoteName(FTable.Columns.value(field)); }

void TRowSet::BindValue(TUniParam &param, int field, const TCell &cell) const {
  const TFieldType type = FFields[size_t(field)].DataType;
  if (cell.Null) {
    param.Clear();
    return;
  }
  if (FFields[size_t(field)].IsBinary()) {
    param.SetAsBytes(cell.Data);
    return;
  }
  const QString text = Utf8Text(cell.Data);
  bool ok = false;
  if (IsIntegerFieldType(type)) {
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (ok) {
      param.SetAsInteger(number);
      return;
    }
  } else if (IsFloatKind(type)) {
    const double number = text.trimmed().toDouble(&ok);
    if (ok) {
      param.SetAsFloat(number);
      return;
    }
  }
  param.DataType = IsLobFieldType(type) ? type : ftWideString;
  param.SetAsString(text);
}

// The where clause that finds row: its key columns, or all its non-LOB columns
// when the table has no key. Called once to build the text (query without
// parameters yet) and once more to bind the values to the markers.
QString TRowSet::WhereClause(TUniQuery &query, const TRow &row, int &next) const {
  QStringList parts;
  QList<int> fields;
  if (!FTable.KeyFields.isEmpty()) {
    for (const QString &key : FTable.KeyFields)
      fields << FieldIndex(key);
  } else {
    for (int i = 0; i < FieldCount(); ++i)
      if (!FFields[size_t(i)].IsLob())
        fields << i;
  }
  if (fields.isEmpty() || fields.contains(-1))
    throw EDatabaseError(
        QStringLiteral("The row can not be found again: the result holds no column to find it by."));
  for (int field : std::as_const(fields)) {
    const TCell &cell = row[size_t(field)];
    if (cell.Null) {
      parts << ColumnName(field) + QStringLiteral(" is null");
      continue;
    }
    const QString name = QStringLiteral("w") + QString::number(next++);
    parts << ColumnName(field) + QStringLiteral(" = :") + name;
    if (TUniParam *param = query.FindParam(name))
      BindValue(*param, field, cell);
  }
  return parts.join(QStringLiteral(" and "));
}

void TRowSet::BindPending(TUniParam &param, int field) {
  const TCell &cell = FBuffer[size_t(field)];
  const TPending &pending = FPending[size_t(field)];
  const TFieldType type = FFields[size_t(field)].DataType;
  if (!cell.Null && pending.Kind == pkFile) {
    param.LoadFromFile(pending.Copy ? pending.Copy->fileName() : pending.FileName, type);
    return;
  }
  if (!cell.Null && FFields[size_t(field)].IsLob() && !FFields[size_t(field)].IsBinary()) {
    param.DataType = type;
    param.SetAsString(Utf8Text(cell.Data));
    return;
  }
  BindValue(param, field, cell);
}

bool TRowSet::FoundByUniqueKey(const TRow &row) const {
  if (FTable.KeyFields.isEmpty())
    return false;
  // A unique index lets several rows have no value: "is null" may find them all.
  for (const QString &key : FTable.KeyFields) {
    const int field = FieldIndex(key);
    if (field < 0 || row[size_t(field)].Null)
      return false;
  }
  return true;
}

void TRowSet::RefuseWrite(const QString &what, bool notReadBack, qint64 rows) {
  if (rows == 0 && notReadBack)
    throw EDatabaseError(QStringLiteral("The row was not ") + what +
                         QStringLiteral(": it was inserted here, but the values the database gave it "
                                        "could not be read back, so it can not be found by them. "
                                        "Refresh to see the row as it was stored."));
  if (rows == 0)
    throw EDatabaseError(
        QStringLiteral("The row was not ") + what +
        QStringLiteral(": it is no longer in the table (changed or deleted by another user)."));
  throw EDatabaseError(QStringLiteral("The row was not ") + what +
                       QStringLiteral(": %1 rows would have changed, the table has no key that tells them "
                                      "apart. Nothing was changed.")
                           .arg(rows));
}

void TRowSet::RunSingleRowWrite(TUniQuery &query, const QString &what, bool single, const TRow &row) {
  const auto execute = [this, &query] {
    RunStep(QStringLiteral("Writing the row…"), [&query] { query.Execute(); });
  };
  if (single) {
    // A unique key finds one row or none: nothing to undo.
    execute();
    if (query.RowsAffected() != 1)
      RefuseWrite(what, row.NotReadBack, query.RowsAffected());
    return;
  }
  if (FAllFetched) {
    TTransaction transaction(*FConnection);
    execute();
    const qint64 rows = query.RowsAffected();
    if (rows == 1) {
      transaction.Commit();
      return;
    }
    transaction.Rollback();
    RefuseWrite(what, row.NotReadBack, rows);
  }
  // Ending a transaction may end the open read cursor too (SQLite's driver does,
  // whatever it tells of itself; PostgreSQL's does on a rollback), and fetching
  // the whole result first may take long: the rows the write would change are
  // counted first instead.
  const qint64 found = RowsFoundLike(row);
  if (found != 1)
    RefuseWrite(what, row.NotReadBack, found);
  execute();
  const qint64 rows = query.RowsAffected();
  if (rows == 0)
    RefuseWrite(what, row.NotReadBack, 0);
  if (rows > 1)
    throw EDatabaseError(
        QStringLiteral("%1 rows were %2, not one: another user added rows like this one while "
                       "it was written. Refresh to see the table as it is.")
            .arg(rows)
            .arg(what));
}

// ---------------------------------------------------------------- editing

void TRowSet::CheckModify() const {
  if (!Active())
    throw EDatabaseError(QStringLiteral("Query is not open."));
  if (!CanModify())
    throw EDatabaseError(QStringLiteral("The result can not be modified: it does not come from one table."));
}

void TRowSet::CheckBrowseRow() const {
  if (FRows.empty())
    throw EDatabaseError(QStringLiteral("No current row."));
}

void TRowSet::SetState(TRowSetState state) {
  FState = state;
  if (FListener)
    FListener->StateChanged();
}

void TRowSet::Edit() {
  if (FState == rsEdit || FState == rsInsert)
    return;
  CheckModify();
  CheckBrowseRow();
  EnsureRow(FCurrent);
  FBuffer = FRows[size_t(FCurrent)];
  FPending.assign(FFields.size(), TPending());
  FModified.assign(FFields.size(), false);
  SetState(rsEdit);
}

void TRowSet::Insert() {
  CheckModify();
  if (FState != rsBrowse)
    Post();
  const int at = FRows.empty() ? 0 : FCurrent;
  FRows.insert(FRows.begin() + at, TRow(FFields.size()));
  FBuffer = TRow(FFields.size());
  FPending.assign(FFields.size(), TPending());
  FModified.assign(FFields.size(), false);
  FCurrent = at;
  FState = rsInsert;
  if (FListener)
    FListener->RowInserted(at);
  SetCurrent(at);
  SetState(rsInsert);
}

void TRowSet::BeginFieldEdit(int field) {
  CheckField(field);
  Edit();
  FModified[size_t(field)] = true;
  FPending[size_t(field)] = TPending();
}

void TRowSet::SetAsString(int field, const QString &value) {
  BeginFieldEdit(field);
  TCell &cell = FBuffer[size_t(field)];
  cell = TCell();
  cell.Null = false;
  cell.Data = FFields[size_t(field)].IsBinary() && !FFields[size_t(field)].IsLob() ? value.toLatin1()
                                                                                   : value.toUtf8();
  cell.Empty = cell.Data.isEmpty();
  FPending[size_t(field)].Kind = pkValue;
  if (FListener)
    FListener->RowChanged(FCurrent);
}

void TRowSet::SetAsBytes(int field, const QByteArray &value) {
  BeginFieldEdit(field);
  TCell &cell = FBuffer[size_t(field)];
  cell = TCell();
  cell.Null = false;
  cell.Data = value;
  cell.Empty = value.isEmpty();
  FPending[size_t(field)].Kind = pkValue;
  if (FListener)
    FListener->RowChanged(FCurrent);
}

void TRowSet::SetNull(int field) {
  BeginFieldEdit(field);
  TCell &cell = FBuffer[size_t(field)];
  cell = TCell();
  FPending[size_t(field)].Kind = pkValue;
  if (FListener)
    FListener->RowChanged(FCurrent);
}

void TRowSet::LoadFromFile(int field, const QString &fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                      file.errorString());
  if (!FFields[size_t(field)].IsLob()) {
    SetAsBytes(field, file.readAll());
    return;
  }
  BeginFieldEdit(field);
  TCell &cell = FBuffer[size_t(field)];
  cell = TCell();
  cell.Null = false;
  cell.Empty = file.size() == 0;
  FPending[size_t(field)].Kind = pkFile;
  FPending[size_t(field)].FileName = fileName;
  if (FListener)
    FListener->RowChanged(FCurrent);
}

void TRowSet::LoadFromDevice(int field, QIODevice &device) {
  CheckField(field);
  if (!FFields[size_t(field)].IsLob()) {
    SetAsBytes(field, device.readAll());
    return;
  }
  auto copy = std::make_shared<QTemporaryFile>();
  if (!copy->open())
    throw CannotCreateFileError(copy->fileTemplate(), copy->errorString());
  CopyDevice(device, *copy);
  copy->flush();
  BeginFieldEdit(field);
  TCell &cell = FBuffer[size_t(field)];
  cell = TCell();
  cell.Null = false;
  cell.Empty = copy->size() == 0;
  FPending[size_t(field)].Kind = pkFile;
  FPending[size_t(field)].Copy = std::move(copy);
  if (FListener)
    FListener->RowChanged(FCurrent);
}

bool TRowSet::FieldModified(int field) const {
  CheckField(field);
  return FState != rsBrowse && FModified[size_t(field)];
}

bool TRowSet::Modified() const {
  if (FState == rsInsert)
    return true;
  if (FState != rsEdit)
    return false;
  for (bool modified : FModified)
    if (modified)
      return true;
  return false;
}

void TRowSet::Post() {
  if (FState == rsEdit)
    PostEdit();
  else if (FState == rsInsert)
    PostInsert();
}

void TRowSet::PostEdit() {
  QStringList sets;
  for (int i = 0; i < FieldCount(); ++i)
    if (FModified[size_t(i)])
      sets << ColumnName(i) + QStringLiteral(" = :v") + QString::number(i);
  if (!sets.isEmpty()) {
    const TRow &old = FRows[size_t(FCurrent)];
    const bool single = FoundByUniqueKey(old);
    // Found by key, the row is written only while it still holds what was read in
    // the columns being written: another user's change since is not overwritten.
    // (Found by its values, the condition compares them all already.)
    if (single)
      RunStep(QStringLiteral("Checking the stored value…"), [this] { CheckLobsUnchanged(); });
    TUniQuery query(FConnection);
    int next = 0;
    QStringList where{WhereClause(query, old, next)};
    if (single)
      where << UnchangedClause(query, old, false);
    query.SetSQL(QStringLiteral("update ") + TableName() + QStringLiteral(" set ") +
                 sets.join(QStringLiteral(", ")) + QStringLiteral(" where ") +
                 where.join(QStringLiteral(" and ")));
    BindModified(query);
    int bound = 0;
    WhereClause(query, old, bound);
    if (single)
      UnchangedClause(query, old, true);
    if (single) {
      query.Execute();
      const qint64 rows = query.RowsAffected();
      if (rows == 0 && where.size() > 1 && RowsFoundLike(old) > 0)
        throw ERowChangedError(QStringLiteral(
            "The row was not updated: another user changed it since it was read. Reload the row to see "
            "what it holds now, then make the change again."));
      if (rows != 1)
        RefuseWrite(QStringLiteral("updated"), old.NotReadBack, rows);
    } else {
      RunSingleRowWrite(query, QStringLiteral("updated"), false, old);
    }
  }
  FinishPost();
}

QStringList TRowSet::UnchangedClause(TUniQuery &query, const TRow &row, bool bind) const {
  QStringList parts;
  for (int i = 0; i < FieldCount(); ++i) {
    if (!FModified[size_t(i)] || FTable.KeyFields.contains(FFields[size_t(i)].Name))
      continue;
    const TUniField &field = FFields[size_t(i)];
    const TCell &cell = row[size_t(i)];
    if (cell.Null) {
      parts << ColumnName(i) + QStringLiteral(" is null");
    } else if (field.IsLob()) {
      // A LOB is compared whole beforehand when it was read; here only whether
      // it is there at all.
      parts << ColumnName(i) + QStringLiteral(" is not null");
    } else if (ComparesExactly(field)) {
      const QString name = QStringLiteral("o") + QString::number(i);
      parts << ColumnName(i) + QStringLiteral(" = :") + name;
      if (bind)
        if (TUniParam *param = query.FindParam(name))
          BindValue(*param, i, cell);
    }
  }
  return parts;
}

void TRowSet::CheckLobsUnchanged() {
  const TRow &old = FRows[size_t(FCurrent)];
  for (int i = 0; i < FieldCount(); ++i) {
    if (!FModified[size_t(i)] || !FFields[size_t(i)].IsLob() || old[size_t(i)].Hash.isEmpty())
      continue;
    THashingDevice hashing(nullptr);
    ReReadLob(ColumnName(i), hashing);
    if (hashing.Result() != old[size_t(i)].Hash)
      throw ERowChangedError(QStringLiteral("The row was not updated: another user changed its value of \"") +
                             FFields[size_t(i)].Name +
                             QStringLiteral("\" since it was read. Reload the row to see what it holds now, "
                                            "then make the change again."));
  }
}

qint64 TRowSet::RowsFoundLike(const TRow &row) {
  TUniQuery query(FConnection);
  int next = 0;
  query.SetSQL(QStringLiteral("select count(*) from ") + TableName() + QStringLiteral(" where ") +
               WhereClause(query, row, next));
  int bound = 0;
  WhereClause(query, row, bound);
  query.Open();
  return query.Eof() ? 0 : query.AsLargeInt(0);
}

void TRowSet::SortFetched(int field, bool descending) {
  CheckField(field);
  if (!Active() || FRows.empty() || FFields[size_t(field)].IsLob() || FPaged)
    return;
  if (FState != rsBrowse)
    Post();
  const bool numeric =
      IsIntegerFieldType(FFields[size_t(field)].DataType) || IsFloatKind(FFields[size_t(field)].DataType);
  const auto less = [field, numeric](const TRow &a, const TRow &b) {
    const TCell &x = a[size_t(field)];
    const TCell &y = b[size_t(field)];
    if (x.Null || y.Null)
      return x.Null && !y.Null;
    if (numeric)
      return x.Data.toDouble() < y.Data.toDouble();
    return QString::fromUtf8(x.Data).localeAwareCompare(QString::fromUtf8(y.Data)) < 0;
  };
  // The current row is found again by where it went.
  std::vector<size_t> order(FRows.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return descending ? less(FRows[b], FRows[a]) : less(FRows[a], FRows[b]);
  });
  std::vector<TRow> sorted;
  sorted.reserve(FRows.size());
  int current = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (int(order[i]) == FCurrent)
      current = int(i);
    sorted.push_back(std::move(FRows[order[i]]));
  }
  FRows = std::move(sorted);
  FCurrent = current;
  FBof = FCurrent <= 0;
  if (FListener)
    FListener->RowSetReset();
}

void TRowSet::ReloadCurrent() {
  if (!Active() || FRows.empty())
    return;
  if (FState == rsInsert) {
    Cancel();
    return;
  }
  EnsureRow(FCurrent);
  const TRow old = FRows[size_t(FCurrent)];
  Cancel();
  if (!FTable.IsSet() || FTable.KeyFields.isEmpty())
    return;
  QStringList columns;
  for (int i = 0; i < FieldCount(); ++i)
    columns << ColumnName(i);
  TUniQuery query(FConnection);
  int next = 0;
  query.SetSQL(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
               TableName() + QStringLiteral(" where ") + WhereClause(query, old, next));
  int bound = 0;
  WhereClause(query, old, bound);
  query.Open();
  if (query.Eof())
    throw EDatabaseError(
        QStringLiteral("The row is no longer in the table: it was deleted by another user."));
  TRow row = ReadRow(query);
  row.NotReadBack = old.NotReadBack;
  FRows[size_t(FCurrent)] = std::move(row);
  // What its LOB cells show, as for a fetched row.
  ReadLobHeads(FCurrent, 1);
  if (FListener)
    FListener->RowChanged(FCurrent);
}

void TRowSet::PostInsert() {
  QStringList names, values;
  for (int i = 0; i < FieldCount(); ++i)
    if (FModified[size_t(i)]) {
      names << ColumnName(i);
      values << QStringLiteral(":v") + QString::number(i);
    }
  if (names.isEmpty())
    for (int i = 0; i < FieldCount(); ++i) {
      names << ColumnName(i);
      values << QStringLiteral("null");
    }
  TUniQuery query(FConnection);
  query.SetSQL(QStringLiteral("insert into ") + TableName() + QStringLiteral(" (") +
               names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
               values.join(QStringLiteral(", ")) + QLatin1Char(')'));
  BindModified(query);
  RunSingleRowWrite(query, QStringLiteral("inserted"), true, FBuffer);
  const bool readBack = ReadBackInserted();
  FinishPost();
  FRows[size_t(FCurrent)].NotReadBack = !readBack;
  ++FInsertedHere;
  if (FTotal >= 0)
    ++FTotal;
  if (FPaged)
    RePage();
}

bool TRowSet::ReadBackInserted() {
  // Conditions that find the new row: its key as posted; else what the database
  // tells of the row it just inserted, narrowed by the values posted; else the
  // values posted alone. Each must find exactly one row.
  QList<int> posted;
  for (int i = 0; i < FieldCount(); ++i)
    if (FModified[size_t(i)] && !FBuffer[size_t(i)].Null && !FFields[size_t(i)].IsLob())
      posted << i;
  bool keyPosted = !FTable.KeyFields.isEmpty();
  for (const QString &key : FTable.KeyFields) {
    const int field = FieldIndex(key);
    keyPosted = keyPosted && field >= 0 && FModified[size_t(field)] && !FBuffer[size_t(field)].Null;
  }
  QStringList ways;
  if (keyPosted)
    ways << QString();
  else {
    const QString generated = FConnection->Provider().InsertedRowCondition(
        FTable.KeyFields.size() == 1 ? ColumnName(FieldIndex(FTable.KeyFields.first())) : QString());
    if (!generated.isEmpty())
      ways << generated;
    if (!posted.isEmpty())
      ways << QStringLiteral("1 = 1");
  }
  QStringList columns;
  for (int i = 0; i < FieldCount(); ++i)
    columns << ColumnName(i);
  for (const QString &way : std::as_const(ways)) {
    try {
      TUniQuery query(FConnection);
      query.ParamCheck = true;
      QStringList where;
      if (way.isEmpty()) {
        int next = 0;
        where << WhereClause(query, FBuffer, next);
      } else {
        where << way;
        for (int field : std::as_const(posted))
          where << ColumnName(field) + QStringLiteral(" = :r") + QString::number(field);
      }
      query.SetSQL(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                   TableName() + QStringLiteral(" where ") + where.join(QStringLiteral(" and ")));
      if (way.isEmpty()) {
        int bound = 0;
        WhereClause(query, FBuffer, bound);
      } else {
        for (int field : std::as_const(posted))
          BindValue(query.ParamByName(QStringLiteral("r") + QString::number(field)), field,
                    FBuffer[size_t(field)]);
      }
      query.Open();
      if (query.Eof())
        continue;
      TRow row = ReadRow(query);
      query.Next();
      if (!query.Eof())
        continue;
      FBuffer = std::move(row);
      return true;
    } catch (const EDatabaseError &) {
      // A server without that function, a table without a row id: the next way.
      if (!FConnection->Connected())
        throw;
    }
  }
  return false;
}

void TRowSet::BindModified(TUniQuery &query) {
  for (int i = 0; i < FieldCount(); ++i)
    if (FModified[size_t(i)])
      BindPending(query.ParamByName(QStringLiteral("v") + QString::number(i)), i);
}

void TRowSet::SpoolPosted() {
  if (!FSpool)
    return;
  for (int i = 0; i < FieldCount(); ++i) {
    TCell &cell = FBuffer[size_t(i)];
    if (!FFields[size_t(i)].IsLob() || !FModified[size_t(i)] || cell.Null || cell.SpoolAt >= 0)
      continue;
    // The row is written already: a copy that cannot be made leaves the value to
    // be read from the table by the row's values instead.
    const qint64 at = FSpool->size();
    bool copied = FSpool->seek(at);
    const TPending &pending = FPending[size_t(i)];
    if (copied && pending.Kind == pkFile) {
      QFile file(pending.Copy ? pending.Copy->fileName() : pending.FileName);
      try {
        copied = file.open(QIODevice::ReadOnly);
        if (copied)
          CopyDevice(file, *FSpool);
      } catch (const EInOutError &) {
        copied = false;
      }
    } else if (copied) {
      copied = FSpool->write(cell.Data) == cell.Data.size();
    }
    if (!copied) {
      FSpool->resize(at);
      continue;
    }
    cell.SpoolAt = at;
    cell.SpoolSize = FSpool->pos() - at;
    cell.Empty = cell.SpoolSize == 0;
  }
}

void TRowSet::FinishPost() {
  // A keyless result reads its LOB values from the spool: the written ones go there.
  SpoolPosted();
  TRow &row = FRows[size_t(FCurrent)];
  row = FBuffer;
  if (!FTable.KeyFields.isEmpty() && !FAllFetched)
    FWrittenKeys.insert(KeyText(row));
  // LOB values are read from the table from now on, not from the edit; what
  // their cells show is known from what was written.
  for (int i = 0; i < FieldCount(); ++i) {
    if (!FFields[size_t(i)].IsLob())
      continue;
    TCell &cell = row[size_t(i)];
    if (!FModified.empty() && FModified[size_t(i)] && !cell.Null && cell.Length < 0) {
      const TPending &pending = FPending[size_t(i)];
      if (pending.Kind == pkValue) {
        cell.Length = cell.Data.size();
        cell.Head = cell.Data.left(LobHeadBytes);
      } else if (pending.Kind == pkFile) {
        QFile file(pending.Copy ? pending.Copy->fileName() : pending.FileName);
        if (file.open(QIODevice::ReadOnly)) {
          cell.Length = file.size();
          cell.Head = file.read(LobHeadBytes);
        }
      }
    }
    cell.Data.clear();
  }
  FPending.clear();
  FModified.clear();
  FBuffer.clear();
  SetState(rsBrowse);
  if (FListener)
    FListener->RowChanged(FCurrent);
}

void TRowSet::Cancel() {
  if (FState == rsInsert) {
    const int row = FCurrent;
    FRows.erase(FRows.begin() + row);
    FState = rsBrowse;
    if (FListener)
      FListener->RowRemoved(row);
    if (!FRows.empty())
      SetCurrent(std::min(row, RowCount() - 1));
  } else if (FState == rsEdit && FListener) {
    FState = rsBrowse;
    FListener->RowChanged(FCurrent);
  }
  FPending.clear();
  FModified.clear();
  FBuffer.clear();
  if (FState != rsInactive)
    SetState(rsBrowse);
}

void TRowSet::Delete() {
  CheckModify();
  if (FState == rsInsert) {
    Cancel();
    return;
  }
  if (FState == rsEdit)
    Cancel();
  CheckBrowseRow();
  EnsureRow(FCurrent);
  TUniQuery query(FConnection);
  const TRow &row = FRows[size_t(FCurrent)];
  int next = 0;
  query.SetSQL(QStringLiteral("delete from ") + TableName() + QStringLiteral(" where ") +
               WhereClause(query, row, next));
  int bound = 0;
  WhereClause(query, row, bound);
  RunSingleRowWrite(query, QStringLiteral("deleted"), FoundByUniqueKey(row), row);
  const int at = FCurrent;
  FHeldBytes -= RowBytes(FRows[size_t(at)]);
  FRows.erase(FRows.begin() + at);
  if (FTotal > 0)
    --FTotal;
  if (FListener)
    FListener->RowRemoved(at);
  if (!FRows.empty())
    SetCurrent(std::min(at, RowCount() - 1));
  else
    FBof = FEof = true;
}
