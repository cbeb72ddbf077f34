// held_sum.cpp: the SQL aggregate the store adds money with. The engine's own sum() stops a
// query with "integer overflow" once the total leaves 64 bits, so a few huge lines would make
// every total of the books fail; held_sum adds in 128 bits and holds the result within a 64-bit
// figure (fin_core::money::held). NULLs are skipped; no value at all gives NULL, as sum() does.
#include <cstdint>

#include "db_impl.hpp"
#include "fin_core/money.hpp"

namespace fin_db::detail {
namespace {

// The engine's aggregate memory is aligned to 8 bytes only, so the 128-bit total is kept as two
// halves.
struct HeldSum {
  std::uint64_t low;
  std::int64_t high;
  bool any;

  __int128 total() const {
    return static_cast<__int128>(
        (static_cast<unsigned __int128>(static_cast<std::uint64_t>(high)) << 64) | low);
  }
  void set(__int128 v) {
    low = static_cast<std::uint64_t>(static_cast<unsigned __int128>(v));
    high = static_cast<std::int64_t>(v >> 64);
  }
};

void held_sum_step(sqlite3_context* ctx, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) return;
  auto* state = static_cast<HeldSum*>(sqlite3_aggregate_context(ctx, sizeof(HeldSum)));
  if (state == nullptr) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  state->set(state->total() + sqlite3_value_int64(args[0]));
  state->any = true;
}

void held_sum_final(sqlite3_context* ctx) {
  // Zeroed by the engine when first made; null when no row came.
  const auto* state = static_cast<HeldSum*>(sqlite3_aggregate_context(ctx, 0));
  if (state == nullptr || !state->any) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_int64(ctx, fin_core::money::held(state->total()));
}

}  // namespace

tl::expected<void, DbError> add_held_sum(sqlite3* db) {
  if (sqlite3_create_function_v2(db, "held_sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 nullptr, held_sum_step, held_sum_final, nullptr) != SQLITE_OK) {
    return tl::unexpected(engine_error(db));
  }
  return {};
}

}  // namespace fin_db::detail
