#include "viewers/XmlAttributeOrder.h"

#include <QDomNamedNodeMap>

namespace {
// Reaches the private node that QDom keeps protected.
struct TNodeIdentity : QDomNode {
  static const void *Of(const QDomNode &node) { return node.*(&TNodeIdentity::impl); }
};
} // namespace

const void *NodeIdentity(const QDomNode &node) { return TNodeIdentity::Of(node); }

QStringList TXmlAttributeOrder::Names(const QDomElement &element) const {
  const QDomNamedNodeMap attributes = element.attributes();
  QStringList result;
  const auto kept = FNames.find(TNodeIdentity::Of(element));
  if (kept != FNames.end())
    for (const QString &name : kept->second)
      if (attributes.contains(name) && !result.contains(name))
        result << name;
  for (int i = 0; i < attributes.count(); ++i) {
    const QString name = attributes.item(i).nodeName();
    if (!result.contains(name))
      result << name;
  }
  return result;
}

void TXmlAttributeOrder::SetNames(const QDomElement &element, const QStringList &names) {
  FNames[TNodeIdentity::Of(element)] = names;
}

void TXmlAttributeOrder::Forget(const QDomElement &element) { FNames.erase(TNodeIdentity::Of(element)); }

void TXmlAttributeOrder::CopyTree(const QDomNode &from, const QDomNode &to) {
  const QList<QDomElement> source = ElementsInOrder(from);
  const QList<QDomElement> target = ElementsInOrder(to);
  for (qsizetype i = 0; i < source.size() && i < target.size(); ++i)
    SetNames(target[i], Names(source[i]));
}

QList<QDomElement> ElementsInOrder(const QDomNode &node) {
  QList<QDomElement> result;
  if (node.isNull())
    return result;
  // Iterative walk: documents may nest deeper than the stack allows.
  QDomNode current = node;
  while (!current.isNull()) {
    if (current.isElement())
      result << current.toElement();
    if (!current.firstChild().isNull()) {
      current = current.firstChild();
      continue;
    }
    while (!current.isNull() && current != node && current.nextSibling().isNull())
      current = current.parentNode();
    if (current.isNull() || current == node)
      break;
    current = current.nextSibling();
  }
  return result;
}
