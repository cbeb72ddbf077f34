// fin_sync/privacy.hpp: what a partner may see and write. Each computer decides alone how much
// of its own accounts the partners see ("shared", "balance" or "private"), and may mark single
// lines private; a private line travels with everything that says what the money was for
// masked. These are the rules as pure decisions; the application looks up the facts.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_sync/json.hpp"

namespace fin_sync::privacy {

using json::Json;

enum class Level { Shared, Balance, Private };
// "shared", "balance", "private".
std::string_view level_text(Level level);
std::optional<Level> level_of(std::string_view text);

// The field no partner ever writes: each computer alone decides its own accounts' visibility.
inline constexpr std::string_view VISIBILITY = "visibility";

// What replaces a private line's field: "" for memo, note and tags, "Private" for payee, null
// for category, merchant, external_id and stream, [] for splits; none for the fields sent as
// they are (account, day, cents, flags, side, owner, private itself).
std::optional<Json> masked(std::string_view field);

// Whether a line's values travel masked: a private line of this computer's own account. A line
// of an account that came from the partner is never masked: its owner already holds it, and the
// masked values would overwrite the owner's real ones.
inline bool masks(bool line_private, bool account_from_partner) {
  return line_private && !account_from_partner;
}

// Replaces each masked field of a line's values (a map from field name to value).
template <class Values>
void mask(Values& values) {
  for (auto& [field, value] : values)
    if (auto m = masked(field)) value = std::move(*m);
}

// An account that exists here.
struct AccountHere {
  Level level = Level::Shared;  // its visibility here (Shared when none is recorded)
  bool from_partner = false;    // it came from a partner
};
// A line that exists here, with the account it lives in (none when that account is not here).
struct LineHere {
  std::optional<AccountHere> account;
  bool is_private = false;
};

// A partner's write of `field` (none: a deletion) to an account: refused for visibility, and for
// an account of this computer's own that is not shared; allowed for an account not here.
bool may_write_account(const std::optional<AccountHere>& here,
                       std::optional<std::string_view> field);

// A partner's write of `field` (none: a deletion) to a line here (none: not here, allowed):
// only in an account that is shared here or came from the partner, and, on a private line of
// this computer's own account, only to a field that masking leaves alone, since the partner
// saw only the masked value. A write of "account" must also pass `may_place_line`.
bool may_write_line(const std::optional<LineHere>& line, std::optional<std::string_view> field);

// A line created here from a partner's fields, or moved by its "account" field, may land only
// in an account that is shared here, came from the partner, or is not here (`into` none).
bool may_place_line(const std::optional<AccountHere>& into);

// A partner's write (`field` none: a deletion or creation) to a document, given the line it is
// linked to (none: no line, or a line not here): allowed only when that line could be written
// whole, that is in a shared (or partner's) account and not private here.
bool may_write_document(const std::optional<LineHere>& linked,
                        std::optional<std::string_view> field);

// The order in which a row's fields are written: "private" first, so a line becomes private
// before a value that may need masking lands; then by name.
std::vector<std::string> write_order(std::vector<std::string> fields);

}  // namespace fin_sync::privacy
