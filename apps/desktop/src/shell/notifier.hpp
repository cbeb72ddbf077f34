// notifier.hpp: the shell's system notifications.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace marlow_desktop_lib::shell {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Hands one notification to the system and returns; the error is the service's description.
  [[nodiscard]] virtual tl::expected<void, std::string> show(std::string_view title,
                                                             std::string_view body) = 0;
};

// The desktop's notification service (org.freedesktop.Notifications on the session bus),
// reached on each call, so a bus that comes later is still found.
std::unique_ptr<Notifier> desktop_notifier();

}  // namespace marlow_desktop_lib::shell
