#pragma once

#include <QString>

// Root of the classes the class registry creates by name: gives every object its
// actual class name at run time, for messages that name the real type.
class TObject {
public:
  virtual ~TObject() = default;
  // The dynamic class name, "TDB2DBHelper" for a TDB2DBHelper seen as a TDBHelper.
  QString ClassName() const;
};

// A registry class built with an owner component. The owner is only remembered:
// objects are freed by whoever holds them (std::unique_ptr), never by the owner.
class TComponent : public TObject {
public:
  explicit TComponent(TComponent *owner = nullptr) : FOwner(owner) {}
  TComponent *Owner() const { return FOwner; }

private:
  TComponent *FOwner;
};
