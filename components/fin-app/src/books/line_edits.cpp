// line_edits.cpp: the edits a person makes to one line on the transactions page: its split
// parts, its note and tags, and adding a line by hand.
#include <algorithm>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/marking.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/txn_history.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/sync/sync.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/listing.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/splits.hpp"
#include "fin_log/log.hpp"

namespace fin_app {

namespace {

constexpr std::string_view kLogTarget = "fin_app::transactions";

// The decimal text of a 128-bit sum.
std::string decimal(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  unsigned __int128 m =
      negative ? (unsigned __int128)0 - (unsigned __int128)v : (unsigned __int128)v;
  std::string digits;
  while (m > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return negative ? "-" + digits : digits;
}

// The checks of a new split of a line of `cents`, in their order, each over every part.
Result<void> check_parts(std::int64_t cents, std::span<const transactions::SplitPart> parts) {
  if (parts.size() == 1) return fail("A split needs at least two parts.");
  if (parts.empty()) return {};
  // Partners and the portable backup take a line's parts whole up to this many.
  MARLOW_TRY(text_limits::check_split_parts(parts.size()));
  if (std::any_of(parts.begin(), parts.end(),
                  [](const auto& p) { return fin_core::text::trim_view(p.category).empty(); }))
    return fail("Give every part a category.");
  const bool out = cents < 0;
  if (std::any_of(parts.begin(), parts.end(),
                  [&](const auto& p) { return p.cents == 0 || (p.cents < 0) != out; }))
    return fail("Every part must be a non-zero amount in the same direction as the line.");
  __int128 sum = 0;
  for (const auto& p : parts) sum += p.cents;
  if (sum != cents)
    return fail(
        fmt::format("The parts add up to {} cents but the line is {} cents.", decimal(sum), cents));
  return {};
}

}  // namespace

Result<void> transactions::set_splits(App& app, std::int64_t id,
                                      std::span<const transactions::SplitPart> parts) {
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
  if (auto open = close::ensure_open(app, line.day); !open) return open;
  if (auto checked = check_parts(line.cents.cents(), parts); !checked) return checked;
  for (const auto& part : parts) {
    MARLOW_TRY(text_limits::check_name(part.category, "category name"));
  }
  std::vector<fin_db::ledger::SidedSplit> sided;
  std::vector<fin_db::ledger::Split> plain;
  for (const auto& part : parts) {
    MARLOW_ASSIGN_OR_RETURN(auto side, business::side_filter(part.side));
    std::string category = fin_core::text::trim(part.category);
    plain.push_back({category, fin_core::money::Money(part.cents)});
    sided.push_back({std::move(category), fin_core::money::Money(part.cents), side});
  }
  MARLOW_ASSIGN_OR_RETURN(auto present, from_store(fin_db::splits::splits_of(app.db(), id)));
  // The history entry and the parts go in together: a failed write leaves no false entry.
  return from_store(app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    if (present != plain) {
      const std::string before = transactions::parts_text(present);
      const std::string after = transactions::parts_text(plain);
      if (auto noted = fin_db::history::add_history(app.db(), id, "split", before, after); !noted)
        return noted;
    }
    return fin_db::splits::set_sided_splits(app.db(), id, sided);
  }));
}

Result<void> transactions::set_note_tags(App& app, std::int64_t id, std::string_view note,
                                         std::string_view tags) {
  MARLOW_TRY(text_limits::check(note, text_limits::kNote, "note"));
  MARLOW_TRY(text_limits::check_name(tags, "tags"));
  MARLOW_ASSIGN_OR_RETURN(auto line, from_store(fin_db::lines::get_txn(app.db(), id)));
  if (auto open = close::ensure_open(app, line.day); !open) return open;
  const auto kept = transactions::unique_tags(transactions::split_tags(tags));
  return from_store(fin_db::flags::set_txn_note_tags(app.db(), id, fin_core::text::trim(note),
                                                     transactions::join_tags(kept)));
}

Result<std::int64_t> transactions::add_transaction(App& app, std::int64_t account_id, Day when,
                                                   std::string_view payee, std::int64_t cents,
                                                   std::optional<std::string_view> category,
                                                   std::string_view note) {
  MARLOW_TRY(close::ensure_open(app, when));
  const std::string name = fin_core::text::trim(payee);
  if (name.empty()) return fail("Say who it was paid to or received from.");
  MARLOW_TRY(text_limits::check_name(name, "payee"));
  MARLOW_TRY(text_limits::check(note, text_limits::kNote, "note"));
  MARLOW_TRY(text_limits::check_name(category.value_or(""), "category name"));

  if (cents == 0) return fail("Enter an amount.");
  if (cents > transactions::kMaxLineCents || cents < -transactions::kMaxLineCents)
    return fail("That amount is too large.");
  MARLOW_ASSIGN_OR_RETURN(auto open_accounts, from_store(fin_db::listing::account_names(app.db())));
  if (!open_accounts.contains(account_id)) return fail("Choose an account.");
  MARLOW_TRY(sync::ensure_lines_here(app, account_id));

  fin_db::ledger::NewTxn row;
  row.account_id = fin_db::ledger::AccountId{account_id};
  row.day = when;
  row.cents = cents;
  row.payee = name;
  if (category) {
    if (std::string given = fin_core::text::trim(*category); !given.empty())
      row.category = std::move(given);
  }
  if (!row.category) row.category = app.rules().categorize(name, cents);
  const std::string kept_note = fin_core::text::trim(note);

  // A line typed in arrives in its history as the person's own, not as a statement's (whose
  // word the store gives an added line when no one is recorded as acting); a proposal approved
  // for an assistant keeps its source.
  MARLOW_ASSIGN_OR_RETURN(auto acting_now, from_store(fin_db::history::history_actor(app.db())));
  const std::string actor = acting_now.value_or(std::string(txn_history::kYou));
  // The line and its note go in together, so a failure leaves neither and a retry adds one line.
  std::int64_t id = 0;
  MARLOW_TRY(txn_history::acting(app, actor, [&]() -> Result<void> {
    return from_store(app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
      MARLOW_ASSIGN_OR_RETURN(auto new_id, fin_db::manual::add_manual_txn(app.db(), row));
      id = new_id;
      if (kept_note.empty()) return {};
      return fin_db::flags::set_txn_note_tags(app.db(), id, kept_note, "");
    }));
  }));

  // The line stands; a failure of the rules that follow must not make the page add it again.
  if (auto paired = marking::mark_transfers(app); !paired)
    fin_log::warn(kLogTarget, "transfer matching after adding a line failed: {}",
                  paired.error().text());
  else if (auto sided = side_books::apply_side_rules(app); !sided)
    fin_log::warn(kLogTarget, "side rules after adding a line failed: {}", sided.error().text());
  return id;
}

}  // namespace fin_app
