/*
 * Classifies QDom nodes for the XML tree view and answers its questions about them: which picture
 * a node shows, what name and value it displays, which children it lists, and whether a new name
 * or value may be set and is well-formed. XmlNodeKind feeds XmlPictureIndex, whose result indexes
 * XmlPicture's cached icons. The text-only test underlies value display, editing and child
 * listing, so an element whose children are all text is shown and edited as one value. ReleaseTree
 * dismantles deep subtrees without recursion.
 */
#include "viewers/XmlNodes.h"

#include "uikit/Icons.h"

#include <QDomDocumentType>
#include <QDomElement>
#include <QDomProcessingInstruction>

#include <array>
#include <vector>

// Processing instructions are told apart by target alone, so any target other than "xml" and
// "xml-stylesheet" is other markup.
TXmlNodeKind XmlNodeKind(const QDomNode &node) {
  switch (node.nodeType()) {
  case QDomNode::ElementNode:
    return xkElement;
  case QDomNode::CommentNode:
    return xkComment;
  case QDomNode::CDATASectionNode:
    return xkCData;
  case QDomNode::ProcessingInstructionNode: {
    const QString target = node.nodeName();
    if (target == QLatin1String("xml"))
      return xkDeclaration;
    if (target == QLatin1String("xml-stylesheet"))
      return xkStylesheet;
    return xkOtherMarkup;
  }
  case QDomNode::DocumentTypeNode:
    return xkDocType;
  case QDomNode::EntityNode:
    return xkEntity;
  case QDomNode::NotationNode:
    return xkNotation;
  case QDomNode::EntityReferenceNode:
    return xkOtherMarkup;
  case QDomNode::TextNode:
    return xkCharData;
  default:
    return xkUnknown;
  }
}

// The numbers follow XmlPicture's table, not the enum order: character data takes 4 though
// declared after other markup, and xkQuotedText falls to the default 13 like any unlisted kind.
int XmlPictureIndex(TXmlNodeKind kind) {
  switch (kind) {
  case xkElement:
    return 1;
  case xkComment:
    return 2;
  case xkCData:
    return 3;
  case xkDeclaration:
    return 5;
  case xkStylesheet:
    return 6;
  case xkDocType:
    return 7;
  case xkDtdElement:
    return 8;
  case xkAttList:
    return 9;
  case xkEntity:
    return 10;
  case xkNotation:
    return 11;
  case xkOtherMarkup:
    return 12;
  case xkCharData:
    return 4;
  default:
    return 13;
  }
}

QIcon XmlPicture(int pictureIndex) {
  // Index 0 is the attribute picture and 1 to 13 follow XmlPictureIndex; the document-type kinds 7
  // to 11 share one icon, as do 12 and 13.
  static const char *const names[] = {"xml-attribute", "xml-element",     "xml-comment",    "xml-cdata",
                                      "xml-text",      "xml-declaration", "xml-stylesheet", "xml-doctype",
                                      "xml-doctype",   "xml-doctype",     "xml-doctype",    "xml-doctype",
                                      "xml-markup",    "xml-markup"};
  constexpr int count = int(std::size(names));
  // Made once: trees of many thousand nodes ask for them item by item.
  static const std::array<QIcon, count> pictures = [&] {
    std::array<QIcon, count> result;
    for (int i = 0; i < count; ++i)
      result[size_t(i)] = OwnIcon(QString::fromLatin1(names[i]));
    return result;
  }();
  // A negative or too large index shows the fallback picture of 13 instead of reading past the
  // table.
  if (pictureIndex < 0 || pictureIndex >= count)
    pictureIndex = 13;
  return pictures[size_t(pictureIndex)];
}

QString ReadableName(const QString &name) {
  QString result = name;
  // Only ASCII letters change case, so "ÉTAT" becomes "État": É keeps its case and, not being a to
  // z, is not upper-cased at the start either.
  for (QChar &c : result)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      c = QChar(c.unicode() + ('a' - 'A'));
  if (!result.isEmpty() && result[0] >= QLatin1Char('a') && result[0] <= QLatin1Char('z'))
    result[0] = QChar(result[0].unicode() - ('a' - 'A'));
  return result;
}

bool IsTextOnly(const QDomNode &node) {
  if (!node.isElement())
    return false;
  // An element with no children counts as text-only; one comment, CDATA section or child element
  // makes it false.
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
    if (child.nodeType() != QDomNode::TextNode)
      return false;
  return true;
}

bool IsSingle(const QDomNode &node) { return IsTextOnly(node) && node.attributes().isEmpty(); }

QString NodeName(const QDomNode &node) { return node.nodeName(); }

QString NodeValue(const QDomNode &node) {
  switch (node.nodeType()) {
  case QDomNode::ElementNode:
    return IsTextOnly(node) ? node.toElement().text() : QString();
  case QDomNode::DocumentTypeNode: {
    const QDomDocumentType type = node.toDocumentType();
    QStringList ids;
    if (!type.publicId().isEmpty())
      ids << type.publicId();
    if (!type.systemId().isEmpty())
      ids << type.systemId();
    return ids.join(QLatin1Char(' '));
  }
  default:
    return node.nodeValue();
  }
}

bool CanRename(const QDomNode &node) {
  // Instructions with the targets "xml" and "xml-stylesheet" cannot be renamed; comments, text and
  // document types never can.
  return node.isElement() || (node.isProcessingInstruction() && XmlNodeKind(node) == xkOtherMarkup);
}

bool CanSetValue(const QDomNode &node) {
  switch (node.nodeType()) {
  case QDomNode::ElementNode:
    return IsTextOnly(node);
  case QDomNode::CommentNode:
  case QDomNode::CDATASectionNode:
  case QDomNode::TextNode:
  case QDomNode::ProcessingInstructionNode:
    return true;
  default:
    return false;
  }
}

void SetNodeValue(QDomNode &node, const QString &value) {
  if (node.isElement()) {
    // All children go first, so setting an empty value leaves the element with no child at all
    // rather than an empty text node.
    while (!node.firstChild().isNull())
      node.removeChild(node.firstChild());
    if (!value.isEmpty())
      node.appendChild(node.ownerDocument().createTextNode(value));
    return;
  }
  node.setNodeValue(value);
}

QList<QDomNode> ShownChildren(const QDomNode &node, bool hideSingle) {
  QList<QDomNode> result;
  if (IsTextOnly(node))
    return result;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
    if (!(hideSingle && child.isElement() && IsSingle(child)))
      result << child;
  return result;
}

// Applies the same filter as ShownChildren but stops at the first shown child; the two filters
// must stay identical.
bool HasShownChildren(const QDomNode &node, bool hideSingle) {
  if (IsTextOnly(node))
    return false;
  for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
    if (!(hideSingle && child.isElement() && IsSingle(child)))
      return true;
  return false;
}

// An explicit stack replaces recursion: each node taken from it loses those children that have
// children of their own, and these go on the stack; leaf children stay attached and are freed with
// their parent, only one level deep.
void ReleaseTree(const QDomNode &node) {
  std::vector<QDomNode> pending{node};
  while (!pending.empty()) {
    QDomNode next = std::move(pending.back());
    pending.pop_back();
    // A child out of its parent finds its document at once: each removal costs the
    // same at any depth.
    for (QDomNode child = next.firstChild(); !child.isNull();) {
      // Read before the removal, because a removed child no longer has a next sibling.
      const QDomNode following = child.nextSibling();
      if (child.hasChildNodes()) {
        next.removeChild(child);
        pending.push_back(child);
      }
      child = following;
    }
  }
}

namespace {
bool IsNameStart(char32_t c) {
  return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
} // namespace

bool IsValidXmlName(const QString &name) {
  const QList<uint> codes = name.toUcs4();
  // The empty name fails, and the first character must pass the stricter start test: "1abc" and
  // "-x" are refused while "a1" and "a-x" pass.
  if (codes.isEmpty() || !IsNameStart(codes.first()))
    return false;
  for (uint c : codes)
    if (!IsNameChar(c))
      return false;
  // toUcs4 turns a lone surrogate into U+FFFD, which is a name character.
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (name[i].isHighSurrogate() && (i + 1 >= name.size() || !name[i + 1].isLowSurrogate()))
      return false;
    if (name[i].isLowSurrogate() && (i == 0 || !name[i - 1].isHighSurrogate()))
      return false;
  }
  return true;
}

bool IsValidXmlText(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD)
      return false;
    if (c == 0xFFFE || c == 0xFFFF)
      return false;
    // A valid pair is stepped over as one character; a low surrogate met alone, or a high one at
    // the end, fails.
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
        return false;
      ++i;
    } else if (QChar::isLowSurrogate(c)) {
      return false;
    }
  }
  return true;
}

QString ValueProblem(const QDomNode &node, const QString &value) {
  if (!IsValidXmlText(value))
    return QStringLiteral("The text holds characters that XML does not allow.");
  // A trailing hyphen would be written as "--->", so it is refused like "--" anywhere.
  if (node.isComment() && (value.contains(QLatin1String("--")) || value.endsWith(QLatin1Char('-'))))
    return QStringLiteral("A comment cannot hold \"--\" or end with \"-\".");
  if (node.isProcessingInstruction() && value.contains(QLatin1String("?>")))
    return QStringLiteral("A processing instruction cannot hold \"?>\".");
  return QString();
}

QString ShownValue(const QString &value) {
  QString shown = value.left(kShownValueChars);
  for (QChar &c : shown)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
      c = QLatin1Char(' ');
  // The ellipsis appears only when characters were cut: a 300-character value shows as its first
  // 256 plus "…", while one of exactly 256 shows whole.
  if (value.size() > kShownValueChars)
    shown += QChar(0x2026);
  return shown;
}
