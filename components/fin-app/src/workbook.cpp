// workbook.cpp: a date range's lines and accounts by owner, summed in 128 bits.
#include "fin_app/workbook.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_app::workbook {

namespace {

// Spaces around the date are ignored, but the error quotes the text as it was given.
Result<Day> read_day(std::string_view text) {
  const std::string trimmed = fin_core::text::trim(text);
  const auto d = fin_core::day::parse_day(trimmed);
  if (!d) return fail(fmt::format("not a date: {}", text));
  return *d;
}

// Turns an owner id into a position in `list`. No owner counts as "joint", and an id that is not
// listed falls to the last choice, so the list must not be empty and must end with Joint.
std::size_t index_of(const std::vector<owners::OwnerChoice>& list,
                     const std::optional<std::string>& owner) {
  const std::string id = owner.value_or("joint");
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return i;
  return list.size() - 1;  // Joint
}

std::int64_t held(__int128 v) {
  return fin_core::money::held(v);
}

}  // namespace

// Gathers everything the totals need in one go; the first read that fails ends the call with its
// error, and no partly filled result is returned.
Result<WorkbookPrep> prepare(App& app, std::string_view from_text, std::string_view to_text) {
  MARLOW_ASSIGN_OR_RETURN(auto from, read_day(from_text));
  auto to = read_day(to_text);
  if (!to) return tl::unexpected(to.error());
  // Equal dates pass, giving a range of one day.
  if (*to < from) return fail("The start date is after the end date.");
  WorkbookPrep prep;
  prep.from = from;
  prep.to = *to;
  auto choices = owners::choices(app);
  if (!choices) return tl::unexpected(choices.error());
  prep.owners = std::move(*choices);
  auto who = owners::view(app);
  if (!who) return tl::unexpected(who.error());
  auto accounts = accounts::list(app);
  if (!accounts) return tl::unexpected(accounts.error());
  auto lines = from_store(app.db().txns_between(from, *to));
  if (!lines) return tl::unexpected(lines.error());
  auto splits = from_store(app.db().all_splits());
  if (!splits) return tl::unexpected(splits.error());
  auto netted = from_store(app.db().netted_ids());
  if (!netted) return tl::unexpected(netted.error());
  auto refunds = from_store(app.db().refund_ids());
  if (!refunds) return tl::unexpected(refunds.error());
  const std::set<std::int64_t> netted_set(netted->begin(), netted->end());
  const std::set<std::int64_t> refund_set(refunds->begin(), refunds->end());

  // The order of the tests decides. A netted line is Netted whatever its category, and Transfer is
  // tested before the sign, so money moved between accounts is neither income nor spending. A
  // refund is Spending although its cents are positive; without that test it would count as
  // Income.
  const auto classify = [&](std::int64_t line, std::int64_t cents, const std::string& category) {
    if (netted_set.contains(line)) return LineClass::Netted;
    if (category == "Transfer") return LineClass::Transfer;
    if (cents < 0 || refund_set.contains(line)) return LineClass::Spending;
    return LineClass::Income;
  };
  // A split line yields one entry for each part and none for itself, or its money would be counted
  // twice.
  for (const auto& t : *lines) {
    const auto parts = splits->find(t.id);
    if (parts == splits->end() || parts->second.empty()) {
      const std::string category = t.category.value_or("");
      prep.lines.push_back(Entry{t.cents.cents(), category,
                                 index_of(prep.owners, who->line(t.id, t.account_id)),
                                 classify(t.id, t.cents.cents(), category)});
      continue;
    }
    // A part has its own category, sign and owner, but is netted or refunded by its parent line's
    // id. The owner is looked up by position, so the parts must be walked in their stored order.
    for (std::size_t i = 0; i < parts->second.size(); ++i) {
      const auto& part = parts->second[i];
      prep.lines.push_back(Entry{part.cents.cents(), part.category,
                                 index_of(prep.owners, who->part(t.id, t.account_id, i)),
                                 classify(t.id, part.cents.cents(), part.category)});
    }
  }
  // Balances are taken as they stand; the date range does not limit them.
  for (const AccountRow& a : *accounts)
    prep.accounts.push_back(
        AccountEntry{a.balance_cents, index_of(prep.owners, who->account(a.id))});
  return prep;
}

// Adds up one owner's share of the prepared entries. `owner` is a position in `owners`, and `at`
// throws if it is out of range.
OwnerSplit WorkbookPrep::owner_split(std::size_t owner) const {
  OwnerSplit out;
  out.id = owners.at(owner).id;
  out.label = owners.at(owner).label;
  // The totals stay in 128 bits until the loops are done and are narrowed once at the end.
  __int128 income = 0, spending = 0, holds = 0, owes = 0;
  std::map<std::string, __int128> by_category;
  for (const Entry& e : lines) {
    if (e.owner != owner) continue;
    if (e.kind == LineClass::Income) income += e.cents;
    if (e.kind != LineClass::Spending) continue;
    // Subtracting makes money out positive: a purchase of -5000 and a refund of 2000 give 5000 -
    // 2000 = 3000. Refunds larger than the purchases leave a negative figure.
    spending -= e.cents;
    by_category[e.category.empty() ? std::string("Uncategorized") : e.category] -= e.cents;
  }
  for (const AccountEntry& a : accounts) {
    if (a.owner != owner) continue;
    // A balance of -300 adds 300 to what is owed. The subtraction is done in 128 bits, so even the
    // smallest 64-bit balance can be negated.
    if (a.balance_cents >= 0)
      holds += a.balance_cents;
    else
      owes -= a.balance_cents;
  }
  out.income_cents = held(income);
  out.spending_cents = held(spending);
  out.holds_cents = held(holds);
  out.owes_cents = held(owes);
  for (const auto& [category, cents] : by_category) out.by_category[category] = held(cents);
  return out;
}

}  // namespace fin_app::workbook
