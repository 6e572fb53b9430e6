#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringList>

class QTextDocument;

// Reads RTF into a text document: fonts, sizes, bold, italic, underline,
// strike-out, super- and subscript, text and background colours, paragraphs with
// their alignment, indents and spacing, line breaks and tabs; Unicode (\uN) and
// 8-bit (\'hh) text in the document's and the fonts' code pages; tables (as
// QTextTable, with their cells' shading) and PNG and JPEG pictures (as image
// resources of the document). Colour-table entry 0 is the automatic colour.
//
// NotKept() lists what TRtfWriter cannot write back: what the document cannot hold
// (objects, fields, ...), what it shows but the writer leaves out (pictures,
// tables) and any other control word or destination that is part of the document
// (styles, lists, document information, page setup, kinds of underline, ...), so
// that a caller can tell whether an edit written back would lose part of the value.
//
// Any input is read to its end without failing: unknown control words are
// ignored, a value cut off before its closing braces gives what it held, groups
// nested deeper than kMaxDepth are read with the state of the deepest kept one.
class TRtfReader {
public:
  static constexpr int kMaxDepth = 256;

  // Replaces the document's content with what the RTF holds.
  void Read(QByteArrayView rtf, QTextDocument &document);

  // What the RTF held that a written copy would not keep ("pictures", "tables",
  // ..., and last "formatting it cannot write back (\\word, ...)"), each named
  // once, in the order met; empty when the writer keeps all of it.
  const QStringList &NotKept() const { return FNotKept; }
  // The control words and destinations behind the last entry of NotKept().
  const QStringList &Unwritten() const { return FUnwritten; }
  // Code pages the RTF names that cannot be decoded here; their text was read as
  // Windows-1252.
  const QList<int> &UnknownCodePages() const { return FUnknownCodePages; }
  // The braces did not balance: the value was cut off or has a stray brace.
  bool Unbalanced() const { return FUnbalanced; }

private:
  friend class TRtfParser;
  QStringList FNotKept;
  QStringList FUnwritten;
  QList<int> FUnknownCodePages;
  bool FUnbalanced = false;
};

// The value starts (after blanks) with "{\rtf": it is read as RTF rather than as
// plain text.
bool LooksLikeRtf(QByteArrayView bytes);
