#include "viewers/DBXmlEdit.h"

#include "dataaccess/FieldType.h"
#include "settings/GravelinSettings.h"
#include "uikit/GuardedSlot.h"
#include "viewers/FieldLink.h"
#include "viewers/ViewNotice.h"
#include "viewers/XmlForm.h"
#include "viewers/XmlLayout.h"

#include <QDomProcessingInstruction>
#include <QRegularExpression>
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

bool IsUnicodeFamily(const QString &name, const char *family) {
  return name.startsWith(QLatin1String(family), Qt::CaseInsensitive);
}

// The encoding to write in: the one read, unless the declaration now names another.
TXmlEncoding WriteEncoding(const TXmlEncoding &read, const QString &declared) {
  if (declared.isEmpty())
    return read;
  const QString name = read.Name.isEmpty() ? QStringLiteral("UTF-8") : read.Name;
  if (name.compare(declared, Qt::CaseInsensitive) == 0)
    return read;
  for (const char *family : {"UTF-16", "UTF-32", "UTF-8"})
    if (IsUnicodeFamily(name, family) && IsUnicodeFamily(declared, family))
      return read;
  if (!CanDecode(TXmlEncoding{declared, false}))
    return read;
  const bool unicode = IsUnicodeFamily(declared, "UTF-16") || IsUnicodeFamily(declared, "UTF-32");
  return TXmlEncoding{declared, unicode};
}

// The document's bytes in the encoding; characters it has no place for become
// character references (which XML allows in text and attribute values).
QByteArray EncodedDocument(const QString &text, const TXmlEncoding &encoding) {
  QByteArray bytes;
  if (EncodeXml(text, encoding, bytes))
    return bytes;
  QString referenced;
  referenced.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    QByteArray one;
    if (EncodeXml(character, TXmlEncoding{encoding.Name, false}, one))
      referenced += character;
    else
      referenced += QStringLiteral("&#x%1;").arg(character.toUcs4().value(0), 0, 16);
    i += length - 1;
  }
  if (EncodeXml(referenced, encoding, bytes))
    return bytes;
  return text.toUtf8();
}

// What an edit written back with these settings would not keep; empty when nothing.
QString LayoutNotice(const TXmlLayout &layout, bool keepLayout) {
  QStringList lost;
  if (!keepLayout)
    lost << QStringLiteral("the option to keep the layout is off, so an edit writes the whole document "
                           "compact (its indentation, quotes and line ends as this view writes them)");
  else if (!layout.Known())
    lost << QStringLiteral("its layout cannot be kept (it refers to an entity its document type does not "
                           "declare), so an edit writes it compact");
  if (layout.EntityReferences)
    lost << (keepLayout && layout.Known()
                 ? QStringLiteral(
                       "an entity reference in a text you edit is written as the text it stands for")
                 : QStringLiteral("entity references are written as the text they stand for"));
  if (lost.isEmpty())
    return QString();
  return QStringLiteral("An edit here does not keep all of this document: %1.")
      .arg(lost.join(QStringLiteral("; ")));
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
  const bool keepLayout = TGravelinSettings::XmlKeepLayout;
  FForm->Model()->SetKeepLayout(keepLayout);
  // Character large objects hold text: a declared encoding no longer applies.
  const bool parsed =
      IsCharacterLob(FLink->DataType()) ? FForm->LoadXml(QString::fromUtf8(bytes)) : FForm->LoadXml(bytes);
  FLoaded = parsed;
  UpdateReadOnly();
  // Said before the first edit, while the value is still as it was.
  if (parsed && FLink->CanModify()) {
    const QString notice = LayoutNotice(FForm->Model()->Layout(), keepLayout);
    if (!notice.isEmpty())
      FNotice->ShowNotice(notice);
  }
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
      FLink->SetAsBytes(EncodedDocument(
          text, WriteEncoding(FForm->Model()->Layout().Encoding, DeclaredEncoding(FForm->Document()))));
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
