#pragma once

#include <QDomDocument>
#include <QString>

class TXmlAttributeOrder;
class TXmlLayout;
struct TXmlNodeSource;

// Writes a document or one node as XML text: compact (nothing added) or readable
// (element-only content indented by two blanks, every line ended by CR LF; text is
// never re-spaced). Attributes follow the kept order.
//
// With a layout (and not readable), a document is written as it was read where it
// did not change: each node with the blanks before it, an unchanged node as it was
// written (quotes, references, empty-element tags), a changed start tag with its
// unchanged attributes as they were written, and the text after the last node.
class TXmlWriter {
public:
  TXmlWriter(const TXmlAttributeOrder &order, bool readable, const TXmlLayout *layout = nullptr);

  QString Document(const QDomDocument &document);
  QString Node(const QDomNode &node);
  // Stops writing soon after the text reached this many characters (for a text that
  // is only shown in part); -1 writes everything.
  void SetLimit(qsizetype limit) { FLimit = limit; }

private:
  void Write(const QDomNode &top, int depth, bool indent);
  void WriteLeaf(const QDomNode &node);
  void WriteDocType(const QDomDocumentType &type);
  void NewLine(int depth);
  void Escaped(const QString &text, bool inAttribute);
  // The layout's parts.
  void WriteLead(const QDomNode &node);
  bool WriteKeptLeaf(const QDomNode &node);
  void WriteStartTag(const QDomElement &element, bool empty);
  void WriteEndTag(const QDomElement &element);

  const TXmlAttributeOrder &FOrder;
  bool FReadable;
  const TXmlLayout *FLayout = nullptr;
  QString FOut;
  qsizetype FLimit = -1;
};
