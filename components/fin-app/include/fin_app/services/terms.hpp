// fin_app/services/terms.hpp: which version of the terms of use the user accepted, and on which
// day. Kept in the setting "terms_accepted"; an erase of all data leaves it.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::terms {

inline constexpr std::string_view kSetting = "terms_accepted";
inline constexpr std::size_t kMaxVersionBytes = 64;

struct TermsAcceptance {
  std::string version;      // 1 to 64 bytes, trimmed
  std::string accepted_on;  // "%Y-%m-%d"
  bool operator==(const TermsAcceptance&) const = default;
};

// {"version","acceptedOn"}.
fin_core::json::OrderedJson to_json(const TermsAcceptance& acceptance);
// None for text that is not such a record.
std::optional<TermsAcceptance> read(std::string_view text);

// Stores the trimmed version (1 to 64 bytes) with today's day, replacing any earlier one.
Result<terms::TermsAcceptance> accept_terms(App& app, std::string_view version);

// None when nothing was accepted or the stored value does not read.
Result<std::optional<terms::TermsAcceptance>> terms_acceptance(const App& app);

}  // namespace fin_app::terms
