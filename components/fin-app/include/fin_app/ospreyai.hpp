// fin_app/ospreyai.hpp: the cloud side of the AI router as the application sees it, and the
// router's shared state.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include <memory>

#include "fin_core/guarded.hpp"

namespace fin_app::ospreyai {

// A failed cloud task: the service's code and message.
struct CloudFailure {
  std::string code;
  std::string message;
  bool operator==(const CloudFailure&) const = default;
};

class CloudBackend {
 public:
  virtual ~CloudBackend() = default;
  virtual tl::expected<std::string, CloudFailure> complete_task(std::string_view task_id,
                                                                std::string_view input) = 0;
};

// What the per-feature router records; filled in by the router itself.
struct RouterState {};
struct RouterEntry {};
struct RouterNotice {};

// The router's three shared parts, each behind its own mutex so that threads holding a cloned
// handle need not take the application lock.
struct RouterShared {
  std::shared_ptr<fin_core::Guarded<RouterState>> state =
      std::make_shared<fin_core::Guarded<RouterState>>();
  std::shared_ptr<fin_core::Guarded<std::vector<RouterEntry>>> entries =
      std::make_shared<fin_core::Guarded<std::vector<RouterEntry>>>();
  std::shared_ptr<fin_core::Guarded<std::optional<RouterNotice>>> notice =
      std::make_shared<fin_core::Guarded<std::optional<RouterNotice>>>();
  // The household's people's names, which the cloud side masks in what it is sent.
  std::shared_ptr<fin_core::Guarded<std::vector<std::string>>> member_names =
      std::make_shared<fin_core::Guarded<std::vector<std::string>>>();
};

}  // namespace fin_app::ospreyai
