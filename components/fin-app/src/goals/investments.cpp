// investments.cpp: the stored holdings list, holdings read from an exported file, and assets
// added as accounts of their own.
#include "fin_app/goals/investments.hpp"
#include "fin_app/text_limits.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "json_list.hpp"

namespace fin_app {

namespace investments {

namespace {

// The limit of an account's opening amount (either way).
constexpr std::int64_t kMaxValueCents = 100'000'000'000;

}  // namespace

// The save path runs this before it writes anything. An empty list passes, so saving no holdings
// is how the list is cleared. Names are trimmed only for the test: a name made of spaces is
// refused, but an accepted one keeps its spaces when stored.
Result<void> check_holdings(std::span<const Holding> holdings) {
  if (holdings.size() > kMaxHoldings)
    return fail(fmt::format("Keep it to {} holdings or fewer.", kMaxHoldings));
  for (const Holding& h : holdings)
    if (fin_core::text::trim_view(h.name).empty()) return fail("Give every holding a name.");
  return {};
}

std::string write_list(std::span<const Holding> holdings) {
  return json_list::write(holdings);
}

tl::expected<std::vector<Holding>, std::string> read_list(std::string_view text) {
  return json_list::read<Holding>(text, fin_plan::investments::holding_from_json);
}

Holding from_parsed(const fin_ingest::holdings::ParsedHolding& parsed) {
  Holding h;
  h.name = parsed.name;
  h.value_cents = parsed.value_cents.cents();
  // The reader's classes are the planner's, in the same order.
  h.asset_class = static_cast<fin_plan::investments::Class>(parsed.asset_class);
  h.expense_bp = parsed.expense_bp;
  h.single_stock = parsed.single_stock;
  return h;
}

using investments::Holding;

// A setting that was never stored and one holding empty text both mean no holdings. Text that
// doesn't parse is an error instead, so a damaged list isn't mistaken for an empty one.
Result<std::vector<Holding>> holdings(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(investments::kSetting)));
  if (!text || text->empty()) return std::vector<Holding>{};
  auto list = investments::read_list(*text);
  if (!list) return fail(list.error());
  // The list sits inside a different result type, so it must be moved out by hand or it would be
  // copied.
  return std::move(*list);
}

Result<void> save_holdings(App& app, std::span<const Holding> holdings) {
  if (auto ok = investments::check_holdings(holdings); !ok) return ok;
  return from_store(app.db().set_setting(investments::kSetting, investments::write_list(holdings)));
}

// This only converts the file's text and stores nothing. The count limit and the name check apply
// later, when the caller passes the list to save_holdings.
Result<std::vector<Holding>> parse_holdings(const App& /*app*/, std::string_view text) {
  auto parsed = fin_ingest::holdings::parse(text);
  if (!parsed) return fail(parsed.error().text());
  if (parsed->empty()) return fail("No holdings with a value were found in that file.");
  std::vector<Holding> out;
  out.reserve(parsed->size());
  for (const auto& row : *parsed) out.push_back(investments::from_parsed(row));
  return out;
}

Result<void> add_holding(App& app, std::string_view name, std::string_view kind,
                         std::int64_t value_cents) {
  const std::string trimmed = fin_core::text::trim(name);
  if (trimmed.empty()) return fail("Give it a name, such as \"2019 Honda Civic\".");
  MARLOW_TRY(text_limits::check_name(trimmed, "name"));

  const std::string label = fin_core::text::trim(kind);
  const auto& kinds = investments::kAssetKinds;
  // The typed kind may differ from the table in ASCII case. The account is later created with the
  // table's own label, so stored kinds keep one spelling.
  const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) {
    return fin_core::text::iequals_ascii(k.label, label);
  });
  if (found == kinds.end()) {
    std::string labels;
    // The separator goes in front of each label but the first, because labels is empty only on the
    // first pass.
    for (const auto& k : kinds) labels += (labels.empty() ? "" : ", ") + std::string(k.label);
    return fail(fmt::format("Choose one of: {}.", labels));
  }
  // Zero is accepted.
  if (value_cents < 0) return fail("A value can't be negative. Debts go in as loans or cards.");
  MARLOW_ASSIGN_OR_RETURN(auto accounts, accounts::list(app));
  // Assets share one list with the other accounts, so a new name is compared with them all. Case
  // is ignored: "honda civic" clashes with "Honda Civic".
  for (const AccountRow& a : accounts)
    if (fin_core::text::iequals_ascii(a.name, trimmed))
      return fail(fmt::format("You already have an account or holding called {}.", trimmed));
  // The opening amount's own limit, checked before the account exists so a refusal leaves
  // nothing behind.
  if (value_cents > investments::kMaxValueCents) return fail("That amount is too large.");
  // The account has to be created first, since the opening balance is set on the value this call
  // returns.
  MARLOW_ASSIGN_OR_RETURN(
      auto added, from_store(fin_db::accounts::add_account(app.db(), trimmed, found->account_kind,
                                                           found->label, std::nullopt)));
  return accounts::set_opening_balance(app, added.value, value_cents);
}

}  // namespace investments

}  // namespace fin_app
