#pragma once

#include <QDomElement>
#include <QStringList>

#include <unordered_map>

// The order of each element's attributes. QDom keeps attributes unordered; this
// keeps the order they were read in and the moves the user makes, so that the
// attribute list and the written document follow it.
class TXmlAttributeOrder {
public:
  // The element's attribute names: the kept order first (names it no longer has
  // left out), then the others in QDom's order.
  QStringList Names(const QDomElement &element) const;
  void SetNames(const QDomElement &element, const QStringList &names);
  void Forget(const QDomElement &element);
  void Clear() { FNames.clear(); }

private:
  std::unordered_map<const void *, QStringList> FNames;
};

// The identity of a node (QDom nodes are handles sharing one private node); stable
// while the node lives.
const void *NodeIdentity(const QDomNode &node);
