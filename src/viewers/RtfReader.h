#pragma once

#include <QByteArrayView>
#include <QList>
#include <QStringList>

class QTextDocument;

// Reads RTF into a text document: fonts, sizes, bold, italic, underline,
// strike-out, super- and subscript, text and background colours, paragraphs and
// their alignment, line breaks and tabs; Unicode (\uN) and 8-bit (\'hh) text in the
// document's and the fonts' code pages. What the document cannot hold (pictures,
// objects, tables, fields, ...) is left out and listed in NotKept(), so a caller
// can tell a complete reading from a partial one.
//
// Any input is read to its end without failing: unknown control words are
// ignored, a value cut off before its closing braces gives what it held, groups
// nested deeper than kMaxDepth are read with the state of the deepest kept one.
class TRtfReader {
public:
  static constexpr int kMaxDepth = 256;

  // Replaces the document's content with what the RTF holds.
  void Read(QByteArrayView rtf, QTextDocument &document);

  // What the RTF held that the document does not keep ("pictures", "tables", ...),
  // each named once, in the order met; empty after a complete reading.
  const QStringList &NotKept() const { return FNotKept; }
  // Code pages the RTF names that cannot be decoded here; their text was read as
  // Windows-1252.
  const QList<int> &UnknownCodePages() const { return FUnknownCodePages; }
  // The braces did not balance: the value was cut off or has a stray brace.
  bool Unbalanced() const { return FUnbalanced; }

private:
  friend class TRtfParser;
  QStringList FNotKept;
  QList<int> FUnknownCodePages;
  bool FUnbalanced = false;
};

// The value starts (after blanks) with "{\rtf": it is read as RTF rather than as
// plain text.
bool LooksLikeRtf(QByteArrayView bytes);
