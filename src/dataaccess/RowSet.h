#pragma once

#include "dataaccess/DatabaseError.h"
#include "dataaccess/Query.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class QTemporaryFile;

// Where the rows of a result are written back, as the catalog describes the table.
struct TRowSetTable {
  QString Schema; // catalog names, written as delimited identifiers
  QString Table;
  // The table's column behind each result column, in result order.
  QStringList Columns;
  // Result columns of the primary key or of a unique index; empty when the table has
  // neither (a row is then found by all its non-LOB values).
  QStringList KeyFields;
  bool IsSet() const { return !Table.isEmpty(); }
};

// How the rows of a result are read a page at a time, so that any row is reached at
// the cost of one page instead of every row before it.
struct TRowSetPaging {
  // The statement in the one order every page is read in; the rows are fetched in
  // this order from the start.
  QString Ordered;
  // The statement for rows [offset, offset + count) of Ordered; with fromEnd (only
  // when FromEnd is set) offset counts from the last row and the rows come last first.
  std::function<QString(qint64 offset, int count, bool fromEnd)> Page;
  bool FromEnd = false;
  bool IsSet() const { return bool(Page) && !Ordered.isEmpty(); }
};

// What a row set tells the views over it. Rows are 0-based positions among the
// rows fetched so far.
class TRowSetListener {
public:
  virtual ~TRowSetListener() = default;
  virtual void RowSetReset() {}
  virtual void RowsFetched(int first, int count) {}
  virtual void RowInserted(int row) {}
  virtual void RowRemoved(int row) {}
  virtual void RowChanged(int row) {}
  virtual void CurrentChanged(int row) {}
  virtual void StateChanged() {}
};

enum TRowSetState { rsInactive, rsBrowse, rsEdit, rsInsert };

// A scrollable, editable set of rows over a query. Rows are fetched a turn of
// FetchTurn at a time as they are needed, never all at once; the values of
// non-LOB columns are kept for the rows fetched so far. A LOB value is not read
// with its row: the row keeps only whether it is null or empty, and the value is
// read again from the table by the row's key when asked for. Results that do not
// come from one table with a key have no way to find a row again: their LOB values
// are spooled, as each row is fetched, into one private temporary file.
class TRowSet : public TConnectionClient {
public:
  static constexpr int FetchTurn = 15;

  explicit TRowSet(TUniConnection *connection = nullptr);
  ~TRowSet() override;
  TRowSet(const TRowSet &) = delete;
  TRowSet &operator=(const TRowSet &) = delete;

  void SetConnection(TUniConnection *connection);
  TUniConnection *Connection() const { return FConnection; }
  void SetSQL(const QString &sql);
  const QString &SQL() const { return FSQL; }
  // Set before Open: where rows are written and LOB values are read again; none
  // makes the result read-only.
  void SetUpdateTable(const TRowSetTable &table);
  const TRowSetTable &UpdateTable() const { return FTable; }
  // Asked by Open, once the result's column names are known and before any row is
  // read, for the update table (replaces the one set before).
  std::function<TRowSetTable(const QStringList &columns)> UpdateTableResolver;
  // Asked by Open once the update table is known: how the rows are read a page at a
  // time; none (the default) reads them one after another only.
  std::function<TRowSetPaging(const TRowSetTable &table)> PagingResolver;
  void SetListener(TRowSetListener *listener) { FListener = listener; }
  // Runs the slow steps (running the statement, counting): work touches only the
  // database, so a runner may run it on another thread while the window goes on.
  // None runs it here and now.
  std::function<void(const QString &what, const std::function<void()> &work)> StepRunner;
  // While the connection is busy elsewhere (a step runs): the views get what is in
  // memory, nothing is read, and a step asked for meanwhile is refused. Answers the
  // state before.
  bool HoldReads(bool hold) { return std::exchange(FInStep, hold); }
  bool ReadsHeld() const { return FInStep; }

  // Runs the statement and fetches the first turn of rows.
  void Open();
  // Shows the result of a statement that already ran (its text is SQL()): the
  // statement is not run a second time, and Refresh will not run it again either.
  void Open(std::unique_ptr<TUniQuery> executed);
  void Close();
  // Runs the statement again; the current row stays current where it is still in
  // the result (found by its key), else the same row number as far as it goes.
  void Refresh();
  // Whether Refresh may run the statement again: not for a result handed over by
  // a statement that already ran (it may have changed data).
  bool CanRefresh() const { return Active() && FRefreshable; }
  bool Active() const { return FState != rsInactive; }
  TRowSetState State() const { return FState; }
  // Whether rows can be edited, inserted and deleted.
  bool CanModify() const;

  int FieldCount() const { return int(FFields.size()); }
  const TUniField &Field(int index) const;
  // The exact name, else the only one that differs in case; -1 when none.
  int FieldIndex(const QString &name) const;

  // Rows fetched so far (and a row being inserted); once paged, every row of the
  // result, most of them not in memory.
  int RowCount() const { return int(FRows.size()); }
  // Whether the result is read a page at a time (rows come and go from memory).
  bool Paged() const { return FPaged; }
  bool CanPage() const { return Active() && FPaging.IsSet(); }
  static constexpr int PageRows = 100;
  // Pages kept in memory at most; the least recently used go first.
  static constexpr int MaxLoadedPages = 40;
  // The rows of the whole result: when all are fetched or they were counted; -1 while
  // not known.
  qint64 TotalRows() const;
  // Counts the rows of the result with one statement; a result that can be paged is
  // paged from then on.
  qint64 CountAll();
  bool AllFetched() const { return FAllFetched; }
  // One turn: answers the rows it fetched.
  int FetchMore();
  // Fetches turns until row (0-based) is there; false when the result is shorter.
  bool FetchTo(int row);

  // The current row number, from 1; 0 without rows.
  int RecNo() const { return FRows.empty() ? 0 : FCurrent + 1; }
  int CurrentRow() const { return FRows.empty() ? -1 : FCurrent; }
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const { return FRows.empty(); }
  void First();
  void Prior();
  void Next();
  // Fetches what is left and stands on the last row.
  void Last();
  // Stands on row (0-based) when it exists. A pending edit is posted first.
  void MoveTo(int row);

  // Values of any fetched row; the current row shows its pending edits.
  bool IsNull(int row, int field) const;
  // Null or no bytes; known for LOB values without reading them.
  bool IsEmptyValue(int row, int field) const;
  // What a LOB cell can show without the value being read: its length (-1 when
  // not known) and its first bytes, at most LobHeadBytes (text as UTF-8).
  static constexpr int LobHeadBytes = 64;
  qint64 LobLength(int row, int field) const;
  QByteArray LobHead(int row, int field) const;
  // Non-LOB values only (a LOB value is read through the current row).
  QString DisplayText(int row, int field) const;

  // The current row's values: the field editors' interface.
  bool IsNull(int field) const { return IsNull(FCurrent, field); }
  QString AsString(int field);
  QByteArray AsBytes(int field);
  // Writes the value to the device in chunks (text as UTF-8); answers the bytes
  // written.
  qint64 SaveToDevice(int field, QIODevice &device);
  // The value's first bytes (text as UTF-8), at most maxBytes: a LOB value is read
  // only until that much has arrived.
  QByteArray ReadPrefix(int field, qint64 maxBytes);
  qint64 SaveToFile(int field, const QString &fileName);

  // Edits of the current row (Edit is implied).
  void SetAsString(int field, const QString &value);
  void SetAsBytes(int field, const QByteArray &value);
  void SetNull(int field);
  // The value is sent from the file in chunks when the row is posted.
  void LoadFromFile(int field, const QString &fileName);
  // The device is copied to a private temporary file in chunks now and sent from it
  // when the row is posted.
  void LoadFromDevice(int field, QIODevice &device);
  bool FieldModified(int field) const;
  bool Modified() const;

  void Edit();
  // A new empty row before the current one.
  void Insert();
  // Deletes the current row from the table.
  void Delete();
  // Writes the pending edit or insert. Raises EDatabaseError when the database
  // refuses it or when anything but exactly one row would change (then nothing
  // changed); the row stays in its edit state.
  void Post();
  void Cancel();
  // Orders the rows fetched so far by a non-LOB field (whole numbers as numbers,
  // NULL first); rows fetched later come after them. The current row stays current.
  void SortFetched(int field, bool descending);
  // Drops the pending edit and reads the current row again from the table (after a
  // write was refused because another user changed the row).
  void ReloadCurrent();

  void ConnectionClosing() override;
  void ConnectionDestroyed() override;

  // Bytes the row set holds for the rows fetched so far (not counting the driver).
  qint64 HeldBytes() const { return FHeldBytes; }

private:
  enum TPendingKind { pkNone, pkValue, pkFile };
  struct TCell {
    bool Null = true;
    bool Empty = true;
    QByteArray Data;     // non-LOB: bytes, or the text as UTF-8
    qint64 SpoolAt = -1; // LOB of a keyless result: where its bytes are in the spool
    qint64 SpoolSize = 0;
    // LOB read whole from the table: the SHA-256 of what was read, so a write can
    // tell whether another user changed the value since. Empty when not known.
    QByteArray Hash;
    // LOB: its length as the server counts it (bytes; characters of a character
    // LOB on some servers) and its first bytes (text as UTF-8), read with the
    // row's page; -1 and none when not known.
    qint64 Length = -1;
    QByteArray Head;
  };
  struct TRow : std::vector<TCell> {
    using std::vector<TCell>::vector;
    // Inserted here but not read back from the table (the database filled in values
    // this row set does not know, such as a generated key): a write by its values
    // may find nothing.
    bool NotReadBack = false;
  };
  struct TPending {
    TPendingKind Kind = pkNone;
    QString FileName;
    std::shared_ptr<QTemporaryFile> Copy;
  };

  void RunStep(const QString &what, const std::function<void()> &work);
  // The result's cursor over sql, opened as a step.
  std::unique_ptr<TUniQuery> RunCursor(const QString &sql);
  bool FInStep = false;
  // Every row of the result becomes a place, the rows fetched so far kept; the rest
  // are read a page at a time when asked for.
  void EnterPaged();
  // Reads the page of row when the row is not in memory.
  void EnsureRow(int row);
  void LoadPage(int page);
  void ForgetPages();
  static qint64 RowBytes(const TRow &row);
  // After a row was inserted into a paged result: its rows are read again.
  void RePage();
  // Reads the cursor's current row into the cache; false when it was left out.
  bool FetchRow();
  // Asks the table, in one statement, for the length and the first bytes of the
  // LOB values of the rows fetched in one turn.
  void ReadLobHeads(int first, int count);
  bool FNoLobHeads = false;
  // Reads the current row of query, whose columns are the result's.
  TRow ReadRow(TUniQuery &query);
  // Whether LOB values are spooled as rows are fetched: the result has no table
  // to read them again from by key.
  bool SpoolsLobs() const;
  // Fetches the first turn of the open query FQuery.
  void StartRows();
  // The row's key values as one text.
  QString KeyText(const TRow &row) const;
  void SetCurrent(int row);
  void SetState(TRowSetState state);
  void CheckBrowseRow() const;
  void CheckModify() const;
  void CheckField(int field) const;
  void BeginFieldEdit(int field);
  const TCell &CellOf(int row, int field) const;

  // Streams the current row's value of a LOB field into sink.
  // limit > 0: only that many bytes are wanted (the reader may stop early).
  qint64 StreamLob(int field, QIODevice &device, qint64 limit = -1);
  qint64 ReReadLob(const QString &expression, QIODevice &device);
  bool FNoServerPrefix = false;
  // Binds the parameters that find row (by key, or by its non-LOB values).
  QString WhereClause(TUniQuery &query, const TRow &row, int &next) const;
  // Conditions that hold only while the table still has the values row was read
  // with in the columns being written: binds them as :o<field>.
  QStringList UnchangedClause(TUniQuery &query, const TRow &row, bool bind) const;
  // Raises ERowChangedError when a LOB being written was read whole and the table
  // holds another value now.
  void CheckLobsUnchanged();
  // How many rows the row's key (or, without one, its values) finds in the table.
  qint64 RowsFoundLike(const TRow &row);
  // Appends the current row's posted LOB values to the spool of a keyless result.
  void SpoolPosted();
  void BindValue(TUniParam &param, int field, const TCell &cell) const;
  void BindPending(TUniParam &param, int field);
  QString TableName() const;
  QString ColumnName(int field) const;
  // Whether row's key values find at most one row.
  bool FoundByUniqueKey(const TRow &row) const;
  // Runs a write that must change exactly one row: by a unique key as it is,
  // otherwise in a transaction that only commits when exactly one row changed
  // (or, while the read cursor is open, after counting the rows it would change).
  void RunSingleRowWrite(TUniQuery &query, const QString &what, bool single, const TRow &row);
  // Raises the error of a write that changed rows other than exactly one.
  [[noreturn]] static void RefuseWrite(const QString &what, bool notReadBack, qint64 rows);
  void PostEdit();
  // The changed values as the parameters :v<field>.
  void BindModified(TUniQuery &query);
  // The written row becomes the cached one and the row set browses again.
  void FinishPost();
  void PostInsert();
  // The inserted row as the table holds it now (generated keys, defaults) in place
  // of the values posted; false when it could not be told apart.
  bool ReadBackInserted();
  // The row's position among the fetched ones whose key text is key; -1 when none.
  int FindRowByKey(const QString &key) const;

  TUniConnection *FConnection = nullptr;
  QString FSQL;
  TRowSetTable FTable;
  TRowSetListener *FListener = nullptr;
  std::unique_ptr<TUniQuery> FQuery;
  std::vector<TUniField> FFields;
  std::vector<TRow> FRows;
  bool FAllFetched = true;
  bool FRefreshable = true;
  int FCurrent = 0;
  bool FBof = true;
  bool FEof = true;
  TRowSetState FState = rsInactive;
  TRow FBuffer;
  std::vector<TPending> FPending;
  std::vector<bool> FModified;
  std::unique_ptr<QTemporaryFile> FSpool;
  qint64 FHeldBytes = 0;
  // Keys of rows written while the cursor was still open.
  QSet<QString> FWrittenKeys;
  TRowSetPaging FPaging;
  bool FPaged = false;
  qint64 FTotal = -1;
  int FInsertedHere = 0;
  // Pages in memory, the most recently used last.
  std::vector<int> FLoadedPages;
  // What the last page that could not be read said.
  QString FPageError;
};
