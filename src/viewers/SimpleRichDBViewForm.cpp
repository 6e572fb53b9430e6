/*
 * Shows a field value in a rich-text box and writes the user's edits back as RTF. LoadView
 * connects the link's DataChanged to ShowValue and its UpdateData to ApplyChanges, then shows the
 * value. ShowValue fills the box with FFilling set, so the textChanged signals that filling raises
 * are not taken as edits. TextEdited marks the value changed and puts the link into editing, and
 * ApplyChanges later writes the whole document through TRtfWriter. FPartial is set when the value
 * was cut or held content the reader could not keep; it makes the box read-only and stops
 * ApplyChanges, so a partial copy never replaces the stored value.
 */
#include "viewers/SimpleRichDBViewForm.h"

#include "util/TextCodec.h"
#include "viewers/FieldLink.h"
#include "viewers/RichTextEdit.h"
#include "viewers/RtfReader.h"
#include "viewers/RtfWriter.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QLocale>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Joins the names the reader reported in plain English: {"pictures", "tables"} gives "pictures and
// tables".
QString NotKeptNotice(const QStringList &notKept) {
  return QStringLiteral("This value holds %1, which the Rich view cannot keep: it is shown read-only. "
                        "Edit it in the Text view or with Open With.")
      .arg(QLocale(QLocale::English).createSeparatedList(notKept));
}

} // namespace

TSimpleRichDBViewForm::TSimpleRichDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("SimpleRichDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  FEditor = new TRichTextEdit(this);
  FEditor->setObjectName(QStringLiteral("DBRichEdit"));
  FEditor->setFrameShape(QFrame::NoFrame);
  FEditor->setAcceptRichText(true);
  FEditor->document()->setDocumentMargin(8);
  FEditor->setReadOnly(true);
  layout->addWidget(FEditor, 1);
  connect(FEditor, &QTextEdit::textChanged, this, &TSimpleRichDBViewForm::TextEdited);
}

TSimpleRichDBViewForm::~TSimpleRichDBViewForm() = default;

QString TSimpleRichDBViewForm::GetFileFilter() const {
  return QStringLiteral("Rich text file (*.rtf)|*.rtf|Txet file (*.txt)|*.txt|All (*.*)|*.*");
}

void TSimpleRichDBViewForm::ShowValue() {
  FFilling = true;
  // One byte past the limit is read so that a value of exactly kRichTextLimit bytes is not taken
  // as cut. A null value gives no bytes and so an empty plain box.
  QByteArray bytes = Link()->IsNull() ? QByteArray() : Link()->Prefix(kRichTextLimit + 1);
  const bool truncated = bytes.size() > kRichTextLimit;
  if (truncated)
    bytes.truncate(qsizetype(kRichTextLimit));
  QStringList notKept;
  QTextDocument *document = FEditor->document();
  FEditor->WrapForNewText();
  // Each value starts from the plain format: the box would otherwise give plain text
  // the format its cursor had in the value shown before.
  FEditor->clear();
  FEditor->setCurrentCharFormat(QTextCharFormat());
  // RTF goes through TRtfReader, which also reports what it dropped; any other bytes are decoded
  // as plain text and nothing is reported dropped.
  if (LooksLikeRtf(bytes)) {
    TRtfReader reader;
    reader.Read(bytes, *document);
    notKept = reader.NotKept();
  } else {
    FEditor->setPlainText(DecodeText(bytes));
  }
  FEditor->FitWrapToText();
  // The freshly loaded value counts as unmodified and leaves nothing to undo, so Undo never brings
  // back the previously shown value.
  document->setModified(false);
  document->clearUndoRedoStacks();
  FEditor->moveCursor(QTextCursor::Start);
  // A cut value is read-only whatever its content. Of the two notices, the size notice wins, so a
  // cut value that also held dropped content shows only the size notice.
  FPartial = truncated || !notKept.isEmpty();
  FEditor->setReadOnly(FPartial || !Link()->CanModify());
  FNotice->ShowNotice(truncated  ? TruncatedNotice(kRichTextLimit)
                      : FPartial ? NotKeptNotice(notKept)
                                 : QString());
  // Reset only after filling, since the textChanged signals raised above were already ignored
  // through FFilling.
  FChanged = false;
  FFilling = false;
}

void TSimpleRichDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  // These connections are made on every load; UnloadView disconnects all of the link's signals
  // from this form, so they do not pile up.
  connect(link, &TFieldLink::DataChanged, this, &TSimpleRichDBViewForm::ShowValue);
  connect(link, &TFieldLink::UpdateData, this, &TSimpleRichDBViewForm::ApplyChanges);
  ShowValue();
}

void TSimpleRichDBViewForm::UnloadView() {
  if (Link())
    Link()->disconnect(this);
  FFilling = true;
  FEditor->clear();
  FEditor->setReadOnly(true);
  FFilling = false;
  FChanged = false;
  FPartial = false;
  FNotice->HideNotice();
  TDBViewForm::UnloadView();
}

void TSimpleRichDBViewForm::TextEdited() {
  // Ignores text changes made by ShowValue or UnloadView, changes with no link, and changes while
  // the box is read-only.
  if (FFilling || !Link() || FEditor->isReadOnly())
    return;
  FChanged = true;
  Link()->Edit();
}

void TSimpleRichDBViewForm::ApplyChanges() {
  // Writes nothing when the user typed nothing, when the box holds only part of the value, or when
  // the link is not in edit mode.
  if (!FChanged || FPartial || !Link() || !Link()->Editing())
    return;
  FChanged = false;
  const QByteArray rtf = TRtfWriter().Write(*FEditor->document());
  // Holds back the link's signals, DataChanged among them, while the value is set, so ShowValue
  // does not reload the box from the value just written.
  const QSignalBlocker quiet(Link());
  // Binary large-object fields take the RTF bytes as they are; every other field takes a string.
  // The writer's output is 7-bit ASCII, so reading it as Latin-1 changes no character.
  if (IsLobFieldType(Link()->DataType()) && !IsTextLobFieldType(Link()->DataType()))
    Link()->SetAsBytes(rtf);
  else
    Link()->SetAsString(QString::fromLatin1(rtf));
}
