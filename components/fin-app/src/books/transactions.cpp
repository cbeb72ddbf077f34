// transactions.cpp: the transaction list (lines joined with what the books know about them),
// the records the transactions page exchanges, the tag rule, and hiding a line.
#include "fin_app/books/transactions.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "books/records.hpp"
#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/text.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/owners.hpp"
#include "fin_db/sides.hpp"

namespace fin_app {

namespace transactions {

using fin_core::json::Json;
using fin_core::json::OrderedJson;

// The number goes under "cents", the same key `split_part_from_json` reads, so the two must change
// together.
OrderedJson to_json(const SplitPart& part) {
  return records::category_number_json(part.category, "cents", part.cents, part.side);
}

tl::expected<SplitPart, std::string> split_part_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(auto read, records::category_number(value, "struct SplitPart", "cents"));
  return SplitPart{std::move(read.category), read.number, std::move(read.side)};
}

// Builds the row as a JSON value. `append_json` below writes the same keys in the same order
// straight to text, so a field added, renamed or moved here has to be changed there too.
OrderedJson to_json(const TxnRow& row) {
  OrderedJson out = OrderedJson::object();
  out["id"] = row.id;
  out["day"] = fin_core::day::format_day(row.day);
  out["payee"] = row.payee;
  out["memo"] = row.memo;
  out["amountCents"] = row.amount_cents;
  // A line without a category keeps the key with null, whereas `merchant` below is left out
  // altogether when there is none.
  out["category"] = row.category ? OrderedJson(*row.category) : OrderedJson();
  out["account"] = row.account;
  out["note"] = row.note;
  out["tags"] = row.tags;
  OrderedJson splits = OrderedJson::array();
  for (const SplitPart& part : row.splits) splits.push_back(to_json(part));
  out["splits"] = std::move(splits);
  out["refunded"] = row.refunded;
  out["partialRefund"] = row.partial_refund;
  out["side"] = row.side;
  out["sideByHand"] = row.side_by_hand;
  out["owner"] = row.owner;
  out["ownerByHand"] = row.owner_by_hand;
  if (row.merchant) out["merchant"] = *row.merchant;
  out["hidden"] = row.hidden;
  out["byHand"] = row.by_hand;
  out["private"] = row.is_private;
  // Runs parallel to `splits`: entry i belongs to part i, and null marks a part with no owner of
  // its own.
  OrderedJson owners = OrderedJson::array();
  for (const auto& owner : row.split_owners)
    owners.push_back(owner ? OrderedJson(*owner) : OrderedJson(nullptr));
  out["splitOwners"] = std::move(owners);
  return out;
}

// Appends the row to `out` as JSON text without building a JSON value for the row first; only the
// split parts still go through one. Text values pass through `append_text`, while keys and numbers
// are written as they are. `out` is added to and not cleared, so a caller can write many rows into
// one string.
void append_json(std::string& out, const TxnRow& row) {
  using fin_core::json::append_text;
  // The key passed in carries its own leading comma, quotes and colon, so a flag can't be the
  // first field of the object.
  const auto flag = [&](std::string_view key, bool on) {
    out += key;
    out += on ? "true" : "false";
  };
  out += R"({"id":)";
  out += fmt::format_int(row.id).str();
  out += R"(,"day":)";
  append_text(out, fin_core::day::format_day(row.day));
  out += R"(,"payee":)";
  append_text(out, row.payee);
  out += R"(,"memo":)";
  append_text(out, row.memo);
  out += R"(,"amountCents":)";
  out += fmt::format_int(row.amount_cents).str();
  out += R"(,"category":)";
  if (row.category)
    append_text(out, *row.category);
  else
    out += "null";
  out += R"(,"account":)";
  append_text(out, row.account);
  out += R"(,"note":)";
  append_text(out, row.note);
  out += R"(,"tags":[)";
  for (std::size_t i = 0; i < row.tags.size(); ++i) {
    if (i > 0) out += ',';
    append_text(out, row.tags[i]);
  }
  out += R"(],"splits":[)";
  for (std::size_t i = 0; i < row.splits.size(); ++i) {
    if (i > 0) out += ',';
    // Parts reuse their own `to_json`, which keeps their shape the same in both writers.
    out += fin_core::json::write(to_json(row.splits[i]));
  }
  out += ']';
  flag(R"(,"refunded":)", row.refunded);
  flag(R"(,"partialRefund":)", row.partial_refund);
  out += R"(,"side":)";
  append_text(out, row.side);
  flag(R"(,"sideByHand":)", row.side_by_hand);
  out += R"(,"owner":)";
  append_text(out, row.owner);
  flag(R"(,"ownerByHand":)", row.owner_by_hand);
  if (row.merchant) {
    out += R"(,"merchant":)";
    append_text(out, *row.merchant);
  }
  flag(R"(,"hidden":)", row.hidden);
  flag(R"(,"byHand":)", row.by_hand);
  flag(R"(,"private":)", row.is_private);
  out += R"(,"splitOwners":[)";
  for (std::size_t i = 0; i < row.split_owners.size(); ++i) {
    if (i > 0) out += ',';
    if (row.split_owners[i])
      append_text(out, *row.split_owners[i]);
    else
      out += "null";
  }
  out += "]}";
}

// `rulesBefore` tells two cases apart: null when no rules were kept, and an empty array when the
// kept list had no rules in it.
OrderedJson to_json(const CategoryUndo& undo) {
  OrderedJson out = OrderedJson::object();
  out["id"] = undo.id;
  out["previous"] = undo.previous ? OrderedJson(*undo.previous) : OrderedJson();
  out["also"] = undo.also;
  if (undo.rules_before) {
    OrderedJson rules = OrderedJson::array();
    for (const auto& rule : *undo.rules_before) rules.push_back(fin_ledger::rules::to_json(rule));
    out["rulesBefore"] = std::move(rules);
  } else {
    out["rulesBefore"] = nullptr;
  }
  return out;
}

// Reads back what `to_json` writes for an undo. The first bad field ends the read with a message,
// so a half-filled undo is never returned.
tl::expected<CategoryUndo, std::string> category_undo_from_json(const Json& value) {
  MARLOW_ASSIGN_OR_RETURN(
      auto r, fin_core::json::Record::from(value, {"id", "previous", "also", "rulesBefore"},
                                           "struct CategoryUndo"));
  CategoryUndo undo;
  MARLOW_ASSIGN_OR_RETURN(auto id, r.i64("id"));
  undo.id = id;
  MARLOW_ASSIGN_OR_RETURN(auto previous, r.opt_str("previous"));
  undo.previous = std::move(previous);
  // Without the field `also` stays empty; with it, one entry that isn't an integer refuses the
  // whole record.
  if (r.has("also")) {
    const Json& also = *r.get("also");
    if (!also.is_array())
      return tl::unexpected(std::string("invalid type for field `also`: expected a sequence"));
    for (const Json& item : also) {
      if (!item.is_number_integer())
        return tl::unexpected(std::string("invalid type for field `also`: expected i64"));
      undo.also.push_back(item.get<std::int64_t>());
    }
  }
  if (r.has("rulesBefore")) {
    const Json& rules = *r.get("rulesBefore");
    if (!rules.is_array())
      return tl::unexpected(
          std::string("invalid type for field `rulesBefore`: expected a sequence"));
    // Collected apart and assigned only once every rule has been read. An empty array therefore
    // still sets `rules_before`, to an empty list, which differs from leaving it unset.
    std::vector<fin_ledger::rules::Rule> read;
    for (const Json& item : rules) {
      auto rule = fin_ledger::rules::rule_from_json(item);
      if (!rule) return tl::unexpected(rule.error().text());
      read.push_back(std::move(*rule));
    }
    undo.rules_before = std::move(read);
  }
  return undo;
}

// The nested `undo` has the shape `category_undo_from_json` reads, so it can be handed back as it
// was received.
OrderedJson to_json(const Recategorized& r) {
  OrderedJson out = OrderedJson::object();
  out["category"] = r.category;
  out["alsoUpdated"] = r.also_updated;
  out["undo"] = to_json(r.undo);
  return out;
}

// Cuts the text at commas, then trims and lowercases each piece and drops the empty ones: "Food,
// ,TRIP" gives "food" and "trip", and empty text gives no tags. Order and repeats are kept;
// `unique_tags` removes the repeats.
std::vector<std::string> split_tags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::string tag = fin_core::text::to_lower(fin_core::text::trim_view(piece));
    if (!tag.empty()) tags.push_back(std::move(tag));
    // Tested after the piece is taken, so the text behind the last comma, or the whole text when
    // it has none, still counts as a tag.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return tags;
}

// Keeps the first of each tag in the given order: a, b, a becomes a, b. The comparison is exact,
// so "Food" and "food" are one tag only if they were lowercased before, as `split_tags` does. Each
// tag is searched for among those kept, which suits the short list of one line.
std::vector<std::string> unique_tags(std::vector<std::string> tags) {
  std::vector<std::string> out;
  for (auto& tag : tags) {
    if (std::find(out.begin(), out.end(), tag) == out.end()) out.push_back(std::move(tag));
  }
  return out;
}

// The inverse of `split_tags` for tags that are already trimmed, lowercase and free of commas; a
// tag holding a comma would read back as two.
std::string join_tags(std::span<const std::string> tags) {
  return fmt::format("{}", fmt::join(tags, ","));
}

// Describes the parts in words, without their signs: Food at -1250 cents and Home at 305 cents
// give "Food 12.50, Home 3.05".
std::string parts_text(std::span<const fin_db::ledger::Split> parts) {
  if (parts.empty()) return "not split";
  std::string text;
  for (const auto& part : parts) {
    if (!text.empty()) text += ", ";
    const std::int64_t cents = part.cents.cents();
    // Negated as unsigned because the smallest 64-bit amount has no positive counterpart, and
    // negating it as signed would overflow.
    const std::uint64_t magnitude = cents < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(cents)
                                              : static_cast<std::uint64_t>(cents);
    text += fmt::format("{} {}.{:02}", fin_core::text::trim(part.category), magnitude / 100,
                        magnitude % 100);
  }
  return text;
}

namespace {

// The tables a row is joined from: the accounts' and the household's, read once per listing,
// and the listed lines' own facts, read per batch of lines.
struct RowTables {
  std::map<std::int64_t, std::string> accounts;
  std::map<std::int64_t, fin_db::sides::Side> account_sides;
  std::vector<std::string> people;
  std::map<std::int64_t, fin_db::owners::Owner> account_owners;
  // Made from the people, the account owners and the owners in `lines`, so `read_facts` builds it
  // anew each time `lines` is replaced.
  owners::Owners owners;
  fin_db::ledger::LineFacts lines;
};

// Runs a store read and moves its result into `into`. On failure `into` keeps what it held and the
// store's error is returned as this layer's own.
template <class T, class F>
Result<void> read_into(T& into, F&& read) {
  MARLOW_ASSIGN_OR_RETURN(auto got, from_store(std::forward<F>(read)()));
  into = std::move(got);
  return {};
}

std::string side_text(fin_db::sides::Side side) {
  return side == fin_db::sides::Side::Business ? "business" : "personal";
}

// Joins one line with the tables and reads nothing from the store. `tables.lines` and
// `tables.owners` must already cover this line: a missing fact isn't reported, it just reads as no
// note, no tags, not hidden and so on.
TxnRow build_row(const fin_db::ledger::Txn& t, const RowTables& tables) {
  const fin_db::ledger::LineFacts& facts = tables.lines;
  TxnRow row;
  row.id = t.id;
  row.day = t.day;
  row.payee = t.payee;
  row.memo = t.memo;
  row.amount_cents = t.cents.cents();
  row.category = t.category;
  if (auto it = tables.accounts.find(t.account_id); it != tables.accounts.end())
    row.account = it->second;
  if (auto it = facts.extras.find(t.id); it != facts.extras.end()) {
    row.note = it->second.note;
    row.tags = split_tags(it->second.tags);
  }
  if (auto it = facts.splits.find(t.id); it != facts.splits.end()) {
    for (const auto& part : it->second) {
      std::optional<std::string> side;
      if (part.side) side = side_text(*part.side);
      row.splits.push_back({part.category, part.cents.cents(), std::move(side)});
    }
  }
  row.refunded = facts.netted.contains(t.id);
  row.partial_refund = facts.refunds.contains(t.id);
  // The side is settled in order: the line's own, then its account's, then personal. A line
  // without its own side on a business account shows as business, with `side_by_hand` left as the
  // row's default.
  fin_db::sides::Side side = fin_db::sides::Side::Personal;
  if (auto own = facts.sides.find(t.id); own != facts.sides.end()) {
    side = own->second;
    // Having its own side isn't enough to count as set by hand: a line listed in `side_by` is left
    // out.
    row.side_by_hand = !facts.side_by.contains(t.id);
  } else if (auto acc = tables.account_sides.find(t.account_id);
             acc != tables.account_sides.end()) {
    side = acc->second;
  }
  row.side = side_text(side);
  row.owner = tables.owners.line(t.id, t.account_id).value_or("joint");
  row.owner_by_hand = facts.owners.contains(t.id);
  if (auto it = facts.merchants.find(t.id); it != facts.merchants.end()) row.merchant = it->second;
  row.hidden = facts.hidden.contains(t.id);
  row.by_hand = facts.manual.contains(t.id);
  row.is_private = facts.private_lines.contains(t.id);
  const auto owned = facts.part_owners.find(t.id);
  for (std::size_t i = 0; i < row.splits.size(); ++i) {
    // The stored owners can be fewer than the parts, so the index is checked before use. A part
    // beyond their end is treated like one with no owner of its own.
    const bool own = owned != facts.part_owners.end() && i < owned->second.size() &&
                     owned->second[i].has_value();
    // A person who has left the household owns nothing: the part shows as joint.
    row.split_owners.push_back(
        own ? std::optional<std::string>(
                  tables.owners.part(t.id, t.account_id, i).value_or("joint"))
            : std::nullopt);
  }
  return row;
}

}  // namespace

}  // namespace transactions

namespace {

using transactions::RowTables;

// The tables every batch of a listing shares.
Result<RowTables> shared_tables(const App& app) {
  // Leaves `lines` and `owners` unfilled; `read_facts` has to run before any row is built. After a
  // failed read the remaining ones are skipped and the first error is answered.
  const fin_db::Db& db = app.db();
  RowTables t;
  Result<void> r =
      transactions::read_into(t.accounts, [&] { return fin_db::listing::account_names(db); });
  if (r)
    r = transactions::read_into(t.account_sides, [&] { return fin_db::sides::account_sides(db); });
  if (r)
    r = transactions::read_into(t.account_owners,
                                [&] { return fin_db::owners::account_owners(db); });
  if (!r) return tl::unexpected(r.error());
  t.people = household::people_ids(app);
  return t;
}

// The listed lines' own facts into the tables.
Result<void> read_facts(const App& app, RowTables& t,
                        const std::vector<fin_db::ledger::Txn>& lines) {
  std::vector<std::int64_t> ids;
  ids.reserve(lines.size());
  for (const auto& line : lines) ids.push_back(line.id);
  MARLOW_TRY(
      transactions::read_into(t.lines, [&] { return fin_db::listing::line_facts(app.db(), ids); }));
  // Comes after `t.lines` is filled, since it takes the owners of this batch's lines and parts;
  // built earlier, it would answer from the previous batch.
  t.owners = owners::Owners(t.people, t.account_owners, t.lines.owners, t.lines.part_owners);
  return {};
}

// Also the batch size of a capped listing, so its first full batch is the entire answer.
constexpr std::size_t kListLimit = 500;
// Lines joined and handed on at a time by a listing of the whole range.
constexpr std::size_t kBatch = 4096;

}  // namespace

// Walks the range newest first and passes joined rows to `visit` in batches, so a long range
// needn't be held at once. With a batch of 4096, 10,000 lines arrive as 4096, 4096 and 1808.
// `visit` returns false to stop, and isn't called at all for an empty range.
Result<void> transactions::each_row(
    const App& app, Day first, Day last, bool only_uncategorized, std::size_t batch,
    const std::function<bool(std::vector<transactions::TxnRow>&&)>& visit) {
  MARLOW_ASSIGN_OR_RETURN(auto tables, shared_tables(app));
  // A batch of 0 is treated as 1.
  batch = std::max<std::size_t>(batch, 1);
  std::vector<fin_db::ledger::Txn> lines;
  // Capped so that a very large `batch` doesn't reserve memory for lines that may not exist.
  lines.reserve(std::min<std::size_t>(batch, kBatch));
  Result<void> failed;
  bool more = true;
  // Joins the lines read so far and hands them on; false once the visitor or a read stops.
  const auto hand_on = [&] {
    // A failure here can't be returned through the store's callback, which only takes go on or
    // stop, so it is kept in `failed` and the walk is stopped.
    if (auto read = read_facts(app, tables, lines); !read) {
      failed = tl::unexpected(read.error());
      return more = false;
    }
    std::vector<transactions::TxnRow> rows;
    rows.reserve(lines.size());
    for (const auto& line : lines) rows.push_back(transactions::build_row(line, tables));
    // Emptied before the visit, so the next batch starts afresh and the final check below can't
    // hand on the same lines twice.
    lines.clear();
    return more = visit(std::move(rows));
  };
  // Newest first, so a capped list stops reading at its last row.
  MARLOW_TRY(from_store(fin_db::listing::each_txn_newest_first(
      app.db(), first, last,
      [&](fin_db::ledger::Txn&& line) {
        lines.push_back(std::move(line));
        // Full batches are joined while the store is still walking the range.
        return lines.size() < batch || hand_on();
      },
      only_uncategorized)));
  // A stop caused by a failed read looks like an ordinary stop to the walk above, so it has to be
  // checked separately.
  if (!failed) return failed;
  // The last batch is usually short and never triggered a hand-on in the callback. A range of 320
  // lines under a limit of 500 is delivered only here.
  if (more && !lines.empty()) hand_on();
  return failed;
}

namespace {

// The lines of the range, newest first; at most `kListLimit` when `limited`.
Result<std::vector<transactions::TxnRow>> listed_lines(const App& app, Day from, Day to,
                                                       bool only_uncategorized, bool limited) {
  std::vector<transactions::TxnRow> rows;
  MARLOW_TRY(
      transactions::each_row(app, from, to, only_uncategorized, limited ? kListLimit : kBatch,
                             [&](std::vector<transactions::TxnRow>&& batch) {
                               if (rows.empty()) {
                                 rows = std::move(batch);
                               } else {
                                 std::move(batch.begin(), batch.end(), std::back_inserter(rows));
                               }
                               // A limited listing stops after its first batch, which holds at
                               // most `kListLimit` lines.
                               return !limited;
                             }));
  return rows;
}

}  // namespace

// Nothing in the answer says whether it was cut: exactly 500 rows may mean that older lines were
// left out.
Result<std::vector<transactions::TxnRow>> transactions::list(const App& app, Day first, Day last,
                                                             bool only_uncategorized) {
  return listed_lines(app, first, last, only_uncategorized, true);
}

// Has no cap and returns every row in one vector; a caller that can work in pieces holds less with
// `each_row`.
Result<std::vector<transactions::TxnRow>> transactions::all_transactions(const App& app, Day first,
                                                                         Day last) {
  return listed_lines(app, first, last, false, false);
}

Result<transactions::IdSet> transactions::netted_set(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto ids, from_store(fin_db::flags::netted_ids(app.db())));
  return transactions::IdSet(ids.begin(), ids.end());
}

// The line is read first for its day, and the flag is written only once `ensure_open` accepts that
// day, so a refusal changes nothing. Showing a hidden line again passes the same check.
Result<void> transactions::set_hidden(App& app, std::int64_t id, bool hidden) {
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
  if (auto open = close::ensure_open(app, line.day); !open) return open;
  return from_store(fin_db::flags::set_txn_hidden(app.db(), id, hidden));
}

}  // namespace fin_app
