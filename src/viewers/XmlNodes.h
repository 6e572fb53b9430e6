#pragma once

#include <QDomNode>
#include <QIcon>
#include <QList>
#include <QString>

// The kinds of node the XML tree tells apart, in the order that gives their
// pictures (see XmlPictureIndex).
enum TXmlNodeKind {
  xkElement,
  xkComment,
  xkCData,
  xkDeclaration,
  xkStylesheet,
  xkDocType,
  xkDtdElement,
  xkAttList,
  xkEntity,
  xkNotation,
  xkOtherMarkup,
  xkQuotedText,
  xkCharData,
  xkUnknown
};

// The kind of a DOM node: the "xml" processing instruction is the declaration,
// "xml-stylesheet" the stylesheet; other instructions and entity references are
// other markup.
TXmlNodeKind XmlNodeKind(const QDomNode &node);
// The tree's picture of a kind; 0 is the picture of attribute rows.
int XmlPictureIndex(TXmlNodeKind kind);
QIcon XmlPicture(int pictureIndex);

// The letters A to Z lower-cased, then the first character upper-cased when it is
// a letter a to z ("bookTitle" -> "Booktitle"); for display only.
QString ReadableName(const QString &name);

// An element whose children are all text nodes (or that has none): its text is its
// value and it shows no children.
bool IsTextOnly(const QDomNode &node);
// An element without attributes whose only content is its value.
bool IsSingle(const QDomNode &node);
// The name shown in "Tag": the element's or instruction's name, else QDom's
// "#comment", "#text", ...
QString NodeName(const QDomNode &node);
// The node's value: a text-only element's text, a comment's or text's or
// instruction's data, a document type's identifiers; empty for other elements.
QString NodeValue(const QDomNode &node);
// Longer values are shortened in the tree and the attribute list (the element
// source shows them whole).
constexpr int kShownValueChars = 256;
// A value as the lists show it: on one line, shortened with an ellipsis.
QString ShownValue(const QString &value);
// Whether the node's name / value can be changed in place.
bool CanRename(const QDomNode &node);
bool CanSetValue(const QDomNode &node);
// Sets a value the node can take (CanSetValue, ValidValue).
void SetNodeValue(QDomNode &node, const QString &value);
// The children the tree shows: a text-only element shows none; with hideSingle,
// single child elements are left out.
QList<QDomNode> ShownChildren(const QDomNode &node, bool hideSingle);
bool HasShownChildren(const QDomNode &node, bool hideSingle);

// Takes the tree below node apart from the top down, so that each node is freed on
// its own: QDom frees a node's children from the node's destructor, a call per
// level, which a document nested deep enough overflows. Nodes that still have
// other handles stay, without their children.
void ReleaseTree(const QDomNode &node);

// An XML name (for elements, attributes and instruction targets).
bool IsValidXmlName(const QString &name);
// Characters that XML 1.0 allows in a document.
bool IsValidXmlText(const QString &text);
// A value the node can keep and write out again: valid characters, a comment
// without "--" and not ending in "-", an instruction without "?>". Answers the
// reason when it cannot.
QString ValueProblem(const QDomNode &node, const QString &value);
