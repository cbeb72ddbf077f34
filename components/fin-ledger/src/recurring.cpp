// recurring.cpp: finding repeating payments.
#include "fin_ledger/recurring.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "fin_core/money.hpp"
#include "fin_core/text.hpp"

namespace fin_ledger::recurring {

namespace {

// Finds payments that repeat at a steady interval and for similar amounts. find groups the lines
// that count by the key of their payee and by direction of money, sorts each group by day and
// hands it to of_group. That asks classify for a cadence, checks the amounts and fills in the
// result, and put_in_order ranks what was found. Each entry here holds a name, the days between
// payments and the payments in a year.
constexpr std::array<Cadence, 5> kCadences = {{{"weekly", 7, 52},
                                               {"every two weeks", 14, 26},
                                               {"monthly", 30, 12},
                                               {"quarterly", 91, 4},
                                               {"yearly", 365, 1}}};

// In 128 bits, so that the smallest 64-bit amount has a magnitude too.
__int128 magnitude(__int128 v) {
  return v < 0 ? -v : v;
}

}  // namespace

std::string key_of(std::string_view payee) {
  namespace text = fin_core::text;
  std::string key;
  int kept = 0;
  std::u32string piece;
  const auto flush = [&] {
    const bool digit =
        std::any_of(piece.begin(), piece.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
    // A word with a digit is dropped whole and does not count towards the three: "Store 12 North
    // Side Deli" gives "store north side".
    if (!piece.empty() && !digit && kept < 3) {
      if (kept++ > 0) key += ' ';
      key += text::encode(piece);
    }
    piece.clear();
  };
  for (char32_t c : text::decode(text::to_lower(payee))) {
    if (text::is_alphanumeric(c)) {
      piece.push_back(c);
    } else {
      flush();
      if (kept == 3) break;
    }
  }
  // Closes a word that runs to the end of the text; after the break above, piece is already empty
  // and this adds nothing.
  flush();
  return key;
}

// values must not be empty, as the middle element is read without a check. An even count gives the
// upper middle: 1, 2, 3, 4 gives 3. The copy is needed because nth_element reorders it.
std::int64_t median(std::vector<std::int64_t> values) {
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// Occurrences must be in day order, since each gap is a day minus the one before it.
std::optional<Cadence> classify(std::span<const std::pair<Day, std::int64_t>> occurrences) {
  if (occurrences.size() < 2) return std::nullopt;
  std::vector<std::int64_t> gaps;
  gaps.reserve(occurrences.size() - 1);
  for (std::size_t i = 1; i < occurrences.size(); ++i)
    gaps.push_back((occurrences[i].first - occurrences[i - 1].first).count());
  const std::int64_t m = median(gaps);
  const Cadence* best = &kCadences[0];
  for (const Cadence& c : kCadences)
    if (magnitude(c.days - m) < magnitude(best->days - m)) best = &c;
  // An eighth of the cadence, but at least 3 days: 3 for weekly to monthly, 11 for quarterly and
  // 45 for yearly.
  const std::int64_t tolerance = std::max<std::int64_t>(3, best->days / 8);
  if (magnitude(best->days - m) > tolerance) return std::nullopt;
  const auto near = static_cast<std::size_t>(std::count_if(
      gaps.begin(), gaps.end(), [&](std::int64_t g) { return magnitude(g - m) <= tolerance; }));
  // Three quarters of the gaps must lie near the median gap: of 4 gaps, 3 are enough and 2 are
  // not.
  if (near * 4 < gaps.size() * 3) return std::nullopt;
  return *best;
}

bool counts(const Occurrence& line) {
  return !line.left_out && line.cents != 0 && line.category != std::string_view("Transfer");
}

std::optional<Recurring> of_group(std::span<const Occurrence> members) {
  if (members.size() < 3) return std::nullopt;
  std::vector<std::pair<Day, std::int64_t>> points;
  std::vector<std::int64_t> amounts;
  points.reserve(members.size());
  amounts.reserve(members.size());
  for (const Occurrence& line : members) {
    points.emplace_back(line.day, line.cents);
    amounts.push_back(line.cents);
  }
  const auto cadence = classify(points);
  if (!cadence) return std::nullopt;
  const std::int64_t typical = median(amounts);
  // An amount is similar within 30 percent of the typical one, kept in whole numbers by comparing
  // ten times the difference with three times the typical: for 1000, from 700 to 1300.
  const __int128 scale = magnitude(typical) * 3;
  const auto similar =
      static_cast<std::size_t>(std::count_if(amounts.begin(), amounts.end(), [&](std::int64_t c) {
        return magnitude(static_cast<__int128>(c) - typical) * 10 <= scale;
      }));
  if (similar * 4 < amounts.size() * 3) return std::nullopt;
  // Members come in day order, so the last is the newest, and its payee, side and category speak
  // for the group.
  const Occurrence& latest = members.back();
  Recurring r;
  r.payee = std::string(latest.payee);
  r.cadence = *cadence;
  r.typical = typical;
  r.times_seen = members.size();
  r.last_seen = latest.day;
  // This adds plain days, not calendar months: a monthly payment last seen on January 31 is next
  // expected on March 2, or March 1 in a leap year.
  r.next_expected = latest.day + std::chrono::days(cadence->days);
  r.yearly = fin_core::money::held(static_cast<__int128>(typical) * cadence->times_a_year);
  r.side = std::string(latest.side);
  if (latest.category) r.category = std::string(*latest.category);
  return r;
}

void put_in_order(std::vector<Recurring>& found) {
  std::stable_sort(found.begin(), found.end(), [](const Recurring& a, const Recurring& b) {
    // Size is compared without the sign, so income and spending share one ranking; the payee
    // settles ties.
    const __int128 ma = magnitude(a.yearly);
    const __int128 mb = magnitude(b.yearly);
    if (ma != mb) return ma > mb;
    return a.payee < b.payee;
  });
}

std::vector<Recurring> find(std::span<const Occurrence> lines) {
  // Known keeps pointers to these lists, which relies on std::map leaving its elements in place as
  // others are inserted.
  std::map<GroupKey, std::vector<std::size_t>> groups;
  // Payees repeat; each is read once, and keeps its two groups (money out, money in) at hand.
  struct Known {
    bool keyed = false;
    std::array<std::vector<std::size_t>*, 2> group{};
  };
  std::unordered_map<std::string_view, Known> known;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Occurrence& line = lines[i];
    if (!counts(line)) continue;
    auto [payee, added] = known.try_emplace(line.payee);
    if (added) {
      std::string key = key_of(line.payee);
      // A payee with no usable word, such as one of digits only, is remembered as unkeyed and its
      // lines are passed over.
      payee->second.keyed = !key.empty();
      if (payee->second.keyed) {
        // The key is copied here and moved only on the next line, so these two must stay in this
        // order. Both groups are made at once; one that stays empty falls to the size test below.
        payee->second.group[0] = &groups[{key, false}];
        payee->second.group[1] = &groups[{std::move(key), true}];
      }
    }
    if (payee->second.keyed) payee->second.group[line.cents > 0 ? 1 : 0]->push_back(i);
  }
  std::vector<Recurring> found;
  std::vector<Occurrence> members;
  for (auto& [key, indexes] : groups) {
    if (indexes.size() < 3) continue;
    // Lines come in day order already; a stable sort keeps that promise for any caller.
    std::stable_sort(indexes.begin(), indexes.end(),
                     [&](std::size_t a, std::size_t b) { return lines[a].day < lines[b].day; });
    members.clear();
    for (const std::size_t i : indexes) members.push_back(lines[i]);
    if (auto r = of_group(members)) found.push_back(std::move(*r));
  }
  put_in_order(found);
  return found;
}

std::vector<std::string> with_mark(std::vector<std::string> marks, std::string_view payee,
                                   bool on) {
  // Removing the mark first means that switching it on twice still leaves one copy.
  std::erase(marks, payee);
  if (on) marks.emplace_back(payee);
  std::sort(marks.begin(), marks.end());
  return marks;
}

}  // namespace fin_ledger::recurring
