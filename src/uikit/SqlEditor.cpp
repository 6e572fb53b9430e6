/*
 * Builds QScintilla editors in one shared style: CreateSqlEditor only passes a new SQL lexer to
 * CreateCodeEditor, which sets the font, margins, scrolling, wrapping and, for editable editors, a
 * highlighted caret line.
 */
#include "uikit/SqlEditor.h"

#include "uikit/ScintillaHeaders.h"

#include <QFontDatabase>

QsciScintilla *CreateSqlEditor(QWidget *parent, const QString &objectName, bool readOnly, const QFont &font) {
  return CreateCodeEditor(parent, objectName, readOnly, new QsciLexerSQL, font);
}

QsciScintilla *CreateCodeEditor(QWidget *parent, const QString &objectName, bool readOnly, QsciLexer *lexer,
                                const QFont &givenFont) {
  auto *editor = new QsciScintilla(parent);
  editor->setObjectName(objectName);
  editor->setUtf8(true);
  // A default-constructed QFont means none was given, so the system's fixed-pitch font is used.
  const QFont font = givenFont == QFont() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : givenFont;
  if (lexer) {
    // The lexer is the editor's child: it goes with the editor.
    lexer->setParent(editor);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    editor->setLexer(lexer);
  }
  editor->setFont(font);
  // The horizontal scroll bar follows the longest line instead of a fixed width.
  editor->setScrollWidth(1);
  editor->setScrollWidthTracking(true);
  editor->setMarginType(0, QsciScintilla::NumberMargin);
  // The margin is as wide as the text "0000", room for four-digit line numbers.
  editor->setMarginWidth(0, QStringLiteral("0000"));
  editor->setMarginsFont(font);
  editor->setWrapMode(QsciScintilla::WrapNone);
  editor->setReadOnly(readOnly);
  if (!readOnly) {
    editor->setCaretLineVisible(true);
    editor->setCaretLineBackgroundColor(editor->palette().color(QPalette::AlternateBase));
  }
  return editor;
}
