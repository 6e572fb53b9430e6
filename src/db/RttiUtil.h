#pragma once

#include "util/Exception.h"
#include "util/RttiObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <type_traits>

// The class registry: kind-specific classes recorded under qualified names
// ("UDB2DBHelper.TDB2DBHelper") at start-up and created by name later. A class
// that exists but was not registered cannot be created by name.
class TRttiUtil {
public:
  using TObjectMaker = std::function<TObject *()>;
  using TComponentMaker = std::function<TComponent *(TComponent *owner)>;

  // Records T under qualifiedName: a TComponent descendant is built with its owner,
  // any other TObject without arguments. A second registration of a name replaces
  // the first.
  template <class T> static void RegisterClass(const QString &qualifiedName) {
    static_assert(std::is_base_of_v<TObject, T>, "registered classes derive from TObject");
    if constexpr (std::is_base_of_v<TComponent, T>)
      RegisterComponentClass(qualifiedName, [](TComponent *owner) -> TComponent * { return new T(owner); });
    else
      RegisterObjectClass(qualifiedName, []() -> TObject * { return new T(); });
  }
  static void RegisterObjectClass(const QString &qualifiedName, TObjectMaker maker);
  static void RegisterComponentClass(const QString &qualifiedName, TComponentMaker maker);
  static bool IsRegistered(const QString &qualifiedName);
  // The qualified names in registration order.
  static QStringList RegisteredNames();

  // Unknown names raise (and log at error level) "Can not find class type: " + name.
  static std::unique_ptr<TObject> CreateObject(const QString &qualifiedName);
  static std::unique_ptr<TComponent> CreateComponent(const QString &qualifiedName, TComponent *owner);

  // Typed forms: the created object must be a T (named baseName in messages), else
  // "Cast Error: TObject to <baseName>, Real type: <class>" (TComponent for components).
  template <class T>
  static std::unique_ptr<T> CreateObjectAs(const QString &qualifiedName, const QString &baseName) {
    std::unique_ptr<TObject> object = CreateObject(qualifiedName);
    return Cast<T>(std::move(object), QStringLiteral("TObject"), baseName);
  }
  template <class T>
  static std::unique_ptr<T> CreateComponentAs(const QString &qualifiedName, TComponent *owner,
                                              const QString &baseName) {
    std::unique_ptr<TObject> component = CreateComponent(qualifiedName, owner);
    return Cast<T>(std::move(component), QStringLiteral("TComponent"), baseName);
  }

private:
  template <class T>
  static std::unique_ptr<T> Cast(std::unique_ptr<TObject> object, const QString &declared,
                                 const QString &baseName) {
    if (auto *typed = dynamic_cast<T *>(object.get())) {
      object.release();
      return std::unique_ptr<T>(typed);
    }
    throw EGravelin(QStringLiteral("Cast Error: ") + declared + QStringLiteral(" to ") + baseName +
                    QStringLiteral(", Real type: ") + object->ClassName());
  }
};
