#pragma once

#include "dataaccess/FieldType.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QFile;
class QIODevice;
class TRowSet;

// The value's private file while it is being written, a piece at a time between
// the window's events: a view shows what has arrived and hears of every piece.
class TValueSpool : public QObject {
  Q_OBJECT
public:
  const std::shared_ptr<QFile> &File() const { return FFile; }
  // Bytes in the file so far.
  qint64 Written() const { return FWritten; }
  bool Started() const { return FStarted; }
  // The whole value is in the file.
  bool Done() const { return FDone; }
  // Stopped before the end: cancelled, or the read failed (Error() says why). The
  // file is gone then.
  bool Stopped() const { return FStopped; }
  const QString &Error() const { return FError; }

Q_SIGNALS:
  void Grew(qint64 written);
  // Done or stopped.
  void Ended();

private:
  friend class TFieldLink;
  std::shared_ptr<QFile> FFile;
  qint64 FWritten = 0;
  bool FStarted = false;
  bool FDone = false;
  bool FStopped = false;
  bool FCancel = false;
  QString FError;
};

// Raised when a stepwise write of a value is cancelled.
class EValueReadCancelled : public std::exception {
public:
  const char *what() const noexcept override { return "The value was not read: cancelled."; }
};

// Joins a view to one field of the current row of a row set: views and their
// controls read and write the value only through here, never the database.
class TFieldLink : public QObject {
  Q_OBJECT
public:
  explicit TFieldLink(QObject *parent = nullptr);
  ~TFieldLink() override;

  // The row set (not owned); nullptr unbinds.
  void SetDataSource(TRowSet *rows);
  TRowSet *DataSource() const { return FRows; }
  void SetFieldName(const QString &name);
  const QString &FieldName() const { return FFieldName; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool ReadOnly() const { return FReadOnly; }

  // A data source that is open and has the field.
  bool Active() const { return FieldIndex() >= 0; }
  int FieldIndex() const;
  // ftUnknown when not bound.
  TFieldType DataType() const;
  bool IsLob() const;
  // A character field: its value is text, handed to the views as UTF-8.
  bool HoldsText() const;
  // Not read-only and the row set can write its rows.
  bool CanModify() const;
  // Puts the row into edit state; false (and nothing changes) when the field cannot
  // be modified.
  bool Edit();
  // The row is in edit or insert state and the field can be modified.
  bool Editing() const;
  // The field was changed in the pending edit of the row.
  bool Modified() const;

  bool IsNull() const;
  // Null, or a value without bytes; known without reading a LOB value.
  bool IsEmpty() const;
  // The value as text (UTF-8 read) and as bytes: the whole value, held once.
  QString AsString() const;
  QByteArray AsBytes() const;
  // The value's first bytes (at most maxBytes, fewer for a shorter value); no more
  // than that is held, whatever the value's size.
  QByteArray Prefix(qint64 maxBytes) const;
  // Writes the whole value to the device or file in chunks; answers the bytes written.
  qint64 SaveToDevice(QIODevice &device) const;
  qint64 SaveToFile(const QString &fileName) const;
  // Writes the whole value to the device like SaveToDevice, a piece at a time:
  // after each piece step runs with the bytes written so far, and a step that
  // answers false stops the read (EValueReadCancelled is raised; the device holds
  // the pieces written until then).
  qint64 SaveInSteps(QIODevice &device, const std::function<bool(qint64 written)> &step) const;
  // The value in a private temporary file (0600 in the user's private temporary
  // folder), written once per value and shared by every view that asks until the
  // value or the row changes; nullptr for a null value. The file is open for reading.
  // A file still being written (ValueSpool) is finished first, the window painting
  // meanwhile; raises EValueReadCancelled when that write was stopped.
  std::shared_ptr<QFile> ValueFile() const;
  // The same file while it is being written: the writing starts from the event
  // loop once the window has painted and goes on a piece at a time between events
  // (user input waits). nullptr for a null value.
  std::shared_ptr<TValueSpool> ValueSpool() const;
  // Stops a spool being written (its file goes); the next ask starts again.
  void CancelSpool() const;
  // A LOB value's length as the server counts it (bytes; characters of a
  // character LOB on some servers), known without reading it; -1 when not known.
  qint64 LobLength() const;
  // The value's first bytes were read whole by Prefix: no more bytes follow.
  bool PrefixIsWhole(qint64 maxBytes) const;

  // Changing the value puts the row into edit state first; each raises the data
  // layer's error when the field cannot be modified, and tells the bound controls.
  void SetAsString(const QString &text);
  void SetAsBytes(const QByteArray &bytes);
  void LoadFromFile(const QString &fileName);
  void LoadFromDevice(QIODevice &device);
  void Clear();

  // Tells every bound control that the value changed (a new row, a loaded file).
  void DataChange();
  // Asks every bound control to write its pending edit into the field (before a post).
  void UpdateRecord();

Q_SIGNALS:
  void DataChanged();
  void UpdateData();

private:
  int CheckedField() const;
  // Drops what is kept of the current value (its file, its beginning).
  void Forget() const;
  void ForgetOtherRow() const;
  void CheckWritable() const;
  void ValueChanged();

  TRowSet *FRows = nullptr;
  QString FFieldName;
  bool FReadOnly = false;
  // Writes the spool's file a piece at a time until it is done or stopped.
  void RunSpool(const std::shared_ptr<TValueSpool> &spool) const;
  mutable std::shared_ptr<QFile> FValueFile;
  mutable std::shared_ptr<TValueSpool> FSpool;
  // The value's first kHeadBytes (fewer when the value is shorter: FHeadWhole).
  static constexpr qint64 kHeadBytes = 64 * 1024;
  mutable QByteArray FHead;
  mutable bool FHeadRead = false;
  mutable bool FHeadWhole = false;
  // The row whose value is kept.
  mutable int FKeptRow = -1;
};
