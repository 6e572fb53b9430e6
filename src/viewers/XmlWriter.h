#pragma once

#include <QDomDocument>
#include <QString>

class TXmlAttributeOrder;

// Writes a document or one node as XML text: compact (nothing added) or readable
// (element-only content indented by two blanks, every line ended by CR LF; text is
// never re-spaced). Attributes follow the kept order.
class TXmlWriter {
public:
  TXmlWriter(const TXmlAttributeOrder &order, bool readable);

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

  const TXmlAttributeOrder &FOrder;
  bool FReadable;
  QString FOut;
  qsizetype FLimit = -1;
};
