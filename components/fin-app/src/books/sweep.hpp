// sweep.hpp: the operations that write many lines in one run (rules, undo of a rule's filing)
// commit once instead of once per write; those that write several records that must agree
// commit them together or not at all.
#pragma once
#include <optional>
#include <utility>

#include "fin_app/app_error.hpp"
#include "fin_db/db.hpp"

namespace fin_app {

// Runs `run` inside one store transaction. Its failure is answered after the lines it wrote
// before failing are committed, as they would stand had each write committed by itself; a line
// written in several steps goes inside `Db::in_transaction` of its own, so a failure leaves
// nothing of that line.
template <class T, class F>
Result<T> sweep(fin_db::Db& db, F&& run) {
  std::optional<Result<T>> result;
  auto committed = db.in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    result.emplace(std::forward<F>(run)());
    return {};
  });
  if (!committed) return tl::unexpected(store_error(committed.error()));
  return std::move(*result);
}

// Runs `run` inside one store transaction that its failure rolls back whole: nothing it wrote
// stays, unless `keep()` says after the failure that what was written stands. Its own message is
// answered then; a failed commit is the answer otherwise.
template <class T, class F, class K>
Result<T> all_or_nothing(fin_db::Db& db, F&& run, K&& keep) {
  std::optional<Result<T>> result;
  auto committed = db.in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    result.emplace(std::forward<F>(run)());
    if (!*result && !keep())
      return tl::unexpected(fin_db::DbError::invalid(result->error().text()));
    return {};
  });
  if (result && !*result) return std::move(*result);
  if (!committed) return tl::unexpected(store_error(committed.error()));
  return std::move(*result);
}

template <class T, class F>
Result<T> all_or_nothing(fin_db::Db& db, F&& run) {
  return all_or_nothing<T>(db, std::forward<F>(run), [] { return false; });
}

}  // namespace fin_app
