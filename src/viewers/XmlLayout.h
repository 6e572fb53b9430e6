#pragma once

#include <QByteArray>
#include <QDomNode>
#include <QList>
#include <QPair>
#include <QString>

#include <unordered_map>

// How a node was written in the text it was read from, so that a node the user did
// not change is written back as it was: its indentation, quotes, character and
// entity references.
struct TXmlNodeSource {
  QString Lead;   // the blanks before the node
  QString Source; // a leaf as written; an element's start tag as written
  QString Value;  // a leaf's value when read: its source stands for it while it is the same
  // An element's name and attributes when read, in their order.
  QString Name;
  QList<QPair<QString, QString>> Attributes;
  QString EndTag; // as written; empty for an element written "<name/>"
  QString Tail;   // the blanks before the end tag
};

// The encoding a document's bytes were in.
struct TXmlEncoding {
  QString Name; // as QStringDecoder knows it; empty: UTF-8
  bool Bom = false;
};

// Reads the encoding of XML bytes: a byte-order mark, else UTF-16 by its first
// character, else the declared encoding, else UTF-8. Known() is false for a name
// this system cannot decode.
TXmlEncoding XmlEncodingOf(const QByteArray &bytes);
bool CanDecode(const TXmlEncoding &encoding);
// The text without a byte-order mark.
QString DecodeXml(const QByteArray &bytes, const TXmlEncoding &encoding);
// The text in the encoding (with its byte-order mark when it had one); false when a
// character has no place in it.
bool EncodeXml(const QString &text, const TXmlEncoding &encoding, QByteArray &out);

// The sources of a document's nodes, by node; what the parser recorded while reading.
class TXmlLayout {
public:
  void Clear();
  // A layout was recorded for the whole document (it can be written as it was).
  bool Known() const { return FKnown; }
  void SetKnown(bool known) { FKnown = known; }

  const TXmlNodeSource *Find(const QDomNode &node) const;
  void Add(const QDomNode &node, TXmlNodeSource source);
  void Forget(const QDomNode &node);

  // The document type as written and the blanks before it; the text after the last
  // top-level node.
  QString DocTypeLead;
  QString DocTypeSource;
  QString End;
  // The text held entity references other than the predefined ones.
  bool EntityReferences = false;
  // The encoding of the bytes the document was read from (none for text).
  TXmlEncoding Encoding;

private:
  bool FKnown = false;
  std::unordered_map<const void *, TXmlNodeSource> FNodes;
};
