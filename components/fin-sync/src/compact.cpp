// compact.cpp: file numbers, read plans and the removal bound.
#include "fin_sync/compact.hpp"

#include <algorithm>

#include "fin_core/integer.hpp"

namespace fin_sync::compact {

// Does the arithmetic on file numbers: which comes next, up to which one files may be removed, and
// which to read from a cursor on. It works on numbers and stored texts alone and opens no file.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  return fin_core::parse_u64(text);
}

std::uint64_t next_file_number(std::optional<std::string_view> stored_seq,
                               const std::vector<std::uint64_t>& listed) {
  std::uint64_t last = stored_seq ? parse_count(*stored_seq).value_or(0) : 0;
  if (!listed.empty()) last = std::max(last, *std::max_element(listed.begin(), listed.end()));
  return last + 1;
}

std::uint64_t removal_bound(std::uint64_t last,
                            const std::vector<std::optional<std::string>>& read_by) {
  std::uint64_t upto = last;
  for (const auto& text : read_by) {
    const auto n = text ? parse_count(*text) : std::nullopt;
    // A reader with no readable count brings the bound to 0, and the minimum keeps it there
    // whatever later readers say.
    upto = n ? std::min(upto, *n) : 0;
  }
  return upto;
}

// REQUIRES: listed ascending, for the binary search. Cursor 3, files 6, 7, 9 and snapshot 5 plan
// the snapshot, then 6 and 7, with 8 missing.
ReadPlan read_plan(std::uint64_t cursor, const std::vector<std::uint64_t>& listed,
                   std::optional<std::uint64_t> snapshot) {
  ReadPlan plan;
  const auto first_after = [&](std::uint64_t n) {
    return std::upper_bound(listed.begin(), listed.end(), n);
  };
  auto next = first_after(cursor);
  std::uint64_t at = cursor;
  if ((next == listed.end() || *next != cursor + 1) && snapshot && *snapshot > cursor) {
    plan.snapshot = snapshot;
    at = *snapshot;
    next = first_after(at);
  }
  for (; next != listed.end(); ++next) {
    if (*next != at + 1) {
      plan.missing = at + 1;
      break;
    }
    plan.files.push_back(*next);
    at = *next;
  }
  return plan;
}

}  // namespace fin_sync::compact
