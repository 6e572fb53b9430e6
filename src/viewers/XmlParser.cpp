#include "viewers/XmlParser.h"

#include "viewers/XmlAttributeOrder.h"
#include "viewers/XmlNodes.h"

#include <QDomImplementation>
#include <QXmlStreamReader>

#include <vector>

namespace {
const QLatin1String kWrapperOpen("<gravelin-node>");
const QLatin1String kWrapperClose("</gravelin-node>");
// Stands in for the root element when QDom reads the document type alone.
const QLatin1String kPrologRoot("<gravelin-prolog/>");
} // namespace

bool TXmlParser::Fail(const QXmlStreamReader &reader, const QString &message) {
  int line = int(reader.lineNumber());
  int column = int(reader.columnNumber());
  if (line == 1)
    column = qMax(1, column - FColumnShift);
  FError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
  return false;
}

bool TXmlParser::ReadProlog(QXmlStreamReader &reader, QList<TPrologNode> &prolog, TDocType &type) {
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.hasError())
      return Fail(reader, reader.errorString());
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartDocument:
      // QDom's form of the declaration.
      if (!reader.documentVersion().isEmpty()) {
        QString value = QStringLiteral("version='") + reader.documentVersion().toString() + QLatin1Char('\'');
        if (!reader.documentEncoding().isEmpty())
          value += QStringLiteral(" encoding='") + reader.documentEncoding().toString() + QLatin1Char('\'');
        if (reader.isStandaloneDocument())
          value += QStringLiteral(" standalone='yes'");
        prolog << TPrologNode{false, QStringLiteral("xml"), value};
      }
      break;
    case QXmlStreamReader::DTD:
      if (type.Found)
        return Fail(reader, QStringLiteral("Multiple DTD sections are not allowed"));
      type = TDocType{true, reader.text().toString(), reader.dtdName().toString(),
                      reader.dtdPublicId().toString(), reader.dtdSystemId().toString()};
      break;
    case QXmlStreamReader::Comment:
      prolog << TPrologNode{true, QString(), reader.text().toString()};
      break;
    case QXmlStreamReader::ProcessingInstruction:
      prolog << TPrologNode{false, reader.processingInstructionTarget().toString(),
                            reader.processingInstructionData().toString()};
      break;
    default:
      return true;
    }
  }
  return true;
}

bool TXmlParser::ReadBody(QXmlStreamReader &reader, QDomDocument &owner, QList<QDomNode> &topLevel) {
  // The open elements, each still outside its parent: an element without a parent
  // finds its document at once, so every insertion below costs the same at any depth.
  std::vector<QDomElement> open;
  // What was built is taken apart on an error: it may be nested deep.
  const auto fail = [&](const QString &message) {
    for (const QDomElement &element : open)
      ReleaseTree(element);
    for (const QDomNode &node : std::as_const(topLevel))
      ReleaseTree(node);
    open.clear();
    topLevel.clear();
    return Fail(reader, message);
  };
  const auto add = [&](const QDomNode &node) {
    if (open.empty())
      topLevel << node;
    else
      open.back().appendChild(node);
  };
  while (!reader.atEnd() && !reader.hasError()) {
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement: {
      QDomElement element = owner.createElement(reader.qualifiedName().toString());
      const QXmlStreamAttributes attributes = reader.attributes();
      if (attributes.size() > 1) {
        QStringList names;
        for (const QXmlStreamAttribute &attribute : attributes)
          names << attribute.qualifiedName().toString();
        FOrder.SetNames(element, names);
      }
      for (const QXmlStreamAttribute &attribute : attributes)
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
      open.push_back(element);
      break;
    }
    case QXmlStreamReader::EndElement: {
      if (open.empty())
        return fail(QStringLiteral("Unexpected end element '%1'").arg(reader.name()));
      const QDomElement element = open.back();
      open.pop_back();
      add(element);
      break;
    }
    case QXmlStreamReader::Characters:
      // As QDom: text of blanks only is left out, CDATA is kept.
      if (!reader.isWhitespace() && (reader.isCDATA() || !reader.text().trimmed().isEmpty())) {
        if (open.empty())
          return fail(QStringLiteral("Error occurred while processing the element content"));
        const QString text = reader.text().toString();
        add(reader.isCDATA() ? QDomNode(owner.createCDATASection(text))
                             : QDomNode(owner.createTextNode(text)));
      }
      break;
    case QXmlStreamReader::Comment:
      add(owner.createComment(reader.text().toString()));
      break;
    case QXmlStreamReader::ProcessingInstruction:
      add(owner.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                            reader.processingInstructionData().toString()));
      break;
    case QXmlStreamReader::EntityReference:
      add(owner.createEntityReference(reader.name().toString()));
      break;
    default:
      return fail(QStringLiteral("Unexpected token"));
    }
    reader.readNext();
  }
  if (reader.hasError())
    return fail(reader.errorString());
  if (!open.empty())
    return fail(QStringLiteral("Tag mismatch"));
  return true;
}

QDomNode TXmlParser::PrologNode(QDomDocument &owner, const TPrologNode &node) const {
  if (node.Comment)
    return owner.createComment(node.Data);
  return owner.createProcessingInstruction(node.Target, node.Data);
}

bool TXmlParser::ReadDocument(QXmlStreamReader &reader, QDomDocument &document) {
  FError.clear();
  document = QDomDocument();
  // As QDom reads it: namespace declarations are attributes like the others.
  reader.setNamespaceProcessing(false);
  QList<TPrologNode> prolog;
  TDocType type;
  QList<QDomNode> topLevel;
  QDomDocument result;
  if (!ReadProlog(reader, prolog, type))
    return false;
  if (type.Found) {
    // QDom keeps the document type's declarations and internal subset, which cannot
    // be set from outside: it reads the declaration itself, with an empty root.
    QDomDocument typed;
    if (typed.setContent(type.Text + kPrologRoot, false)) {
      typed.removeChild(typed.documentElement());
      result = typed;
    } else {
      result = QDomDocument(QDomImplementation().createDocumentType(type.Name, type.PublicId, type.SystemId));
    }
  }
  for (const TPrologNode &node : std::as_const(prolog))
    result.appendChild(PrologNode(result, node));
  if (!ReadBody(reader, result, topLevel))
    return false;
  for (const QDomNode &node : std::as_const(topLevel))
    result.appendChild(node);
  document = result;
  return true;
}

bool TXmlParser::Parse(const QByteArray &bytes, QDomDocument &document) {
  QXmlStreamReader reader(bytes);
  FColumnShift = 0;
  return ReadDocument(reader, document);
}

bool TXmlParser::Parse(const QString &text, QDomDocument &document) {
  QXmlStreamReader reader(text);
  FColumnShift = 0;
  return ReadDocument(reader, document);
}

QDomNode TXmlParser::ParseNode(const QString &text, QDomDocument &owner) {
  FError.clear();
  const QString trimmed = text.trimmed();
  const bool declaration = trimmed.startsWith(QLatin1String("<?xml")) && trimmed.size() > 5 &&
                           (trimmed[5].isSpace() || trimmed[5] == QLatin1Char('?'));
  // The nodes are made in the owner's document at once: nothing is copied over.
  QXmlStreamReader reader(declaration ? trimmed + QLatin1String("<gravelin-node/>")
                                      : kWrapperOpen + text + kWrapperClose);
  reader.setNamespaceProcessing(false);
  FColumnShift = declaration ? 0 : int(kWrapperOpen.size());
  QList<TPrologNode> prolog;
  TDocType type;
  QList<QDomNode> topLevel;
  if (!ReadProlog(reader, prolog, type) || !ReadBody(reader, owner, topLevel))
    return QDomNode();
  const QString notOne = QStringLiteral("The text must be one XML node.");
  if (declaration) {
    if (type.Found || prolog.size() != 1 || prolog.first().Comment ||
        prolog.first().Target != QLatin1String("xml") || topLevel.size() != 1) {
      FError = notOne;
      return QDomNode();
    }
    return PrologNode(owner, prolog.first());
  }
  QDomNode wrapper = topLevel.value(0);
  const QDomNode found = wrapper.firstChild();
  if (!prolog.isEmpty() || type.Found || topLevel.size() != 1 || found.isNull() ||
      !found.nextSibling().isNull()) {
    for (const QDomNode &node : std::as_const(topLevel))
      ReleaseTree(node);
    FError = notOne;
    return QDomNode();
  }
  return wrapper.removeChild(found);
}
