// fin_db/owners.hpp: who of the household an account, line or split part belongs to.
//
// On an account NULL means joint; on a line or part NULL means "none of its own" (the level
// above applies) and joint is stored as the text "joint".
#pragma once
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "fin_db/db_error.hpp"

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

  Owner(Joint) {}                                           // NOLINT: Owner::Joint{} is an Owner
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
