#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a text document as RTF: the formatting TRtfReader reads (fonts, sizes,
// bold, italic, underline, strike-out, super- and subscript, text and background
// colours, paragraph alignment, indents and spacing, line breaks and tabs). The output is 7-bit ASCII:
// other characters are written as \uN with "?" for readers without Unicode.
// Pictures, tables and other objects in the document are left out: TRtfReader
// names them in NotKept().
class TRtfWriter {
public:
  QByteArray Write(const QTextDocument &document);
};
