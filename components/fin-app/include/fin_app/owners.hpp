// fin_app/owners.hpp: the household's ownership view of accounts and lines. An owner is named
// only while that person is one of the household's people; everything else shows as joint.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fin_db/owners.hpp"

namespace fin_app::owners {

class Owners {
 public:
  Owners() = default;  // no people: everything is joint
  Owners(std::map<std::int64_t, fin_db::owners::Owner> accounts,
         std::map<std::int64_t, fin_db::owners::Owner> lines, std::set<std::string> people)
      : accounts_(std::move(accounts)), lines_(std::move(lines)), people_(std::move(people)) {}

  // The person key of the account's owner; none for joint or a key that is no one's now.
  std::optional<std::string> account(std::int64_t account_id) const;
  // The line's own owner when it has one, else its account's, under the same rule.
  std::optional<std::string> line(std::int64_t line_id, std::int64_t account_id) const;

 private:
  std::optional<std::string> person(const fin_db::owners::Owner& owner) const;

  std::map<std::int64_t, fin_db::owners::Owner> accounts_;
  std::map<std::int64_t, fin_db::owners::Owner> lines_;
  std::set<std::string> people_;  // the household's person keys
};

}  // namespace fin_app::owners
