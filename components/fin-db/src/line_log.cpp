// line_log.cpp: see line_log.hpp.
#include "line_log.hpp"

#include <algorithm>

#include "balances.hpp"
#include "db_impl.hpp"

namespace fin_db::detail {

// Marks rise by one per logged write, which keeps entries_ sorted for the search in since(). A
// line written twice gets two entries.
void LineLog::line(std::int64_t id) {
  if (many_) return;
  entries_.emplace_back(++last_, id);
  if (entries_.size() > kMostEntries) {
    // Dropping the entry marked 1 sets reset_ to 2: a caller at mark 1 needed that entry and must
    // read everything, while one at mark 2 still finds all it needs.
    reset_ = entries_.front().first + 1;
    entries_.pop_front();
  }
}

void LineLog::everything() {
  // With last_ at 7 this gives last_ 8 and reset_ 9, so marks up to 8 read everything, and the
  // next mark handed out, 9, does not.
  reset_ = ++last_ + 1;
  entries_.clear();
}

LineLog::Many::Many(LineLog& log, std::size_t lines)
    : log_(lines > kMostEntries && !log.many_ ? &log : nullptr) {
  if (log_ != nullptr) log_->many_ = true;
}

// The reset comes at the end of the write, so a mark handed out while it ran also falls behind. A
// nested Many holds no log and leaves this to the outer one.
LineLog::Many::~Many() {
  if (log_ == nullptr) return;
  log_->many_ = false;
  log_->everything();
}

tl::expected<line_changes::LineChanges, DbError> LineLog::since(sqlite3* db, std::uint64_t mark) {
  MARLOW_ASSIGN_OR_RETURN(auto version, data_version(db));
  if (version != data_version_) {
    if (data_version_ != -1) everything();  // another connection committed
    data_version_ = version;
  }
  line_changes::LineChanges out;
  // Only a transaction that wrote can be rolled back: what a read transaction reads is committed.
  out.in_transaction = sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE;
  // Inside a write transaction the caller gets its own mark back, so it is told of these lines
  // again once the transaction has ended either way.
  out.mark = out.in_transaction ? mark : last_ + 1;
  if (mark == 0 || mark < reset_) {
    out.everything = true;
    return out;
  }
  const auto from = std::lower_bound(entries_.begin(), entries_.end(), mark,
                                     [](const auto& e, std::uint64_t m) { return e.first < m; });
  for (auto it = from; it != entries_.end(); ++it) out.ids.push_back(it->second);
  // unique() drops only neighbouring repeats, hence the sort: 9, 4, 9 becomes 4, 9.
  std::sort(out.ids.begin(), out.ids.end());
  out.ids.erase(std::unique(out.ids.begin(), out.ids.end()), out.ids.end());
  return out;
}

}  // namespace fin_db::detail

namespace fin_db::line_changes {

std::optional<PassNote> note_of(const Db& db, std::string_view pass) {
  const auto& notes = detail::DbAccess::impl(db).line_log.notes;
  const auto at = notes.find(pass);
  if (at == notes.end()) return std::nullopt;
  return at->second;
}

void note(const Db& db, std::string_view pass, PassNote note) {
  detail::DbAccess::impl(db).line_log.notes.insert_or_assign(std::string(pass), std::move(note));
}

std::uint64_t parts_written(const Db& db) {
  return detail::DbAccess::impl(db).line_log.parts();
}

tl::expected<LineChanges, DbError> since(const Db& db, std::uint64_t since) {
  return detail::DbAccess::impl(db).line_log.since(detail::DbAccess::conn(db), since);
}

}  // namespace fin_db::line_changes
