/*
 * Builds a QScintilla editor with the SQL lexer, the system fixed-pitch font, a line-number
 * margin, no wrapping and, when editable, a tinted caret line, as a child of parent.
 */
#include "ui/SqlEditor.h"

#include "ui/ScintillaHeaders.h"

#include <QFontDatabase>

QsciScintilla *CreateSqlEditor(QWidget *parent, const QString &objectName, bool readOnly) {
  auto *editor = new QsciScintilla(parent);
  editor->setObjectName(objectName);
  editor->setUtf8(true);
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The lexer is the editor's child: it goes with the editor.
  auto *lexer = new QsciLexerSQL(editor);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  editor->setLexer(lexer);
  editor->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin is sized to the width of "0000", which fits line numbers up to four digits.
  editor->setMarginWidth(0, QStringLiteral("0000"));
  editor->setMarginsFont(font);
  editor->setWrapMode(QsciScintilla::WrapNone);
  editor->setReadOnly(readOnly);
  if (!readOnly) {
    editor->setCaretLineVisible(true);
    // The AlternateBase colour of the palette marks the caret line, matching the current style.
    editor->setCaretLineBackgroundColor(editor->palette().color(QPalette::AlternateBase));
  }
  return editor;
}
