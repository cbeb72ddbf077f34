// payees_kept.cpp: see payees_kept.hpp.
#include "payees_kept.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "db_impl.hpp"
#include "fin_db/line_changes.hpp"

namespace fin_db::detail {

namespace {

// Every line's id and payee, or those of the ids (a JSON array), in no set order: the read goes
// down an index holding both, never through the whole rows.
template <class F>
tl::expected<void, DbError> each_payee(const Db& db, const std::string* ids, F&& f) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(DbAccess::conn(db), ids ? "SELECT id, payee FROM txn "
                                                   "WHERE id IN (SELECT value FROM json_each(?1))"
                                                 : "SELECT id, payee FROM txn"));
  if (ids) st.bind(*ids);
  return st.each([&](const Statement& row) { f(row.i64(0), row.text(1)); });
}

}  // namespace

tl::expected<std::vector<std::int64_t>, DbError> PayeesKept::ids(
    const Db& db, const std::function<bool(std::string_view)>& passes) {
  MARLOW_ASSIGN_OR_RETURN(auto changes, line_changes::since(db, read_ ? mark_ : 0));
  std::vector<std::int64_t> out;
  if (changes.in_transaction) {
    // What is read now may be rolled back: answer from a fresh read and keep nothing of it.
    MARLOW_TRY(each_payee(db, nullptr, [&](std::int64_t id, const std::string& payee) {
      if (passes(payee)) out.push_back(id);
    }));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::int64_t> aside;
  std::set_union(set_aside_.begin(), set_aside_.end(), changes.ids.begin(), changes.ids.end(),
                 std::back_inserter(aside));
  if (!read_ || changes.everything || aside.size() > kMostSetAside) {
    read_ = false;
    by_payee_.clear();
    aside.clear();
    MARLOW_TRY(each_payee(db, nullptr, [&](std::int64_t id, std::string&& payee) {
      by_payee_[std::move(payee)].push_back(id);
    }));
    read_ = true;
  }
  set_aside_ = std::move(aside);
  mark_ = changes.mark;
  for (const auto& [payee, ids] : by_payee_) {
    if (!passes(payee)) continue;
    for (const std::int64_t id : ids)
      if (!std::binary_search(set_aside_.begin(), set_aside_.end(), id)) out.push_back(id);
  }
  if (!set_aside_.empty()) {
    const std::string list = fmt::format("[{}]", fmt::join(set_aside_, ","));
    MARLOW_TRY(each_payee(db, &list, [&](std::int64_t id, const std::string& payee) {
      if (passes(payee)) out.push_back(id);
    }));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace fin_db::detail
