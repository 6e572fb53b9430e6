/*
 * Remembers each element's attribute order in a map keyed by the address of the node all its QDom
 * handles share. Any handle to the same element therefore finds the same list. Names merges that
 * list with the element's current attributes.
 */
#include "viewers/XmlAttributeOrder.h"

#include <QDomNamedNodeMap>

namespace {
// Reaches the private node that QDom keeps protected.
struct TNodeIdentity : QDomNode {
  // A pointer to the protected member, named through the derived type, may be taken; applied to a
  // plain QDomNode, it reads that handle's private-node pointer.
  static const void *Of(const QDomNode &node) { return node.*(&TNodeIdentity::impl); }
};
} // namespace

const void *NodeIdentity(const QDomNode &node) { return TNodeIdentity::Of(node); }

QStringList TXmlAttributeOrder::Names(const QDomElement &element) const {
  const QDomNamedNodeMap attributes = element.attributes();
  QStringList result;
  // Kept names come first, skipping any the element no longer has and any repeats.
  const auto kept = FNames.find(TNodeIdentity::Of(element));
  if (kept != FNames.end())
    for (const QString &name : kept->second)
      if (attributes.contains(name) && !result.contains(name))
        result << name;
  // The rest follow in QDom's order: with a kept order [b, a] and attributes a, b, c the result is
  // [b, a, c].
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

// Drops the element's entry; SetNames for it afterwards starts a new one.
void TXmlAttributeOrder::Forget(const QDomElement &element) { FNames.erase(TNodeIdentity::Of(element)); }
