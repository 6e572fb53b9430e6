#pragma once

#include <QString>

class QsciScintilla;
class QWidget;

// A QScintilla editor with SQL highlighting in the program's look (fixed-pitch
// font, line numbers), owned by parent.
QsciScintilla *CreateSqlEditor(QWidget *parent, const QString &objectName, bool readOnly);
