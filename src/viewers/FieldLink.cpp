/*
 * A link to one named field of a TRowSet's current row checks that the field exists, and that it
 * is writable, before each change. Per row it keeps two copies of the value: its first bytes, up
 * to kHeadBytes, and the whole value in a temporary file. RunSpool writes that file through a
 * TSteppingDevice, which counts the bytes and, between pieces, runs a step that flushes, emits
 * Grew, lets queued non-input events run and can cancel by throwing. ValueSpool schedules that run
 * from the event loop, whereas ValueFile runs it at once. Each value change, new data source or
 * new field name goes through Forget, and FKeptRow catches row moves that came without a notice.
 */
#include "viewers/FieldLink.h"

#include "dataaccess/DatabaseError.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "util/Exception.h"
#include "util/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace {

// Hands every piece on to the target and runs the step after it; a step that
// answers false ends the write with EValueReadCancelled.
class TSteppingDevice : public QIODevice {
public:
  TSteppingDevice(QIODevice &target, const std::function<bool(qint64)> &step) : FTarget(target), FStep(step) {
    // The device opens itself write-only so that write calls reach writeData.
    open(QIODevice::WriteOnly);
  }
  qint64 Written() const { return FWritten; }

protected:
  qint64 readData(char *, qint64) override { return -1; }
  qint64 writeData(const char *data, qint64 length) override {
    const qint64 written = FTarget.write(data, length);
    // A short write on the target fails the whole write with the target's error text.
    if (written != length) {
      setErrorString(FTarget.errorString());
      return -1;
    }
    FWritten += written;
    if (!FStep(FWritten))
      throw EValueReadCancelled();
    return written;
  }

private:
  QIODevice &FTarget;
  // The step is held by reference; in SaveInSteps it is the caller's argument, which lives through
  // the whole write.
  const std::function<bool(qint64)> &FStep;
  qint64 FWritten = 0;
};

} // namespace

TFieldLink::TFieldLink(QObject *parent) : QObject(parent) {}

TFieldLink::~TFieldLink() { CancelSpool(); }

void TFieldLink::SetDataSource(TRowSet *rows) {
  FRows = rows;
  Forget();
}

void TFieldLink::SetFieldName(const QString &name) {
  FFieldName = name;
  Forget();
}

int TFieldLink::FieldIndex() const {
  // -1 when there is no row set, it is closed, or no field name is set.
  if (!FRows || !FRows->Active() || FFieldName.isEmpty())
    return -1;
  return FRows->FieldIndex(FFieldName);
}

int TFieldLink::CheckedField() const {
  const int field = FieldIndex();
  if (field < 0)
    throw EDatabaseError(QStringLiteral("Field '") + FFieldName + QStringLiteral("' not found."));
  return field;
}

void TFieldLink::CheckWritable() const {
  // A missing field reports "not found" before read-only is checked.
  CheckedField();
  if (FReadOnly)
    throw EDatabaseError(QStringLiteral("Field '") + FFieldName + QStringLiteral("' cannot be modified."));
}

TFieldType TFieldLink::DataType() const {
  const int field = FieldIndex();
  return field < 0 ? ftUnknown : FRows->Field(field).DataType;
}

bool TFieldLink::IsLob() const { return IsLobFieldType(DataType()); }

bool TFieldLink::HoldsText() const {
  const int field = FieldIndex();
  return field >= 0 && !FRows->Field(field).IsBinary();
}

bool TFieldLink::CanModify() const { return !FReadOnly && Active() && FRows->CanModify(); }

bool TFieldLink::Edit() {
  if (!CanModify())
    return false;
  FRows->Edit();
  return true;
}

bool TFieldLink::Editing() const {
  // A read-only link reports false even while the row set is in edit state.
  return CanModify() && (FRows->State() == rsEdit || FRows->State() == rsInsert);
}

bool TFieldLink::Modified() const { return Editing() && FRows->FieldModified(CheckedField()); }

bool TFieldLink::IsNull() const {
  const int field = FieldIndex();
  // No field or an empty row set counts as null.
  return field < 0 || FRows->IsEmpty() || FRows->IsNull(field);
}

bool TFieldLink::IsEmpty() const {
  const int field = FieldIndex();
  return field < 0 || FRows->IsEmpty() || FRows->IsEmptyValue(FRows->CurrentRow(), field);
}

QString TFieldLink::AsString() const { return IsNull() ? QString() : FRows->AsString(CheckedField()); }

QByteArray TFieldLink::AsBytes() const { return IsNull() ? QByteArray() : FRows->AsBytes(CheckedField()); }

QByteArray TFieldLink::Prefix(qint64 maxBytes) const {
  if (IsNull() || maxBytes <= 0)
    return QByteArray();
  ForgetOtherRow();
  // The views' looks at the beginning (rich text, PDF, picture) are asked of the
  // database once per value.
  if (!FHeadRead || (maxBytes > FHead.size() && !FHeadWhole)) {
    // At least kHeadBytes are read. E.g. asking 1000 reads 64 KiB and keeps it; asking 200 000
    // reads 200 000 and returns it without keeping it.
    const qint64 want = std::max(maxBytes, kHeadBytes);
    QByteArray head = FRows->ReadPrefix(CheckedField(), want);
    if (want > kHeadBytes)
      return head.left(qsizetype(maxBytes));
    // A short read means the value ended: a 10 000-byte value read with want 65 536 is kept whole.
    FHeadWhole = head.size() < want;
    FHead = std::move(head);
    FHeadRead = true;
    FKeptRow = FRows->CurrentRow();
  }
  return FHead.left(qsizetype(maxBytes));
}

void TFieldLink::ForgetOtherRow() const {
  // The row set may have moved without a data-change notice.
  if (FKeptRow != FRows->CurrentRow())
    Forget();
}

void TFieldLink::Forget() const {
  // The spool is cancelled before the file is dropped, so a run in progress cannot store its file
  // afterwards.
  CancelSpool();
  FValueFile.reset();
  FHead.clear();
  FHeadRead = false;
  FHeadWhole = false;
}

qint64 TFieldLink::SaveToDevice(QIODevice &device) const {
  // A null value writes nothing and answers 0 without asking the row set.
  return IsNull() ? 0 : FRows->SaveToDevice(CheckedField(), device);
}

qint64 TFieldLink::SaveToFile(const QString &fileName) const {
  const int field = CheckedField();
  return FRows->SaveToFile(field, fileName);
}

qint64 TFieldLink::LobLength() const {
  const int field = FieldIndex();
  // -1 for a missing field, an empty row set or a field that is not a LOB.
  if (field < 0 || FRows->IsEmpty() || !IsLob())
    return -1;
  return FRows->LobLength(FRows->CurrentRow(), field);
}

bool TFieldLink::PrefixIsWhole(qint64 maxBytes) const {
  // E.g. a whole 10 000-byte head answers false for maxBytes 4096, since bytes beyond those asked
  // for remain.
  return FHeadRead && FHeadWhole && FKeptRow == (FRows ? FRows->CurrentRow() : -1) &&
         FHead.size() <= maxBytes;
}

qint64 TFieldLink::SaveInSteps(QIODevice &device, const std::function<bool(qint64 written)> &step) const {
  if (IsNull())
    return 0;
  // A cancel from the step raises EValueReadCancelled out of here, leaving the pieces already
  // written in the device.
  TSteppingDevice stepping(device, step);
  FRows->SaveToDevice(CheckedField(), stepping);
  return stepping.Written();
}

std::shared_ptr<QFile> TFieldLink::ValueFile() const {
  if (IsNull())
    return nullptr;
  ForgetOtherRow();
  if (FValueFile)
    return FValueFile;
  // A spool already in progress is reused; otherwise ValueSpool makes one, whose timer run later
  // finds it started and returns.
  std::shared_ptr<TValueSpool> spool = FSpool ? FSpool : ValueSpool();
  // A spool being written lower on this stack cannot be waited for here.
  if (spool->Started() && !spool->Done() && !spool->Stopped())
    throw EGravelin(QStringLiteral("The value is still being read."));
  // This runs synchronously; a spool already done returns at once.
  RunSpool(spool);
  if (spool->Stopped()) {
    // A failure gives its message; a stop with no message means a cancel.
    if (!spool->Error().isEmpty())
      throw EGravelin(spool->Error());
    throw EValueReadCancelled();
  }
  return FValueFile;
}

std::shared_ptr<TValueSpool> TFieldLink::ValueSpool() const {
  if (IsNull())
    return nullptr;
  ForgetOtherRow();
  if (FSpool)
    return FSpool;
  auto spool = std::make_shared<TValueSpool>();
  FSpool = spool;
  FKeptRow = FRows->CurrentRow();
  // A file already kept is wrapped as a finished spool rather than being read again.
  if (FValueFile) {
    spool->FFile = FValueFile;
    spool->FWritten = FValueFile->size();
    spool->FStarted = spool->FDone = true;
    return spool;
  }
  // Started from the event loop, so that what the window shows of the value's
  // beginning is painted before the whole value is asked for.
  QTimer::singleShot(0, const_cast<TFieldLink *>(this), [this, spool] {
    // A spool cancelled or replaced before the timer fires is never run; the timer is tied to this
    // link as its context object.
    if (FSpool == spool)
      RunSpool(spool);
  });
  return spool;
}

void TFieldLink::CancelSpool() const {
  if (!FSpool)
    return;
  // Clearing FSpool first makes RunSpool's FSpool checks fail, so a run in progress does not keep
  // its file.
  const std::shared_ptr<TValueSpool> spool = std::move(FSpool);
  FSpool.reset();
  if (spool->Done())
    return;
  // A running spool sees FCancel at its next step and stops itself; one not yet started never will
  // run, so it is marked stopped and Ended is emitted here.
  spool->FCancel = true;
  if (!spool->Started()) {
    spool->FStopped = true;
    Q_EMIT spool->Ended();
  }
}

void TFieldLink::RunSpool(const std::shared_ptr<TValueSpool> &spool) const {
  // Each spool runs at most once; its later callers wait on Done or Stopped.
  if (spool->FStarted)
    return;
  spool->FStarted = true;
  std::shared_ptr<QTemporaryFile> file;
  try {
    // What is queued (the window's first paint) goes first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (spool->FCancel)
      throw EValueReadCancelled();
    file = CreatePrivateTempFile();
    spool->FFile = file;
    SaveInSteps(*file, [&spool, &file](qint64 written) {
      // Readers of the file use handles of their own.
      if (!file->flush())
        return true;
      spool->FWritten = written;
      Q_EMIT spool->Grew(written);
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      // Answering false makes the stepping device throw EValueReadCancelled.
      return !spool->FCancel;
    });
    if (!file->flush())
      throw EInOutError(QStringLiteral("Cannot write file \"") + file->fileName() + QStringLiteral("\". ") +
                        file->errorString());
    if (spool->FCancel)
      throw EValueReadCancelled();
    // The file is rewound for readers, and its size becomes the final count.
    file->seek(0);
    spool->FWritten = file->size();
    spool->FDone = true;
    // Only the link's current spool may keep its file as the value's file.
    if (FSpool == spool)
      FValueFile = file;
  } catch (const EValueReadCancelled &) {
    spool->FStopped = true;
  } catch (const std::exception &e) {
    spool->FStopped = true;
    spool->FError = QString::fromUtf8(e.what());
    // The program's own exceptions give their message rather than what().
    if (const auto *own = dynamic_cast<const EGravelin *>(&e))
      spool->FError = own->Message();
  }
  if (spool->FStopped) {
    // No partial value stays behind.
    if (file)
      file->remove();
    spool->FFile.reset();
    spool->FWritten = 0;
    if (FSpool == spool)
      FSpool.reset();
  }
  // Ended is emitted on every path: done, cancelled or failed.
  Q_EMIT spool->Ended();
}

void TFieldLink::ValueChanged() {
  // Kept copies are dropped before the signal, so controls that read again get the new value.
  Forget();
  Q_EMIT DataChanged();
}

void TFieldLink::SetAsString(const QString &text) {
  CheckWritable();
  FRows->SetAsString(CheckedField(), text);
  ValueChanged();
}

void TFieldLink::SetAsBytes(const QByteArray &bytes) {
  CheckWritable();
  FRows->SetAsBytes(CheckedField(), bytes);
  ValueChanged();
}

void TFieldLink::LoadFromFile(const QString &fileName) {
  CheckWritable();
  FRows->LoadFromFile(CheckedField(), fileName);
  ValueChanged();
}

void TFieldLink::LoadFromDevice(QIODevice &device) {
  CheckWritable();
  FRows->LoadFromDevice(CheckedField(), device);
  ValueChanged();
}

void TFieldLink::Clear() {
  CheckWritable();
  // Clear stores null through the row set.
  FRows->SetNull(CheckedField());
  ValueChanged();
}

void TFieldLink::DataChange() { ValueChanged(); }

// Controls connected to UpdateData write their pending edits before the caller posts.
void TFieldLink::UpdateRecord() { Q_EMIT UpdateData(); }
