#pragma once

// Owners of ODBC handles. The header keeps the ODBC headers out of the layer's
// public headers: a handle is a plain pointer to the callers.

#include <memory>

namespace Odbc {
void FreeEnvironment(void *handle);
// Disconnects (harmless when not connected) and frees the connection handle.
void FreeConnection(void *handle);
// Closes an open cursor and frees the statement handle.
void FreeStatement(void *handle);

template <void (*Free)(void *)> struct THandleFree {
  void operator()(void *handle) const { Free(handle); }
};
using TEnvHandle = std::unique_ptr<void, THandleFree<FreeEnvironment>>;
using TDbcHandle = std::unique_ptr<void, THandleFree<FreeConnection>>;
using TStmtHandle = std::unique_ptr<void, THandleFree<FreeStatement>>;
} // namespace Odbc
