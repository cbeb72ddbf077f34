// accounts.cpp: the account list, cash flow per period, an account's opening balance, sign
// convention and partner visibility, and adding a manual asset account.
#include "fin_app/books/accounts.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_app/books/add_accounts.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/money.hpp"
#include "fin_core/text.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/gids.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/visibility.hpp"

namespace fin_app {

using fin_core::json::OrderedJson;
using fin_db::ledger::AccountId;

// Optional fields are written as null when unset, so every key is present in every row.
OrderedJson to_json(const AccountRow& row) {
  OrderedJson out = OrderedJson::object();
  out["id"] = row.id;
  out["name"] = row.name;
  out["kind"] = row.kind;
  out["balanceCents"] = row.balance_cents;
  out["openingCents"] = row.opening_cents;
  // Three states reach the page: true, false, and null when no value is set.
  out["amountsReversed"] =
      row.amounts_reversed ? OrderedJson(*row.amounts_reversed) : OrderedJson();
  out["side"] = row.side;
  out["owner"] = row.owner;
  out["group"] = row.group ? OrderedJson(*row.group) : OrderedJson();
  out["visibility"] = row.visibility;
  return out;
}

OrderedJson to_json(const PeriodRow& row) {
  OrderedJson out = OrderedJson::object();
  out["period"] = row.period;
  out["incomeCents"] = row.income_cents;
  out["spendingCents"] = row.spending_cents;
  out["netCents"] = row.net_cents;
  out["count"] = row.count;
  return out;
}

namespace {

constexpr std::int64_t kMaxAmountCents = 100'000'000'000;  // one thousand million dollars
constexpr std::string_view kNoSuchAccount = "No such account.";

// The limit itself passes: 100000000000 is accepted and 100000000001 refused, and the same below
// zero. Comparing with both bounds avoids negating the lowest 64-bit value, which would overflow.
Result<void> check_amount(std::int64_t cents) {
  if (cents > kMaxAmountCents || cents < -kMaxAmountCents) return fail("That amount is too large.");
  return {};
}

// What the page looks the account rows up in, beside the open accounts.
struct AccountTables {
  // The tables are keyed by the plain id number, which accounts::list takes out of AccountId where
  // needed.
  std::map<std::int64_t, std::int64_t> openings;
  // An entry may itself hold no value; such an account ends up the same as one with no entry.
  std::map<std::int64_t, std::optional<bool>> reversed;
  std::map<std::int64_t, fin_db::sides::Side> sides;
  owners::Owners owners;
  account_groups::GroupMap groups;
  std::map<std::int64_t, fin_db::visibility::Visibility> visibilities;
};

// Joins one account with the tables. An id missing from a table is normal and falls back to a
// default: personal, joint, shared or no group. No lookup can fail, so each account gets its row.
AccountRow account_row(const fin_db::ledger::Account& account, const AccountTables& t) {
  const std::int64_t id = account.id.value;
  AccountRow row;
  row.id = id;
  row.name = account.name;
  row.kind = account.kind;
  row.balance_cents = account.balance.cents();
  if (auto it = t.openings.find(id); it != t.openings.end()) row.opening_cents = it->second;
  if (auto it = t.reversed.find(id); it != t.reversed.end()) row.amounts_reversed = it->second;
  const auto side = t.sides.find(id);
  // The end test has to come first, as an end iterator must not be read. Any side other than
  // Business is shown as personal.
  row.side = side != t.sides.end() && side->second == fin_db::sides::Side::Business ? "business"
                                                                                    : "personal";
  row.owner = t.owners.account(id).value_or("joint");
  if (auto it = t.groups.find(id); it != t.groups.end()) row.group = it->second;
  const auto vis = t.visibilities.find(id);
  row.visibility = vis != t.visibilities.end() ? std::string(vis->second.text()) : "shared";
  return row;
}

}  // namespace

// Loads each table once and joins them in memory, instead of querying per account. The first read
// that fails fails the whole list, and with it the callers that check names or ids against it,
// such as check_new_name and set_account_group.
Result<std::vector<AccountRow>> accounts::list(const App& app) {
  AccountTables t;
  MARLOW_ASSIGN_OR_RETURN(auto openings, from_store(fin_db::accounts::openings(app.db())));
  for (const auto& [id, cents] : openings) t.openings.emplace(id.value, cents);
  MARLOW_ASSIGN_OR_RETURN(auto reversed, from_store(fin_db::accounts::amounts_reversed(app.db())));
  for (const auto& [id, flag] : reversed) t.reversed.emplace(id.value, flag);
  MARLOW_ASSIGN_OR_RETURN(auto sides, from_store(fin_db::sides::account_sides(app.db())));
  t.sides = std::move(sides);
  MARLOW_ASSIGN_OR_RETURN(auto owners, owners::view(app));
  t.owners = std::move(owners);
  // The groups come from a JSON setting, so text there that cannot be read also stops the list.
  MARLOW_ASSIGN_OR_RETURN(auto groups, account_groups::account_group_map(app));
  t.groups = std::move(groups);
  MARLOW_ASSIGN_OR_RETURN(auto visibilities,
                          from_store(fin_db::visibility::account_visibilities(app.db())));
  t.visibilities = std::move(visibilities);
  MARLOW_ASSIGN_OR_RETURN(auto open, from_store(fin_db::accounts::accounts(app.db())));

  std::vector<AccountRow> rows;
  rows.reserve(open.size());
  // Rows keep the order in which the accounts were returned; nothing is sorted here.
  for (const auto& account : open) rows.push_back(account_row(account, t));
  return rows;
}

// Chooses the message for a write that has already failed, by looking up whether the account
// exists.
AppError accounts::write_failure(const App& app, const fin_db::DbError& e,
                                 std::int64_t account_id) {
  // Every account row carries a household id, so a missing one means a missing account.
  const auto gid = fin_db::gids::gid_of(app.db(), "account", account_id);
  // The result is nested: the outer test says the lookup worked, the inner one that it found no
  // id. If the lookup itself failed, the first error e is reported instead of a guess about the
  // account.
  if (gid && !*gid) return AppError(std::string(kNoSuchAccount));
  return AppError::from(e);
}

// The range check runs before the database is touched. Negative balances within the limit are
// accepted here, though add_manual_account refuses them for a new account.
Result<void> accounts::set_opening_balance(App& app, std::int64_t account_id, std::int64_t cents) {
  if (auto ok = check_amount(cents); !ok) return ok;
  if (auto r = fin_db::accounts::set_opening(app.db(), AccountId{account_id}, cents); !r)
    return tl::unexpected(accounts::write_failure(app, r.error(), account_id));
  return {};
}

// An absent value is passed on as it is and not turned into false, so "not set" and "not reversed"
// stay distinct.
Result<void> accounts::set_amounts_reversed(App& app, std::int64_t account_id,
                                            std::optional<bool> reversed) {
  if (auto r = fin_db::accounts::set_amounts_reversed(app.db(), AccountId{account_id}, reversed);
      !r)
    return tl::unexpected(accounts::write_failure(app, r.error(), account_id));
  return {};
}

// Settles the wording, the account and its origin before writing, so a refusal on any of these
// leaves the stored visibility as it was.
Result<void> accounts::set_account_visibility(App& app, std::int64_t account_id,
                                              std::string_view visibility) {
  const auto parsed = fin_db::visibility::Visibility::parse(visibility);
  if (!parsed) return fail("Choose Shared, Balance only or Private.");
  MARLOW_ASSIGN_OR_RETURN(auto gid,
                          from_store(fin_db::gids::gid_of(app.db(), "account", account_id)));
  // The global id is needed for the partner question below, so a missing account is caught here;
  // write_failure then serves only a failure of the write itself.
  if (!gid) return fail(std::string(kNoSuchAccount));
  MARLOW_ASSIGN_OR_RETURN(auto from_partner,
                          from_store(fin_db::gids::sync_from_partner(app.db(), "account", *gid)));
  if (from_partner)
    return fail("This account comes from your partner's Marlow, so they choose what it shares.");
  if (auto r = fin_db::visibility::set_account_visibility(app.db(), AccountId{account_id}, *parsed);
      !r)
    return tl::unexpected(accounts::write_failure(app, r.error(), account_id));
  return {};
}

// Hands back the trimmed name, which the caller should store in place of its own text, because
// that is the form that was checked. The example is used only in the message for an empty name.
Result<std::string> accounts::check_new_name(const App& app, std::string_view name,
                                             std::string_view example) {
  std::string trimmed = fin_core::text::trim(name);
  if (trimmed.empty()) return fail(fmt::format("Give it a name, such as \"{}\".", example));
  // Exactly 80 characters pass. The count comes from char_count because size() would count bytes,
  // and an accented letter takes more than one in UTF-8.
  if (fin_core::text::char_count(trimmed) > 80)
    return fail("Keep the name to 80 characters or fewer.");
  MARLOW_ASSIGN_OR_RETURN(auto listed, accounts::list(app));
  // Case is ignored for ASCII letters, so "house" is refused when "House" is listed.
  for (const AccountRow& account : listed)
    if (fin_core::text::iequals_ascii(account.name, trimmed))
      return fail(fmt::format("You already have an account or holding called {}.", trimmed));
  return trimmed;
}

// Checks the kind, the sign, the name and the size in that order, and only then creates the
// account. The new account's id is returned.
Result<std::int64_t> accounts::add_manual_account(App& app, std::string_view name,
                                                  std::string_view kind_label,
                                                  std::int64_t opening_cents) {
  using add_accounts::kManualKinds;
  const std::string label = fin_core::text::trim(kind_label);
  // The typed label is matched after trimming and without regard to case, but the kind and label
  // stored below come from the table entry, so its spelling is the one kept.
  const auto kind = std::find_if(kManualKinds.begin(), kManualKinds.end(), [&](const auto& k) {
    return fin_core::text::iequals_ascii(k.label, label);
  });
  if (kind == kManualKinds.end()) {
    // Builds the list for the message; the comma goes in front of each label except the first, as
    // in "A, B, C".
    std::string labels;
    for (const auto& k : kManualKinds)
      labels += (labels.empty() ? "" : ", ") + std::string(k.label);
    return fail(fmt::format("Choose one of: {}.", labels));
  }
  // Zero is allowed, so an account can start empty.
  if (opening_cents < 0)
    return fail("A balance can't be negative here. Money owed goes in as a debt.");
  MARLOW_ASSIGN_OR_RETURN(auto checked,
                          accounts::check_new_name(app, name, "Credit union savings"));
  // Refused here too, so a balance that cannot be stored leaves no account behind.
  MARLOW_TRY(check_amount(opening_cents));
  MARLOW_ASSIGN_OR_RETURN(auto added,
                          from_store(fin_db::accounts::add_account(app.db(), checked, kind->kind,
                                                                   kind->label, std::nullopt)));
  // This has to follow the insert because it needs the new id. The range check inside it repeats
  // one already passed, so only the write can still fail.
  MARLOW_TRY(accounts::set_opening_balance(app, added.value, opening_cents));
  return added.value;
}

}  // namespace fin_app
