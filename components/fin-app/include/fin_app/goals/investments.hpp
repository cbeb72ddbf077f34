// fin_app/goals/investments.hpp: the household's investment holdings list (the setting
// "investments.holdings", in the user's order) and the assets that are kept as accounts of their
// own (a car, crypto, property, ...).
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_ingest/holdings.hpp"
#include "fin_plan/investments.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::investments {

using fin_plan::investments::Holding;

inline constexpr std::string_view kSetting = "investments.holdings";
inline constexpr std::size_t kMaxHoldings = 200;

// An asset kind the page offers, and the account kind it is stored as. The label becomes the
// account's institution text.
struct AssetKind {
  std::string_view label;
  std::string_view account_kind;
};
inline constexpr std::array<AssetKind, 7> kAssetKinds{{
    {"Vehicle", "other"},
    {"Crypto", "other"},
    {"Private stock", "other"},
    {"Collectible", "other"},
    {"Precious metals", "other"},
    {"Property", "property"},
    {"Other asset", "other"},
}};

// "Keep it to 200 holdings or fewer.", then "Give every holding a name." for a name that is
// blank after trimming. An empty list passes.
Result<void> check_holdings(std::span<const Holding> holdings);

// The list as the setting keeps it: a compact JSON array in list order.
std::string write_list(std::span<const Holding> holdings);
// The reader's message when the text is not a JSON array of holdings.
[[nodiscard]] tl::expected<std::vector<Holding>, std::string> read_list(std::string_view text);

// A holding read from an exported file, with no ticker, share count, price or price day.
Holding from_parsed(const fin_ingest::holdings::ParsedHolding& parsed);

// Absent or empty: none. A list that does not read gives the reader's message.
Result<std::vector<fin_plan::investments::Holding>> holdings(const App& app);

// Replaces the stored list, exactly as given, once check_holdings passes.
Result<void> save_holdings(App& app, std::span<const fin_plan::investments::Holding> holdings);

// The holdings of an exported file, for review; nothing is stored.
Result<std::vector<fin_plan::investments::Holding>> parse_holdings(const App& app,
                                                                   std::string_view text);

// Adds an asset of one of the asset kind labels as an account of its own, its value as the
// opening amount. Every refusal leaves the store as it was.
Result<void> add_holding(App& app, std::string_view name, std::string_view kind,
                         std::int64_t value_cents);

}  // namespace fin_app::investments
