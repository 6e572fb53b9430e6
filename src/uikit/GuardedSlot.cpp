/*
 * Catches EAbort (no message), any std::exception (its own message) and anything else (a fixed
 * text), answering false for each.
 */
#include "uikit/GuardedSlot.h"

#include "uikit/UIUtil.h"
#include "util/Exception.h"

bool RunGuarded(const std::function<void()> &code) {
  try {
    code();
    return true;
  } catch (const EAbort &) {
  } catch (const std::exception &e) {
    ShowAppError(e);
  } catch (...) {
    ShowAppError(QStringLiteral("An unknown error occurred."));
  }
  return false;
}
