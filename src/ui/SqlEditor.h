#pragma once

#include <QFont>
#include <QString>

class QsciScintilla;
class QWidget;

// A QScintilla editor with SQL highlighting in the program's look (a fixed-pitch
// font, the system's unless one is given; line numbers; a horizontal scroll bar
// only for lines that need it), owned by parent.
QsciScintilla *CreateSqlEditor(QWidget *parent, const QString &objectName, bool readOnly,
                               const QFont &font = QFont());
