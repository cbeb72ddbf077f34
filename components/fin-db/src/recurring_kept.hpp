// recurring_kept.hpp: the repeating groups of the last few ranges asked, kept on the connection
// behind recurring_reads::found_between. Each range keeps its counting lines by group; the lines
// written since the last ask (the line log) leave their old group and join their new one, and
// only the groups that changed are judged again.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_core/day.hpp"
#include "fin_db/db.hpp"
#include "fin_ledger/recurring.hpp"

namespace fin_db::detail {

class RecurringKept {
 public:
  RecurringKept();
  RecurringKept(const RecurringKept&) = delete;
  RecurringKept& operator=(const RecurringKept&) = delete;
  ~RecurringKept();

  [[nodiscard]] tl::expected<std::vector<fin_ledger::recurring::Recurring>, DbError> found(
      const Db& db, fin_core::day::Day first, fin_core::day::Day last);

 private:
  struct Range;
  static constexpr std::size_t kMostRanges = 3;

  std::vector<std::unique_ptr<Range>> ranges_;  // the most recently asked last
};

}  // namespace fin_db::detail
