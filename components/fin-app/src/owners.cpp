// owners.cpp: the ownership view, and how the application builds it.
#include "fin_app/owners.hpp"

#include "fin_app/app.hpp"

namespace fin_app {

namespace owners {

std::optional<std::string> Owners::person(const fin_db::owners::Owner& owner) const {
  if (owner.is_joint() || !people_.contains(owner.person_key())) return std::nullopt;
  return owner.person_key();
}

std::optional<std::string> Owners::account(std::int64_t account_id) const {
  const auto it = accounts_.find(account_id);
  return it == accounts_.end() ? std::nullopt : person(it->second);
}

std::optional<std::string> Owners::line(std::int64_t line_id, std::int64_t account_id) const {
  const auto it = lines_.find(line_id);
  return it == lines_.end() ? account(account_id) : person(it->second);
}

}  // namespace owners

// No household record is kept yet, so there are no people and every owner shows as joint.
std::set<std::string> App::household_people() const {
  return {};
}

Result<owners::Owners> App::owners() const {
  auto accounts = from_store(db_.account_owners());
  if (!accounts) return tl::unexpected(accounts.error());
  auto lines = from_store(db_.txn_owners());
  if (!lines) return tl::unexpected(lines.error());
  return owners::Owners(std::move(*accounts), std::move(*lines), household_people());
}

}  // namespace fin_app
