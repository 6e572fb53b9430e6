#include "log/ErrorPresenter.h"

#include <cstdio>

namespace {
TErrorPresenter &Presenter() {
  static TErrorPresenter presenter;
  return presenter;
}
} // namespace

void SetErrorPresenter(TErrorPresenter presenter) { Presenter() = std::move(presenter); }

void ShowErrorMessage(const QString &message) {
  if (Presenter()) {
    Presenter()(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
