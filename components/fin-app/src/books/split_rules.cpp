// split_rules.cpp: remembered splits: shares from a split line's parts, parts from shares, the
// choice of a merchant's rule, and splitting the books' lines by the rules.
#include "fin_app/books/split_rules.hpp"

#include <limits>

#include "books/month_lock.hpp"
#include "books/records.hpp"
#include "books/split_math.hpp"
#include "books/sweep.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/business.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/splits.hpp"
#include "fin_ledger/normalize.hpp"

namespace fin_app {

namespace split_rules {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

OrderedJson to_json(const SplitShare& share) {
  return records::category_number_json(share.category, "basisPoints", share.basis_points,
                                       share.side);
}

tl::expected<SplitShare, std::string> split_share_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(auto read,
                          records::category_number(value, "struct SplitShare", "basisPoints"));
  return SplitShare{std::move(read.category), read.number, std::move(read.side)};
}

// All or nothing: one list or share that cannot be read gives none for the whole text. Whether the
// shares add up to a whole is not tested here; parts_for refuses those that do not when a line is
// to be split.
std::optional<RuleMap> read_rules(std::string_view text) {
  const auto value = fin_core::json::parse(text);
  if (!value || !value->is_object()) return std::nullopt;
  RuleMap rules;
  for (const auto& [stem, list] : value->items()) {
    if (!list.is_array()) return std::nullopt;
    std::vector<SplitShare> shares;
    for (const Json& item : list) {
      auto share = split_share_from_json(item);
      if (!share) return std::nullopt;
      shares.push_back(std::move(*share));
    }
    rules.emplace(stem, std::move(shares));
  }
  return rules;
}

// Writes the shape read_rules takes back: an object with a list of shares under each stem.
std::string write_rules(const RuleMap& rules) {
  OrderedJson out = OrderedJson::object();
  for (const auto& [stem, shares] : rules) {
    OrderedJson list = OrderedJson::array();
    for (const SplitShare& share : shares) list.push_back(to_json(share));
    out[stem] = std::move(list);
  }
  return fin_core::json::write(out);
}

// Turns shares into cents that add up to the line exactly: all but the last are rounded, and the
// last takes what remains. For -101 cents in two halves the first is -50.5, rounded away from zero
// to -51, and the last is -50.
std::optional<std::vector<SplitShare>> parts_for(std::int64_t cents,
                                                 std::span<const SplitShare> shares) {
  if (shares.size() < 2) return std::nullopt;
  // Summed in 128 bits because shares read from stored text can be of any size, and a 64-bit sum
  // could overflow.
  __int128 total = 0;
  for (const SplitShare& s : shares) total += s.basis_points;
  if (total != kWhole) return std::nullopt;
  std::vector<SplitShare> parts;
  __int128 given = 0;
  for (std::size_t i = 0; i + 1 < shares.size(); ++i) {
    const auto part = split_math::scaled(cents, shares[i].basis_points, kWhole);
    // A part of zero cents refuses the whole split, here and for the last part below. One cent in
    // two halves gives 1 and then 0, so it stays unsplit.
    if (!part || *part == 0) return std::nullopt;
    given += *part;
    // From here on the basis_points field holds cents. Such a result goes to sided_parts, not back
    // into parts_for.
    parts.push_back({shares[i].category, *part, shares[i].side});
  }
  const auto last = split_math::narrow(__int128(cents) - given);
  if (!last || *last == 0) return std::nullopt;
  parts.push_back({shares.back().category, *last, shares.back().side});
  return parts;
}

// The reverse of parts_for. No shares come back for a line of zero cents or without parts, which
// save_split takes as a reason to forget the merchant's rule; a side that cannot be read is an
// error.
Result<std::optional<std::vector<SplitShare>>> shares_of(
    std::int64_t cents, std::span<const transactions::SplitPart> parts) {
  using Shares = std::optional<std::vector<SplitShare>>;
  // Also keeps zero out of the division below, where cents is the divisor.
  if (cents == 0 || parts.empty()) return Shares();
  std::vector<SplitShare> shares;
  __int128 given = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& part = parts[i];
    MARLOW_ASSIGN_OR_RETURN(auto side, business::side_filter(part.side));
    std::optional<std::string> side_text;
    if (side) side_text = std::string(side->text());
    // Basis points that do not fit are the parts' own fault; the split check refuses them.
    std::int64_t points = 0;
    if (i + 1 < parts.size()) {
      points = split_math::scaled(part.cents, kWhole, cents).value_or(0);
      given += points;
    } else {
      // The last share is what the others leave of kWhole, so rounding cannot make the sum miss
      // it. For 200 cents in parts of 50 and 150 the first gets a quarter of kWhole and the last
      // the other three quarters.
      points = split_math::narrow(__int128(kWhole) - given).value_or(0);
    }
    shares.push_back({fin_core::text::trim(part.category), points, std::move(side_text)});
  }
  return Shares(std::move(shares));
}

// For the key "corner shop north" the prefixes tried end at 6, 11 and 17, so the stem "corner
// shop" beats "corner", and "corn" does not fit. An empty key gives null. The pointer leads into
// rules and is good while that map lives and the entry stays.
const std::vector<SplitShare>* choose(const RuleMap& rules, std::string_view merchant_key) {
  // A fitting stem ends where the key ends or at one of its spaces; the longest such prefix
  // that is a stem wins.
  const std::vector<SplitShare>* chosen = nullptr;
  for (std::size_t end = 1; end <= merchant_key.size(); ++end) {
    if (end < merchant_key.size() && merchant_key[end] != ' ') continue;
    const auto it = rules.find(std::string(merchant_key.substr(0, end)));
    if (it != rules.end()) chosen = &it->second;
  }
  return chosen;
}

}  // namespace split_rules

namespace smart_rules {

std::vector<split_rules::SplitShare> shares(
    std::span<const fin_ledger::smart_rules::Share> shares) {
  std::vector<split_rules::SplitShare> out;
  out.reserve(shares.size());
  for (const auto& s : shares) out.push_back({s.category, s.basis_points, s.side});
  return out;
}

}  // namespace smart_rules

namespace split_rules {

// Reads basis_points as cents, which holds for the output of parts_for but not for plain shares.
// The first bad side fails the whole list.
Result<std::vector<fin_db::ledger::SidedSplit>> sided_parts(std::span<const SplitShare> parts) {
  std::vector<fin_db::ledger::SidedSplit> out;
  for (const SplitShare& part : parts) {
    MARLOW_ASSIGN_OR_RETURN(auto side, business::side_filter(part.side));
    out.push_back({part.category, fin_core::money::Money(part.basis_points), side});
  }
  return out;
}

}  // namespace split_rules

// A failed read, a missing setting and unreadable text all come back as no rules, with which
// apply_split_rules does nothing.
split_rules::RuleMap split_rules::list(const App& app) {
  auto text = app.db().get_setting(split_rules::kSetting);
  if (!text || !*text) return {};
  return split_rules::read_rules(**text).value_or(split_rules::RuleMap{});
}

Result<std::uint64_t> split_rules::save_split(App& app, std::int64_t id,
                                              std::span<const transactions::SplitPart> parts,
                                              bool remember) {
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
  // Worked out before the split is written, so a bad side in the parts stops the call with the
  // books unchanged.
  MARLOW_ASSIGN_OR_RETURN(auto shares, split_rules::shares_of(line.cents.cents(), parts));
  MARLOW_TRY(transactions::set_splits(app, id, parts));
  // The number returned counts the lines split by the rules afterwards, not this line, hence 0
  // when nothing is remembered.
  if (!remember) return 0;
  const std::string stem = fin_ledger::normalize::merchant_stem(line.payee);
  // The split itself is already saved; without a stem there is just nothing to remember it under.
  if (stem.empty()) return 0;
  auto rules = split_rules::list(app);
  if (shares) {
    rules.insert_or_assign(stem, std::move(*shares));
  } else {
    // Removing a line's split with remember set forgets the merchant's rule. Lines split by it
    // earlier keep their parts.
    rules.erase(stem);
  }
  MARLOW_TRY(
      from_store(app.db().set_setting(split_rules::kSetting, split_rules::write_rules(rules))));
  return split_rules::apply_split_rules(app);
}

// Runs all remembered rules over the whole books, and can be repeated: a line split in one run is
// among the split ones in the next and is passed over.
Result<std::uint64_t> split_rules::apply_split_rules(App& app) {
  const auto rules = split_rules::list(app);
  if (rules.empty()) return 0;
  return txn_history::acting(app, "rule", [&]() -> Result<std::uint64_t> {
    MARLOW_ASSIGN_OR_RETURN(auto split, from_store(fin_db::splits::all_splits(app.db())));
    MARLOW_ASSIGN_OR_RETURN(auto netted, transactions::netted_set(app));
    MARLOW_ASSIGN_OR_RETURN(auto lines,
                            from_store(fin_db::lines::txns_between(app.db(), business::far_past(),
                                                                   business::far_future())));
    MonthLock lock(app);
    return sweep<std::uint64_t>(app.db(), [&]() -> Result<std::uint64_t> {
      std::uint64_t count = 0;
      for (const auto& line : lines) {
        // Lines split by hand or by an earlier run, netted lines and transfers keep their form,
        // whatever rule would fit their merchant.
        if (split.contains(line.id) || netted.contains(line.id) ||
            line.category == categories::kTransfer)
          continue;
        const auto* shares =
            split_rules::choose(rules, fin_ledger::normalize::merchant_key(line.payee));
        if (shares == nullptr) continue;
        const auto parts = split_rules::parts_for(line.cents.cents(), *shares);
        // Shares that do not suit the amount, say because a part would come to zero cents, pass
        // the line over without an error.
        if (!parts) continue;
        // Asked last, once the line is known to have parts to write. A line in a closed month is
        // skipped and not counted.
        MARLOW_ASSIGN_OR_RETURN(auto closed, lock.closed(line.day));
        if (closed) continue;
        MARLOW_ASSIGN_OR_RETURN(auto sided, split_rules::sided_parts(*parts));
        MARLOW_TRY(from_store(fin_db::splits::set_sided_splits(app.db(), line.id, sided)));
        ++count;
      }
      return count;
    });
  });
}

}  // namespace fin_app
