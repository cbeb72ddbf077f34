// smart_rules.cpp: checking, matching, merging and describing smart rules.
#include "fin_ledger/smart_rules.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "bigrams.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/normalize.hpp"

namespace fin_ledger::smart_rules {

namespace {

namespace text = fin_core::text;

// Runs the user's smart rules over ledger lines and collects what they ask for in one Outcome.
// PreparedRules normalises the merchant conditions once, and its evaluate then tests each rule
// against a line, merchant first, and lets apply merge the actions of those that match in list
// order. Merchant text is compared in two forms, the one norm gives and the merchant key.
// SmartRule::problem and describe serve the editing side: one finds what is wrong with a rule, the
// other puts it into words.
bool is_blank(std::string_view s) {
  return text::trim_view(s).empty();
}

// A merchant condition with its texts normalised once.
struct MerchantTest {
  TextMatch how = TextMatch::Contains;
  std::string wanted;      // norm of the condition's text; empty passes every line
  std::string wanted_key;  // merchant key of the condition's text
  Bigrams wanted_pairs{};
};

// A text of nothing but white space ends up as an empty wanted, which passes treats as no merchant
// test at all.
MerchantTest prepare(const MerchantCondition& c) {
  MerchantTest t;
  t.how = c.how;
  t.wanted = norm(c.text);
  t.wanted_key = normalize::merchant_key(c.text);
  t.wanted_pairs = bigrams_of(t.wanted);
  return t;
}

// A line's merchant text as the tests read it, computed once per line.
struct LineText {
  std::string normal;
  std::string key;
  Bigrams pairs{};
};

// The pairs of both forms share one set, so a single bigram test covers a search in either.
LineText line_text(std::string_view merchant) {
  LineText t{norm(merchant), normalize::merchant_key(merchant), {}};
  add_bigrams(t.pairs, t.normal);
  add_bigrams(t.pairs, t.key);
  return t;
}

bool passes(const MerchantTest& m, const LineText& line) {
  if (m.wanted.empty()) return true;
  switch (m.how) {
    case TextMatch::Contains:
      // The bigram test is a quick no. A yes can come from pairs scattered over both forms, so the
      // real search must follow.
      return may_contain(line.pairs, m.wanted_pairs) &&
             (line.normal.find(m.wanted) != std::string::npos ||
              line.key.find(m.wanted) != std::string::npos);
    case TextMatch::Exact:
      // Names written differently still match when their keys agree. Empty keys are kept out,
      // since otherwise two unrelated names without a key would count as the same.
      return line.normal == m.wanted || (!m.wanted_key.empty() && line.key == m.wanted_key);
    case TextMatch::StartsWith:
      return may_contain(line.pairs, m.wanted_pairs) &&
             (line.normal.starts_with(m.wanted) || line.key.starts_with(m.wanted));
  }
  return false;
}

// The conditions after the merchant test, in their order.
bool other_conditions_hold(const Conditions& c, const RuleLine& line) {
  if (c.direction && !(*c.direction == Direction::In ? line.cents > 0 : line.cents < 0))
    return false;
  // The size in 128 bits: the smallest amount has no 64-bit opposite.
  __int128 size = line.cents;
  if (size < 0) size = -size;
  // The limits apply to the size and include their own value: a minimum of 2,000 lets both -2,000
  // and 2,000 through.
  if (c.min_cents && size < *c.min_cents) return false;
  if (c.max_cents && size > *c.max_cents) return false;
  // An empty list sets no limit. Within a list one hit is enough, while the different conditions
  // must all hold.
  if (!c.accounts.empty() &&
      std::find(c.accounts.begin(), c.accounts.end(), line.account) == c.accounts.end())
    return false;
  if (!c.owners.empty() &&
      std::find(c.owners.begin(), c.owners.end(), line.owner) == c.owners.end())
    return false;
  if (!c.categories.empty()) {
    // A line without a category is read as "", so an empty string in the list selects
    // uncategorized lines.
    const std::string_view category = line.category ? std::string_view(*line.category) : "";
    if (std::none_of(c.categories.begin(), c.categories.end(),
                     [&](const std::string& want) { return text::iequals_ascii(want, category); }))
      return false;
  }
  return true;
}

// Blank merchant text does not count, because passes lets each line through for it. A rule with
// nothing else would match every line.
bool has_effective_condition(const Conditions& c) {
  return (c.merchant && !is_blank(c.merchant->text)) || c.direction || c.min_cents || c.max_cents ||
         !c.accounts.empty() || !c.owners.empty() || !c.categories.empty();
}

// Runs once per matching rule, so for category, rename and side the later rule wins. Tags add up,
// and hide, once set, is not taken back.
void apply(Outcome& out, const SmartRule& rule) {
  const Actions& a = rule.then;
  out.matched.push_back(rule.id);
  if (a.category) {
    out.category = text::trim(*a.category);
    // Category and split exclude each other in the outcome, so setting one clears what an earlier
    // rule left in the other.
    out.split.clear();
  }
  if (a.rename) out.rename = text::trim(*a.rename);
  for (const std::string& tag : a.add_tags) {
    std::string t = text::trim(tag);
    // The first spelling stays: after "Travel", a later "travel" is dropped.
    if (t.empty() || std::any_of(out.tags.begin(), out.tags.end(), [&](const std::string& have) {
          return text::iequals_ascii(have, t);
        }))
      continue;
    out.tags.push_back(std::move(t));
  }
  if (a.hide) out.hide = true;
  if (a.side) out.side = *a.side;
  if (!a.split.empty()) {
    out.split = a.split;
    out.category.reset();
  }
}

// The magnitude of a signed value, exact also for the smallest one.
std::uint64_t magnitude(std::int64_t v) {
  // Negating in unsigned arithmetic is defined for each value. The smallest one gives 2^63, where
  // a signed -v would overflow.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// "$5.00", "$1234.56": no thousands separators.
std::string dollars(std::int64_t cents) {
  const std::uint64_t m = magnitude(cents);
  return fmt::format("{}${}.{:02}", cents < 0 ? "-" : "", m / 100, m % 100);
}

// The plural is made by adding an s, so this suits words such as "account" and "owner".
std::string counted(std::size_t n, std::string_view word) {
  return n == 1 ? fmt::format("1 {}", word) : fmt::format("{} {}s", n, word);
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

std::string_view match_words(TextMatch how) {
  switch (how) {
    case TextMatch::Contains:
      return "contains";
    case TextMatch::Exact:
      return "is";
    case TextMatch::StartsWith:
      return "starts with";
  }
  return "contains";
}

}  // namespace

// Trims, folds each run of white space into one blank and lower-cases the rest: "  Whole \t Foods
// " becomes "whole foods".
std::string norm(std::string_view s) {
  const std::u32string chars = text::decode(s);
  std::u32string out;
  out.reserve(chars.size());
  bool gap = false;
  for (char32_t c : chars) {
    if (text::is_white_space(c)) {
      // The blank is held back until the next visible character. Leading white space sets no gap,
      // and a trailing gap is never written out.
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(U' ');
    gap = false;
    out.push_back(c);
  }
  return text::to_lower(text::encode(out));
}

// Gives hundredths of a percent as the shortest decimal, without the % sign: 5000 becomes "50",
// 1250 "12.5" and 5 "0.05".
std::string pct(std::int64_t basis_points) {
  const std::uint64_t m = magnitude(basis_points);
  const std::string_view sign = basis_points < 0 ? "-" : "";
  if (m % 100 == 0) return fmt::format("{}{}", sign, m / 100);
  std::string fraction = fmt::format("{:02}", m % 100);
  // One zero at most has to go, because a fraction of "00" has returned above.
  if (fraction.back() == '0') fraction.pop_back();
  return fmt::format("{}{}.{}", sign, m / 100, fraction);
}

// Prepares the condition again on each call, which suits a single test. PreparedRules keeps the
// prepared form for many lines.
bool MerchantCondition::matches(std::string_view merchant) const {
  const MerchantTest test = prepare(*this);
  return test.wanted.empty() || passes(test, line_text(merchant));
}

bool Conditions::matches(const RuleLine& line) const {
  if (merchant && !merchant->matches(line.merchant)) return false;
  return other_conditions_hold(*this, line);
}

// Returns the first problem found in a fixed order, or nullopt when there is none. PreparedRules
// does not call this, so a rule that fails here can still be evaluated.
std::optional<std::string> SmartRule::problem() const {
  const Conditions& c = when;
  const Actions& a = then;
  if (!has_effective_condition(c)) return "Add at least one condition.";
  if (!a.category && !a.rename && a.add_tags.empty() && !a.hide && !a.side && a.split.empty())
    return "Add at least one action.";
  if (c.min_cents && c.max_cents && *c.min_cents > *c.max_cents)
    return "The smallest amount is more than the largest.";
  // Lines are measured without their sign, so a negative maximum would match nothing and a
  // negative minimum would exclude nothing.
  if ((c.min_cents && *c.min_cents < 0) || (c.max_cents && *c.max_cents < 0))
    return "Amounts are sizes; leave out the minus sign.";
  if (a.category && is_blank(*a.category)) return "Pick a category.";
  if (a.rename && is_blank(*a.rename)) return "Give the new merchant name.";
  // Compared exactly, so "Business" with a capital is refused.
  if (a.side && *a.side != "personal" && *a.side != "business")
    return "Side must be personal or business.";
  if (!a.split.empty()) {
    if (a.split.size() == 1) return "A split needs at least two parts.";
    if (std::any_of(a.split.begin(), a.split.end(),
                    [](const Share& s) { return s.basis_points < 1; }))
      return "Every part of a split needs a share above 0%.";
    // 128 bits: many huge shares must not wrap around to 10,000.
    __int128 total = 0;
    for (const Share& s : a.split) total += s.basis_points;
    // Shares are basis points, and 10,000 make the whole: 3,333 + 3,333 + 3,334 passes, while
    // three times 3,333 is one short.
    if (total != 10'000) return "Split shares must add up to 100%.";
    if (std::any_of(a.split.begin(), a.split.end(),
                    [](const Share& s) { return is_blank(s.category); }))
      return "Every part of a split needs a category.";
    if (a.category) return "Split a line or give it one category, not both.";
  }
  return std::nullopt;
}

// Builds one sentence, conditions before the colon and actions after it, such as: When merchant
// contains "netflix", money out: file under Subscriptions.
std::string SmartRule::describe() const {
  const Conditions& c = when;
  const Actions& a = then;
  std::vector<std::string> conditions;
  if (c.merchant)
    conditions.push_back(fmt::format("merchant {} \"{}\"", match_words(c.merchant->how),
                                     text::trim_view(c.merchant->text)));
  if (c.direction) conditions.push_back(*c.direction == Direction::In ? "money in" : "money out");
  // Equal limits collapse into one amount: 500 and 500 read "amount $5.00", not a range.
  if (c.min_cents && c.max_cents) {
    conditions.push_back(
        *c.min_cents == *c.max_cents
            ? fmt::format("amount {}", dollars(*c.min_cents))
            : fmt::format("amount {} to {}", dollars(*c.min_cents), dollars(*c.max_cents)));
  } else if (c.min_cents) {
    conditions.push_back(fmt::format("amount at least {}", dollars(*c.min_cents)));
  } else if (c.max_cents) {
    conditions.push_back(fmt::format("amount up to {}", dollars(*c.max_cents)));
  }
  if (!c.accounts.empty()) conditions.push_back(counted(c.accounts.size(), "account"));
  if (!c.owners.empty()) conditions.push_back(counted(c.owners.size(), "owner"));
  if (!c.categories.empty()) {
    std::vector<std::string> names;
    // The empty name stands for lines without a category, as in other_conditions_hold, and needs a
    // word of its own to be readable.
    for (const std::string& n : c.categories) names.push_back(n.empty() ? "uncategorized" : n);
    conditions.push_back("category " + joined(names, " or "));
  }

  std::vector<std::string> actions;
  if (a.rename) actions.push_back(fmt::format("rename to \"{}\"", text::trim_view(*a.rename)));
  if (a.category) actions.push_back("file under " + *a.category);
  if (!a.split.empty()) {
    std::vector<std::string> parts;
    for (const Share& s : a.split)
      parts.push_back(fmt::format("{}% {}", pct(s.basis_points), s.category));
    actions.push_back("split " + joined(parts, " / "));
  }
  if (!a.add_tags.empty()) actions.push_back("tag " + joined(a.add_tags, ", "));
  if (a.side) actions.push_back("mark " + *a.side);
  if (a.hide) actions.push_back("hide from totals");
  return fmt::format("When {}: {}", joined(conditions, ", "), joined(actions, ", "));
}

struct PreparedRules::Impl {
  struct Entry {
    SmartRule rule;  // enabled, with an effective condition
    std::optional<MerchantTest> merchant;
  };
  std::vector<Entry> entries;
};

PreparedRules::PreparedRules(std::span<const SmartRule> rules) : impl_(std::make_unique<Impl>()) {
  for (const SmartRule& r : rules) {
    // Filtering here spares evaluate both checks and keeps a rule without conditions from touching
    // every line.
    if (!r.enabled || !has_effective_condition(r.when)) continue;
    // The rule is copied, so the caller's span need not outlive this object.
    Impl::Entry e{r, std::nullopt};
    if (r.when.merchant) e.merchant = prepare(*r.when.merchant);
    impl_->entries.push_back(std::move(e));
  }
}

// Defaulted here, after Impl is defined, because deleting the Impl needs its full type.
PreparedRules::~PreparedRules() = default;
// A moved-from object has given up its Impl, which evaluate needs, so it may only be destroyed or
// assigned to.
PreparedRules::PreparedRules(PreparedRules&&) noexcept = default;
PreparedRules& PreparedRules::operator=(PreparedRules&&) noexcept = default;

// Conditions read the line as given, not the outcome so far: a rule that files a line under
// "Travel" does not make a later rule for category "Travel" match it.
std::optional<Outcome> PreparedRules::evaluate(const RuleLine& line) const {
  Outcome out;
  std::optional<LineText> text;  // only when some rule tests the merchant
  for (const Impl::Entry& e : impl_->entries) {
    if (e.merchant && !e.merchant->wanted.empty()) {
      // Computed at the first merchant test and shared by the rules after it.
      if (!text) text = line_text(line.merchant);
      if (!passes(*e.merchant, *text)) continue;
    }
    if (!other_conditions_hold(e.rule.when, line)) continue;
    apply(out, e.rule);
  }
  // matched is what tells a hit from a miss, since a matching rule may leave the other fields as
  // they were.
  if (out.matched.empty()) return std::nullopt;
  return out;
}

// Prepares all the rules for a single line; for many lines, keep one PreparedRules and call its
// evaluate.
std::optional<Outcome> evaluate(std::span<const SmartRule> rules, const RuleLine& line) {
  return PreparedRules(rules).evaluate(line);
}

// Returns one more than the largest id known, with given as a floor: ids 3 and 7 with given 9 lead
// to 10. A negative given counts as 0, so an empty list then starts at 1.
std::int64_t next_id(std::span<const SmartRule> rules, std::int64_t given) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t largest = std::max<std::int64_t>(given, 0);
  for (const SmartRule& r : rules) largest = std::max(largest, r.id);
  // Tested before adding, because kMax + 1 would overflow.
  if (largest < kMax) return largest + 1;
  // No id above the largest: take the smallest positive one not in use.
  std::vector<std::int64_t> ids;
  for (const SmartRule& r : rules)
    if (r.id > 0) ids.push_back(r.id);
  std::sort(ids.begin(), ids.end());
  std::int64_t free_id = 1;
  // Walks the sorted ids to the first gap. With 1, 2, 2, 5 and kMax, free_id goes to 2, then 3,
  // ignores the second 2 and stops at 5, so the answer is 3.
  for (std::int64_t id : ids) {
    if (id > free_id) break;
    if (id == free_id) ++free_id;
  }
  return free_id;
}

}  // namespace fin_ledger::smart_rules
