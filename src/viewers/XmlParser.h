#pragma once

#include <QDomDocument>
#include <QString>

class QXmlStreamReader;
class TXmlAttributeOrder;
class TXmlLayout;
struct TXmlNodeSource;

// Reads XML text into a QDom document and keeps the attributes' order as read.
// The tree is built from the stream reader's tokens the way QDomDocument::setContent
// builds it (the same nodes, text and document type), but each element is put into
// its parent only when it closes: QDom walks up to the document on every insertion,
// which makes its own parser take the square of the depth.
//
// Unlike QDom, blanks between two nodes of an element's content are kept as text
// when they hold no line break ("<b>a</b> <i>b</i>": the blank is part of the
// text); other blank text is layout and left out. The comments and instructions of
// the document type's internal subset stay in it, not in the document's top level.
//
// With a layout, the parser records how each node was written (TXmlLayout), so
// that a writer can put back unchanged nodes as they were.
class TXmlParser {
public:
  explicit TXmlParser(TXmlAttributeOrder &order, TXmlLayout *layout = nullptr)
      : FOrder(order), FLayout(layout) {}

  // Bytes in their byte-order mark's or declared encoding (UTF-8 when they have
  // neither) or text; false and Error() when the text is not well-formed (the
  // document is then empty).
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
    qint64 Offset = 0; // where the reader was after it
    QString Lead, Source;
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

  // The source text as the reader goes through it (while a layout is recorded).
  QString Blanks();
  bool Take(QLatin1String start, QLatin1String end, QString &source);
  bool TakeStartTag(QString &source);
  bool TakeText(QString &source);
  void LoseLayout() { FScan = false; }

  QString FError;
  int FColumnShift = 0;
  TXmlAttributeOrder &FOrder;
  TXmlLayout *FLayout = nullptr;
  QStringView FSource;
  qsizetype FPos = 0;
  bool FScan = false;
};
