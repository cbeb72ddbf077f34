// fin_db/sides.hpp: the personal and business sides of the books, and what set a side
// automatically.
//
// A split part without a side of its own takes its line's; a line without one takes its
// account's; an account always has one (personal by default).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

namespace fin_db::sides {

class Side {
 public:
  enum class Value : std::uint8_t { Personal, Business };
  static constexpr Value Personal = Value::Personal;
  static constexpr Value Business = Value::Business;

  constexpr Side() = default;                          // personal, as a new account is
  constexpr Side(Value value) : value_(value) {}       // NOLINT: a Side is its value
  constexpr operator Value() const { return value_; }  // NOLINT: so switch and == work

  // "personal" or "business": the stored and bound text.
  std::string_view text() const;

  // Trims white space and lower-cases ASCII letters, then takes "personal" or "business".
  // Anything else is Invalid "unknown side {}" with that trimmed, lower-cased text quoted.
  [[nodiscard]] static tl::expected<Side, DbError> parse(std::string_view text);

 private:
  Value value_ = Value::Personal;
};

class SideBy {
 public:
  enum class Value : std::uint8_t { Rule, Refund };
  static constexpr Value Rule = Value::Rule;      // the side rules of the business books
  static constexpr Value Refund = Value::Refund;  // the marking of refunds

  constexpr SideBy(Value value) : value_(value) {}     // NOLINT
  constexpr operator Value() const { return value_; }  // NOLINT

  // "rule" or "refund".
  std::string_view text() const;

  // Exactly "rule" or "refund": no trimming, no case folding. Anything else is Invalid
  // "unknown side source {}" with the text quoted as given.
  [[nodiscard]] static tl::expected<SideBy, DbError> parse(std::string_view text);

 private:
  Value value_;
};

}  // namespace fin_db::sides

namespace fin_db {
class Db;
namespace ledger {
struct AccountId;
}  // namespace ledger
}  // namespace fin_db

namespace fin_db::sides {

// Readers fail whole with Invalid when one stored text does not read. Writers fail with
// NotFound "transaction {}" / "account {}" on a missing row.

// The lines with a side of their own.
[[nodiscard]] tl::expected<std::map<std::int64_t, sides::Side>, DbError> txn_sides(const Db& db);
// The lines whose side was set by a rule or a refund.
[[nodiscard]] tl::expected<std::map<std::int64_t, sides::SideBy>, DbError> txn_side_by(
    const Db& db);
// A side set by hand: clears its source. None leaves the account's side to apply.
[[nodiscard]] tl::expected<void, DbError> set_txn_side(Db& db, std::int64_t txn_id,
                                                       std::optional<sides::Side> side);
// A side with what set it; none clears both.
[[nodiscard]] tl::expected<void, DbError> set_txn_side_by(
    Db& db, std::int64_t txn_id, std::optional<std::pair<sides::Side, sides::SideBy>> side);
// Every account's side, closed ones too.
[[nodiscard]] tl::expected<std::map<std::int64_t, sides::Side>, DbError> account_sides(
    const Db& db);
[[nodiscard]] tl::expected<void, DbError> set_account_side(Db& db, ledger::AccountId account,
                                                           sides::Side side);

}  // namespace fin_db::sides
