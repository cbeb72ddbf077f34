// fin_app/household/owners.hpp: who of the household owns each account, line and split part, and
// the operations that change it. An owner is named only while that person is one of the household's
// people; everything else shows as joint.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/app_error.hpp"
#include "fin_core/json.hpp"
#include "fin_db/owners.hpp"

namespace fin_app {
class App;
}

namespace fin_app::owners {

using fin_db::owners::Owner;

class Owners {
 public:
  Owners() = default;  // no people: everything is joint
  Owners(std::vector<std::string> people, std::map<std::int64_t, Owner> accounts,
         std::map<std::int64_t, Owner> lines,
         std::map<std::int64_t, std::vector<std::optional<Owner>>> parts)
      : people_(std::move(people)),
        accounts_(std::move(accounts)),
        lines_(std::move(lines)),
        parts_(std::move(parts)) {}

  // The person key of the account's owner; none for joint or a key that is no one's now.
  std::optional<std::string> account(std::int64_t account_id) const;
  // The line's own owner decides alone when it has one (a person who left is joint), else
  // its account's.
  std::optional<std::string> line(std::int64_t line_id, std::int64_t account_id) const;
  // The part's own owner when it has one, else its line's.
  std::optional<std::string> part(std::int64_t line_id, std::int64_t account_id,
                                  std::size_t index) const;
  const std::vector<std::string>& people() const { return people_; }

 private:
  std::optional<std::string> person(const Owner& owner) const;

  std::vector<std::string> people_;  // the household's people's ids, in order
  std::map<std::int64_t, Owner> accounts_;
  std::map<std::int64_t, Owner> lines_;
  std::map<std::int64_t, std::vector<std::optional<Owner>>> parts_;
};

// One entry of an owner picker: a person's id with the trimmed name ("Person N" when blank),
// or "joint" with "Joint".
struct OwnerChoice {
  std::string id;
  std::string label;
  bool operator==(const OwnerChoice&) const = default;
};
fin_core::json::OrderedJson to_json(const OwnerChoice& choice);  // {"id","label"}

// The household's people in order, then Joint. The people's ids are the ones kept when the books
// opened, so that a choice made from the list names the same person later.
Result<std::vector<OwnerChoice>> choices(const App& app);
// Joint, or a person of the household: "Pick someone in the household, or Joint.", "That
// person isn't in the household.".
Result<Owner> owner_from(App& app, std::string_view text);
// No owner: the line follows its account again. Refused in a closed month.
Result<void> set_txn_owner(App& app, std::int64_t line_id, std::optional<std::string> owner);
// One entry per split part in part order; none follows the line. All or nothing.
Result<void> set_split_owners(App& app, std::int64_t line_id,
                              const std::vector<std::optional<std::string>>& owners);
// Refused when the change would move a line of a closed month.
Result<void> set_account_owner(App& app, std::int64_t account_id, std::string_view owner);
Result<void> set_txn_private(App& app, std::int64_t line_id, bool is_private);

}  // namespace fin_app::owners

namespace fin_app {
class App;
}

namespace fin_app::owners {

// The household's ownership view of accounts and lines.
Result<owners::Owners> view(const App& app);

}  // namespace fin_app::owners
