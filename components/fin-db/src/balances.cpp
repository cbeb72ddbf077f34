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
  kept_ = false;  // the store's triggers took the mark
}

bool Balances::load(sqlite3* db) {
  // One statement, so the mark and the sums are read in one snapshot.
  auto st = Statement::prepare(db,
                               "SELECT 0, 0, 0, 0, 0 FROM account_block_sum_true UNION ALL "
                               "SELECT 1, block, account_id, hi, lo FROM account_block_sum "
                               "WHERE EXISTS (SELECT 1 FROM account_block_sum_true)");
  if (!st) return false;  // a store no writer of this program has opened
  bool marked = false;
  std::map<std::int64_t, Sums> blocks;
  auto read = st->each([&](const Statement& row) {
    if (row.i64(0) == 0) {
      marked = true;
      return;
    }
    const auto hi = static_cast<__int128>(row.i64(3));
    const auto lo = static_cast<std::uint64_t>(row.i64(4));
    blocks[row.i64(1)][row.i64(2)] = (hi << 64) | lo;
  });
  if (!read || !marked) return false;
  blocks_ = std::move(blocks);
  if (sqlite3_get_autocommit(db) != 0) marked_.clear();
  filled_ = true;
  kept_ = true;
  return true;
}

tl::expected<void, DbError> Balances::store(sqlite3* db) {
  if (sqlite3_db_readonly(db, "main") != 0 || sqlite3_get_autocommit(db) == 0) return {};
  // A read never waits on another connection's write for this.
  sqlite3_busy_timeout(db, 0);
  auto tx = Transaction::begin(db, true);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!tx) return tl::unexpected(tx.error());
  MARLOW_ASSIGN_OR_RETURN(auto version, data_version(db));
  if (version != data_version_) return {};
  MARLOW_TRY(exec(db, "DELETE FROM account_block_sum"));
  MARLOW_ASSIGN_OR_RETURN(
      auto insert, Statement::prepare(db,
                                      "INSERT INTO account_block_sum(block, account_id, hi, lo) "
                                      "VALUES (?1,?2,?3,?4)"));
  for (const auto& [block, sums] : blocks_) {
    for (const auto& [account, cents] : sums) {
      const auto hi = static_cast<std::int64_t>(cents >> 64);
      const auto lo = static_cast<std::int64_t>(static_cast<std::uint64_t>(cents));
      MARLOW_TRY(insert.bind(block, account, hi, lo).run());
    }
  }
  MARLOW_TRY(exec(db, "INSERT OR REPLACE INTO account_block_sum_true(k) VALUES (1)"));
  MARLOW_TRY(tx->commit());
  kept_ = true;
  return {};
}

void Balances::keep(sqlite3* db) {
  if (kept_ || sqlite3_db_readonly(db, "main") != 0 || sqlite3_get_autocommit(db) == 0) return;
  // The connection closes after this, and the pass below reads each page of the lines once: a
  // small cache serves it as fast, where the usual one would fill with them (67 MB more at the
  // close after a 20 MB statement).
  (void)exec(db, "PRAGMA cache_size = -2048");
  // Sums this connection never added up (the page's reads add them up on readers of their own)
  // are added up now, once, so the next start reads them rather than every line.
  if (!sums(db)) return;
  if (!kept_) (void)store(db);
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
  if (filled_ && version != data_version_) {
    filled_ = false;  // another connection wrote
    kept_ = false;
  }
  if (!filled_) {
    data_version_ = version;
    if (!load(db)) {
      MARLOW_TRY(fill(db));
    }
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
