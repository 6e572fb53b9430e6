#pragma once

#include "dataaccess/Connection.h"
#include "dataaccess/UniProvider.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;

// A value bound to a ":name" marker. A LOB parameter loaded from a file or a
// device is not read into memory: it is sent in chunks when the statement runs.
class TUniParam {
public:
  enum TKind { pkNull, pkText, pkBytes, pkInteger, pkFloat, pkFile, pkDevice };

  QString Name;
  TFieldType DataType = ftUnknown;

  void Clear();
  void SetAsString(const QString &value);
  void SetAsBytes(const QByteArray &value);
  void SetAsInteger(qint64 value);
  void SetAsFloat(double value);
  // blobType: ftBlob (and the other byte kinds) sends the file's bytes; the
  // character kinds (ftMemo, ftWideMemo, ...) send its UTF-8 text.
  void LoadFromFile(const QString &fileName, TFieldType blobType);
  // The device (not owned) is read from its current position to its end.
  void LoadFromDevice(QIODevice *device, TFieldType blobType);
  bool IsNull() const { return Kind == pkNull; }

  TKind Kind = pkNull;
  QString Text;
  QByteArray Bytes;
  qint64 Integer = 0;
  double Float = 0;
  QString FileName;
  QIODevice *Device = nullptr;
};

// One column of a result.
struct TUniField {
  QString Name;
  TFieldType DataType = ftUnknown;
  TColumnDescription Description;
  bool IsLob() const { return IsLobFieldType(DataType); }
  // Whether the value is read as bytes (the rest are read as text).
  bool IsBinary() const;
};

// A statement with ":name" parameters and a forward-only result. Rows are read one
// at a time; LOB columns are read only when asked, and can be streamed to a
// device in chunks without holding the value.
class TUniQuery : public TConnectionClient {
public:
  explicit TUniQuery(TUniConnection *connection = nullptr);
  ~TUniQuery() override;
  TUniQuery(const TUniQuery &) = delete;
  TUniQuery &operator=(const TUniQuery &) = delete;

  void SetConnection(TUniConnection *connection);
  TUniConnection *Connection() const { return FConnection; }

  // Setting the text closes the query and rebuilds the parameter list (values of
  // parameters whose names stay are kept).
  void SetSQL(const QString &sql);
  const QString &SQL() const { return FSQL; }
  QList<TUniParam> &Params() { return FParams; }
  // Raises "Parameter '<name>' not found" for an unknown name.
  TUniParam &ParamByName(const QString &name);
  TUniParam *FindParam(const QString &name);

  // Off: ":" means nothing and the text goes to the driver as it is (scripts).
  bool ParamCheck = true;
  bool UniDirectional = true;
  // Rows the driver is asked to fetch at once (the DSN's block size rules drivers
  // that read ahead themselves).
  int FetchRows = 25;
  // Whether Open also counts the rows (RecordCount is always available).
  bool QueryRecCount = false;
  // Bytes moved per SQLGetData / SQLPutData call.
  qint64 ChunkSize = 1 << 20;

  // Runs the statement; with a result the first row is current.
  void Open();
  // Runs the statement; a result it produces can be read like after Open. A text
  // run more than once (no SetSQL or Close between) is prepared on its second run
  // and only executed from then on, with the same parameter bindings.
  void Execute();
  // Frees the statement, prepared or not.
  void Close();
  bool Active() const { return FStmt != nullptr && FHasResult; }
  bool Eof() const { return FEof; }
  void Next();
  qint64 RowsAffected() const { return FRowsAffected; }
  // Number of rows the text yields: "select count(*) from (<text>) a" with the
  // same parameters.
  qint64 RecordCount();

  int FieldCount() const { return int(FFields.size()); }
  const TUniField &Field(int index) const;
  // The exact name, else the only one that differs in case; -1 when none.
  int FieldIndex(const QString &name) const;
  // Raises "Field '<name>' not found".
  int IndexOfField(const QString &name) const;

  bool IsNull(int index);
  // Whether a value is null, empty or holds bytes, learned from its first few bytes:
  // the rest of a LOB value is not read (and cannot be read in this row afterwards).
  enum TPresence { vpNull, vpEmpty, vpData };
  TPresence Presence(int index);
  QString AsString(int index);
  QByteArray AsBytes(int index);
  qint64 AsLargeInt(int index);
  // Writes the value to the device in chunks; text is written as UTF-8. Answers the
  // bytes written (0 for null). A LOB value streamed this way cannot be read again
  // in the same row.
  qint64 SaveToDevice(int index, QIODevice &device);
  // The number of bytes SaveToDevice would write for the value (0 for null), when
  // the driver tells it from the value's first few bytes; -1 when it does not (text
  // read as UTF-16, a driver that answers no total). The value can still be read or
  // streamed afterwards.
  qint64 ValueLength(int index);
  qint64 SaveToFile(int index, const QString &fileName);

  bool IsNull(const QString &name) { return IsNull(IndexOfField(name)); }
  QString AsString(const QString &name) { return AsString(IndexOfField(name)); }
  QByteArray AsBytes(const QString &name) { return AsBytes(IndexOfField(name)); }

  // Turns ":name" markers outside quotes and comments into "?" and lists the names
  // in marker order; "::" stays as it is.
  static QString TranslateParams(const QString &sql, QStringList &names);

  // For the layer's catalog reader: runs a catalog function on a fresh statement
  // and exposes its result like a query's.
  void OpenCatalog(const std::function<short(void *stmt)> &call);

  void ConnectionClosing() override { Close(); }
  void ConnectionDestroyed() override { FConnection = nullptr; }

private:
  enum TColumnState { csUnread, csPending, csCached, csConsumed };
  struct TColumnValue {
    TColumnState State = csUnread;
    bool Null = false;
    QByteArray Data; // bytes (UTF-8 for text read as bytes), or UTF-16 code units of text
    bool PendingLast = false;
  };
  struct TBinding {
    int Param = -1;
    long Indicator = 0;
    QString Text;
    QByteArray Bytes;
    qint64 Integer = 0;
    double Float = 0;
  };
  using TSink = std::function<void(const char *data, qint64 length)>;

  void Run(bool needResult);
  void AllocStatement();
  // Prepares the text on the statement; when the driver refuses, the statement is
  // replaced by a fresh one and the text keeps being sent whole.
  void Prepare();
  // Ends the result of the previous run and keeps the prepared statement.
  void CloseCursor();
  struct TBindSpec;
  void BindParams();
  // Binds a value held in memory (null, text, bytes, numbers).
  void DescribeValue(TBinding &b, const TUniParam &param, TBindSpec &spec) const;
  // Binds a file or device sent in pieces at execution.
  void DescribeStream(qsizetype marker, TBinding &b, const TUniParam &param, TBindSpec &spec);
  short PutDataAtExec(short ret);
  // The parameter's file or device in pieces: bytes, or UTF-16 code units of its
  // UTF-8 text for the character kinds.
  void ReadParamSource(const TUniParam &param, const TSink &sink);
  // Raises when the provider knows the database cannot store a value of that size.
  void CheckValueSize(const TUniParam &param, qint64 bytes) const;
  void DescribeColumns();
  void Fetch();
  // Makes column index readable now, reading what the driver needs read before it.
  void PrepareAccess(int index);
  // Whether the column's value is read as bytes: binary kinds, and character large
  // objects of a driver that hands them as UTF-8.
  bool ReadsBytes(int index) const;
  // One SQLGetData call into FBuffer: answers the bytes received; null and last
  // are set from the driver's answer.
  qint64 GetPiece(int index, bool &null, bool &last);
  // The length indicator of the last GetPiece call.
  qint64 FLastIndicator = 0;
  void ReadPending(int index);
  void ReadWhole(int index);
  // Streams the whole value (pending piece first) into sink; answers false for null.
  bool StreamValue(int index, const TSink &sink);
  void CheckActive() const;
  // Odbc::Check, with what the connection's link knows added to a lost connection.
  void CheckCall(short ret, short handleType, void *handle, const QString &fallback) const;

  TUniConnection *FConnection = nullptr;
  QString FSQL;
  QString FTranslated;
  QStringList FMarkerNames;
  QList<TUniParam> FParams;
  std::vector<TBinding> FBindings;
  Odbc::TStmtHandle FStmt;
  bool FPrepared = false; // FStmt holds FTranslated prepared
  int FRunsOfText = 0;    // runs since the text was set
  bool FPrepareRefused = false;
  bool FHasResult = false;
  bool FEof = true;
  qint64 FRowsAffected = -1;
  std::vector<TUniField> FFields;
  std::vector<TColumnValue> FValues;
  int FNextColumn = 0;
  QByteArray FBuffer;
  QByteArray FSendBuffer;
};
