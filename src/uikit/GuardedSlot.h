#pragma once

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

// Runs code for a window: an exception it raises is logged and shown to the user in
// an error box (an abort passes silently). Answers whether code ran to its end.
bool RunGuarded(const std::function<void()> &code);

namespace GuardedSlotDetail {
// Whether slot takes these arguments: a member function of the context object, or
// any callable.
template <class TSlot, class TContext, class... TArgs> constexpr bool Takes() {
  if constexpr (std::is_member_function_pointer_v<TSlot>)
    return std::is_invocable_v<TSlot, TContext *, TArgs...>;
  else
    return std::is_invocable_v<TSlot, TArgs...>;
}

template <class TSlot, class TContext, class... TArgs>
void Call(const TSlot &slot, TContext *context, TArgs &&...args) {
  if constexpr (std::is_member_function_pointer_v<TSlot>)
    std::invoke(slot, context, std::forward<TArgs>(args)...);
  else
    std::invoke(slot, std::forward<TArgs>(args)...);
}
} // namespace GuardedSlotDetail

// QObject::connect for slots that may raise: the slot runs through RunGuarded, so an
// exception never leaves it into Qt's event loop. slot is a member function of
// context or any callable; like Qt's, it may take fewer arguments than the signal
// gives (the first ones, as many as it takes).
template <class TSender, class TSignal, class TContext, class TSlot>
QMetaObject::Connection GuardedConnect(const TSender *sender, TSignal signal, TContext *context, TSlot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
  using namespace GuardedSlotDetail;
  // Viable only for the arguments the slot takes (all the signal's, or none), so
  // Qt's look at how many arguments the functor takes never meets a call that
  // cannot compile.
  return QObject::connect(
      sender, signal, context,
      [ context, slot ](auto &&...args) -> void requires(Takes<TSlot, TContext, decltype(args)...>()) {
        RunGuarded([&] { Call(slot, context, std::forward<decltype(args)>(args)...); });
      },
      type);
}
