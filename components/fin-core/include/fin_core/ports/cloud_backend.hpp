// fin_core/ports/cloud_backend.hpp: the maker's cloud AI service as the AI router reaches it.
// The desktop implements it over the cloud client; shared and called from any thread.
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_core::ports {

// A failed cloud task: "OFFLINE", "RATE", "PAUSED", "TOO_LARGE", "INVALID" or "REFUSED", and the
// sentence for the person.
struct CloudFailure {
  std::string code;
  std::string message;
  bool operator==(const CloudFailure&) const = default;
};

class CloudBackend {
 public:
  virtual ~CloudBackend() = default;
  [[nodiscard]] virtual tl::expected<std::string, CloudFailure> complete_task(
      std::string_view task_id, std::string_view prompt) = 0;
};

}  // namespace fin_core::ports
