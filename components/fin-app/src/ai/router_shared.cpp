// router_shared.cpp: see router_shared.hpp.
#include "fin_app/ai/router_shared.hpp"

namespace fin_app::ospreyai {

// Turns a notice into JSON and gives access to the notice and names held behind pointers. Setters
// are const because they replace the pointed-to value, not a member; getters hand back a copy made
// inside the with call.
nlohmann::ordered_json to_json(const AiNotice& notice) {
  return {{"kind", notice.kind}, {"message", notice.message}};
}

void RouterShared::set_notice(std::optional<AiNotice> notice) const {
  notice_->with([&](std::optional<AiNotice>& held) { held = std::move(notice); });
}

std::optional<AiNotice> RouterShared::notice() const {
  return notice_->with([](std::optional<AiNotice>& held) { return held; });
}

void RouterShared::set_names(std::vector<std::string> names) const {
  names_->with([&](std::vector<std::string>& held) { held = std::move(names); });
}

std::vector<std::string> RouterShared::names() const {
  return names_->with([](std::vector<std::string>& held) { return held; });
}

}  // namespace fin_app::ospreyai
