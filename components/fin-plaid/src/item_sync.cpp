// item_sync.cpp: one item's sync apart from the store.
#include "fin_plaid/item_sync.hpp"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "fin_core/text.hpp"

namespace fin_plaid {

namespace {

// Counts Base64 characters, not picture bytes: four characters carry three bytes, so 200,000 stand
// for at most 150,000 bytes.
constexpr std::size_t kLogoLimit = 200'000;
constexpr std::string_view kPngData = "data:image/png;base64,";
// The kind given to an account that appears only in transaction lines, where no account details
// tell its kind.
constexpr std::string_view kFallbackKind = "other";

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

// The access token of the item; a store failure or a missing token as the user's message.
tl::expected<std::string, std::string> token_of(fin_core::ports::NamedSecrets& secrets,
                                                const LinkedItem& item, std::string_view missing) {
  // The result has two layers: the outer one is a failure of the store, the inner one tells
  // whether a token exists. That is why the token itself is reached with two stars below.
  auto token = secrets.get(secret_key(item.item_id));
  if (!token) return tl::unexpected(std::move(token.error()));
  if (!*token) return tl::unexpected(std::string(missing));
  return std::move(**token);
}

}  // namespace

std::string say(const PlaidError& error) {
  if (error.kind() == PlaidError::Kind::LoginRequired) return std::string(kSignInAgain);
  return error.text();
}

// nullopt means the sync may go on. Only the two statuses named here stop it; any other value
// passes.
std::optional<std::string> sync_refusal(const LinkedItem& item) {
  if (item.status == kPaused) return std::string(kPausedRefusal);
  if (item.status == kLoginRequired) return std::string(kSignInAgain);
  return std::nullopt;
}

// Success leaves item as it was: the new cursor is stored only through record_success, so until
// then another sync starts from the old one. A refusal or a missing token also changes nothing.
// Only a failed sync_all writes to item, and only that failure carries true.
tl::expected<Synced, SyncFailure> fetch_changes(fin_core::ports::BankTransport& transport,
                                                fin_core::ports::NamedSecrets& secrets,
                                                LinkedItem& item) {
  if (auto refusal = sync_refusal(item)) return tl::unexpected(SyncFailure{std::move(*refusal)});
  auto token = token_of(secrets, item, kTokenMissingRelink);
  if (!token) return tl::unexpected(SyncFailure{std::move(token.error())});
  proxy::Service service(transport, std::move(*token));
  // An empty cursor marks an item without a finished sync and is passed on as no cursor at all,
  // not as an empty string.
  const std::optional<std::string> cursor =
      item.cursor.empty() ? std::nullopt : std::optional<std::string>(item.cursor);
  auto synced = sync_all(service, cursor);
  if (synced) return std::move(*synced);
  const std::string message = say(synced.error());
  // With this status sync_refusal stops later syncs before any request, until the status is
  // changed again, as reactivate does. Other errors leave the status alone, so the next sync tries
  // again.
  if (synced.error().kind() == PlaidError::Kind::LoginRequired) {
    item.status = std::string(kLoginRequired);
  }
  item.last_error = message;
  return tl::unexpected(SyncFailure{message, true});
}

// Cursor, day and cleared error belong together as the mark of a finished sync. The status is not
// touched.
void record_success(LinkedItem& item, std::string cursor, fin_core::day::Day today) {
  item.cursor = std::move(cursor);
  item.last_synced = fin_core::day::format_day(today);
  item.last_error.clear();
}

// Institution "Bank", name "Checking" and mask "1234" give "Bank Checking ••1234". The trim
// removes the leading space left by an empty institution.
std::string account_name(std::string_view institution, const PlaidAccount& account) {
  const std::string mask = account.mask ? fmt::format(" \u2022\u2022{}", *account.mask) : "";
  return fin_core::text::trim(fmt::format("{} {}{}", institution, account.name, mask));
}

// Uses the last four characters of the id: "abcd7890" at "Bank" gives "Bank account 7890". The min
// keeps the subtraction from wrapping below zero, so a shorter id is used whole.
std::string fallback_account_name(std::string_view institution, std::string_view bank_account_id) {
  const std::string_view last4 = bank_account_id.substr(
      bank_account_id.size() - std::min<std::size_t>(4, bank_account_id.size()));
  return fin_core::text::trim(fmt::format("{} account {}", institution, last4));
}

// First ties each reported account to a local one, then turns added and modified transactions into
// feed lines. The accounts come first so that the lines find links made with real names and kinds
// instead of fallback ones. The lines are only planned here, but links is already called to add
// and link accounts.
tl::expected<FeedPlan, std::string> plan_feed(const Synced& synced, const LinkedItem& item,
                                              AccountLinks& links) {
  for (const PlaidAccount& account : synced.accounts) {
    auto local = links.linked(account.account_id);
    if (!local) return tl::unexpected(std::move(local.error()));
    if (!*local) {
      auto added =
          links.find_or_add(account_name(item.institution, account), account.marlow_kind());
      if (!added) return tl::unexpected(std::move(added.error()));
      *local = *added;
    }
    // Runs for accounts that were already linked too, so the link is made with the current item
    // id. pause_replaced later asks links which accounts an item has.
    if (auto linked = links.link(account.account_id, item.item_id, **local); !linked) {
      return tl::unexpected(std::move(linked.error()));
    }
  }

  // Each aggregator account is looked up once; later lines of it reuse the answer.
  std::map<std::string, std::optional<std::int64_t>, std::less<>> known;
  const auto local_of = [&](const std::string& bank_account_id)
      -> tl::expected<std::optional<std::int64_t>, std::string> {
    const auto it = known.find(bank_account_id);
    if (it != known.end()) return it->second;
    auto local = links.linked(bank_account_id);
    if (!local) return tl::unexpected(std::move(local.error()));
    if (!*local) {
      auto fallback = links.find_or_add(fallback_account_name(item.institution, bank_account_id),
                                        kFallbackKind);
      if (!fallback) return tl::unexpected(std::move(fallback.error()));
      if (auto linked = links.link(bank_account_id, item.item_id, *fallback); !linked) {
        return tl::unexpected(std::move(linked.error()));
      }
      // The link is read back instead of using fallback directly, so the answer is what links
      // reports. It may still be empty, and the lines of that account are then skipped.
      local = links.linked(bank_account_id);
      if (!local) return tl::unexpected(std::move(local.error()));
    }
    // An empty answer is remembered as well, so an account without a local one is not looked up
    // again for each line.
    known[bank_account_id] = *local;
    return *local;
  };

  FeedPlan plan;
  std::set<std::int64_t> planned;
  for (const auto* lines : {&synced.added, &synced.modified}) {
    for (const Mapped& m : *lines) {
      auto local = local_of(m.account_id);
      if (!local) return tl::unexpected(std::move(local.error()));
      if (!*local) {
        ++plan.skipped;
        continue;
      }
      // insert tells whether the id is new, so accounts lists each local account once, in order of
      // first appearance. The set alone would give them in numeric order.
      if (planned.insert(**local).second) plan.accounts.push_back(**local);
      plan.lines.push_back(FeedLine{m.transaction_id, item.item_id, **local, m.day, m.cents,
                                    m.payee, m.memo, m.pending, m.pending_transaction_id});
    }
  }
  return plan;
}

// Accepts "#" and six digits, so "#1a2B3c" passes and the short form "#fff" does not. The length
// is tested first, which makes reading text[0] valid for an empty text.
bool is_hex_color(std::string_view text) {
  return text.size() == 7 && text[0] == '#' &&
         std::all_of(text.begin() + 1, text.end(), is_hex_digit);
}

bool is_logo_text(std::string_view text) {
  return !text.empty() && text.size() <= kLogoLimit &&
         std::all_of(text.begin(), text.end(), is_base64_char);
}

// The item counts as checked even when the answer has no usable logo or color; otherwise
// refresh_look would ask again each time. A value that fails its test leaves the present one in
// place.
void take_institution(LinkedItem& item, const proxy::Institution& details) {
  item.logo_checked = true;
  if (details.logo && is_logo_text(*details.logo))
    item.logo = std::string(kPngData) + *details.logo;
  if (details.primary_color && is_hex_color(*details.primary_color)) {
    item.color = fin_core::text::ascii_lower(*details.primary_color);
  }
}

// True means item was changed and needs storing. A missing token or failed call gives false and
// leaves logo_checked unset, so a later call tries again.
bool refresh_look(fin_core::ports::BankTransport& transport, fin_core::ports::NamedSecrets& secrets,
                  LinkedItem& item) {
  if (item.logo_checked) return false;
  // The message is empty because the error is dropped here and reaches nobody.
  auto token = token_of(secrets, item, "");
  if (!token) return false;
  auto details = proxy::call<proxy::Institution>(transport, proxy::kInstitutionPath,
                                                 proxy::institution_body(*token));
  if (!details) return false;
  take_institution(item, *details);
  return true;
}

}  // namespace fin_plaid
