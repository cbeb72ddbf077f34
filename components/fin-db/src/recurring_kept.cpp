// recurring_kept.cpp: see recurring_kept.hpp.
#include "recurring_kept.hpp"

#include <algorithm>
#include <array>

#include "fin_core/result.hpp"
#include "fin_db/line_changes.hpp"
#include "fin_db/recurring_reads.hpp"

namespace fin_db::detail {

namespace lr = fin_ledger::recurring;
using fin_core::day::Day;

struct RecurringKept::Range {
  struct Member {
    std::pair<Day, std::int64_t> at;  // day, then id: the order of the search
    lr::Occurrence line;
  };
  struct Group {
    std::vector<Member> members;  // in `at` order
    std::optional<lr::Recurring> found;
    bool touched = false;
  };
  // A payee's two groups (money out, money in), none when its key is empty.
  struct Payee {
    std::array<Group*, 2> group{};
  };

  Day first{};
  Day last{};
  std::uint64_t mark = 0;
  std::map<lr::GroupKey, Group> groups;  // std::map: the pointers to its groups stay valid
  // Where each counting line is: its group and its day.
  std::unordered_map<std::int64_t, std::pair<Group*, Day>> lines;
  std::deque<std::string> texts;
  std::unordered_map<std::string_view, std::string_view> kept;  // text to its kept copy
  std::unordered_map<std::string_view, Payee> payees;           // by kept payee
  std::vector<Group*> touched;
  std::vector<lr::Recurring> answer;

  // Takes over a read's texts: its lines' views stay valid.
  void keep_all(std::deque<std::string>&& read) {
    texts = std::move(read);
    for (const std::string& text : texts) kept.emplace(text, text);
  }
  std::string_view keep(std::string_view text) {
    if (const auto at = kept.find(text); at != kept.end()) return at->second;
    const std::string_view stored = texts.emplace_back(text);
    kept.emplace(stored, stored);
    return stored;
  }

  // Files a line whose texts are kept under its group, which is left to judge. Lines come in
  // `at` order on a full read; one read by id is put in its place.
  void add(std::int64_t id, const lr::Occurrence& o) {
    if (o.day < first || o.day > last || !lr::counts(o)) return;
    auto [payee, added] = payees.try_emplace(o.payee);
    if (added) {
      std::string key = lr::key_of(o.payee);
      if (!key.empty()) {
        payee->second.group[0] = &groups[{key, false}];
        payee->second.group[1] = &groups[{std::move(key), true}];
      }
    }
    Group* group = payee->second.group[o.cents > 0 ? 1 : 0];
    if (group == nullptr) return;
    const std::pair<Day, std::int64_t> at{o.day, id};
    auto& m = group->members;
    if (m.empty() || m.back().at < at) {
      m.push_back({at, o});
    } else {
      m.insert(std::lower_bound(m.begin(), m.end(), at,
                                [](const Member& x, const auto& a) { return x.at < a; }),
               {at, o});
    }
    lines.emplace(id, std::make_pair(group, o.day));
    touch(group);
  }

  void remove(std::int64_t id) {
    const auto where = lines.find(id);
    if (where == lines.end()) return;
    auto [group, day] = where->second;
    auto& m = group->members;
    const std::pair<Day, std::int64_t> at{day, id};
    const auto it = std::lower_bound(m.begin(), m.end(), at,
                                     [](const Member& x, const auto& a) { return x.at < a; });
    if (it != m.end() && it->at == at) m.erase(it);
    lines.erase(where);
    touch(group);
  }

  void touch(Group* group) {
    if (group->touched) return;
    group->touched = true;
    touched.push_back(group);
  }

  // Judges the touched groups again; the answer of every group's finding, in order.
  void judge() {
    std::vector<lr::Occurrence> members;
    for (Group* g : touched) {
      members.clear();
      for (const Member& m : g->members) members.push_back(m.line);
      g->found = lr::of_group(members);
      g->touched = false;
    }
    touched.clear();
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
  bool changed = again;
  if (again) {
    range = std::make_unique<Range>();
    range->first = first;
    range->last = last;
    MARLOW_ASSIGN_OR_RETURN(auto read, recurring_reads::lines_between(db, first, last));
    range->keep_all(std::move(read.texts));
    range->lines.reserve(read.lines.size());
    for (std::size_t i = 0; i < read.lines.size(); ++i) range->add(read.ids[i], read.lines[i]);
  } else if (!changes.ids.empty()) {
    MARLOW_ASSIGN_OR_RETURN(auto read, recurring_reads::lines_of(db, changes.ids));
    for (const std::int64_t id : changes.ids) range->remove(id);
    for (std::size_t i = 0; i < read.lines.size(); ++i) {
      lr::Occurrence o = read.lines[i];
      o.payee = range->keep(o.payee);
      o.side = range->keep(o.side);
      if (o.category) o.category = range->keep(*o.category);
      range->add(read.ids[i], o);
    }
    changed = true;
  }
  range->mark = changes.mark;
  if (changed) range->judge();
  std::vector<lr::Recurring> answer = range->answer;
  ranges_.push_back(std::move(range));
  if (ranges_.size() > kMostRanges) ranges_.erase(ranges_.begin());
  return answer;
}

}  // namespace fin_db::detail
