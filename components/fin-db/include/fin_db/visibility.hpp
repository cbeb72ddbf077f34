// fin_db/visibility.hpp: how much of an account the household partner sees.
#pragma once
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::visibility {

class Visibility {
 public:
  enum class Value : std::uint8_t { Shared, Balance, Private };
  static constexpr Value Shared = Value::Shared;    // everything
  static constexpr Value Balance = Value::Balance;  // the balance only
  static constexpr Value Private = Value::Private;  // nothing

  constexpr Visibility() = default;                     // shared, as a new account is
  constexpr Visibility(Value value) : value_(value) {}  // NOLINT
  constexpr operator Value() const { return value_; }   // NOLINT

  // "shared", "balance" or "private": the stored text.
  std::string_view text() const;

  // Trims white space and lower-cases ASCII letters, then takes "shared", "balance",
  // "balance only" or "private". Anything else is Invalid "unknown visibility {}" with that
  // trimmed, lower-cased text quoted.
  [[nodiscard]] static tl::expected<Visibility, DbError> parse(std::string_view text);

 private:
  Value value_ = Value::Shared;
};

}  // namespace fin_db::visibility

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::visibility {

// Readers fail whole with Invalid when one stored text does not read. Writers fail on a
// missing row: set_txn_private with NotFound "No such transaction.", set_account_visibility with
// "No such account.".

// Every account's visibility, closed ones too.
[[nodiscard]] tl::expected<std::map<std::int64_t, visibility::Visibility>, DbError>
account_visibilities(const Db& db);
[[nodiscard]] tl::expected<void, DbError> set_account_visibility(Db& db, ledger::AccountId account,
                                                                 visibility::Visibility visibility);
// The private lines in ascending id order.
[[nodiscard]] tl::expected<std::vector<std::int64_t>, DbError> private_txn_ids(const Db& db);
[[nodiscard]] tl::expected<void, DbError> set_txn_private(Db& db, std::int64_t txn_id,
                                                          bool is_private);

}  // namespace fin_db::visibility
