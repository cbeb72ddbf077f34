// balances.cpp: the kept account sums of balances.hpp.
#include "balances.hpp"

namespace fin_db::detail {
namespace {

constexpr int kBlockBits = 10;  // 1,024 line ids a block

std::int64_t block_of(std::int64_t id) {
  return id >> kBlockBits;
}

}  // namespace

tl::expected<std::int64_t, DbError> data_version(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(auto v, query_i64(db, "PRAGMA data_version"));
  return v.value_or(0);
}

void Balances::line(std::int64_t id) {
  marked_.insert(block_of(id));
}

tl::expected<void, DbError> Balances::fill(sqlite3* db) {
  blocks_.clear();
  // Inside a transaction the blocks it changed stay marked: a rollback would take their lines.
  if (sqlite3_get_autocommit(db) != 0) marked_.clear();
  // The narrowest index holding both columns serves this, in one pass.
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, "SELECT id, account_id, cents FROM txn"));
  auto walked = st.each(
      [&](const Statement& row) { blocks_[block_of(row.i64(0))][row.i64(1)] += row.i64(2); });
  if (!walked) {
    blocks_.clear();
    return tl::unexpected(walked.error());
  }
  filled_ = true;
  return {};
}

tl::expected<Balances::Sums, DbError> Balances::block_sums(sqlite3* db, std::int64_t block) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db, "SELECT account_id, cents FROM txn WHERE id BETWEEN ?1 AND ?2"));
  const std::int64_t first = block << kBlockBits;
  Sums out;
  MARLOW_TRY(
      st.bind(first, first + (std::int64_t{1} << kBlockBits) - 1).each([&](const Statement& row) {
        out[row.i64(0)] += row.i64(1);
      }));
  return out;
}

tl::expected<std::unordered_map<std::int64_t, __int128>, DbError> Balances::sums(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(auto version, data_version(db));
  if (filled_ && version != data_version_) filled_ = false;  // another connection wrote
  if (!filled_) {
    MARLOW_TRY(fill(db));
    data_version_ = version;
  }
  // Outside a transaction what is read now is committed, so it can be kept.
  const bool keep = sqlite3_get_autocommit(db) != 0;
  std::map<std::int64_t, Sums> fresh;
  for (const std::int64_t block : marked_) {
    MARLOW_ASSIGN_OR_RETURN(auto sums, block_sums(db, block));
    fresh.emplace(block, std::move(sums));
  }
  if (keep) {
    for (auto& [block, sums] : fresh) {
      if (sums.empty()) {
        blocks_.erase(block);
      } else {
        blocks_[block] = std::move(sums);
      }
    }
    fresh.clear();
    marked_.clear();
  }
  Sums out;
  for (const auto& [block, sums] : blocks_) {
    if (fresh.count(block) != 0) continue;
    for (const auto& [account, cents] : sums) out[account] += cents;
  }
  for (const auto& [block, sums] : fresh) {
    for (const auto& [account, cents] : sums) out[account] += cents;
  }
  return out;
}

}  // namespace fin_db::detail
