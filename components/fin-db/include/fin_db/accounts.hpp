// fin_db/accounts.hpp: accounts and categories.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::accounts {

// Account names are not unique and compare byte for byte; category names are unique and
// compare byte for byte. Kinds outside the schema's lists fail its check (Sqlite).

// The account kinds the schema allows, in its order.
inline constexpr std::array<std::string_view, 8> kAccountKinds = {
    "checking", "savings", "credit", "investment", "retirement", "loan", "property", "other"};

// A new account; absent optional texts are stored as NULL.
[[nodiscard]] tl::expected<ledger::AccountId, DbError> add_account(
    Db& db, std::string_view name, std::string_view kind,
    std::optional<std::string_view> institution, std::optional<std::string_view> last4);
// The first account of exactly that name, closed ones included; none when there is none.
[[nodiscard]] tl::expected<std::optional<ledger::AccountId>, DbError> find_account(
    const Db& db, std::string_view name);
// The first account of exactly that name, closed ones included, else a new one.
[[nodiscard]] tl::expected<ledger::AccountId, DbError> find_or_add_account(Db& db,
                                                                           std::string_view name,
                                                                           std::string_view kind);
// The open accounts in id order, each with opening cents plus all its lines as balance.
[[nodiscard]] tl::expected<std::vector<ledger::Account>, DbError> accounts(const Db& db);
// (account, opening cents) of the open accounts in id order.
[[nodiscard]] tl::expected<std::vector<std::pair<ledger::AccountId, std::int64_t>>, DbError>
openings(const Db& db);
// Sqlite "Query returned no rows" when there is no such account.
[[nodiscard]] tl::expected<void, DbError> set_opening(Db& db, ledger::AccountId account,
                                                      std::int64_t cents);
// Account id to institution, for every account (closed too) with a non-empty one.
[[nodiscard]] tl::expected<std::map<std::int64_t, std::string>, DbError> account_institutions(
    const Db& db);
// Whether each open account's statements give money out as positive amounts; none while
// undecided. In id order.
[[nodiscard]] tl::expected<std::vector<std::pair<ledger::AccountId, std::optional<bool>>>, DbError>
amounts_reversed(const Db& db);
// None while undecided and for a missing account.
[[nodiscard]] tl::expected<std::optional<bool>, DbError> account_amounts_reversed(
    const Db& db, ledger::AccountId account);
// None makes it undecided again. Sqlite "Query returned no rows" for a missing account.
[[nodiscard]] tl::expected<void, DbError> set_amounts_reversed(Db& db, ledger::AccountId account,
                                                               std::optional<bool> reversed);
// The id of the category of exactly `name` (untrimmed), made when missing with the kind
// `set_new_category_kinds` gives that name, else "expense".
[[nodiscard]] tl::expected<std::int64_t, DbError> category_id(Db& db, std::string_view name);
// The kinds of categories made by name from now on, by exact name ("income", "expense" or
// "transfer"): the application's own categories and those its rules file money in under.
void set_new_category_kinds(Db& db, std::map<std::string, std::string, std::less<>> kinds);
// Adds the trimmed name with `kind` ("income", "expense" or "transfer", exactly), or gives an
// existing one that kind. Invalid "name is empty", "unknown kind {}".
[[nodiscard]] tl::expected<void, DbError> add_category(Db& db, std::string_view name,
                                                       std::string_view kind);
// Every category name in byte order (capitals first).
[[nodiscard]] tl::expected<std::vector<std::string>, DbError> category_names(const Db& db);
// Every category by name with its kind and the count of its lines and split parts.
[[nodiscard]] tl::expected<std::vector<ledger::CategoryUse>, DbError> category_usage(const Db& db);
// Renames to the trimmed new name; lines and parts follow. A missing old name changes nothing.
// Invalid "name is empty", "{} is already a category".
[[nodiscard]] tl::expected<void, DbError> rename_category(Db& db, std::string_view old_name,
                                                          std::string_view new_name);
// Moves every line and part of `source` to the trimmed `target` (made when missing) and deletes
// `source`; the number of lines and parts moved, 0 when `source` does not exist. Invalid
// "choose two different categories" when both name one category.
[[nodiscard]] tl::expected<std::uint64_t, DbError> merge_category(Db& db, std::string_view source,
                                                                  std::string_view target);

}  // namespace fin_db::accounts
