#pragma once

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

// Runs code for a window: an exception it raises is logged and shown to the user in
// an error box (an abort passes silently). Answers whether code ran to its end.
bool RunGuarded(const std::function<void()> &code);

// QObject::connect for slots that may raise: the slot runs through RunGuarded, so an
// exception never leaves it into Qt's event loop. slot is a member function of
// context or any callable; like Qt's, it may take fewer arguments than the signal
// gives (all or none).
template <class TSender, class TSignal, class TContext, class TSlot>
QMetaObject::Connection GuardedConnect(const TSender *sender, TSignal signal, TContext *context, TSlot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection) {
  return QObject::connect(
      sender, signal, context,
      [context, slot](auto &&...args) {
        RunGuarded([&] {
          if constexpr (std::is_member_function_pointer_v<TSlot>) {
            if constexpr (std::is_invocable_v<TSlot, TContext *, decltype(args)...>)
              std::invoke(slot, context, std::forward<decltype(args)>(args)...);
            else
              std::invoke(slot, context);
          } else if constexpr (std::is_invocable_v<TSlot, decltype(args)...>) {
            std::invoke(slot, std::forward<decltype(args)>(args)...);
          } else {
            std::invoke(slot);
          }
        });
      },
      type);
}
