/*
 * Shows a field's value as plain text in a box that may be edited only when its text turns back
 * into the same bytes and the field allows changes. ShowValue sends short values straight to
 * ShowWholeValue; a long value first shows the whole lines of its opening bytes and then, after
 * the box has painted or a short timeout, the whole value, with a generation counter voiding stale
 * callbacks. ShowWholeValue decodes the bytes, chooses the notice and decides read-only. An edit
 * puts the link into editing, and ApplyChanges, run on the link's UpdateData, writes the text back
 * in the value's own encoding, line breaks and byte-order mark.
 */
#include "viewers/MemoDBViewForm.h"

#include "settings/RegistryStore.h"
#include "uikit/UserDialogs.h"
#include "util/Exception.h"
#include "util/FileUtils.h"
#include "util/TextCodec.h"
#include "viewers/FieldLink.h"
#include "viewers/FontUtil.h"
#include "viewers/TextSearchDialog.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QAction>
#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kFontKey = QStringLiteral("Software\\tallowmark\\DB2Gravelin");
const QString kFontValue = QStringLiteral("font");
} // namespace

TMemoDBViewForm::TMemoDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("MemoDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  FEditor = new QPlainTextEdit(this);
  FEditor->setObjectName(QStringLiteral("DBMemo"));
  FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
  FEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FEditor->setFrameShape(QFrame::NoFrame);
  // The selection stays visible while the find dialog has the focus.
  QPalette palette = FEditor->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  FEditor->setPalette(palette);
  FEditor->setReadOnly(true);
  layout->addWidget(FEditor, 1);
  // textChanged marks the value as edited; contentsChange gives where characters were inserted and
  // how many, which CheckTyped needs.
  connect(FEditor, &QPlainTextEdit::textChanged, this, &TMemoDBViewForm::TextEdited);
  connect(FEditor->document(), &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { CheckTyped(position, added); });

  FFind = new QAction(QStringLiteral("&Find..."), this);
  FFind->setObjectName(QStringLiteral("SearchFind"));
  FFind->setToolTip(QStringLiteral("Find"));
  FFind->setStatusTip(QStringLiteral("Finds the specified text"));
  FFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  // The shortcut acts only while the focus is in this form or one of its children.
  FFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FFind, &QAction::triggered, this, [this] { OpenSearch(false); });
  FFindNext = new QAction(QStringLiteral("Find &Next"), this);
  FFindNext->setObjectName(QStringLiteral("SearchFindNext"));
  FFindNext->setToolTip(QStringLiteral("Find Next"));
  FFindNext->setStatusTip(QStringLiteral("Repeats the last find"));
  FFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  FFindNext->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(FFindNext, &QAction::triggered, this, [this] {
    // Find Next with no earlier search opens the dialog instead.
    if (FLastFind.isEmpty())
      OpenSearch(false);
    else
      FindNext();
  });
  FReplace = new QAction(QStringLiteral("&Replace"), this);
  FReplace->setObjectName(QStringLiteral("SearchReplace"));
  FReplace->setToolTip(QStringLiteral("Replace"));
  FReplace->setStatusTip(QStringLiteral("Replaces specific text with different text"));
  connect(FReplace, &QAction::triggered, this, [this] { OpenSearch(true); });
  addAction(FFind);
  addAction(FFindNext);
  addAction(FReplace);

  // The system's fixed font is the default; ApplyStoredFont replaces it only when a font
  // description has been stored.
  FEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ApplyStoredFont();
}

TMemoDBViewForm::~TMemoDBViewForm() = default;

QString TMemoDBViewForm::GetFileFilter() const {
  return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*");
}

TSearchCommands TMemoDBViewForm::SearchCommands() const { return {FFind, FFindNext, FReplace}; }

void TMemoDBViewForm::ApplyStoredFont() {
  const QString text = RegReadString(kFontKey, kFontValue);
  if (text.isEmpty())
    return;
  // The stored text is read into a description made from the editor's current font and
  // kWindowTextColor, so TextToFont starts from those values.
  TFontDescription font = FromQFont(FEditor->font(), kWindowTextColor);
  TextToFont(text, font, true);
  FEditor->setFont(ToQFont(font));
  QPalette palette = FEditor->palette();
  palette.setColor(QPalette::Text, ToQColor(font.Color));
  FEditor->setPalette(palette);
}

namespace {
QString EncodingName(const TTextForm &form) {
  switch (form.Encoding) {
  case TTextEncoding::Utf8:
    return QStringLiteral("UTF-8");
  case TTextEncoding::Utf16LE:
    return QStringLiteral("UTF-16 LE");
  case TTextEncoding::Utf16BE:
    return QStringLiteral("UTF-16 BE");
  case TTextEncoding::Windows1252:
    return QStringLiteral("Windows-1252");
  }
  return QString();
}
} // namespace

QString TMemoDBViewForm::FaultNotice(TTextFault fault, const TTextForm &form, qint64 offset) {
  const QString rest =
      QStringLiteral(" It is shown read-only so that its bytes stay as they are; the Hex view "
                     "shows them and Save writes them to a file.");
  // None gives an empty string, which means no notice; every fault sentence is followed by the
  // same note on read-only, the Hex view and Save.
  switch (fault) {
  case TTextFault::None:
    return QString();
  case TTextFault::Binary:
    return QStringLiteral(
               "The value is not text in UTF-8, UTF-16 or Windows-1252: it looks like binary data.") +
           rest;
  case TTextFault::Invalid:
    return QStringLiteral("The value is not valid %1 text (the byte at offset %2 is not): such bytes show as "
                          "\uFFFD.")
               .arg(EncodingName(form))
               .arg(offset) +
           rest;
  case TTextFault::Nul:
    return QStringLiteral("The value holds NUL characters (zero bytes), which the text box cannot keep: each "
                          "shows as \u2400.") +
           rest;
  case TTextFault::MixedBreaks:
    return QStringLiteral(
               "The lines of the value end in more than one way (CR LF, LF, CR); an edit would make "
               "them all alike.") +
           rest;
  }
  return QString();
}

QString TMemoDBViewForm::DroppedNotice(const QString &characters, TTextEncoding encoding) {
  TTextForm form;
  form.Encoding = encoding;
  return QStringLiteral("The value is %1 text, which has no bytes for \"%2\": not inserted.")
      .arg(EncodingName(form), characters);
}

// The document holds U+2029 (and U+2028) where lines break, so "a" and "b" on two lines come out
// as "a\nb" after the swap.
QString TMemoDBViewForm::EditorText() const {
  // toPlainText would also turn no-break spaces into spaces.
  QString text = FEditor->document()->toRawText();
  for (QChar &c : text)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
      c = QLatin1Char('\n');
  return text;
}

namespace {
// A value whose length passes this shows its first screen before the rest.
constexpr qint64 kFirstScreenAfter = 1024 * 1024;
// The first screen: more lines than a window holds.
constexpr qint64 kFirstScreenBytes = 64 * 1024;
// The whole value follows the first paint, and at the latest after this long.
constexpr int kWholeValueLatestMs = 250;
} // namespace

void TMemoDBViewForm::ShowValue() {
  // A new generation voids any timer or paint callback still pending from an earlier value.
  const quint64 generation = ++FGeneration;
  FWholeShown = false;
  TFieldLink *link = Link();
  // A missing link or a null value gives -1, which takes the short-value path.
  const qint64 length = link && !link->IsNull() ? link->LobLength() : -1;
  if (length <= kFirstScreenAfter) {
    ShowWholeValue();
    return;
  }
  // A long value: its first screen (read-only) at once, whole lines of it, and the
  // whole value once the window has painted.
  FFilling = true;
  QByteArray head = link->Prefix(kFirstScreenBytes);
  // Cut after the last newline so that only whole lines show; with no newline, or one only at
  // offset 0, the whole prefix is kept.
  const qsizetype lineEnd = head.lastIndexOf('\n');
  if (lineEnd > 0)
    head.truncate(lineEnd + 1);
  const TTextReading reading = ReadTextValue(head, link->HoldsText());
  QString shown = reading.Text;
  // NUL characters show as U+2400, since the box cannot keep them.
  shown.replace(QChar(0), QChar(0x2400));
  FEditor->setPlainText(shown);
  FEditor->setReadOnly(true);
  FNotice->HideNotice();
  FChanged = false;
  FFilling = false;
  // Once the first screen has painted (or after a moment for a view not on screen).
  FWholePending = true;
  // The filter sees the viewport's first paint; eventFilter then schedules the whole value.
  FEditor->viewport()->installEventFilter(this);
  // Whichever callback runs first calls ShowWholeValue, which raises the generation, so the other
  // one finds a different number and does nothing.
  QTimer::singleShot(kWholeValueLatestMs, this, [this, generation] {
    if (generation == FGeneration)
      ShowPendingValue();
  });
}

bool TMemoDBViewForm::eventFilter(QObject *watched, QEvent *event) {
  if (FWholePending && watched == FEditor->viewport() && event->type() == QEvent::Paint) {
    const quint64 generation = FGeneration;
    // Deferred with a zero-delay timer so the slow load runs after the paint has finished, not
    // inside it; several paints schedule several calls, and only the first still matches the
    // generation.
    QTimer::singleShot(0, this, [this, generation] {
      if (generation == FGeneration)
        ShowPendingValue();
    });
  }
  return TDBViewForm::eventFilter(watched, event);
}

void TMemoDBViewForm::ShowPendingValue() {
  if (!FWholePending || !Link())
    return;
  ShowWholeValue();
}

bool TMemoDBViewForm::ShowsWholeValue() const { return FWholeShown; }

void TMemoDBViewForm::ShowWholeValue() {
  // Raising the generation here voids any callbacks that ShowValue scheduled, and removing the
  // filter stops further paints from scheduling more.
  ++FGeneration;
  FWholePending = false;
  FEditor->viewport()->removeEventFilter(this);
  FFilling = true;
  const TViewBytes value = ReadViewBytes(*Link());
  FTruncated = value.Truncated;
  const TTextReading reading = ReadTextValue(value.Bytes, Link()->HoldsText());
  FForm = reading.Form;
  TTextFault fault = reading.Fault;
  QString shown = reading.Text;
  // Only for the NUL and binary faults are NULs swapped for U+2400; other text is shown just as
  // decoded.
  if (fault == TTextFault::Nul || fault == TTextFault::Binary)
    shown.replace(QChar(0), QChar(0x2400));
  FEditor->setPlainText(shown);
  QString notice;
  if (FTruncated) {
    notice = TruncatedNotice();
  } else if (fault != TTextFault::None) {
    notice = FaultNotice(fault, FForm, reading.FaultOffset);
  } else {
    // What the box holds must give the value's bytes back before it may be edited.
    QByteArray again;
    // Round trip: the box's text is encoded back in the detected form and compared with the
    // original bytes; any difference, or text that cannot be encoded, makes the value read-only
    // with this notice.
    if (!EncodeTextValue(EditorText(), FForm, again) || again != value.Bytes)
      notice = QStringLiteral("The text box cannot hold this value so that it is written back byte for byte "
                              "(it holds characters the box changes). It is shown read-only; the Hex view "
                              "shows its bytes and Save writes them to a file.");
  }
  // A truncated value is not called faulty but is still read-only below, as is one the link cannot
  // change.
  FFaulty = !FTruncated && !notice.isEmpty();
  FEditor->setReadOnly(FTruncated || FFaulty || !Link()->CanModify());
  FNotice->ShowNotice(notice);
  FChanged = false;
  FFilling = false;
  FWholeShown = true;
}

// Only a Windows-1252 form is checked; removals and the fill's own changes are ignored.
void TMemoDBViewForm::CheckTyped(int position, int added) {
  if (FFilling || added <= 0 || FForm.Encoding != TTextEncoding::Windows1252)
    return;
  // The document may not be changed while it reports a change.
  QMetaObject::invokeMethod(
      this, [this, position, added] { DropUnencodable(position, added); }, Qt::QueuedConnection);
}

void TMemoDBViewForm::DropUnencodable(int position, int added) {
  QTextDocument *document = FEditor->document();
  // The end is clamped to the last real character, since the document may have shrunk before this
  // queued call runs, and its final character is the closing paragraph separator.
  const int end = std::min(position + added, document->characterCount() - 1);
  QString dropped;
  QTextCursor cursor(document);
  // One edit block, so a single undo restores every removed character.
  cursor.beginEditBlock();
  // Walks from the end backwards, so removing a character does not move the positions still to be
  // visited; pasting three characters at 10 checks 12, 11 and then 10.
  for (int at = end - 1; at >= position; --at) {
    const QChar c = document->characterAt(at);
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || CanEncode(c, FForm.Encoding))
      continue;
    dropped.prepend(c);
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  cursor.endEditBlock();
  if (!dropped.isEmpty())
    FNotice->ShowNotice(DroppedNotice(dropped, FForm.Encoding));
}

void TMemoDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  // DataChanged shows the value again; UpdateData writes the box's text back to the field.
  connect(link, &TFieldLink::DataChanged, this, &TMemoDBViewForm::ShowValue);
  connect(link, &TFieldLink::UpdateData, this, &TMemoDBViewForm::ApplyChanges);
  ShowValue();
}

void TMemoDBViewForm::UnloadView() {
  // Disconnects every connection from the link to this form, including the two that LoadView made.
  if (Link())
    Link()->disconnect(this);
  // Voids any pending callback, so nothing reloads a box whose link is gone.
  ++FGeneration;
  FWholeShown = false;
  FWholePending = false;
  FFilling = true;
  FEditor->clear();
  FFilling = false;
  FChanged = false;
  FFaulty = false;
  FForm = TTextForm();
  FNotice->HideNotice();
  TDBViewForm::UnloadView();
}

// Any edit after the fill marks the text changed and puts the link into editing.
void TMemoDBViewForm::TextEdited() {
  if (FFilling || !Link())
    return;
  FChanged = true;
  Link()->Edit();
}

// Writes only when the text was edited and the link is still editing; FChanged is cleared first,
// so a second UpdateData writes nothing.
void TMemoDBViewForm::ApplyChanges() {
  if (!FChanged || !Link() || !Link()->Editing())
    return;
  FChanged = false;
  const QString text = EditorText();
  // The link's signals are blocked during the write, so no DataChanged reaches ShowValue to reload
  // the box.
  const QSignalBlocker quiet(Link());
  if (Link()->HoldsText()) {
    // A character field takes text; its form is UTF-8, a byte-order mark being the
    // character U+FEFF.
    Link()->SetAsString((FForm.Bom ? QString(QChar(0xFEFF)) : QString()) +
                        WithLineBreaks(text, FForm.LineBreak));
    return;
  }
  QByteArray bytes;
  if (!EncodeTextValue(text, FForm, bytes)) {
    // Characters the encoding has no bytes for are not inserted (DropUnencodable);
    // one that came in just before the write is left out here.
    QString kept;
    for (const QChar c : text)
      if (CanEncode(c, FForm.Encoding))
        kept += c;
    EncodeTextValue(kept, FForm, bytes);
  }
  // The bytes are set as they stand; line breaks and byte-order mark come from FForm through
  // EncodeTextValue.
  Link()->SetAsBytes(bytes);
}

void TMemoDBViewForm::SaveToFile() {
  const QString fileName = FileToSave();
  if (fileName.isEmpty())
    return;
  // The box holds only the value's beginning, or text that does not give its bytes back.
  if (FTruncated || FFaulty) {
    // The box holds only the beginning, or not the value's bytes: the whole value
    // goes to the file.
    Link()->SaveToFile(fileName);
  } else {
    QString text = FEditor->toPlainText();
    // Adds one final newline; LoadFromFile removes one, so saving "abc" and loading it back gives
    // "abc" again.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
      text += QLatin1Char('\n');
    WriteWholeFile(fileName, EncodeText(text));
  }
  ShowSaved(fileName);
}

void TMemoDBViewForm::LoadFromFile() {
  const QString fileName = FileToLoad();
  if (fileName.isEmpty())
    return;
  QString text = ReadTextFile(fileName);
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  Link()->SetAsString(text);
}

void TMemoDBViewForm::ChooseFont() {
  QFont font = FEditor->font();
  if (!UserDialogs().GetFont(this, font))
    return;
  FEditor->setFont(font);
  // A text color equal to the window's text color is stored as kWindowTextColor rather than as a
  // fixed value; any other color is stored as it is.
  const TColorValue color = FromQColor(FEditor->palette().color(QPalette::Text));
  const TFontDescription stored =
      FromQFont(font, color == FromQColor(palette().color(QPalette::WindowText)) ? kWindowTextColor : color);
  RegWriteString(kFontKey, kFontValue, FontToText(stored, true));
}

void TMemoDBViewForm::OpenSearch(bool replacing) {
  // The dialog is made once, on first use, and its requests run Find and Replace with its current
  // text and flags; it opens with the box's selection.
  if (!FSearch) {
    FSearch = new TTextSearchDialog(this);
    connect(FSearch, &TTextSearchDialog::FindRequested, this,
            [this] { Find(FSearch->FindText(), FSearch->Flags()); });
    connect(FSearch, &TTextSearchDialog::ReplaceRequested, this, [this](bool all) {
      Replace(FSearch->FindText(), FSearch->ReplaceText(), all, FSearch->Flags());
    });
  }
  FSearch->Open(replacing, FEditor->textCursor().selectedText());
}

bool TMemoDBViewForm::Find(const QString &text, QTextDocument::FindFlags flags) {
  FLastFind = text;
  FLastFlags = flags;
  return FindNext();
}

// Searches on from the cursor; on a miss it tries once more from the document's start (or end,
// when searching backwards), and if that also fails, the cursor goes back to where it was.
bool TMemoDBViewForm::FindNext() {
  if (FLastFind.isEmpty())
    return false;
  if (FEditor->find(FLastFind, FLastFlags))
    return true;
  // Wrap around once.
  const QTextCursor keep = FEditor->textCursor();
  QTextCursor start(FEditor->document());
  start.movePosition(FLastFlags.testFlag(QTextDocument::FindBackward) ? QTextCursor::End
                                                                      : QTextCursor::Start);
  FEditor->setTextCursor(start);
  if (FEditor->find(FLastFind, FLastFlags))
    return true;
  FEditor->setTextCursor(keep);
  return false;
}

int TMemoDBViewForm::Replace(const QString &text, const QString &with, bool all,
                             QTextDocument::FindFlags flags) {
  // An empty search or a read-only box replaces nothing and answers 0.
  if (text.isEmpty() || FEditor->isReadOnly())
    return 0;
  const Qt::CaseSensitivity sensitivity =
      flags.testFlag(QTextDocument::FindCaseSensitively) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Compares the selection with the search text using the case rule of the flags, so with a
  // case-insensitive search a selected "Foo" matches "foo".
  const auto selectionMatches = [&] {
    return FEditor->textCursor().selectedText().compare(text, sensitivity) == 0;
  };
  int count = 0;
  if (all) {
    QTextCursor start(FEditor->document());
    FEditor->setTextCursor(start);
    QTextCursor edit(FEditor->document());
    edit.beginEditBlock();
    // FindBackward is dropped so that a single forward pass from the start visits every match;
    // each search resumes after the inserted text, and the whole pass is one undo step.
    while (FEditor->find(text, flags & ~QTextDocument::FindBackward)) {
      FEditor->textCursor().insertText(with);
      ++count;
    }
    edit.endEditBlock();
    FLastFind = text;
    FLastFlags = flags;
    return count;
  }
  // Replaces the selection only when it is a match, then moves to the next match, so repeated
  // Replace works through the text one match at a time.
  if (selectionMatches()) {
    FEditor->textCursor().insertText(with);
    ++count;
  }
  Find(text, flags);
  return count;
}
