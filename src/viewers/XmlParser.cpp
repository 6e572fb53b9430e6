#include "viewers/XmlParser.h"

#include "viewers/XmlAttributeOrder.h"

#include <QXmlStreamReader>

namespace {
const QLatin1String kWrapperOpen("<gravelin-node>");
const QLatin1String kWrapperClose("</gravelin-node>");

// The attribute names of every start tag, in document order.
template <class Source> QList<QStringList> ReadAttributeOrder(const Source &source) {
  QList<QStringList> result;
  QXmlStreamReader reader(source);
  // As QDom reads it: namespace declarations are attributes like the others.
  reader.setNamespaceProcessing(false);
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement)
      continue;
    QStringList names;
    for (const QXmlStreamAttribute &attribute : reader.attributes())
      names << attribute.qualifiedName().toString();
    result << names;
  }
  return result;
}
} // namespace

template <class Source>
bool TXmlParser::ParseSource(const Source &source, QDomDocument &document, int columnShift) {
  FError.clear();
  QString message;
  int line = 0;
  int column = 0;
  if (!document.setContent(source, false, &message, &line, &column)) {
    if (line == 1)
      column = qMax(1, column - columnShift);
    FError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
    document = QDomDocument();
    return false;
  }
  const QList<QDomElement> elements = ElementsInOrder(document);
  const QList<QStringList> orders = ReadAttributeOrder(source);
  // Entities may add elements the start tags do not show: then QDom's order stays.
  if (orders.size() == elements.size())
    for (qsizetype i = 0; i < elements.size(); ++i)
      if (orders[i].size() > 1)
        FOrder.SetNames(elements[i], orders[i]);
  return true;
}

bool TXmlParser::Parse(const QByteArray &bytes, QDomDocument &document) {
  return ParseSource(bytes, document, 0);
}

bool TXmlParser::Parse(const QString &text, QDomDocument &document) { return ParseSource(text, document, 0); }

QDomNode TXmlParser::ParseNode(const QString &text, QDomDocument &owner) {
  QDomDocument parsed;
  const QString trimmed = text.trimmed();
  const bool declaration = trimmed.startsWith(QLatin1String("<?xml")) && trimmed.size() > 5 &&
                           (trimmed[5].isSpace() || trimmed[5] == QLatin1Char('?'));
  QDomNode found;
  if (declaration) {
    if (!ParseSource(trimmed + QLatin1String("<gravelin-node/>"), parsed, 0))
      return QDomNode();
    found = parsed.firstChild();
    if (!found.isProcessingInstruction() || found.nextSibling() != parsed.documentElement()) {
      FError = QStringLiteral("The text must be one XML node.");
      return QDomNode();
    }
  } else {
    if (!ParseSource(kWrapperOpen + text + kWrapperClose, parsed, int(kWrapperOpen.size())))
      return QDomNode();
    const QDomElement wrapper = parsed.documentElement();
    found = wrapper.firstChild();
    if (found.isNull() || !found.nextSibling().isNull()) {
      FError = QStringLiteral("The text must be one XML node.");
      return QDomNode();
    }
  }
  QDomNode result = owner.importNode(found, true);
  FOrder.CopyTree(found, result);
  return result;
}
