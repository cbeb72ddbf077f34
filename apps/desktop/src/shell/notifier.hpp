// notifier.hpp: the shell's system notifications.
#pragma once
#include <memory>

#include "fin_core/ports/notifier.hpp"

namespace marlow_desktop_lib::shell {

// The desktop's notification service (org.freedesktop.Notifications on the session bus),
// reached on each call, so a bus that comes later is still found.
std::unique_ptr<fin_core::ports::Notifier> desktop_notifier();

}  // namespace marlow_desktop_lib::shell
