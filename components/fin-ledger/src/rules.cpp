// rules.cpp: the category rule set and the JSON form of its rules.
#include "fin_ledger/rules.hpp"

#include <algorithm>

#include "bigrams.hpp"
#include "fin_core/text.hpp"
#include "fin_ledger/normalize.hpp"
#include "json_read.hpp"

namespace fin_ledger::rules {

namespace {

namespace text = fin_core::text;

// Files a payee under a category by searching it for rule patterns, mixing a built-in set with
// rules taught by the user. The rules live in rules_, and by_preference_ is a sorted index into
// them that categorize walks until the first hit. A method that adds or erases rules must
// therefore call reindex before the next categorize. The free functions at the end carry rules to
// JSON and back and report bad input as a LedgerError.
struct Starter {
  std::string_view pattern;
  std::string_view category;
};

constexpr Starter kEitherSign[] = {
    {"trader joe", "Groceries"},
    {"whole foods", "Groceries"},
    {"safeway", "Groceries"},
    {"kroger", "Groceries"},
    {"costco", "Groceries"},
    {"starbucks", "Dining out"},
    {"mcdonald", "Dining out"},
    {"chipotle", "Dining out"},
    {"doordash", "Dining out"},
    {"uber eats", "Dining out"},
    {"shell", "Gas"},
    {"chevron", "Gas"},
    {"exxon", "Gas"},
    {"netflix", "Subscriptions"},
    {"spotify", "Subscriptions"},
    {"hulu", "Subscriptions"},
    {"verizon", "Phone and internet"},
    {"comcast", "Phone and internet"},
    {"t-mobile", "Phone and internet"},
    {"pg&e", "Utilities"},
    {"water", "Utilities"},
    {"geico", "Insurance"},
    {"state farm", "Insurance"},
    {"amazon", "Shopping"},
    {"target", "Shopping"},
    {"walmart", "Shopping"},
    {"cvs", "Health"},
    {"walgreens", "Health"},
    {"rent", "Housing"},
    {"mortgage", "Housing"},
    {"irs", "Taxes"},
};

constexpr Starter kMoneyIn[] = {
    {"payroll", "Salary"},
    {"interest", "Interest"},
};

// A rule without a direction takes any amount. With one, the sign must agree, so an amount of 0
// fits neither In nor Out.
bool fits(const std::optional<Direction>& d, std::int64_t cents) {
  if (!d) return true;
  return *d == Direction::In ? cents > 0 : cents < 0;
}

// At the very beginning, or right after a character that is neither letter nor digit.
bool at_word_start(std::string_view s, std::size_t pos) {
  if (pos == 0) return true;
  // Step back over UTF-8 continuation bytes (10xxxxxx) to the first byte of the previous
  // character, so that it is decoded whole. In "cafésafeway" the byte before "safeway" is the
  // second half of é; decoded whole it is a letter, so this is no word start.
  std::size_t start = pos - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  const std::u32string prev = text::decode(s.substr(start, pos - start));
  return prev.empty() || !text::is_alphanumeric(prev.back());
}

// The start of the match is checked, not its end: "rent" is found in "rental", but "irs" is not
// found in "first", where an f stands before it.
bool occurs_at_word_start(std::string_view s, std::string_view pattern) {
  if (pattern.empty()) return true;
  for (std::size_t pos = s.find(pattern); pos != std::string_view::npos;
       pos = s.find(pattern, pos + pattern.size())) {
    if (at_word_start(s, pos)) return true;
  }
  return false;
}

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  // std::unique drops equal neighbours only, so the names must be sorted first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

std::string_view direction_text(Direction d) {
  return d == Direction::In ? "in" : "out";
}

RuleSet RuleSet::starter() {
  RuleSet set;
  for (const Starter& s : kEitherSign)
    set.rules_.push_back({std::string(s.pattern), std::string(s.category), std::nullopt, false});
  // These rules need a positive amount: an interest charge of -500 cents passes them by.
  for (const Starter& s : kMoneyIn)
    set.rules_.push_back({std::string(s.pattern), std::string(s.category), Direction::In, false});
  set.reindex();
  return set;
}

void RuleSet::reindex() {
  by_preference_.clear();
  by_preference_.reserve(rules_.size());
  // A candidate refers to its rule by position, so erasing from rules_ makes the index stale.
  // Length and bigrams are kept beside it so that categorize can turn a pattern down without
  // reading the rule.
  for (std::size_t i = 0; i < rules_.size(); ++i)
    by_preference_.push_back({i, rules_[i].contains.size(), bigrams_of(rules_[i].contains)});
  // The first matching candidate is the best: user rules, then longer patterns, then later ones.
  std::sort(by_preference_.begin(), by_preference_.end(),
            [this](const Candidate& a, const Candidate& b) {
              const Rule& x = rules_[a.index];
              const Rule& y = rules_[b.index];
              if (x.user != y.user) return x.user;
              if (x.contains.size() != y.contains.size())
                return x.contains.size() > y.contains.size();
              // Positions are unique, so this settles each tie and the order is fixed although
              // std::sort is not stable. "netflix" and "spotify" both have 7 characters; "spotify"
              // stands later in the table and is tried first.
              return a.index > b.index;
            });
}

std::optional<std::string> RuleSet::categorize(std::string_view payee, std::int64_t cents) const {
  const std::string lower = text::to_lower(payee);
  const std::string key = normalize::merchant_key_of_lowered(lower);
  // The pairs of both texts go into one set, so passing the bigram test proves nothing: a
  // pattern's pairs may come partly from one text and partly from the other. The searches below
  // decide.
  Bigrams have{};
  add_bigrams(have, lower);
  add_bigrams(have, key);
  const std::size_t longest = std::max(lower.size(), key.size());
  for (const Candidate& c : by_preference_) {
    if (c.length > longest || !may_contain(have, c.bigrams)) continue;
    const Rule& rule = rules_[c.index];
    if (!fits(rule.direction, cents)) continue;
    // A user's pattern may sit anywhere, even inside a word. A starter pattern must begin a word,
    // which keeps short ones from matching in the middle of unrelated names.
    const bool hit = rule.user ? key.find(rule.contains) != std::string::npos ||
                                     lower.find(rule.contains) != std::string::npos
                               : occurs_at_word_start(key, rule.contains) ||
                                     occurs_at_word_start(lower, rule.contains);
    if (hit) return rule.category;
  }
  return std::nullopt;
}

void RuleSet::learn(std::string_view payee, std::string_view category) {
  const std::string stem = normalize::merchant_stem(payee);
  // An empty pattern would be found in every payee and, as a user rule, would come before all the
  // starter rules.
  if (stem.empty()) return;
  add_user_rule(stem, category);
}

// Leaves by_preference_ with old positions; both callers reindex before they return. The
// comparison is exact, and a starter rule with the same pattern stays.
void RuleSet::remove_user_pattern(std::string_view pattern) {
  std::erase_if(rules_, [&](const Rule& r) { return r.user && r.contains == pattern; });
}

void RuleSet::add_user_rule(std::string_view pattern, std::string_view category) {
  std::string lower = text::to_lower(pattern);
  // Removing first keeps one user rule per pattern. Teaching "costco" again replaces its category
  // and moves the rule to the end, where it wins ties of length.
  remove_user_pattern(lower);
  rules_.push_back({std::move(lower), std::string(category), std::nullopt, true});
  reindex();
}

// Whatever arrives becomes a user rule, whatever its own user flag says, and the pattern is kept
// as given, without the lower-casing of add_user_rule. Of two rules with the same pattern the
// later one stays. One reindex after the loop serves the whole batch.
void RuleSet::load_user_rules(std::span<const Rule> rules) {
  for (const Rule& r : rules) {
    remove_user_pattern(r.contains);
    rules_.push_back({r.contains, r.category, r.direction, true});
  }
  reindex();
}

// Starter rules stay. The index is stale between the two steps, and load_user_rules rebuilds it
// even when the span is empty.
void RuleSet::set_user_rules(std::span<const Rule> rules) {
  std::erase_if(rules_, [](const Rule& r) { return r.user; });
  load_user_rules(rules);
}

// Keeps the order of rules_, so handing the result back to set_user_rules leaves ties of length
// decided as before.
std::vector<Rule> RuleSet::user_rules() const {
  std::vector<Rule> out;
  for (const Rule& r : rules_)
    if (r.user) out.push_back(r);
  return out;
}

std::vector<std::string> RuleSet::category_names() const {
  std::vector<std::string> names;
  for (const Rule& r : rules_) names.push_back(r.category);
  return sorted_unique(std::move(names));
}

// Rules without a direction are left out, although they can match money coming in too. A fresh
// starter set gives "Interest" and "Salary".
std::vector<std::string> RuleSet::income_categories() const {
  std::vector<std::string> names;
  for (const Rule& r : rules_)
    if (r.direction == Direction::In) names.push_back(r.category);
  return sorted_unique(std::move(names));
}

// Starter rules are renamed whatever include_user says, but user rules alone are counted, so a
// result of 0 can still mean that something changed. No reindex is needed: neither the sort nor
// the candidates hold a category.
std::size_t RuleSet::rename_category(std::string_view old_name, std::string_view new_name,
                                     bool include_user) {
  std::size_t renamed_user = 0;
  for (Rule& r : rules_) {
    if (r.category != old_name || (r.user && !include_user)) continue;
    r.category = std::string(new_name);
    if (r.user) ++renamed_user;
  }
  return renamed_user;
}

fin_core::json::OrderedJson to_json(const Rule& rule) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::object();
  out["contains"] = rule.contains;
  out["category"] = rule.category;
  // The key is written in both cases, with null for a rule that takes either sign.
  if (rule.direction)
    out["direction"] = std::string(direction_text(*rule.direction));
  else
    out["direction"] = nullptr;
  out["user"] = rule.user;
  return out;
}

// Fields are read one after another, and the first one that fails ends the reading with its
// message.
tl::expected<Rule, LedgerError> rule_from_json(const fin_core::json::Json& value) {
  auto fail = [](std::string e) { return tl::unexpected(LedgerError::invalid(std::move(e))); };
  const auto r = fin_core::json::Record::from(value, {"contains", "category", "direction", "user"},
                                              "struct Rule");
  if (!r) return fail(r.error());
  auto contains = r->str("contains");
  if (!contains) return fail(contains.error());
  auto category = r->str("category");
  if (!category) return fail(category.error());
  const auto direction = json_read::direction_field(*r, "direction");
  if (!direction) return fail(direction.error());
  const auto user = r->boolean("user");
  if (!user) return fail(user.error());
  return Rule{std::move(*contains), std::move(*category), *direction, *user};
}

std::string write_rules(std::span<const Rule> rules) {
  return fin_core::json::write_list(rules, [](const Rule& r) { return to_json(r); });
}

tl::expected<std::vector<Rule>, LedgerError> read_rules(std::string_view text) {
  // Item errors travel through read_list as plain strings, so a rule's LedgerError is turned into
  // text here, and the message that comes out is wrapped in a LedgerError again.
  return fin_core::json::read_list<Rule>(
             text,
             [](const fin_core::json::Json& item) {
               return rule_from_json(item).map_error([](const LedgerError& e) { return e.text(); });
             },
             "a sequence of rules")
      .map_error([](std::string e) { return LedgerError::invalid(std::move(e)); });
}

}  // namespace fin_ledger::rules
