// The side filter, the learned side rules and which lines they move.
#include "fin_ledger/side_rules.hpp"

#include <gtest/gtest.h>

#include "fin_ledger/normalize.hpp"

namespace fin_ledger::side_rules {
namespace {

// Folds the three outcomes of side_filter into one string so a table can hold them. The outer
// value is missing on error, the inner one is missing when no side is picked out, and only then is
// there a side to name: "Business" passes both checks and comes back as "business".
std::string filter_of(std::optional<std::string_view> text) {
  const auto got = side_filter(text);
  if (!got) return got.error();
  return *got ? std::string(side_text(**got)) : "both";
}

// Blanks at both ends are cut first, the ideographic space U+3000 among them, and an absent or
// empty text means both sides. The side names ignore case but "all" does not, so " PERSONAL " is
// accepted while "All" is an error. The message quotes the text after the cut: " biz " is reported
// as "biz".
TEST(SideFilter, Cases) {
  const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
      {std::nullopt, "both"},
      {"", "both"},
      {" \t\u3000", "both"},
      {"all", "both"},
      {"  all\n", "both"},
      {"All", R"(Unknown side "All".)"},
      {"ALL", R"(Unknown side "ALL".)"},
      {"Business", "business"},
      {" PERSONAL ", "personal"},
      {" biz ", R"(Unknown side "biz".)"},
      // The text is written as a JSON string: quotes, backslashes and control characters escaped.
      {"a\"b\\c", R"(Unknown side "a\"b\\c".)"},
      {"tab\there\x01\x1f", R"(Unknown side "tab\there\u0001\u001f".)"},
      {"line\nbreak", R"(Unknown side "line\nbreak".)"},
      {"caf\xff", "Unknown side \"caf\xEF\xBF\xBD\"."},  // invalid UTF-8 as U+FFFD
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text ? std::string(*text) : "absent");
    EXPECT_EQ(filter_of(text), want);
  }
  // An account's side is quoted as it was passed, blanks and all.
  EXPECT_EQ(unknown_side(" all "), R"(Unknown side " all ".)");
}

// The rule lookup as first described: every non-empty rule that is the key or a whole-word
// prefix of it matches, and the longest matching rule wins.
std::optional<std::string> walk_every_rule(const RuleSet& rules, const std::string& key) {
  // An empty best_key means that nothing has matched yet, which keeps the size comparison below
  // from reading a missing value.
  std::optional<std::string> best_key, side;
  for (const auto& [stem, text] : rules) {
    // The blank after the stem is what makes the match a whole-word one. In "acme corporation" the
    // character at index 9, just past "acme corp", is 'o', so that rule fails and "acme" matches
    // instead.
    const bool matches =
        !stem.empty() && (key == stem || (key.starts_with(stem) && key.size() > stem.size() &&
                                          key[stem.size()] == ' '));
    // Strictly longer is enough: two stems of equal length that both start the same key are the
    // same text, so no tie can arise and the order of the walk does not matter.
    if (matches && (!best_key || stem.size() > best_key->size())) {
      best_key = stem;
      side = text;
    }
  }
  return side;
}

TEST(RuleFor, WholeWordPrefixesLongestFirst) {
  // The empty stem and the value "bogus" are deliberate: the first must never match, the second
  // shows that rule_for hands back the stored text without checking that it names a side.
  const RuleSet rules{{"acme", "personal"}, {"acme corp", "business"},   {"", "business"},
                      {"zeta co", "bogus"}, {"blue bottle", "business"}, {"blue", "personal"}};
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"ACME CORP", "business"},
      {"Acme Corp Online", "business"},
      {"Acme Corporation", "personal"},  // "acme corp" is no whole-word prefix of it
      {"ACMECORP", std::nullopt},
      {"acme", "personal"},
      {"VISA,", std::nullopt},     // an empty key matches no rule, not even the empty one
      {"Zeta Co Store", "bogus"},  // the text is given as stored
      {"SQ *BLUE BOTTLE COFFEE",
       std::nullopt},  // "sq blue bottle coffee": rules match at the start
      {"Blue Bottle Coffee #12", "business"},
      {"Blue Bottles", "personal"},
  };
  for (const auto& [payee, want] : cases) {
    SCOPED_TRACE(payee);
    const auto got = rule_for(rules, payee);
    EXPECT_EQ(got, want);
    // The slow walk takes the merchant key, not the payee, so it depends on the same normalization
    // as rule_for; the literal expectations above are what pin that part down.
    const std::string key = normalize::merchant_key(payee);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt,
              walk_every_rule(rules, key));
  }
}

// One string for either outcome. A good text comes back in the writer's form, with keys sorted and
// blanks dropped, and a value such as "Bogus" passes through unchecked.
std::string read_of(std::string_view text) {
  const auto got = read_rules(text);
  return got ? write_rules(*got) : got.error();
}

TEST(SideRulesText, ReadAndWritten) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"zeta":"business", "acme corp" : "personal","b":"Bogus"})",
       R"({"acme corp":"personal","b":"Bogus","zeta":"business"})"},
      {"{}", "{}"},
      {"[]", "invalid type: sequence, expected a map"},
      {"null", "invalid type: null, expected a map"},
      {R"({"acme":1})", "invalid type: integer `1`, expected a string"},
      {R"({"acme":"business","acme":"personal"})", "duplicate field `acme`"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_of(text), want);
  }
  EXPECT_FALSE(read_rules("{\"acme\":").has_value());
}

TEST(RuleChanges, OnlyLinesWhoseStoredSideDiffers) {
  using S = Side;
  const RuleSet rules{
      {"acme", "business"}, {"acme corp", "personal"}, {"shop", "Business "}, {"odd", "neither"}};
  struct Row {
    const char* why;
    LineSide line;
    // The outer optional says whether a change is expected at all, the inner one what it stores. A
    // bare {} expects no change, while std::optional<Side>() expects a change that clears the
    // line's own side.
    std::optional<std::optional<Side>> change;  // none: left as it is
  };
  const Row rows[] = {
      {"a rule moves a line off its account's side",
       {"Acme Store", S::Personal, {}, false},
       S::Business},
      {"a rule text is read as a side", {"Shop", S::Personal, {}, false}, S::Business},
      {"the rule's side is the account's: no own side", {"Acme Store", S::Business, {}, false}, {}},
      {"an earlier rule's side is cleared when it equals the account's",
       {"Acme Store", S::Business, S::Business, true},
       std::optional<Side>()},
      {"the longer rule wins", {"Acme Corp", S::Business, {}, false}, S::Personal},
      {"already where the rule wants it", {"Acme Store", S::Personal, S::Business, true}, {}},
      {"a rule side flips", {"Acme Corp", S::Business, S::Business, true}, S::Personal},
      {"by hand: never touched", {"Acme Store", S::Personal, S::Personal, false}, {}},
      {"no rule any more: the rule's side goes",
       {"Other", S::Personal, S::Business, true},
       std::optional<Side>()},
      {"no rule and no own side", {"Other", S::Business, {}, false}, {}},
      {"a text that is no side is no rule",
       {"Odd Co", S::Personal, S::Business, true},
       std::optional<Side>()},
  };
  std::vector<LineSide> lines;
  for (const auto& row : rows) lines.push_back(row.line);
  const auto changes = rule_changes(rules, lines);
  // Changes must come in line order, each carrying its index in the vector passed in. This cursor
  // moves on only when a change fits the current row, so a surplus or misplaced one leaves it
  // short of the end and the count after the loop fails.
  std::size_t next = 0;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].why);
    const bool changed = next < changes.size() && changes[next].line == i;
    // ASSERT rather than EXPECT, because the next step dereferences the row's change, which is
    // empty when none was expected.
    ASSERT_EQ(changed, rows[i].change.has_value());
    if (changed) {
      EXPECT_EQ(changes[next].side, *rows[i].change);
      ++next;
    }
  }
  EXPECT_EQ(next, changes.size());
  EXPECT_TRUE(rule_changes({}, {}).empty());
}

}  // namespace
}  // namespace fin_ledger::side_rules
