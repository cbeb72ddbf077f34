// balances.cpp: the kept account sums of balances.hpp.
#include "balances.hpp"

#include <algorithm>
#include <vector>

namespace fin_db::detail {
namespace {

constexpr int kBlockBits = 10;  // 1,024 line ids a block
// The blocks a fill gathers in a flat list (about a billion line ids); any others go in a map.
constexpr std::int64_t kMostListed = std::int64_t{1} << 20;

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
  // The rows come account by account: each block's sums are gathered in a flat list, where the
  // row's account is almost always the last one, and filed once at the end.
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, "SELECT id, account_id, cents FROM txn"));
  std::vector<std::vector<std::pair<std::int64_t, __int128>>> gathered;
  std::map<std::int64_t, Sums> odd;  // blocks of ids out of the list's range
  auto walked = st.each([&](const Statement& row) {
    const std::int64_t block = block_of(row.i64(0));
    const std::int64_t account = row.i64(1);
    if (block < 0 || block >= kMostListed) {
      odd[block][account] += row.i64(2);
      return;
    }
    const auto at = static_cast<std::size_t>(block);
    if (at >= gathered.size()) gathered.resize(at + 1);
    auto& sums = gathered[at];
    if (sums.empty() || sums.back().first != account) {
      const auto found =
          std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == account; });
      if (found == sums.end()) {
        sums.emplace_back(account, 0);
      } else {
        std::iter_swap(found, sums.end() - 1);
      }
    }
    sums.back().second += row.i64(2);
  });
  if (!walked) return tl::unexpected(walked.error());
  blocks_ = std::move(odd);
  for (std::size_t b = 0; b < gathered.size(); ++b) {
    if (gathered[b].empty()) continue;
    Sums& sums = blocks_[static_cast<std::int64_t>(b)];
    for (const auto& [account, cents] : gathered[b]) sums.emplace(account, cents);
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
