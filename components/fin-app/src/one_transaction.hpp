// one_transaction.hpp: several application writes kept together or not at all.
#pragma once
#include <functional>
#include <optional>

#include "fin_app/app.hpp"

namespace fin_app {

// Runs `body` in one store transaction; its failure, or the store's, rolls every write back
// and is answered unchanged.
inline Result<void> in_one_transaction(App& app, const std::function<Result<void>()>& body) {
  std::optional<AppError> failed;
  auto done = app.db().in_transaction([&]() -> tl::expected<void, fin_db::DbError> {
    auto r = body();
    if (r) return {};
    failed = r.error();
    return tl::unexpected(fin_db::DbError::invalid(r.error().text()));
  });
  if (failed) return tl::unexpected(std::move(*failed));
  if (!done) return tl::unexpected(store_error(done.error()));
  return {};
}

}  // namespace fin_app
