// line_log.hpp: the connection's log of written lines behind fin_db/line_changes.hpp, fed by the
// engine's update hook (which also marks the kept balances' blocks).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "fin_db/line_changes.hpp"
#include "statement.hpp"

namespace fin_db::detail {

class LineLog {
 public:
  // A line (txn row) written or deleted.
  void line(std::int64_t id);
  // While alive, a write of more lines than the log keeps is logged as one write of everything,
  // as the log would have it once it had let the first of them go (a caller from before it reads
  // everything), and its lines are not logged one by one: they would only fill the log and stay.
  class Many {
   public:
    Many(LineLog& log, std::size_t lines);
    ~Many();
    Many(const Many&) = delete;
    Many& operator=(const Many&) = delete;

   private:
    LineLog* log_;  // none for a write the log keeps whole
  };
  // A write that changes what many lines read as (an account's side, a category's name).
  void everything();
  // A split part written or deleted: its line is not known here, only that some line's parts
  // changed.
  void part() { ++parts_; }
  std::uint64_t parts() const { return parts_; }

  [[nodiscard]] tl::expected<line_changes::LineChanges, DbError> since(sqlite3* db,
                                                                       std::uint64_t mark);

  // The passes' notes, by pass.
  std::map<std::string, line_changes::PassNote, std::less<>> notes;

 private:
  // Past this many entries the oldest go: a caller that far behind reads everything again.
  static constexpr std::size_t kMostEntries = 1 << 18;

  std::uint64_t last_ = 0;   // the latest mark given to a write
  std::uint64_t reset_ = 1;  // a caller behind this mark reads everything
  std::int64_t data_version_ = -1;
  std::uint64_t parts_ = 0;
  bool many_ = false;                                           // a Many is alive
  std::deque<std::pair<std::uint64_t, std::int64_t>> entries_;  // mark, line id
};

}  // namespace fin_db::detail
