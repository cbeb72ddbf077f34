// fin_core/ports/notifier.hpp: system notifications, which the desktop program shows through
// the desktop's notification service; tests hand in a recorder.
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_core::ports {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Hands one notification to the system and returns; the error is the service's description.
  [[nodiscard]] virtual tl::expected<void, std::string> show(std::string_view title,
                                                             std::string_view body) = 0;
};

}  // namespace fin_core::ports
