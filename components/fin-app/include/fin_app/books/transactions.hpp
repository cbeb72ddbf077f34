// fin_app/books/transactions.hpp: ledger lines as the transactions page shows them, the parts of a
// split line, the undo record of a category change, and the small text rules these share.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include "fin_app/app_error.hpp"

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_core/json.hpp"
#include "fin_core/money.hpp"
#include "fin_db/ledger.hpp"
#include "fin_ledger/rules.hpp"

namespace fin_app::transactions {

using fin_core::day::Day;

// Line ids, looked up by hash.
using IdSet = std::unordered_set<std::int64_t>;

// One part of a split line.
struct SplitPart {
  std::string category;
  std::int64_t cents = 0;           // with the line's sign
  std::optional<std::string> side;  // "personal" or "business" as written; none: the line's
  bool operator==(const SplitPart&) const = default;
};

// {"category","cents"[,"side"]}: `side` left out when none.
fin_core::json::OrderedJson to_json(const SplitPart& part);
// An object with `category` and `cents` (and `side`, absent or null meaning none), or an array
// of two or three values in that order. Other values: "invalid type: expected struct SplitPart".
[[nodiscard]] tl::expected<SplitPart, std::string> split_part_from_json(
    const fin_core::json::Json& value);

// One ledger line joined with everything the books know about it.
struct TxnRow {
  std::int64_t id = 0;
  Day day{};
  std::string payee;
  std::string memo;
  std::int64_t amount_cents = 0;
  std::optional<std::string> category;
  std::string account;  // "" when the account is not open
  std::string note;
  std::vector<std::string> tags;
  std::vector<SplitPart> splits;  // in stored order; empty when not split
  bool refunded = false;          // netted
  bool partial_refund = false;    // refund mark
  std::string side;               // "personal" or "business"
  bool side_by_hand = false;
  std::string owner;  // a person key or "joint"
  bool owner_by_hand = false;
  std::optional<std::string> merchant;
  bool hidden = false;
  bool by_hand = false;
  bool is_private = false;
  // Per split part, its own owner ("joint" or a person key), or none when it follows the line;
  // empty when the line is not split.
  std::vector<std::optional<std::string>> split_owners;
  bool operator==(const TxnRow&) const = default;
};

// Keys in field order; `merchant` left out when none, `category` null when none, and
// `splitOwners` last.
fin_core::json::OrderedJson to_json(const TxnRow& row);
// The same record's compact JSON text, byte for byte as `to_json` written, appended to `out`
// without building the JSON value: for long lists written row by row.
void append_json(std::string& out, const TxnRow& row);

// The record that takes a category change back.
struct CategoryUndo {
  std::int64_t id = 0;
  std::optional<std::string> previous;
  std::vector<std::int64_t> also;  // other lines filed in the same step, in filing order
  std::optional<std::vector<fin_ledger::rules::Rule>> rules_before;  // none: nothing learned
  bool operator==(const CategoryUndo&) const = default;
};

// {"id","previous","also","rulesBefore"}, every key present.
fin_core::json::OrderedJson to_json(const CategoryUndo& undo);
// Only `id` is required; an array of the values in field order is accepted too.
[[nodiscard]] tl::expected<CategoryUndo, std::string> category_undo_from_json(
    const fin_core::json::Json& value);

// The answer of a category change.
struct Recategorized {
  std::string category;  // trimmed
  std::uint64_t also_updated = 0;
  CategoryUndo undo;
  bool operator==(const Recategorized&) const = default;
};

// {"category","alsoUpdated","undo"}.
fin_core::json::OrderedJson to_json(const Recategorized& r);

// The tag rule: cut at ",", trim and lower-case each piece (Unicode), drop the empty ones.
// Order and repeats stay.
std::vector<std::string> split_tags(std::string_view text);
// `tags` without the repeats of an earlier tag; order kept.
std::vector<std::string> unique_tags(std::vector<std::string> tags);
// The tags joined by ",", as stored.
std::string join_tags(std::span<const std::string> tags);

// The text of a list of parts in a line's history: "not split" for none, else each part as
// "{trimmed category} {dollars}" (the cents' magnitude with two decimals, no sign or "$"),
// joined by ", ".
std::string parts_text(std::span<const fin_db::ledger::Split> parts);

// The most a single line may hold either way, in cents.
inline constexpr std::int64_t kMaxLineCents = fin_core::money::kMaxLineCents;

}  // namespace fin_app::transactions

namespace fin_app {
class App;
}

namespace fin_app::transactions {

// The lines of the range, newest first (day, then id, descending), without the categorised
// ones when `only_uncategorized`; at most the 500 newest.
Result<std::vector<transactions::TxnRow>> list(const App& app, Day first, Day last,
                                               bool only_uncategorized);
// Every line of the range.
Result<std::vector<transactions::TxnRow>> all_transactions(const App& app, Day first, Day last);
// The lines of the range in `list`'s order, the categorised ones left out when
// `only_uncategorized`, handed to `visit` a batch of at most `batch` rows at a time, so that a
// long range is never held whole; stops when `visit` answers false.
Result<void> each_row(const App& app, Day first, Day last, bool only_uncategorized,
                      std::size_t batch,
                      const std::function<bool(std::vector<transactions::TxnRow>&&)>& visit);
// The ids of the netted lines.
Result<transactions::IdSet> netted_set(const App& app);
// Hides the line from totals, or counts it again.
Result<void> set_hidden(App& app, std::int64_t id, bool hidden);

// Replaces the line's split parts (none removes the split); a changed list is recorded in the
// line's history together with the parts.
Result<void> set_splits(App& app, std::int64_t id, std::span<const transactions::SplitPart> parts);
// Stores the trimmed note and the tags by the tag rule, each tag once.
Result<void> set_note_tags(App& app, std::int64_t id, std::string_view note, std::string_view tags);
// Adds a line by hand, with its note, and answers its id. A blank or absent category lets the
// rule set choose. Once the line is stored the answer is its id: a failure of the transfer or
// side rules that follow is logged.
Result<std::int64_t> add_transaction(App& app, std::int64_t account_id, Day day,
                                     std::string_view payee, std::int64_t cents,
                                     std::optional<std::string_view> category,
                                     std::string_view note);

// Files the line under the trimmed category; with `remember` the rule set learns the payee
// and every uncategorised line of an open month that the rules now file is filed too.
Result<transactions::Recategorized> set_category(App& app, std::int64_t id,
                                                 std::string_view category, bool remember);
// Takes a category step back: the line's previous category, the other lines cleared while
// they still hold what the rule gave them (in open months; lines gone since are skipped), and
// the user rules as they were.
Result<void> undo_category(App& app, const transactions::CategoryUndo& undo);
// Files every uncategorised line of an open month that the rules file; adds to the count and
// the ids. Stops at the first failure, keeping what was filed.
Result<void> file_others_by_rule(App& app, std::uint64_t& count, std::vector<std::int64_t>& ids);
// Sets the line's shown merchant name; none or blank clears it.
Result<void> set_merchant_name(App& app, std::int64_t id, std::optional<std::string_view> name);

}  // namespace fin_app::transactions
