#include "viewers/RichTextEdit.h"

#include "viewers/RtfReader.h"
#include "viewers/RtfWriter.h"

#include <QKeyEvent>
#include <QMimeData>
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
  QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

TRichTextEdit::TRichTextEdit(QWidget *parent) : QTextEdit(parent) {}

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
  if (source->hasFormat(kRtfMime))
    rtf = source->data(kRtfMime);
  else if (source->hasFormat(kRtfMimeAlt))
    rtf = source->data(kRtfMimeAlt);
  else if (source->hasHtml()) {
    TDetachedDocument html;
    html.setHtml(source->html());
    rtf = TRtfWriter().Write(html);
  }
  if (rtf.isEmpty() || !LooksLikeRtf(rtf)) {
    if (source->hasText())
      textCursor().insertText(source->text());
    return;
  }
  QTextDocument pasted;
  TRtfReader().Read(rtf, pasted);
  textCursor().insertFragment(QTextDocumentFragment(&pasted));
  ensureCursorVisible();
}
