/*
 * Builds a QDom document from QXmlStreamReader tokens in two passes over one stream: ReadProlog
 * collects the declaration, comments, instructions and document type before the root, and
 * ReadBody, starting on the token ReadProlog stopped at, builds elements detached and inserts each
 * into its parent only when it closes. While a layout is given, a cursor (FSource, FPos) walks the
 * same text beside the reader, copying each node's source, leading blanks and end tag into the
 * layout. When the text at the cursor does not match what the reader reported, LoseLayout stops
 * the walk and the layout is never marked known. ParseNode reuses both passes on a fragment
 * wrapped in a placeholder element, and Fail shifts error columns back past that wrapper.
 */
#include "viewers/XmlParser.h"

#include "viewers/XmlAttributeOrder.h"
#include "viewers/XmlLayout.h"
#include "viewers/XmlNodes.h"

#include <QDomImplementation>
#include <QXmlStreamReader>

#include <utility>
#include <vector>

namespace {
// A fragment is read as this element's content; the opening tag's length becomes FColumnShift so
// reported columns count from the fragment's own first character.
const QLatin1String kWrapperOpen("<gravelin-node>");
const QLatin1String kWrapperClose("</gravelin-node>");
// Stands in for the root element when QDom reads the document type alone.
const QLatin1String kPrologRoot("<gravelin-prolog/>");

// Only the four characters XML treats as white space; other Unicode spaces are text.
bool IsXmlBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsBlankText(const QString &text) {
  for (const QChar c : text)
    if (!IsXmlBlank(c))
      return false;
  return true;
}

// A reference to an entity other than the five XML predefines, or a character.
bool HasEntityReference(QStringView source) {
  // Each '&' is checked in turn: a character reference such as "&#160;" is skipped, "&amp;" and
  // the other predefined four pass, and a name such as "&nbsp;" answers true.
  for (qsizetype at = source.indexOf(u'&'); at >= 0; at = source.indexOf(u'&', at + 1)) {
    const QStringView rest = source.sliced(at + 1);
    if (rest.startsWith(u'#'))
      continue;
    bool predefined = false;
    for (const char *name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
      predefined = predefined || rest.startsWith(QLatin1String(name));
    if (!predefined)
      return true;
  }
  return false;
}
} // namespace

QString TXmlParser::Blanks() {
  if (!FScan)
    return QString();
  // Moves the cursor over the blanks at the reading position and answers them; without scanning
  // nothing moves and the answer is empty.
  const qsizetype start = FPos;
  while (FPos < FSource.size() && IsXmlBlank(FSource[FPos]))
    ++FPos;
  return FSource.sliced(start, FPos - start).toString();
}

// The markup at the reading position (after blanks), from start to end inclusive.
bool TXmlParser::Take(QLatin1String start, QLatin1String end, QString &source) {
  if (!FScan)
    return false;
  // A mismatch means cursor and reader are out of step: scanning stops for the rest of the read,
  // later nodes get no source and the layout is not marked known.
  if (!FSource.sliced(FPos).startsWith(start)) {
    LoseLayout();
    return false;
  }
  // The end is searched for only after the start, so in "<?>" the '?' of "<?" cannot count as part
  // of "?>".
  const qsizetype found = FSource.indexOf(end, FPos + start.size());
  if (found < 0) {
    LoseLayout();
    return false;
  }
  const qsizetype stop = found + end.size();
  source = FSource.sliced(FPos, stop - FPos).toString();
  FPos = stop;
  return true;
}

bool TXmlParser::TakeStartTag(QString &source) {
  if (!FScan)
    return false;
  if (FPos >= FSource.size() || FSource[FPos] != u'<') {
    LoseLayout();
    return false;
  }
  QChar quote;
  // Quoted attribute values are skipped whole, so a '>' inside one, as in a="x>y", does not end
  // the tag; the copied tag keeps any closing "/>", which the end-element step checks.
  for (qsizetype at = FPos + 1; at < FSource.size(); ++at) {
    const QChar c = FSource[at];
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'>') {
      source = FSource.sliced(FPos, at + 1 - FPos).toString();
      FPos = at + 1;
      return true;
    }
  }
  LoseLayout();
  return false;
}

// Character data as written: up to the next markup.
bool TXmlParser::TakeText(QString &source) {
  if (!FScan)
    return false;
  // Text runs to the next '<', which also stops it before a comment or CDATA section, or to the
  // end of the source.
  qsizetype stop = FSource.indexOf(u'<', FPos);
  if (stop < 0)
    stop = FSource.size();
  source = FSource.sliced(FPos, stop - FPos).toString();
  FPos = stop;
  // A general entity reference only sets a flag; the text is still recorded.
  if (HasEntityReference(source) && FLayout)
    FLayout->EntityReferences = true;
  return true;
}

bool TXmlParser::Fail(const QXmlStreamReader &reader, const QString &message) {
  int line = int(reader.lineNumber());
  int column = int(reader.columnNumber());
  if (line == 1)
    column = qMax(1, column - FColumnShift);
  FError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
  return false;
}

// Returns true at the first token that is not part of the prolog, leaving the reader on it;
// ReadBody handles that token before its first readNext, so it is not lost.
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
        // The offset after the token lets the document-type step tell which nodes lay inside the
        // internal subset.
        TPrologNode node{false, QStringLiteral("xml"), value, reader.characterOffset()};
        node.Lead = Blanks();
        Take(QLatin1String("<?xml"), QLatin1String("?>"), node.Source);
        prolog << node;
      }
      break;
    case QXmlStreamReader::DTD: {
      if (type.Found)
        return Fail(reader, QStringLiteral("Multiple DTD sections are not allowed"));
      const QString text = reader.text().toString();
      type = TDocType{true, text, reader.dtdName().toString(), reader.dtdPublicId().toString(),
                      reader.dtdSystemId().toString()};
      // The comments and instructions of the internal subset come before the
      // declaration itself: they are part of it, not of the document's top level.
      const qint64 start = reader.characterOffset() - text.size();
      // Nodes ending after the declaration's start were in its subset: for a 200-character
      // declaration ending at offset 250, start is 50, so a comment ending at 120 is dropped and
      // one ending at 40 stays.
      prolog.removeIf([start](const TPrologNode &node) { return node.Offset > start; });
      if (FScan && FLayout) {
        FLayout->DocTypeLead = Blanks();
        // The reader's text can begin before "<!DOCTYPE"; it is cut there, and when the marker is
        // missing indexOf's -1 is clamped so the whole text is kept.
        const QString declaration = text.mid(qMax<qsizetype>(0, text.indexOf(QLatin1String("<!DOCTYPE"))));
        // The declaration's source is copied only when the cursor stands on exactly that text; any
        // difference loses the layout.
        if (FSource.sliced(FPos).startsWith(declaration)) {
          FLayout->DocTypeSource = declaration;
          FPos += declaration.size();
        } else {
          LoseLayout();
        }
      }
      break;
    }
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction: {
      const bool comment = reader.tokenType() == QXmlStreamReader::Comment;
      TPrologNode node{comment, comment ? QString() : reader.processingInstructionTarget().toString(),
                       comment ? reader.text().toString() : reader.processingInstructionData().toString(),
                       reader.characterOffset()};
      // Inside the document type the source is read with the declaration.
      qsizetype ahead = FPos;
      // The blanks are looked past without being consumed: when the document type follows, this
      // node lies inside its subset, its source belongs to the declaration, and the blanks stay
      // for DocTypeLead.
      while (FScan && ahead < FSource.size() && IsXmlBlank(FSource[ahead]))
        ++ahead;
      if (!FScan || !FSource.sliced(ahead).startsWith(QLatin1String("<!DOCTYPE"))) {
        node.Lead = Blanks();
        if (comment)
          Take(QLatin1String("<!--"), QLatin1String("-->"), node.Source);
        else
          Take(QLatin1String("<?"), QLatin1String("?>"), node.Source);
      }
      prolog << node;
      break;
    }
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
    // Open elements are not yet in topLevel, so both lists are released; topLevel holds the
    // finished top-level subtrees.
    for (const QDomElement &element : open)
      ReleaseTree(element);
    for (const QDomNode &node : std::as_const(topLevel))
      ReleaseTree(node);
    open.clear();
    topLevel.clear();
    return Fail(reader, message);
  };
  // Each open element's source, while a layout is recorded.
  std::vector<TXmlNodeSource> openSources;
  // Whether the open element (or the top level) has a child yet.
  std::vector<bool> hasChild{false};
  // hasChild has one entry for the top level plus one per open element, so its back always belongs
  // to where this call puts the node.
  const auto add = [&](const QDomNode &node) {
    if (open.empty())
      topLevel << node;
    else
      open.back().appendChild(node);
    hasChild.back() = true;
  };
  const auto record = [&](const QDomNode &node, TXmlNodeSource source) {
    if (FScan && FLayout)
      FLayout->Add(node, std::move(source));
  };
  // Character data is read as one text up to the next markup, however the reader
  // splits it; blanks only are text, or layout that goes to the next node or the
  // end tag.
  bool inText = false;
  QString text, textSource, lead, tail;
  // closing is true when the token that ends the text is an end tag. Blank text becomes a node
  // only between children on one line, as in "<b>a</b> <i>b</i>"; otherwise it is the lead of the
  // next node, or with closing the tail of the closing element, so blanks before an end tag never
  // become text. Non-blank text outside every element fails.
  const auto endText = [&](bool closing) {
    if (!inText)
      return true;
    inText = false;
    if (IsBlankText(text)) {
      const bool inline_ =
          !closing && !open.empty() && hasChild.back() && !text.contains(u'\n') && !text.contains(u'\r');
      if (!inline_) {
        (closing ? tail : lead) = textSource;
        return true;
      }
    } else if (open.empty()) {
      return false;
    }
    const QDomText node = owner.createTextNode(text);
    add(node);
    // The pending lead is handed over and cleared in one step, so no two nodes get it.
    record(node, TXmlNodeSource{std::exchange(lead, QString()), textSource, text});
    return true;
  };
  while (!reader.atEnd() && !reader.hasError()) {
    const QXmlStreamReader::TokenType token = reader.tokenType();
    // Any token other than plain character data ends the running text first; a CDATA section ends
    // it too, since it becomes its own node.
    if (token != QXmlStreamReader::Characters || reader.isCDATA()) {
      if (!endText(token == QXmlStreamReader::EndElement))
        return fail(QStringLiteral("Error occurred while processing the element content"));
      // Blanks before an end tag already belong to the text run or the tail, so only other markup
      // gathers them as lead.
      if (token != QXmlStreamReader::EndElement)
        lead += Blanks();
    }
    switch (token) {
    case QXmlStreamReader::StartElement: {
      QDomElement element = owner.createElement(reader.qualifiedName().toString());
      const QXmlStreamAttributes attributes = reader.attributes();
      // One attribute has only one possible order, so only two or more are recorded.
      if (attributes.size() > 1) {
        QStringList names;
        for (const QXmlStreamAttribute &attribute : attributes)
          names << attribute.qualifiedName().toString();
        FOrder.SetNames(element, names);
      }
      TXmlNodeSource source;
      for (const QXmlStreamAttribute &attribute : attributes) {
        element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        source.Attributes << qMakePair(attribute.qualifiedName().toString(), attribute.value().toString());
      }
      source.Lead = std::exchange(lead, QString());
      source.Name = element.tagName();
      // The element's source waits in openSources until its end tag completes it.
      TakeStartTag(source.Source);
      open.push_back(element);
      openSources.push_back(std::move(source));
      hasChild.push_back(false);
      break;
    }
    case QXmlStreamReader::EndElement: {
      if (open.empty())
        return fail(QStringLiteral("Unexpected end element '%1'").arg(reader.name()));
      const QDomElement element = open.back();
      TXmlNodeSource source = std::move(openSources.back());
      open.pop_back();
      openSources.pop_back();
      hasChild.pop_back();
      source.Tail = std::exchange(tail, QString());
      // An empty-element tag such as "<a/>" gives both start and end tokens from one tag, so no
      // end tag is taken.
      if (!source.Source.endsWith(QLatin1String("/>")))
        Take(QLatin1String("</"), QLatin1String(">"), source.EndTag);
      // The element joins its parent only now, while that parent is itself still detached, so its
      // subtree is complete when inserted.
      add(element);
      record(element, std::move(source));
      break;
    }
    case QXmlStreamReader::Characters: {
      const QString value = reader.text().toString();
      if (reader.isCDATA()) {
        if (open.empty())
          return fail(QStringLiteral("Error occurred while processing the element content"));
        const QDomCDATASection node = owner.createCDATASection(value);
        add(node);
        TXmlNodeSource source{std::exchange(lead, QString()), QString(), value};
        Take(QLatin1String("<![CDATA["), QLatin1String("]]>"), source.Source);
        record(node, std::move(source));
        break;
      }
      // Consecutive character tokens join into one text; its source, up to the next '<', is taken
      // once at the first of them.
      if (!inText) {
        inText = true;
        text.clear();
        textSource.clear();
        TakeText(textSource);
      }
      text += value;
      break;
    }
    case QXmlStreamReader::Comment: {
      const QDomComment node = owner.createComment(reader.text().toString());
      add(node);
      TXmlNodeSource source{std::exchange(lead, QString()), QString(), node.data()};
      Take(QLatin1String("<!--"), QLatin1String("-->"), source.Source);
      record(node, std::move(source));
      break;
    }
    case QXmlStreamReader::ProcessingInstruction: {
      const QDomProcessingInstruction node = owner.createProcessingInstruction(
          reader.processingInstructionTarget().toString(), reader.processingInstructionData().toString());
      add(node);
      TXmlNodeSource source{std::exchange(lead, QString()), QString(), node.data()};
      Take(QLatin1String("<?"), QLatin1String("?>"), source.Source);
      record(node, std::move(source));
      break;
    }
    case QXmlStreamReader::EntityReference:
      // Where the reference stands in the text is not told: the layout is not kept.
      LoseLayout();
      // The reference still becomes a node; only the layout is dropped.
      add(owner.createEntityReference(reader.name().toString()));
      break;
    default:
      // Any other token type ends the read as an error, with what was built released.
      return fail(QStringLiteral("Unexpected token"));
    }
    // The token is examined at the top of the loop, so readNext comes only after each step is
    // done.
    reader.readNext();
  }
  if (reader.hasError())
    return fail(reader.errorString());
  // Elements still open when the stream ends without a reader error are reported as a mismatch.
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
  // The output is emptied first, so every failure leaves the caller an empty document; the tree is
  // built in result and handed over only at the end.
  document = QDomDocument();
  if (FLayout)
    FLayout->Clear();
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
    // The placeholder root makes the declaration a whole document for setContent; the loop then
    // removes that root and any subset comments or instructions, keeping only the document type.
    if (typed.setContent(type.Text + kPrologRoot, false)) {
      // QDom also makes the internal subset's comments and instructions nodes of the
      // document: only the document type is kept.
      for (QDomNode node = typed.firstChild(); !node.isNull();) {
        const QDomNode next = node.nextSibling();
        if (!node.isDocumentType())
          typed.removeChild(node);
        node = next;
      }
      result = typed;
    } else {
      // When QDom cannot read the declaration, a document type with only the name and identifiers
      // is made, without the internal subset.
      result = QDomDocument(QDomImplementation().createDocumentType(type.Name, type.PublicId, type.SystemId));
    }
  }
  for (const TPrologNode &node : std::as_const(prolog)) {
    // Prolog nodes go in before the body so the document keeps the source order.
    const QDomNode made = result.appendChild(PrologNode(result, node));
    if (FScan && FLayout)
      FLayout->Add(made, TXmlNodeSource{node.Lead, node.Source, made.nodeValue()});
  }
  if (!ReadBody(reader, result, topLevel))
    return false;
  for (const QDomNode &node : std::as_const(topLevel))
    result.appendChild(node);
  if (FScan && FLayout) {
    // Whatever follows the last node in the source, such as a final newline, is kept as the
    // layout's end.
    FLayout->End = FSource.sliced(FPos).toString();
    FLayout->SetKnown(true);
  }
  document = result;
  return true;
}

bool TXmlParser::Parse(const QByteArray &bytes, QDomDocument &document) {
  const TXmlEncoding encoding = XmlEncodingOf(bytes);
  // When the decoded text fails, the bytes are read again without scanning, and the error of that
  // second read is the one reported.
  if (CanDecode(encoding)) {
    // Decoded here, so that the layout is recorded on the text the reader reads.
    const bool ok = Parse(DecodeXml(bytes, encoding), document);
    if (FLayout)
      FLayout->Encoding = encoding;
    if (ok)
      return true;
    // The error as the reader tells it for the bytes (it counts their columns).
  }
  QXmlStreamReader reader(bytes);
  // No layout is recorded from bytes: there is no text for the cursor to walk.
  FColumnShift = 0;
  FScan = false;
  const bool ok = ReadDocument(reader, document);
  if (FLayout)
    FLayout->Encoding = encoding;
  return ok;
}

bool TXmlParser::Parse(const QString &text, QDomDocument &document) {
  QXmlStreamReader reader(text);
  FColumnShift = 0;
  FSource = text;
  FPos = 0;
  // The cursor walks only when there is a layout to fill.
  FScan = FLayout != nullptr;
  const bool ok = ReadDocument(reader, document);
  FScan = false;
  // FSource views the argument, so the view is cleared before returning rather than kept past the
  // call.
  FSource = QStringView();
  return ok;
}

QDomNode TXmlParser::ParseNode(const QString &text, QDomDocument &owner) {
  FError.clear();
  const QString trimmed = text.trimmed();
  // A declaration is "<?xml" followed by a blank or '?': "<?xml version='1.0'?>" counts, while
  // "<?xml-stylesheet ...?>" is an ordinary instruction and gets wrapped.
  const bool declaration = trimmed.startsWith(QLatin1String("<?xml")) && trimmed.size() > 5 &&
                           (trimmed[5].isSpace() || trimmed[5] == QLatin1Char('?'));
  // The nodes are made in the owner's document at once: nothing is copied over.
  QXmlStreamReader reader(declaration ? trimmed + QLatin1String("<gravelin-node/>")
                                      : kWrapperOpen + text + kWrapperClose);
  reader.setNamespaceProcessing(false);
  // A declaration is read unwrapped, with an empty placeholder element after it so the text forms
  // a document; only the wrapped case shifts columns.
  FColumnShift = declaration ? 0 : int(kWrapperOpen.size());
  FScan = false;
  QList<TPrologNode> prolog;
  TDocType type;
  QList<QDomNode> topLevel;
  // Fragments never record a layout; ReadBody makes their nodes in owner directly.
  if (!ReadProlog(reader, prolog, type) || !ReadBody(reader, owner, topLevel))
    return QDomNode();
  const QString notOne = QStringLiteral("The text must be one XML node.");
  if (declaration) {
    // Accepted only as one prolog node, the "xml" instruction, followed by the placeholder element
    // alone.
    if (type.Found || prolog.size() != 1 || prolog.first().Comment ||
        prolog.first().Target != QLatin1String("xml") || topLevel.size() != 1) {
      FError = notOne;
      return QDomNode();
    }
    return PrologNode(owner, prolog.first());
  }
  QDomNode wrapper = topLevel.value(0);
  // Blanks around the node inside the wrapper become lead and tail, not text, so "  <a/>  " still
  // yields one child; two nodes, or none, fail.
  const QDomNode found = wrapper.firstChild();
  if (!prolog.isEmpty() || type.Found || topLevel.size() != 1 || found.isNull() ||
      !found.nextSibling().isNull()) {
    // The rejected nodes are released because the wrapper may hold a deep tree.
    for (const QDomNode &node : std::as_const(topLevel))
      ReleaseTree(node);
    FError = notOne;
    return QDomNode();
  }
  // The node is detached from the wrapper and returned; the wrapper is not kept.
  return wrapper.removeChild(found);
}
