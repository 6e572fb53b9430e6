#include "viewers/FieldLink.h"

#include "dataaccess/DatabaseError.h"
#include "dataaccess/Query.h"
#include "dataaccess/RowSet.h"
#include "util/PrivateTempFolder.h"

#include <QTemporaryFile>

#include <algorithm>

TFieldLink::TFieldLink(QObject *parent) : QObject(parent) {}

TFieldLink::~TFieldLink() = default;

void TFieldLink::SetDataSource(TRowSet *rows) {
  FRows = rows;
  Forget();
}

void TFieldLink::SetFieldName(const QString &name) {
  FFieldName = name;
  Forget();
}

int TFieldLink::FieldIndex() const {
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
  return CanModify() && (FRows->State() == rsEdit || FRows->State() == rsInsert);
}

bool TFieldLink::Modified() const { return Editing() && FRows->FieldModified(CheckedField()); }

bool TFieldLink::IsNull() const {
  const int field = FieldIndex();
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
    const qint64 want = std::max(maxBytes, kHeadBytes);
    QByteArray head = FRows->ReadPrefix(CheckedField(), want);
    if (want > kHeadBytes)
      return head.left(qsizetype(maxBytes));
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
  FValueFile.reset();
  FHead.clear();
  FHeadRead = false;
  FHeadWhole = false;
}

qint64 TFieldLink::SaveToDevice(QIODevice &device) const {
  return IsNull() ? 0 : FRows->SaveToDevice(CheckedField(), device);
}

qint64 TFieldLink::SaveToFile(const QString &fileName) const {
  const int field = CheckedField();
  return FRows->SaveToFile(field, fileName);
}

std::shared_ptr<QFile> TFieldLink::ValueFile() const {
  if (IsNull())
    return nullptr;
  ForgetOtherRow();
  if (FValueFile)
    return FValueFile;
  std::shared_ptr<QTemporaryFile> file = CreatePrivateTempFile();
  FRows->SaveToDevice(CheckedField(), *file);
  if (!file->flush())
    throw EInOutError(QStringLiteral("Cannot write file \"") + file->fileName() + QStringLiteral("\". ") +
                      file->errorString());
  file->seek(0);
  FValueFile = file;
  FKeptRow = FRows->CurrentRow();
  return FValueFile;
}

void TFieldLink::ValueChanged() {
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
  FRows->SetNull(CheckedField());
  ValueChanged();
}

void TFieldLink::DataChange() { ValueChanged(); }

void TFieldLink::UpdateRecord() { Q_EMIT UpdateData(); }
