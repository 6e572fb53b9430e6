#pragma once

#include <QDomDocument>
#include <QString>

class TXmlAttributeOrder;

// Reads XML text into a QDom document and keeps the attributes' order as read.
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
  template <class Source> bool ParseSource(const Source &source, QDomDocument &document, int columnShift);
  QString FError;
  TXmlAttributeOrder &FOrder;
};
