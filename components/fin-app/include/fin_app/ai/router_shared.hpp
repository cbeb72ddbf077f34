// fin_app/ai/router_shared.hpp: the state the AI router shares with the books' context (the last
// cloud notice, the household's names to mask). Kept apart from ospreyai.hpp so that the context
// does not rebuild its every user when the router or the AI settings change.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fin_core/guarded.hpp"

namespace fin_app::ospreyai {

// "unreachable", "busy", "paused", "too_large", "bad_answer" or "no_local", and its sentence.
struct AiNotice {
  std::string kind;
  std::string message;
  bool operator==(const AiNotice&) const = default;
};
nlohmann::ordered_json to_json(const AiNotice& notice);  // {"kind","message"}

// Shared by the application and every router built from it; copies share the parts, each
// behind its own lock.
class RouterShared {
 public:
  void set_notice(std::optional<AiNotice> notice) const;
  void clear_notice() const { set_notice(std::nullopt); }
  std::optional<AiNotice> notice() const;
  void set_names(std::vector<std::string> names) const;
  std::vector<std::string> names() const;

 private:
  std::shared_ptr<fin_core::Guarded<std::optional<AiNotice>>> notice_ =
      std::make_shared<fin_core::Guarded<std::optional<AiNotice>>>();
  std::shared_ptr<fin_core::Guarded<std::vector<std::string>>> names_ =
      std::make_shared<fin_core::Guarded<std::vector<std::string>>>();
};

}  // namespace fin_app::ospreyai
