/*
 * Holds the current error presenter in a function-local static, which TErrorPresenterScope
 * replaces for its lifetime. ShowErrorMessage calls the presenter when one is set; otherwise it
 * prints the message to standard error in the local encoding.
 */
#include "log/ErrorPresenter.h"

#include <cstdio>

namespace {
TErrorPresenter &Presenter() {
  static TErrorPresenter presenter;
  return presenter;
}
} // namespace

TErrorPresenterScope::TErrorPresenterScope(TErrorPresenter presenter)
    : THookScope(Presenter(), std::move(presenter)) {}

void ShowErrorMessage(const QString &message) {
  if (Presenter()) {
    Presenter()(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
