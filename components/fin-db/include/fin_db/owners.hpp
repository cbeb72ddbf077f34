// fin_db/owners.hpp: who of the household an account, line or split part belongs to.
//
// On an account NULL means joint; on a line or part NULL means "none of its own" (the level
// above applies) and joint is stored as the text "joint".
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"
#include "fin_db/ledger.hpp"

namespace fin_db::owners {

class Owner {
 public:
  struct Joint {};
  // A person key: 1 to 64 ASCII letters, digits, "-" and "_", letter case kept. Texts from
  // outside (the page, a partner, the store) go through parse; a key built here unchecked is
  // stored as given, and a bad one fails every later read of owners.
  struct Person {
    std::string key;
  };

  Owner(Joint) {}                                        // NOLINT: Owner::Joint{} is an Owner
  Owner(Person person) : key_(std::move(person.key)) {}  // NOLINT

  // Trims white space; "joint" in any ASCII letter case is Joint, else a valid person key.
  // Anything else is Invalid "unknown owner {}" with the text quoted as given (untrimmed).
  [[nodiscard]] static tl::expected<Owner, DbError> parse(std::string_view text);

  bool is_joint() const { return key_.empty(); }
  // The person key; empty for Joint.
  const std::string& person_key() const { return key_; }
  // "joint" or the person key: the text stored on lines and split parts.
  std::string_view text() const { return is_joint() ? std::string_view("joint") : key_; }

  bool operator==(const Owner&) const = default;

 private:
  std::string key_;  // empty for Joint: a person key is never empty
};

}  // namespace fin_db::owners

namespace fin_db {
class Db;
}  // namespace fin_db

namespace fin_db::owners {

// Readers fail whole with Invalid when one stored text does not read. Writers fail with
// NotFound "transaction {}" / "account {}" on a missing row.

// The lines with an owner of their own (joint included).
[[nodiscard]] tl::expected<std::map<std::int64_t, owners::Owner>, DbError> txn_owners(const Db& db);
// None: the account's owner applies; joint is stored as "joint".
[[nodiscard]] tl::expected<void, DbError> set_txn_owner(Db& db, std::int64_t txn_id,
                                                        const std::optional<owners::Owner>& owner);
// Every account's owner; joint where none is stored.
[[nodiscard]] tl::expected<std::map<std::int64_t, owners::Owner>, DbError> account_owners(
    const Db& db);
// Joint is stored as NULL.
[[nodiscard]] tl::expected<void, DbError> set_account_owner(Db& db, ledger::AccountId account,
                                                            const owners::Owner& owner);

}  // namespace fin_db::owners
