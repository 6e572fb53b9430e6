/*
 * Keeps the editor's content within what the RTF writer keeps. Every paste is turned into RTF
 * (taken as it is, or written from the HTML) and read with TRtfReader. When the reader reports
 * loss, the result is written and read once more before insertion. Around each inserted text, the
 * wrap mode is widened first and then refit by HasLongRun.
 */
#include "viewers/RichTextEdit.h"

#include "viewers/RtfReader.h"
#include "viewers/RtfWriter.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

const QString kRtfMime = QStringLiteral("text/rtf");
const QString kRtfMimeAlt = QStringLiteral("application/rtf");

// Pasted HTML is laid out here only to be written as RTF: it loads nothing it
// refers to (pictures, style sheets).
class TDetachedDocument : public QTextDocument {
public:
  // Returning an empty value for every resource keeps setHtml from loading the pictures and style
  // sheets the HTML names.
  QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

TRichTextEdit::TRichTextEdit(QWidget *parent) : QTextEdit(parent) {}

bool TRichTextEdit::HasLongRun(const QString &text) {
  if (text.size() <= kLongRunChars)
    return false;
  // Measures the gaps between line-break opportunities: 1,500 characters with no break give one
  // boundary at 1,500, a gap over 1,000, so the result is true. Texts of at most 1,000 characters
  // return before any search.
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qsizetype last = 0;
  for (qsizetype at = breaks.toNextBoundary(); at >= 0; at = breaks.toNextBoundary()) {
    if (at - last > kLongRunChars)
      return true;
    last = at;
  }
  return false;
}

void TRichTextEdit::WrapForNewText() { setWordWrapMode(QTextOption::WrapAnywhere); }

void TRichTextEdit::FitWrapToText() {
  bool longRun = false;
  for (QTextBlock block = document()->begin(); block.isValid() && !longRun; block = block.next())
    longRun = HasLongRun(block.text());
  const QTextOption::WrapMode mode =
      longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
  // Set only on a change, so an unchanged mode does not start another layout.
  if (wordWrapMode() != mode)
    setWordWrapMode(mode);
}

void TRichTextEdit::keyPressEvent(QKeyEvent *event) {
  if (event->matches(QKeySequence::Bold))
    ToggleBold();
  else if (event->matches(QKeySequence::Italic))
    ToggleItalic();
  else if (event->matches(QKeySequence::Underline))
    ToggleUnderline();
  else
    QTextEdit::keyPressEvent(event);
}

void TRichTextEdit::ToggleBold() {
  if (isReadOnly())
    return;
  QTextCharFormat format;
  // Any weight above Medium counts as bold, so demi-bold text turns normal rather than bold.
  format.setFontWeight(currentCharFormat().fontWeight() > QFont::Medium ? QFont::Normal : QFont::Bold);
  mergeCurrentCharFormat(format);
}

void TRichTextEdit::ToggleItalic() {
  if (isReadOnly())
    return;
  QTextCharFormat format;
  format.setFontItalic(!currentCharFormat().fontItalic());
  mergeCurrentCharFormat(format);
}

void TRichTextEdit::ToggleUnderline() {
  if (isReadOnly())
    return;
  QTextCharFormat format;
  format.setFontUnderline(!currentCharFormat().fontUnderline());
  mergeCurrentCharFormat(format);
}

void TRichTextEdit::insertFromMimeData(const QMimeData *source) {
  if (isReadOnly() || !source)
    return;
  QByteArray rtf;
  // The RTF flavours come first and are taken as they are. HTML is turned into RTF by the writer,
  // so both paths go through the same reader below.
  if (source->hasFormat(kRtfMime))
    rtf = source->data(kRtfMime);
  else if (source->hasFormat(kRtfMimeAlt))
    rtf = source->data(kRtfMimeAlt);
  else if (source->hasHtml()) {
    TDetachedDocument html;
    html.setHtml(source->html());
    rtf = TRtfWriter().Write(html);
  }
  // Data that is empty or not RTF falls back to the plain text, inserted with the same wrap guard.
  if (rtf.isEmpty() || !LooksLikeRtf(rtf)) {
    if (source->hasText()) {
      const QString text = source->text();
      if (HasLongRun(text))
        WrapForNewText();
      textCursor().insertText(text);
      FitWrapToText();
    }
    return;
  }
  QTextDocument pasted;
  TRtfReader reader;
  reader.Read(rtf, pasted);
  if (!reader.NotKept().isEmpty()) {
    // Tables and pictures the reader shows: brought down to what the writer keeps
    // (their text) by writing them and reading that again.
    const QByteArray kept = TRtfWriter().Write(pasted);
    reader.Read(kept, pasted);
  }
  if (HasLongRun(pasted.toPlainText()))
    WrapForNewText();
  textCursor().insertFragment(QTextDocumentFragment(&pasted));
  FitWrapToText();
  ensureCursorVisible();
}
