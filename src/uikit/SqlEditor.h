#pragma once

#include <QFont>
#include <QString>

class QsciLexer;
class QsciScintilla;
class QWidget;

// A QScintilla editor with SQL highlighting in the program's look (a fixed-pitch
// font, the system's unless one is given; line numbers; a horizontal scroll bar
// only for lines that need it), owned by parent.
// The same look with another lexer (made with the editor as its parent, or null for
// plain text).
QsciScintilla *CreateCodeEditor(QWidget *parent, const QString &objectName, bool readOnly, QsciLexer *lexer,
                                const QFont &font = QFont());
QsciScintilla *CreateSqlEditor(QWidget *parent, const QString &objectName, bool readOnly,
                               const QFont &font = QFont());
