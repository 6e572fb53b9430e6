#pragma once

#include <utility>

// Installs a value into one of the program's process-wide hooks (how a lower layer
// reaches what an upper layer or a test supplies) for the life of the scope; the
// value that was there before comes back when the scope goes. Nothing installed
// this way can outlive its installer, even when a test fails half way.
template <class T> class THookScope {
public:
  THookScope(T &hook, T value) : FHook(hook), FPrevious(std::exchange(hook, std::move(value))) {}
  ~THookScope() { FHook = std::move(FPrevious); }
  THookScope(const THookScope &) = delete;
  THookScope &operator=(const THookScope &) = delete;

private:
  T &FHook;
  T FPrevious;
};
