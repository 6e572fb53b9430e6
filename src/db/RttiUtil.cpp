/*
 * Keeps a process-wide table from qualified class names to maker functions, and builds objects by
 * those names. Each name holds either a plain-object maker or a component maker, and registering a
 * name again replaces its maker. A name that was never registered is logged as an error and raises
 * EGravelin. CreateObject accepts either kind of maker, while CreateComponent needs a component
 * maker.
 */
#include "db/RttiUtil.h"

#include "log/Logger.h"

#include <QHash>

namespace {
struct TEntry {
  TRttiUtil::TObjectMaker Object;
  TRttiUtil::TComponentMaker Component;
};

struct TRegistry {
  QHash<QString, TEntry> Entries;
  // Names in the order they were first registered; registering a name again keeps its place.
  QStringList Order;
};

TRegistry &Registry() {
  // A function-local static is built on first use, so registrations made during other static
  // initialisation find it ready.
  static TRegistry registry;
  return registry;
}

const TEntry &Find(const QString &qualifiedName) {
  const auto it = Registry().Entries.constFind(qualifiedName);
  if (it == Registry().Entries.constEnd()) {
    const QString message = QStringLiteral("Can not find class type: ") + qualifiedName;
    TLog::Global()->Error(message);
    throw EGravelin(message);
  }
  return *it;
}

void Record(const QString &qualifiedName, TEntry entry) {
  if (!Registry().Entries.contains(qualifiedName))
    Registry().Order << qualifiedName;
  Registry().Entries.insert(qualifiedName, std::move(entry));
}
} // namespace

void TRttiUtil::RegisterObjectClass(const QString &qualifiedName, TObjectMaker maker) {
  Record(qualifiedName, TEntry{std::move(maker), nullptr});
}

void TRttiUtil::RegisterComponentClass(const QString &qualifiedName, TComponentMaker maker) {
  Record(qualifiedName, TEntry{nullptr, std::move(maker)});
}

bool TRttiUtil::IsRegistered(const QString &qualifiedName) {
  return Registry().Entries.contains(qualifiedName);
}

QStringList TRttiUtil::RegisteredNames() { return Registry().Order; }

std::unique_ptr<TObject> TRttiUtil::CreateObject(const QString &qualifiedName) {
  const TEntry &entry = Find(qualifiedName);
  if (entry.Object)
    return std::unique_ptr<TObject>(entry.Object());
  // A component asked for as a plain object is built without an owner.
  return std::unique_ptr<TObject>(entry.Component(nullptr));
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponent(const QString &qualifiedName, TComponent *owner) {
  const TEntry &entry = Find(qualifiedName);
  if (entry.Component)
    return std::unique_ptr<TComponent>(entry.Component(owner));
  // The object is built only to report its real class name, and the unique_ptr frees it while the
  // throw unwinds.
  std::unique_ptr<TObject> object(entry.Object());
  throw EGravelin(QStringLiteral("Cast Error: TObject to TComponent, Real type: ") + object->ClassName());
}
