#pragma once

#include "util/HookScope.h"

#include <QString>

#include <functional>

// How an error message reaches the user. The widget library installs a modal
// error dialog at start-up; without one (command-line mode, tests) the message
// goes to standard error.
using TErrorPresenter = std::function<void(const QString &message)>;
// Installs presenter for the life of the object.
class TErrorPresenterScope : public THookScope<TErrorPresenter> {
public:
  explicit TErrorPresenterScope(TErrorPresenter presenter);
};
void ShowErrorMessage(const QString &message);
