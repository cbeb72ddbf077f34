// balances.cpp: the kept account sums of balances.hpp.
#include "balances.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace fin_db::detail {
namespace {

constexpr int kBlockBits = 10;  // 1,024 line ids a block
// The blocks a whole walk gathers in a flat list (about a billion line ids); any others go in a
// map.
constexpr std::int64_t kMostListed = std::int64_t{1} << 20;
constexpr auto kLeastId = std::numeric_limits<std::int64_t>::min();
constexpr auto kMostId = std::numeric_limits<std::int64_t>::max();

std::int64_t block_of(std::int64_t id) {
  return id >> kBlockBits;
}
std::int64_t first_id(std::int64_t block) {
  return block * (std::int64_t{1} << kBlockBits);
}
std::int64_t last_id(std::int64_t block) {
  return first_id(block) + ((std::int64_t{1} << kBlockBits) - 1);
}

// Every line's sums by block, in one pass over the narrowest index holding both columns. The
// rows come account by account: each block's sums are gathered in a flat list, where the row's
// account is almost always the last one, and filed once at the end.
tl::expected<std::map<std::int64_t, std::unordered_map<std::int64_t, __int128>>, DbError>
walk_every_line(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(auto st, Statement::prepare(db, "SELECT id, account_id, cents FROM txn"));
  std::vector<std::vector<std::pair<std::int64_t, __int128>>> gathered;
  std::map<std::int64_t, std::unordered_map<std::int64_t, __int128>> out;  // and odd blocks
  MARLOW_TRY(st.each([&](const Statement& row) {
    const std::int64_t block = block_of(row.i64(0));
    const std::int64_t account = row.i64(1);
    if (block < 0 || block >= kMostListed) {
      out[block][account] += row.i64(2);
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
  }));
  for (std::size_t b = 0; b < gathered.size(); ++b) {
    if (gathered[b].empty()) continue;
    auto& sums = out[static_cast<std::int64_t>(b)];
    for (const auto& [account, cents] : gathered[b]) sums.emplace(account, cents);
  }
  return out;
}

}  // namespace

tl::expected<std::int64_t, DbError> data_version(sqlite3* db) {
  MARLOW_ASSIGN_OR_RETURN(auto v, query_i64(db, "PRAGMA data_version"));
  return v.value_or(0);
}

void Balances::line(std::int64_t id) {
  marked_.insert(block_of(id));
  unstored_.insert(block_of(id));
}

tl::expected<std::vector<std::int64_t>, DbError> Balances::kept_blocks(sqlite3* db, Blocks* sums) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db, sums != nullptr ? "SELECT k.block, s.account_id, s.hi, s.lo FROM "
                                               "account_block_kept k LEFT JOIN account_block_sum "
                                               "s ON s.block = k.block ORDER BY k.block"
                                             : "SELECT block FROM account_block_kept ORDER BY "
                                               "block"));
  std::vector<std::int64_t> kept;
  MARLOW_TRY(st.each([&](const Statement& row) {
    const std::int64_t block = row.i64(0);
    // No line id falls in a block out of this range.
    if (block < block_of(kLeastId) || block > block_of(kMostId)) return;
    if (kept.empty() || kept.back() != block) kept.push_back(block);
    if (sums == nullptr || row.is_null(1)) return;  // a block without lines has no row
    const auto hi = static_cast<__int128>(row.i64(2));
    const auto lo = static_cast<std::uint64_t>(row.i64(3));
    (*sums)[block][row.i64(1)] = (hi << 64) | lo;
  }));
  return kept;
}

tl::expected<void, DbError> Balances::add_unkept(sqlite3* db, const std::vector<std::int64_t>& kept,
                                                 Blocks& into) {
  if (kept.empty()) {
    MARLOW_ASSIGN_OR_RETURN(auto every, walk_every_line(db));
    for (auto& [block, sums] : every) into[block] = std::move(sums);
    return {};
  }
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db, "SELECT id, account_id, cents FROM txn WHERE id BETWEEN ?1 AND ?2"));
  const auto add = [&](std::int64_t from, std::int64_t to) {
    return st.bind(from, to).each(
        [&](const Statement& row) { into[block_of(row.i64(0))][row.i64(1)] += row.i64(2); });
  };
  // The ids between the kept blocks, each stretch by one look-up of the table's own order.
  if (kept.front() > block_of(kLeastId)) MARLOW_TRY(add(kLeastId, first_id(kept.front()) - 1));
  for (std::size_t i = 1; i < kept.size(); ++i) {
    if (kept[i] > kept[i - 1] + 1) MARLOW_TRY(add(last_id(kept[i - 1]) + 1, first_id(kept[i]) - 1));
  }
  if (kept.back() < block_of(kMostId)) MARLOW_TRY(add(last_id(kept.back()) + 1, kMostId));
  return {};
}

tl::expected<void, DbError> Balances::fill(sqlite3* db) {
  blocks_.clear();
  // Inside a transaction the blocks it changed stay marked: a rollback would take their lines.
  if (sqlite3_get_autocommit(db) != 0) marked_.clear();
  Blocks blocks;
  MARLOW_ASSIGN_OR_RETURN(const auto kept, kept_blocks(db, &blocks));
  MARLOW_TRY(add_unkept(db, kept, blocks));
  blocks_ = std::move(blocks);
  filled_ = true;
  return {};
}

tl::expected<Balances::Sums, DbError> Balances::block_sums(sqlite3* db, std::int64_t block) {
  MARLOW_ASSIGN_OR_RETURN(
      auto st,
      Statement::prepare(db, "SELECT account_id, cents FROM txn WHERE id BETWEEN ?1 AND ?2"));
  Sums out;
  MARLOW_TRY(st.bind(first_id(block), last_id(block)).each([&](const Statement& row) {
    out[row.i64(0)] += row.i64(1);
  }));
  return out;
}

tl::expected<std::unordered_map<std::int64_t, __int128>, DbError> Balances::sums(sqlite3* db) {
  // Outside a transaction what is read now is committed, so it can be kept; it is read in one
  // snapshot, the kept sums and the lines beside them.
  const bool keep = sqlite3_get_autocommit(db) != 0;
  std::optional<Transaction> read;
  if (keep) {
    MARLOW_ASSIGN_OR_RETURN(auto tx, Transaction::begin(db));
    read.emplace(std::move(tx));
  }
  MARLOW_ASSIGN_OR_RETURN(auto version, data_version(db));
  if (filled_ && version != data_version_) filled_ = false;  // another connection wrote
  if (!filled_) {
    data_version_ = version;
    MARLOW_TRY(fill(db));
  }
  std::map<std::int64_t, Sums> fresh;
  for (const std::int64_t block : marked_) {
    MARLOW_ASSIGN_OR_RETURN(auto sums, block_sums(db, block));
    fresh.emplace(block, std::move(sums));
  }
  if (read) (void)read->commit();  // it read only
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

tl::expected<void, DbError> Balances::store(sqlite3* db) {
  Blocks todo;
  MARLOW_ASSIGN_OR_RETURN(const auto kept, kept_blocks(db, nullptr));
  MARLOW_TRY(add_unkept(db, kept, todo));
  // A changed block left without lines is kept as one.
  for (const std::int64_t block : unstored_)
    if (!std::binary_search(kept.begin(), kept.end(), block)) todo.try_emplace(block);
  MARLOW_ASSIGN_OR_RETURN(auto clear,
                          Statement::prepare(db, "DELETE FROM account_block_sum WHERE block = ?1"));
  MARLOW_ASSIGN_OR_RETURN(
      auto insert, Statement::prepare(db,
                                      "INSERT INTO account_block_sum(block, account_id, hi, lo) "
                                      "VALUES (?1,?2,?3,?4)"));
  MARLOW_ASSIGN_OR_RETURN(
      auto mark,
      Statement::prepare(db, "INSERT OR IGNORE INTO account_block_kept(block) VALUES (?1)"));
  for (const auto& [block, sums] : todo) {
    MARLOW_TRY(clear.bind(block).run());
    for (const auto& [account, cents] : sums) {
      const auto hi = static_cast<std::int64_t>(cents >> 64);
      const auto lo = static_cast<std::int64_t>(static_cast<std::uint64_t>(cents));
      MARLOW_TRY(insert.bind(block, account, hi, lo).run());
    }
    MARLOW_TRY(mark.bind(block).run());
  }
  stored_ = std::move(todo);
  return {};
}

void Balances::committing(sqlite3* db) {
  storing_at_.reset();
  stored_.clear();
  // A transaction that only read has nothing of its own to store, and must not start writing.
  if (sqlite3_txn_state(db, "main") != SQLITE_TXN_WRITE) return;
  const auto version = data_version(db);
  if (!version) return;
  // Nothing to store unless this connection changed lines or another one committed since the
  // last look. Either way every block not kept is found and stored: besides the changed ones, the
  // other connection's, and those of lines a statement here changed past the update hook (a
  // REPLACE takes a line away unreported, an id changed is reported by its new one), which the
  // triggers dropped all the same.
  if (unstored_.empty() && looked_at_ == *version) return;
  auto tx = Transaction::begin(db);  // a savepoint: a failure takes back only what is stored here
  if (!tx || !store(db) || !tx->commit()) {
    stored_.clear();
    return;
  }
  storing_at_ = *version;
}

void Balances::committed() {
  if (!storing_at_) return;
  unstored_.clear();
  looked_at_ = *storing_at_;
  storing_at_.reset();
  // What was stored is what this commit holds: the connection's own figures take it, so they
  // also hold for lines a statement changed past the update hook.
  if (filled_) {
    for (auto& [block, sums] : stored_) {
      marked_.erase(block);
      if (sums.empty()) {
        blocks_.erase(block);
      } else {
        blocks_[block] = std::move(sums);
      }
    }
  }
  stored_.clear();
}

void Balances::keep(sqlite3* db) {
  if (sqlite3_db_readonly(db, "main") != 0 || sqlite3_get_autocommit(db) == 0) return;
  const auto version = data_version(db);
  if (version && unstored_.empty() && looked_at_ == *version) return;
  // The connection closes after this, and what is stored may read each page of the lines once:
  // a small cache serves it as fast, where the usual one would fill with them (67 MB more at the
  // close after a 20 MB statement).
  (void)exec(db, "PRAGMA cache_size = -2048");
  // A close never waits on another connection's write for this.
  sqlite3_busy_timeout(db, 0);
  auto tx = Transaction::begin(db, true);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (tx) (void)tx->commit();  // its commit stores them (committing)
}

}  // namespace fin_db::detail
