#include "viewers/XmlWriter.h"

#include "viewers/XmlAttributeOrder.h"

#include <QDomDocumentType>

#include <vector>

namespace {
const QLatin1String kLineEnd("\r\n");
constexpr int kMaxIndentLevels = 100;

// Element-only content: children may go on lines of their own without changing text.
bool HasOnlyMarkup(const QDomNode &element) {
  for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
    const QDomNode::NodeType type = child.nodeType();
    if (type == QDomNode::TextNode || type == QDomNode::CDATASectionNode ||
        type == QDomNode::EntityReferenceNode)
      return false;
  }
  return true;
}

QString Quoted(const QString &text) {
  const QChar quote = text.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
  return quote + text + quote;
}
} // namespace

TXmlWriter::TXmlWriter(const TXmlAttributeOrder &order, bool readable) : FOrder(order), FReadable(readable) {}

QString TXmlWriter::Document(const QDomDocument &document) {
  FOut.clear();
  const QDomDocumentType type = document.doctype();
  bool typeWritten = type.isNull() || type.name().isEmpty();
  for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
    // The document type follows the declaration (QDom keeps it out of the list).
    const bool declaration = node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml");
    if (!typeWritten && !declaration) {
      WriteDocType(type);
      if (FReadable)
        FOut += kLineEnd;
      typeWritten = true;
    }
    Write(node, 0, true);
    if (FReadable)
      FOut += kLineEnd;
  }
  if (!typeWritten) {
    WriteDocType(type);
    if (FReadable)
      FOut += kLineEnd;
  }
  return std::move(FOut);
}

QString TXmlWriter::Node(const QDomNode &node) {
  FOut.clear();
  if (node.isDocument())
    return Document(node.toDocument());
  if (node.isDocumentType())
    WriteDocType(node.toDocumentType());
  else
    Write(node, 0, true);
  return std::move(FOut);
}

void TXmlWriter::NewLine(int depth) {
  FOut += kLineEnd;
  // Deeper levels keep the deepest indentation: otherwise a document nested a
  // hundred thousand deep would need blanks by the square of its depth.
  FOut += QString(qMin(depth, kMaxIndentLevels) * 2, QLatin1Char(' '));
}

void TXmlWriter::Escaped(const QString &text, bool inAttribute) {
  FOut.reserve(FOut.size() + text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '&':
      FOut += QLatin1String("&amp;");
      break;
    case '<':
      FOut += QLatin1String("&lt;");
      break;
    case '>':
      FOut += QLatin1String("&gt;");
      break;
    case '"':
      FOut += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
      break;
    case '\r':
      FOut += QLatin1String("&#xd;");
      break;
    case '\n':
      FOut += inAttribute ? QLatin1String("&#xa;") : QLatin1String("\n");
      break;
    case '\t':
      FOut += inAttribute ? QLatin1String("&#x9;") : QLatin1String("\t");
      break;
    default:
      FOut += c;
    }
  }
}

void TXmlWriter::WriteDocType(const QDomDocumentType &type) {
  FOut += QLatin1String("<!DOCTYPE ") + type.name();
  if (!type.publicId().isEmpty())
    FOut += QLatin1String(" PUBLIC ") + Quoted(type.publicId()) + QLatin1Char(' ') + Quoted(type.systemId());
  else if (!type.systemId().isEmpty())
    FOut += QLatin1String(" SYSTEM ") + Quoted(type.systemId());
  const QString subset = type.internalSubset();
  if (!subset.trimmed().isEmpty())
    FOut += QLatin1String(" [") + subset + QLatin1Char(']');
  FOut += QLatin1Char('>');
}

void TXmlWriter::WriteLeaf(const QDomNode &node) {
  switch (node.nodeType()) {
  case QDomNode::TextNode:
    Escaped(node.nodeValue(), false);
    break;
  case QDomNode::CDATASectionNode: {
    QString data = node.nodeValue();
    data.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    FOut += QLatin1String("<![CDATA[") + data + QLatin1String("]]>");
    break;
  }
  case QDomNode::CommentNode:
    FOut += QLatin1String("<!--") + node.nodeValue() + QLatin1String("-->");
    break;
  case QDomNode::ProcessingInstructionNode: {
    const QString data = node.nodeValue();
    FOut += QLatin1String("<?") + node.nodeName();
    if (!data.isEmpty())
      FOut += QLatin1Char(' ') + data;
    FOut += QLatin1String("?>");
    break;
  }
  case QDomNode::EntityReferenceNode:
    FOut += QLatin1Char('&') + node.nodeName() + QLatin1Char(';');
    break;
  case QDomNode::DocumentTypeNode:
    WriteDocType(node.toDocumentType());
    break;
  default:
    break;
  }
}

// A walk with a list of the open elements, not a call per level: documents may
// nest deeper than the stack allows.
void TXmlWriter::Write(const QDomNode &top, int depth, bool indent) {
  struct TOpen {
    QDomElement Element;
    QDomNode Next; // the child to write next
    int Depth;
    bool Layout;
  };
  std::vector<TOpen> open;
  QDomNode node = top;
  int nodeDepth = depth;
  bool nodeIndent = indent;
  for (;;) {
    // Past the limit no node is begun; the open elements are still closed.
    if (!node.isNull() && !(FLimit >= 0 && FOut.size() > FLimit)) {
      if (!node.isElement()) {
        WriteLeaf(node);
      } else {
        const QDomElement element = node.toElement();
        FOut += QLatin1Char('<') + element.tagName();
        for (const QString &name : FOrder.Names(element)) {
          FOut += QLatin1Char(' ') + name + QLatin1String("=\"");
          Escaped(element.attribute(name), true);
          FOut += QLatin1Char('"');
        }
        if (!element.hasChildNodes()) {
          FOut += QLatin1String("/>");
        } else {
          FOut += QLatin1Char('>');
          const bool layout = FReadable && nodeIndent && HasOnlyMarkup(element);
          open.push_back(TOpen{element, element.firstChild(), nodeDepth, layout});
        }
      }
    }
    if (open.empty())
      return;
    TOpen &parent = open.back();
    if (!parent.Next.isNull()) {
      if (parent.Layout)
        NewLine(parent.Depth + 1);
      node = parent.Next;
      nodeDepth = parent.Depth + 1;
      nodeIndent = parent.Layout;
      parent.Next = parent.Next.nextSibling();
      continue;
    }
    if (parent.Layout)
      NewLine(parent.Depth);
    FOut += QLatin1String("</") + parent.Element.tagName() + QLatin1Char('>');
    open.pop_back();
    node = QDomNode();
  }
}
