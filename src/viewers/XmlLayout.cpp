/*
 * Works out which encoding XML bytes are in, turns them into text and back, and keeps the recorded
 * source of each node, keyed by NodeIdentity of the node. XmlEncodingOf checks a byte-order mark
 * first, then a UTF-16 first character, then the declared encoding. EncodeXml refuses text that
 * would not come back unchanged.
 */
#include "viewers/XmlLayout.h"

#include "util/TextCodec.h"
#include "viewers/XmlAttributeOrder.h"

#include <QStringDecoder>
#include <QStringEncoder>

TXmlEncoding XmlEncodingOf(const QByteArray &bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return {QStringLiteral("UTF-8"), true};
  // Must come before the UTF-16LE test, since FF FE 00 00 also starts with FF FE.
  if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
    return {QStringLiteral("UTF-32LE"), true};
  if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
    return {QStringLiteral("UTF-32BE"), true};
  if (bytes.startsWith("\xFF\xFE"))
    return {QStringLiteral("UTF-16LE"), true};
  if (bytes.startsWith("\xFE\xFF"))
    return {QStringLiteral("UTF-16BE"), true};
  // "<?" with no mark: 3C 00 3F 00 is little-endian UTF-16.
  if (bytes.startsWith(QByteArray("<\0?\0", 4)))
    return {QStringLiteral("UTF-16LE"), false};
  if (bytes.startsWith(QByteArray("\0<\0?", 4)))
    return {QStringLiteral("UTF-16BE"), false};
  const TDeclaredEncoding declared = FindDeclaredEncoding(QByteArrayView(bytes));
  // A declared UTF-8 falls through to the empty name, which already means UTF-8.
  if (declared.Found() && !declared.IsUtf8())
    return {declared.Name, false};
  return {};
}

bool CanDecode(const TXmlEncoding &encoding) {
  return encoding.Name.isEmpty() || QStringDecoder(encoding.Name.toLatin1().constData()).isValid();
}

QString DecodeXml(const QByteArray &bytes, const TXmlEncoding &encoding) {
  QStringDecoder decoder(encoding.Name.isEmpty() ? "UTF-8" : encoding.Name.toLatin1().constData());
  QString text = decoder.decode(bytes);
  // Any U+FEFF still leading the text is dropped.
  if (!text.isEmpty() && text.front() == QChar(0xFEFF))
    text.remove(0, 1);
  return text;
}

bool EncodeXml(const QString &text, const TXmlEncoding &encoding, QByteArray &out) {
  const QByteArray name = encoding.Name.isEmpty() ? QByteArray("UTF-8") : encoding.Name.toLatin1();
  QStringEncoder encoder(name.constData(), QStringConverter::Flag::Stateless);
  if (!encoder.isValid())
    return false;
  QByteArray bytes = encoder.encode(text);
  if (encoder.hasError())
    return false;
  // Some encoders stand in for a character they lack without saying so.
  QStringDecoder decoder(name.constData());
  if (QString(decoder.decode(bytes)) != text)
    return false;
  if (encoding.Bom) {
    // The mark is encoded on its own, in the same byte order as the text.
    QStringEncoder mark(name.constData(), QStringConverter::Flag::Stateless);
    bytes.prepend(mark.encode(QString(QChar(0xFEFF))));
  }
  // Out is written only here, so it keeps its old bytes on every failure.
  out = bytes;
  return true;
}

void TXmlLayout::Clear() {
  FKnown = false;
  FNodes.clear();
  DocTypeLead.clear();
  DocTypeSource.clear();
  End.clear();
  EntityReferences = false;
  Encoding = TXmlEncoding();
}

const TXmlNodeSource *TXmlLayout::Find(const QDomNode &node) const {
  const auto found = FNodes.find(NodeIdentity(node));
  // Null for a node with no recorded source.
  return found == FNodes.end() ? nullptr : &found->second;
}

void TXmlLayout::Add(const QDomNode &node, TXmlNodeSource source) {
  // A second Add for the same node replaces the first source.
  FNodes[NodeIdentity(node)] = std::move(source);
}

void TXmlLayout::Forget(const QDomNode &node) { FNodes.erase(NodeIdentity(node)); }
