#include "viewers/DBXmlEdit.h"

#include "dataaccess/FieldType.h"
#include "uikit/GuardedSlot.h"
#include "viewers/FieldLink.h"
#include "viewers/ViewNotice.h"
#include "viewers/XmlForm.h"

#include <QDomProcessingInstruction>
#include <QRegularExpression>
#include <QStringConverter>
#include <QVBoxLayout>

namespace {
// Parsing costs about half a second per MiB with QDom: larger values are left to
// the text and hex views so that the editor stays responsive.
constexpr qint64 kXmlTreeLimit = 2 * 1024 * 1024;

bool IsCharacterLob(TFieldType type) {
  return type == ftMemo || type == ftWideMemo || type == ftFmtMemo || type == ftOraClob;
}

// The encoding the document's declaration names; empty when none.
QString DeclaredEncoding(const QDomDocument &document) {
  const QDomNode first = document.firstChild();
  if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml"))
    return QString();
  static const QRegularExpression pattern(QStringLiteral("\\bencoding\\s*=\\s*([\"'])(.*?)\\1"));
  const QRegularExpressionMatch match = pattern.match(first.nodeValue());
  return match.hasMatch() ? match.captured(2) : QString();
}

// The text in the declared encoding when that encoding is known and keeps every
// character; else UTF-8.
QByteArray EncodedDocument(const QString &text, const QString &encoding) {
  if (!encoding.isEmpty()) {
    const std::optional<QStringConverter::Encoding> known =
        QStringConverter::encodingForName(encoding.toLatin1().constData());
    if (known && *known != QStringConverter::Utf8) {
      QStringEncoder encoder(*known, QStringConverter::Flag::WriteBom);
      const QByteArray bytes = encoder.encode(text);
      QStringDecoder decoder(*known);
      if (!encoder.hasError() && QString(decoder.decode(bytes)) == text)
        return bytes;
    }
  }
  return text.toUtf8();
}
} // namespace

TDBXmlEdit::TDBXmlEdit(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DBXmlEdit"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  FForm = new TXmlForm(this);
  layout->addWidget(FForm, 1);
  // Writing the value into the field may fail (a lost connection, a read-only row).
  GuardedConnect(FForm, &TXmlForm::Changed, this, &TDBXmlEdit::NotifyChange);
  UpdateReadOnly();
}

TDBXmlEdit::~TDBXmlEdit() = default;

qint64 TDBXmlEdit::XmlTreeLimit() { return kXmlTreeLimit; }

void TDBXmlEdit::SetLink(TFieldLink *link) {
  if (FLink)
    FLink->disconnect(this);
  FLink = link;
  FLoaded = false;
  FPending = false;
  FNotice->HideNotice();
  if (FLink) {
    connect(FLink, &TFieldLink::DataChanged, this, &TDBXmlEdit::ReadValue);
    connect(FLink, &TFieldLink::UpdateData, this, &TDBXmlEdit::WritePending);
    ReadValue();
  }
  UpdateReadOnly();
}

void TDBXmlEdit::UpdateReadOnly() { FForm->SetReadOnly(!FLoaded || !FLink || !FLink->CanModify()); }

void TDBXmlEdit::ReadValue() {
  if (FUpdating || !FLink)
    return;
  FLoaded = false;
  FPending = false;
  FNotice->HideNotice();
  if (!FLink->IsLob() || FLink->IsEmpty()) {
    UpdateReadOnly();
    return;
  }
  const QByteArray bytes = FLink->Prefix(kXmlTreeLimit + 1);
  if (bytes.size() > kXmlTreeLimit) {
    FForm->Clear();
    FNotice->ShowNotice(QStringLiteral("The value is larger than %1 MiB: it is not shown as a tree. The Text "
                                       "view shows its beginning; Save writes the whole value to a file.")
                            .arg(kXmlTreeLimit / (1024 * 1024)));
    UpdateReadOnly();
    return;
  }
  // Character large objects hold text: a declared encoding no longer applies.
  const bool parsed =
      IsCharacterLob(FLink->DataType()) ? FForm->LoadXml(QString::fromUtf8(bytes)) : FForm->LoadXml(bytes);
  FLoaded = parsed;
  UpdateReadOnly();
}

void TDBXmlEdit::NotifyChange() {
  FPending = true;
  if (!FLoaded || !FLink || !FLink->CanModify())
    return;
  FUpdating = true;
  try {
    FLink->Edit();
    const QString text = FForm->DocumentText();
    if (IsCharacterLob(FLink->DataType()))
      FLink->SetAsString(text);
    else
      FLink->SetAsBytes(EncodedDocument(text, DeclaredEncoding(FForm->Document())));
    FPending = false;
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDBXmlEdit::WritePending() {
  if (FPending)
    NotifyChange();
}
