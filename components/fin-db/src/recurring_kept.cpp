// recurring_kept.cpp: see recurring_kept.hpp.
#include "recurring_kept.hpp"

#include <algorithm>

#include "fin_core/result.hpp"
#include "fin_db/line_changes.hpp"
#include "fin_db/recurring_reads.hpp"

namespace fin_db::detail {

namespace lr = fin_ledger::recurring;
using fin_core::day::Day;

struct RecurringKept::Range {
  struct Group {
    std::map<std::pair<Day, std::int64_t>, lr::Occurrence> members;  // by day, then id
    std::optional<lr::Recurring> found;
  };

  Day first{};
  Day last{};
  std::uint64_t mark = 0;
  std::map<lr::GroupKey, Group> groups;
  // Where each counting line is: its group and its day.
  std::unordered_map<std::int64_t, std::pair<Group*, Day>> lines;
  std::deque<std::string> texts;
  std::unordered_map<std::string_view, std::string_view> kept;  // text to its kept copy
  std::unordered_map<std::string_view, std::string> keys;       // kept payee to its key
  std::vector<lr::Recurring> answer;

  std::string_view keep(std::string_view text) {
    if (const auto at = kept.find(text); at != kept.end()) return at->second;
    const std::string_view stored = texts.emplace_back(text);
    kept.emplace(stored, stored);
    return stored;
  }

  // Files a line (read into `read`'s texts) under its group; the group is left to judge.
  void add(std::int64_t id, const lr::Occurrence& line, std::vector<Group*>& touched) {
    if (line.day < first || line.day > last || !lr::counts(line)) return;
    lr::Occurrence o = line;
    o.payee = keep(line.payee);
    o.side = keep(line.side);
    if (line.category) o.category = keep(*line.category);
    auto [key, added] = keys.try_emplace(o.payee);
    if (added) key->second = lr::key_of(o.payee);
    if (key->second.empty()) return;
    Group& group = groups[{key->second, o.cents > 0}];
    group.members.emplace(std::make_pair(o.day, id), o);
    lines.emplace(id, std::make_pair(&group, o.day));
    touched.push_back(&group);
  }

  void remove(std::int64_t id, std::vector<Group*>& touched) {
    const auto at = lines.find(id);
    if (at == lines.end()) return;
    auto [group, day] = at->second;
    group->members.erase({day, id});
    lines.erase(at);
    touched.push_back(group);
  }

  static void judge(std::vector<Group*>& touched) {
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    std::vector<lr::Occurrence> members;
    for (Group* g : touched) {
      members.clear();
      for (const auto& [at, line] : g->members) members.push_back(line);
      g->found = lr::of_group(members);
    }
  }

  void gather() {
    answer.clear();
    for (const auto& [key, group] : groups)
      if (group.found) answer.push_back(*group.found);
    lr::put_in_order(answer);
  }
};

RecurringKept::RecurringKept() = default;
RecurringKept::~RecurringKept() = default;

tl::expected<std::vector<lr::Recurring>, DbError> RecurringKept::found(const Db& db, Day first,
                                                                       Day last) {
  auto at = std::find_if(ranges_.begin(), ranges_.end(),
                         [&](const auto& r) { return r->first == first && r->last == last; });
  std::unique_ptr<Range> range;
  if (at != ranges_.end()) {
    range = std::move(*at);
    ranges_.erase(at);
  }
  MARLOW_ASSIGN_OR_RETURN(auto changes, line_changes::since(db, range ? range->mark : 0));
  if (changes.in_transaction) {
    // What is read now may be rolled back: answer from a fresh read and keep the range as it was.
    if (range) ranges_.push_back(std::move(range));
    MARLOW_ASSIGN_OR_RETURN(auto read, recurring_reads::lines_between(db, first, last));
    return lr::find(read.lines);
  }
  // Many changed lines read faster together, in the range's one pass.
  const bool again = !range || changes.everything ||
                     changes.ids.size() > std::max<std::size_t>(4096, range->lines.size() / 8);
  std::vector<Range::Group*> touched;
  if (again) {
    range = std::make_unique<Range>();
    range->first = first;
    range->last = last;
    MARLOW_ASSIGN_OR_RETURN(auto read, recurring_reads::lines_between(db, first, last));
    for (std::size_t i = 0; i < read.lines.size(); ++i)
      range->add(read.ids[i], read.lines[i], touched);
  } else if (!changes.ids.empty()) {
    MARLOW_ASSIGN_OR_RETURN(auto read, recurring_reads::lines_of(db, changes.ids));
    for (const std::int64_t id : changes.ids) range->remove(id, touched);
    for (std::size_t i = 0; i < read.lines.size(); ++i)
      range->add(read.ids[i], read.lines[i], touched);
  }
  range->mark = changes.mark;
  if (again || !touched.empty()) {
    Range::judge(touched);
    range->gather();
  }
  std::vector<lr::Recurring> answer = range->answer;
  ranges_.push_back(std::move(range));
  if (ranges_.size() > kMostRanges) ranges_.erase(ranges_.begin());
  return answer;
}

}  // namespace fin_db::detail
