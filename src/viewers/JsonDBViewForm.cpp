/*
 * Shows a field's text as JSON in a read-only, highlighted code editor, with a notice above it
 * when the value was truncated. The constructor builds the editor with a fixed-width font and the
 * JSON lexer, and filters the key presses of the editor and its viewport so that a bare Escape
 * reaches the form. LoadView replaces the editor's contents through Scintilla messages, lifting
 * read-only only while it does so, and empties the undo history so the loaded text cannot be
 * undone.
 */
#include "viewers/JsonDBViewForm.h"

#include "uikit/ScintillaHeaders.h"
#include "uikit/SqlEditor.h"
#include "viewers/FieldLink.h"
#include "viewers/ViewNotice.h"
#include "viewers/ViewText.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QVBoxLayout>

TJsonDBViewForm::TJsonDBViewForm(QWidget *parent) : TDBViewForm(parent) {
  setObjectName(QStringLiteral("JsonDBViewForm"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FNotice = new TViewNotice(this);
  layout->addWidget(FNotice);
  QFont font(QStringLiteral("Courier New"), 10);
  // Courier New is used only when it is installed; otherwise the system's fixed font is used at
  // the same 10 points.
  if (!QFontDatabase::families().contains(font.family())) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
  }
  FEditor = CreateCodeEditor(this, QStringLiteral("edtFileContent"), true, new QsciLexerJSON, font);
  FEditor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
  FEditor->setFoldMarginColors(palette().color(QPalette::Window), palette().color(QPalette::Window));
  FEditor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
  FEditor->setFrameShape(QFrame::NoFrame);
  layout->addWidget(FEditor, 1);
  FEditor->installEventFilter(this);
  FEditor->viewport()->installEventFilter(this);
}

bool TJsonDBViewForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    // The editor takes Escape for itself even when it has nothing to cancel; then it
    // goes up to the window, which closes.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !FEditor->isListActive() &&
        !FEditor->isCallTipActive()) {
      // A new event is sent to the form itself; returning true keeps the editor from swallowing
      // the original.
      QKeyEvent up(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
      QCoreApplication::sendEvent(this, &up);
      return true;
    }
  }
  return TDBViewForm::eventFilter(watched, event);
}

QString TJsonDBViewForm::GetFileFilter() const {
  return QStringLiteral("Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TJsonDBViewForm::LoadView(TFieldLink *link) {
  TDBViewForm::LoadView(link);
  const TViewText value = ReadViewText(*link);
  FNotice->ShowNotice(value.Truncated ? TruncatedNotice() : QString());
  // setText would end the text at its first NUL character.
  const QByteArray utf8 = value.Text.toUtf8();
  // Scintilla refuses changes to a read-only document, so read-only is lifted just for the reload
  // and set again at the end.
  FEditor->setReadOnly(false);
  FEditor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  // The length is passed explicitly, so the text is appended in full, NUL bytes included.
  FEditor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()),
                         utf8.constData());
  // Without this, an undo could take the document back to the previous value or to empty.
  FEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  FEditor->setReadOnly(true);
}

void TJsonDBViewForm::UnloadView() {
  FEditor->clear();
  TDBViewForm::UnloadView();
}
