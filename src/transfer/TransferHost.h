#pragma once

#include "util/HookScope.h"

class TDBObjectFactory;
class TLobObjectFactory;

// What the transfer engine and the task runners need of the program that runs
// them: the current connection's object factory and the factory of converters.
// The application installs itself at
// start-up; library code run without one (tests, tools) finds none.
class TTransferHost {
public:
  virtual ~TTransferHost() = default;
  // The object factory of the current connection, or none.
  virtual TDBObjectFactory *CurrentDBObjectFactory() const = 0;
  // The factory of importers and exporters, or none before start-up made it.
  virtual const TLobObjectFactory *CurrentLobObjectFactory() const = 0;

  // The installed host, or none.
  static TTransferHost *Installed();
  // Installs host for the life of the object.
  class TScope : public THookScope<TTransferHost *> {
  public:
    explicit TScope(TTransferHost *host);
  };
};
