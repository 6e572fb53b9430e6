#pragma once

#include <QDomDocument>
#include <QString>

class QXmlStreamReader;
class TXmlAttributeOrder;

// Reads XML text into a QDom document and keeps the attributes' order as read.
// The tree is built from the stream reader's tokens the way QDomDocument::setContent
// builds it (the same nodes, text and document type), but each element is put into
// its parent only when it closes: QDom walks up to the document on every insertion,
// which makes its own parser take the square of the depth.
class TXmlParser {
public:
  explicit TXmlParser(TXmlAttributeOrder &order) : FOrder(order) {}

  // Bytes in the encoding they declare (UTF-8 when they declare none) or text;
  // false and Error() when the text is not well-formed (the document is then
  // empty).
  bool Parse(const QByteArray &bytes, QDomDocument &document);
  bool Parse(const QString &text, QDomDocument &document);
  // One node typed as XML (an element, comment, text, instruction or a
  // declaration), made a node of owner; null and Error() when the text is not one
  // well-formed node.
  QDomNode ParseNode(const QString &text, QDomDocument &owner);

  // "<message> (line <n>, column <m>)".
  const QString &Error() const { return FError; }

private:
  struct TPrologNode {
    bool Comment = false;
    QString Target; // an instruction's
    QString Data;
  };
  struct TDocType {
    bool Found = false;
    QString Text; // the whole declaration as written
    QString Name, PublicId, SystemId;
  };

  bool ReadDocument(QXmlStreamReader &reader, QDomDocument &document);
  // The document's nodes before the root element; stops at the first other token.
  bool ReadProlog(QXmlStreamReader &reader, QList<TPrologNode> &prolog, TDocType &type);
  // From the current token to the end: the top-level nodes (the root element and
  // what follows it) are made nodes of owner and listed, not inserted.
  bool ReadBody(QXmlStreamReader &reader, QDomDocument &owner, QList<QDomNode> &topLevel);
  QDomNode PrologNode(QDomDocument &owner, const TPrologNode &node) const;
  bool Fail(const QXmlStreamReader &reader, const QString &message);

  QString FError;
  int FColumnShift = 0;
  TXmlAttributeOrder &FOrder;
};
