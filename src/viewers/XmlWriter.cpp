/*
 * Turns a QDom tree or one node into XML text in one of three ways: compact, readable (CR LF line
 * ends and two-blank indentation for element-only content), or, given a known layout, reusing the
 * recorded source text of every node that did not change. Document handles the top level and
 * places the document type after the XML declaration; Node handles a single node. Both go through
 * Write, an iterative walk that calls WriteLeaf for non-elements and, with a layout, WriteLead,
 * WriteKeptLeaf, WriteStartTag and WriteEndTag, each of which looks the node up in the layout. All
 * text collects in the member FOut, which each public call clears on entry and moves out on
 * return. SetLimit's FLimit stops new nodes from being begun once FOut is long enough.
 */
#include "viewers/XmlWriter.h"

#include "viewers/XmlAttributeOrder.h"
#include "viewers/XmlLayout.h"

#include <QDomDocumentType>

#include <algorithm>
#include <vector>

namespace {
const QLatin1String kLineEnd("\r\n");
// Indentation stops growing at this depth, so no line gets more than 200 leading blanks.
constexpr int kMaxIndentLevels = 100;

// Element-only content: children may go on lines of their own without changing text.
bool HasOnlyMarkup(const QDomNode &element) {
  for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
    const QDomNode::NodeType type = child.nodeType();
    if (type == QDomNode::TextNode || type == QDomNode::CDATASectionNode ||
        type == QDomNode::EntityReferenceNode)
      return false;
  }
  // Comments, processing instructions and elements keep content markup-only, so they may be moved
  // onto lines of their own.
  return true;
}

// Picks the quote the text lacks: a"b is written as 'a"b', anything else in double quotes.
QString Quoted(const QString &text) {
  const QChar quote = text.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
  return quote + text + quote;
}

// The pieces of a start tag as written: "<name", each attribute with the blanks
// before it, and the end ("/>" or ">" with the blanks before it).
struct TStartTagPieces {
  struct TAttribute {
    QString Name;
    QString Text; // blanks, name, "=", the quoted value, as written
    QString Head; // the same up to the opening quote
    // The quote character that opened the value, reused when a changed value is written.
    QChar Quote;
  };
  QList<TAttribute> Attributes;
  QString End;
};

// The four XML white-space characters.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Example: for <a  x = 'v'/> the name ends at index 2, the attribute gets Name "x", Head "  x =
// '", Text "  x = 'v'", and End is "/>".
TStartTagPieces SplitStartTag(const QString &tag) {
  TStartTagPieces pieces;
  qsizetype at = 1;
  // Skips the element name; index 0 is the '<'.
  while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != u'/' && tag[at] != u'>')
    ++at;
  for (;;) {
    const qsizetype start = at;
    while (at < tag.size() && IsBlank(tag[at]))
      ++at;
    // End keeps the blanks before "/>" or ">", so an end rewritten from one form to the other
    // keeps its spacing.
    if (at >= tag.size() || tag[at] == u'/' || tag[at] == u'>') {
      pieces.End = tag.mid(start);
      return pieces;
    }
    TStartTagPieces::TAttribute attribute;
    const qsizetype nameStart = at;
    // A name stops at a blank or '=', so "x = 'v'" and "x='v'" both give "x".
    while (at < tag.size() && !IsBlank(tag[at]) && tag[at] != u'=')
      ++at;
    attribute.Name = tag.mid(nameStart, at - nameStart);
    while (at < tag.size() && tag[at] != u'"' && tag[at] != u'\'')
      ++at;
    // With no quote left in the tag, the splitting stops here: End becomes a plain ">" and this
    // attribute is not added.
    if (at >= tag.size()) {
      pieces.End = QStringLiteral(">");
      return pieces;
    }
    attribute.Quote = tag[at];
    attribute.Head = tag.mid(start, at + 1 - start);
    const qsizetype close = tag.indexOf(attribute.Quote, at + 1);
    // A value whose closing quote is missing runs to the end of the tag.
    at = close < 0 ? tag.size() : close + 1;
    attribute.Text = tag.mid(start, at - start);
    pieces.Attributes << attribute;
  }
}
} // namespace

// The layout is kept only when given, known, and the writer is not readable; in readable mode the
// output is always rebuilt.
TXmlWriter::TXmlWriter(const TXmlAttributeOrder &order, bool readable, const TXmlLayout *layout)
    : FOrder(order), FReadable(readable), FLayout(layout && layout->Known() && !readable ? layout : nullptr) {
}

QString TXmlWriter::Document(const QDomDocument &document) {
  FOut.clear();
  const QDomDocumentType type = document.doctype();
  // With no document type, or one without a name, it counts as already written, so nothing is
  // added for it.
  bool typeWritten = type.isNull() || type.name().isEmpty();
  const auto writeType = [&] {
    if (FLayout && !FLayout->DocTypeSource.isEmpty()) {
      FOut += FLayout->DocTypeLead + FLayout->DocTypeSource;
    } else {
      // With a layout but no recorded document-type text, a line break is written before the built
      // one.
      if (FLayout)
        FOut += QLatin1Char('\n');
      WriteDocType(type);
    }
    if (FReadable)
      FOut += kLineEnd;
    typeWritten = true;
  };
  for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
    // The document type follows the declaration (QDom keeps it out of the list).
    const bool declaration = node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml");
    // The document type goes before the first top-level node that is not the XML declaration:
    // declaration, comment, root gives declaration, doctype, comment, root.
    if (!typeWritten && !declaration)
      writeType();
    Write(node, 0, true);
    if (FReadable)
      FOut += kLineEnd;
  }
  // A document whose only child is the declaration still gets its document type, after it.
  if (!typeWritten)
    writeType();
  // The text the layout recorded after the last node.
  if (FLayout)
    FOut += FLayout->End;
  return std::move(FOut);
}

// The blanks that stood before the node; a node added since takes those of a
// sibling, so that it lines up with them.
void TXmlWriter::WriteLead(const QDomNode &node) {
  // A node that was read gets its own recorded blanks.
  if (const TXmlNodeSource *source = FLayout->Find(node)) {
    FOut += source->Lead;
    return;
  }
  // The nearest earlier sibling with a source decides; a text sibling with empty blanks adds
  // nothing but still ends the search.
  for (QDomNode sibling = node.previousSibling(); !sibling.isNull(); sibling = sibling.previousSibling())
    if (const TXmlNodeSource *source = FLayout->Find(sibling)) {
      if (!source->Lead.isEmpty() || !sibling.isText())
        FOut += source->Lead;
      return;
    }
  // Only when no earlier sibling is known are later siblings tried; with none known, no blanks are
  // written.
  for (QDomNode sibling = node.nextSibling(); !sibling.isNull(); sibling = sibling.nextSibling())
    if (const TXmlNodeSource *source = FLayout->Find(sibling)) {
      FOut += source->Lead;
      return;
    }
}

// A leaf whose value is the one read, as it was written.
bool TXmlWriter::WriteKeptLeaf(const QDomNode &node) {
  const TXmlNodeSource *source = FLayout->Find(node);
  // The recorded text is used only while the value is still the one read, so character references
  // or entities in the source survive.
  if (!source || source->Source.isEmpty() || source->Value != node.nodeValue())
    return false;
  const QDomNode::NodeType type = node.nodeType();
  // The source must look like the same kind of node: text not starting with '<', a CDATA section,
  // a comment, or a processing instruction whose target follows "<?".
  const bool kind =
      (type == QDomNode::TextNode && !source->Source.startsWith(u'<')) ||
      (type == QDomNode::CDATASectionNode && source->Source.startsWith(QLatin1String("<![CDATA["))) ||
      (type == QDomNode::CommentNode && source->Source.startsWith(QLatin1String("<!--"))) ||
      (type == QDomNode::ProcessingInstructionNode && source->Source.startsWith(QLatin1String("<?")) &&
       source->Source.mid(2).startsWith(node.nodeName()));
  if (!kind)
    return false;
  FOut += source->Source;
  return true;
}

// The start tag as written while the element's name and attributes are the ones
// read; else a new one that keeps the attributes that did not change as written.
void TXmlWriter::WriteStartTag(const QDomElement &element, bool empty) {
  const TXmlNodeSource *source = FLayout->Find(element);
  // The attribute names in the kept order; comparing them in order means a reordered attribute
  // list counts as changed.
  const QStringList names = FOrder.Names(element);
  // An element without recorded source gets a fresh tag with double-quoted, escaped values.
  if (!source || source->Source.isEmpty()) {
    FOut += QLatin1Char('<') + element.tagName();
    for (const QString &name : names) {
      FOut += QLatin1Char(' ') + name + QLatin1String("=\"");
      Escaped(element.attribute(name), true);
      FOut += QLatin1Char('"');
    }
    FOut += empty ? QLatin1String("/>") : QLatin1String(">");
    return;
  }
  const bool wasEmpty = source->Source.endsWith(QLatin1String("/>"));
  // Unchanged means the same name, the same number of attributes, and the same name and value at
  // each position.
  bool same = source->Name == element.tagName() && source->Attributes.size() == names.size();
  for (qsizetype i = 0; same && i < names.size(); ++i)
    same = source->Attributes[i].first == names[i] &&
           source->Attributes[i].second == element.attribute(names[i]);
  // The tag is reused only if its empty-element form also matches what is written now.
  if (same && wasEmpty == empty) {
    FOut += source->Source;
    return;
  }
  const TStartTagPieces pieces = SplitStartTag(source->Source);
  FOut += QLatin1Char('<') + element.tagName();
  for (const QString &name : names) {
    const QString value = element.attribute(name);
    // The attribute's written piece, found by name in the split source.
    const auto read = std::find_if(pieces.Attributes.begin(), pieces.Attributes.end(),
                                   [&name](const TStartTagPieces::TAttribute &a) { return a.Name == name; });
    // The attribute's recorded value, to tell whether it changed.
    const auto readValue =
        std::find_if(source->Attributes.begin(), source->Attributes.end(),
                     [&name](const QPair<QString, QString> &a) { return a.first == name; });
    // An attribute present in both with its value unchanged is copied as written, with its blanks
    // and quote.
    if (read != pieces.Attributes.end() && readValue != source->Attributes.end() &&
        readValue->second == value) {
      FOut += read->Text;
      continue;
    }
    // A changed attribute keeps its written head and quote; a new one gets a blank and double
    // quotes.
    const QChar quote = read != pieces.Attributes.end() ? read->Quote : QLatin1Char('"');
    FOut += read != pieces.Attributes.end() ? read->Head : QLatin1Char(' ') + name + QLatin1String("=\"");
    QString escaped;
    // Escaped writes into FOut, so FOut is swapped with an empty string to collect the escaped
    // value alone, then swapped back.
    std::swap(escaped, FOut);
    Escaped(value, true);
    std::swap(escaped, FOut);
    // Inside single quotes, an apostrophe must be escaped and a double quote need not be: say "hi"
    // it's becomes say "hi" it&apos;s.
    if (quote == u'\'')
      escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"))
          .replace(QLatin1String("&quot;"), QLatin1String("\""));
    FOut += escaped + quote;
  }
  QString end = pieces.End;
  // " />" becomes " >" for an element that gained children, and "  >" becomes "  />" for one that
  // lost them.
  if (wasEmpty && !empty)
    end.chop(2), end += QLatin1Char('>');
  else if (!wasEmpty && empty)
    end.chop(1), end += QLatin1String("/>");
  FOut += end;
}

void TXmlWriter::WriteEndTag(const QDomElement &element) {
  const TXmlNodeSource *source = FLayout->Find(element);
  if (source) {
    // The recorded tail comes before the end tag whether the end tag is reused or rebuilt.
    FOut += source->Tail;
    // The recorded end tag is reused only while the name is unchanged.
    if (!source->EndTag.isEmpty() && source->Name == element.tagName()) {
      FOut += source->EndTag;
      return;
    }
  }
  FOut += QLatin1String("</") + element.tagName() + QLatin1Char('>');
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
  // Reserves at least the unescaped length; references only make the text longer.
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
      // A double quote needs escaping only in attributes, which are always double-quoted here.
      FOut += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
      break;
    case '\r':
      // A carriage return is always written as a reference, because a parser's line-end handling
      // would turn a literal one into a line feed.
      FOut += QLatin1String("&#xd;");
      break;
    case '\n':
      // In attributes, line feed and tab are references, since attribute-value normalization would
      // otherwise turn them into spaces.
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
  // A public id is written with its system id; a system id alone uses SYSTEM.
  if (!type.publicId().isEmpty())
    FOut += QLatin1String(" PUBLIC ") + Quoted(type.publicId()) + QLatin1Char(' ') + Quoted(type.systemId());
  else if (!type.systemId().isEmpty())
    FOut += QLatin1String(" SYSTEM ") + Quoted(type.systemId());
  const QString subset = type.internalSubset();
  // An internal subset of blanks only is left out.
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
    // A "]]>" in the data is split over two sections: a]]>b gives <![CDATA[a]]]]><![CDATA[>b]]>.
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
  // Elements and any other node kinds write nothing here.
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
    // The element's own depth; its children are written one deeper.
    int Depth;
    // Whether the children go on lines of their own, indented.
    bool Layout;
  };
  std::vector<TOpen> open;
  QDomNode node = top;
  int nodeDepth = depth;
  bool nodeIndent = indent;
  for (;;) {
    // Past the limit no node is begun; the open elements are still closed.
    if (!node.isNull() && !(FLimit >= 0 && FOut.size() > FLimit)) {
      if (FLayout)
        WriteLead(node);
      if (FLayout && node.isElement()) {
        const QDomElement element = node.toElement();
        // An element read as "<a></a>" stays so while it has no children.
        const TXmlNodeSource *source = FLayout->Find(element);
        // Example: a child-less element read as <a></a> writes a start tag and then its end tag;
        // one read as <a/> or added since is written as <a/>.
        const bool empty = !element.hasChildNodes() && (!source || source->Source.isEmpty() ||
                                                        source->Source.endsWith(QLatin1String("/>")));
        WriteStartTag(element, empty);
        if (element.hasChildNodes())
          open.push_back(TOpen{element, element.firstChild(), nodeDepth, false});
        else if (!empty)
          WriteEndTag(element);
      } else if (!node.isElement()) {
        if (!FLayout || !WriteKeptLeaf(node))
          WriteLeaf(node);
      } else {
        // Without a layout the start tag is always rebuilt with double quotes.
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
          // Children go on indented lines only in readable mode, under a parent that was itself
          // indented, and when no text is among them, so mixed content and everything inside it
          // are never re-spaced.
          const bool layout = FReadable && nodeIndent && HasOnlyMarkup(element);
          open.push_back(TOpen{element, element.firstChild(), nodeDepth, layout});
        }
      }
    }
    if (open.empty())
      return;
    // A reference into the vector; it is used only before the next push_back can move the
    // elements.
    TOpen &parent = open.back();
    if (!parent.Next.isNull()) {
      if (parent.Layout)
        NewLine(parent.Depth + 1);
      node = parent.Next;
      nodeDepth = parent.Depth + 1;
      nodeIndent = parent.Layout;
      // The next child is recorded before descending, so the walk resumes here once the child's
      // subtree is closed.
      parent.Next = parent.Next.nextSibling();
      continue;
    }
    // All children are written: the end tag goes on its own line at the parent's depth.
    if (parent.Layout)
      NewLine(parent.Depth);
    if (FLayout)
      WriteEndTag(parent.Element);
    else
      FOut += QLatin1String("</") + parent.Element.tagName() + QLatin1Char('>');
    open.pop_back();
    // A null node makes the next pass skip writing and go straight to the parent.
    node = QDomNode();
  }
}
