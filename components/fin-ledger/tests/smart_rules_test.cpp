/*
 * Tests what smart rules do once they are read: whether a rule is complete enough to keep, which
 * ledger lines it matches, what a list of rules adds up to for one line and how a rule reads as a
 * sentence. Rules are built from JSON by one helper and lines by another, so the tables stay
 * short. Matching works on a single rule, while evaluation runs a list in order and lets later
 * rules override earlier ones. The small helpers for percentages, text normalization and new ids
 * are tested at the end.
 */
#include "fin_ledger/smart_rules.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fin_ledger::smart_rules;

// A rule from its JSON text, so cases read as the page sends them.
SmartRule rule(std::string_view json) {
  auto value = fin_core::json::parse(json);
  // EXPECT, because gtest's ASSERT macros need a function that returns void. A bad text therefore
  // does not stop the helper: the fallbacks below supply an empty object and then a default rule,
  // so nothing reads a missing value and the test still fails.
  EXPECT_TRUE(value.has_value()) << json;
  auto r = rule_from_json(value.value_or(fin_core::json::Json::object()));
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r.value_or(SmartRule{});
}

// Negative cents are money out, positive ones money in. The defaults describe an uncategorized
// line of account 1 with the owner "joint".
RuleLine line(std::string merchant, std::int64_t cents,
              std::optional<std::string> category = std::nullopt, std::int64_t account = 1,
              std::string owner = "joint") {
  // The initializer follows RuleLine's member order, not the parameter order: owner comes second
  // and category last. Cents and account are both std::int64_t, so swapping them would compile and
  // quietly break the cases.
  return {std::move(merchant), std::move(owner), cents, account, std::move(category)};
}

// Only the first problem found is reported, so the order of the checks is part of the behaviour:
// with minCents 900 and maxCents -100 both amount rules are broken, and the message is the one
// about the range. A blank merchant text does not count as a condition, yet a category list
// holding just "" does, since it selects uncategorized lines. A rule's own side must match
// exactly, while the side of a split part is not checked.
TEST(SmartRuleProblem, ChecksInOrder) {
  // In the overflow case the shares sum to 2 * 9223372036854775807 + 10002 = 2^64 + 10000, which
  // 64-bit arithmetic would wrap to exactly 10000, a full 100%.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":1,"then":{"hide":true}})", "Add at least one condition."},
      {R"({"id":1,"when":{"merchant":{"text":" \t\u00a0"}},"then":{"hide":true}})",
       "Add at least one condition."},
      {R"({"id":1,"when":{"direction":"out"}})", "Add at least one action."},
      {R"({"id":1,"when":{"minCents":900,"maxCents":-100},"then":{"hide":true}})",
       "The smallest amount is more than the largest."},
      {R"({"id":1,"when":{"minCents":-100},"then":{"hide":true}})",
       "Amounts are sizes; leave out the minus sign."},
      {R"({"id":1,"when":{"maxCents":-1},"then":{"hide":true}})",
       "Amounts are sizes; leave out the minus sign."},
      {R"({"id":1,"when":{"owners":["me"]},"then":{"category":"  "}})", "Pick a category."},
      {R"({"id":1,"when":{"owners":["me"]},"then":{"rename":"\u3000"}})",
       "Give the new merchant name."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"side":"Business"}})",
       "Side must be personal or business."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"side":"business "}})",
       "Side must be personal or business."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"split":[{"category":"A","basisPoints":10000}]}})",
       "A split needs at least two parts."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"split":[{"category":"A","basisPoints":0},)"
       R"({"category":"B","basisPoints":10000}]}})",
       "Every part of a split needs a share above 0%."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"split":[{"category":"A","basisPoints":3333},)"
       R"({"category":"B","basisPoints":3333},{"category":"C","basisPoints":3333}]}})",
       "Split shares must add up to 100%."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"split":[)"
       R"({"category":"A","basisPoints":9223372036854775807},)"
       R"({"category":"B","basisPoints":9223372036854775807},{"category":"C","basisPoints":10002}]}})",
       "Split shares must add up to 100%."},  // must not wrap around to 10,000
      {R"({"id":1,"when":{"accounts":[2]},"then":{"split":[{"category":"A","basisPoints":5000},)"
       R"({"category":" ","basisPoints":5000}]}})",
       "Every part of a split needs a category."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"category":"A","split":[)"
       R"({"category":"A","basisPoints":5000},{"category":"B","basisPoints":5000}]}})",
       "Split a line or give it one category, not both."},
      {R"({"id":1,"when":{"accounts":[2]},"then":{"split":[{"category":"A","basisPoints":3333},)"
       R"({"category":"B","basisPoints":3333},{"category":"C","basisPoints":3334,"side":"x"}]}})",
       "(none)"},
      {R"({"id":1,"when":{"minCents":0,"maxCents":0},"then":{"addTags":[" "]}})", "(none)"},
      {R"({"id":1,"when":{"categories":[""]},"then":{"side":"personal"}})", "(none)"},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(rule(json).problem().value_or("(none)"), want);
  }
}

// Text is compared in two forms: norm, which lower-cases and collapses blanks, and the merchant
// key, which also drops bank noise such as "POS 1234". For a prefix the condition keeps its norm
// and only the line is tried in both forms. An exact match may also compare key with key, but two
// empty keys prove nothing: otherwise "#123" would equal "VISA 999".
TEST(MerchantConditionMatches, Cases) {
  struct Case {
    TextMatch how;
    const char* text;
    const char* merchant;
    bool match;
  };
  const Case cases[] = {
      {TextMatch::Contains, "coffee", "  BLUE   COFFEE  ", true},  // through the normal form
      {TextMatch::Contains, "blue coffee", "BLUE   COFFEE", true},
      {TextMatch::Contains, "bottle coffee", "SQ *BLUE BOTTLE COFFEE #123", true},  // via the key
      {TextMatch::Contains, "tea", "BLUE BOTTLE COFFEE", false},
      {TextMatch::Contains, "   ", "anything", true},  // blank text passes
      {TextMatch::Contains, "CAFÉ", "LE CAFÉ", true},  // Unicode lower case on both sides
      {TextMatch::Exact, "blue bottle", "  BLUE  BOTTLE ", true},
      {TextMatch::Exact, "blue", "BLUE BOTTLE", false},
      {TextMatch::Exact, "Starbucks Store", "POS DEBIT 1234 STARBUCKS STORE 05321", true},  // keys
      {TextMatch::Exact, "#123", "VISA 999", false},  // both keys empty: no match through keys
      {TextMatch::StartsWith, "blue", " blue bottle", true},
      {TextMatch::StartsWith, "starbucks", "POS 1234 STARBUCKS", true},  // the line's key
      {TextMatch::StartsWith, "pos starbucks", "STARBUCKS",
       false},  // the condition's norm, not key
      {TextMatch::StartsWith, "bottle", "blue bottle", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.merchant);
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces
    // for a separator of macro arguments.
    EXPECT_EQ((MerchantCondition{c.how, c.text}.matches(c.merchant)), c.match);
  }
}

// Every condition that is set must hold, while a list holds if one entry fits. Amounts compare by
// size, so -500 lies in 500 to 500, and zero is neither in nor out. The size of INT64_MIN is
// 9223372036854775808, one above the largest maxCents, so it must fail there and cannot be formed
// by plain 64-bit negation. The category "" stands for a missing as well as an empty one.
TEST(ConditionsMatch, Cases) {
  struct Case {
    const char* when;
    RuleLine line;
    bool match;
  };
  const Case cases[] = {
      {"{}", line("x", 0), true},
      {R"({"direction":"in"})", line("x", 0), false},
      {R"({"direction":"out"})", line("x", 0), false},
      {R"({"direction":"out"})", line("x", -1), true},
      {R"({"direction":"in"})", line("x", 1), true},
      {R"({"direction":"in","merchant":{"text":" "}})", line("any", 5), true},
      {R"({"minCents":500,"maxCents":500})", line("x", 500), true},
      {R"({"minCents":500,"maxCents":500})", line("x", -500), true},
      {R"({"minCents":500,"maxCents":500})", line("x", 499), false},
      {R"({"minCents":500,"maxCents":500})", line("x", -501), false},
      {R"({"minCents":0})", line("x", INT64_MIN), true},
      {R"({"maxCents":9223372036854775807})", line("x", INT64_MIN), false},
      {R"({"accounts":[3,4]})", line("x", 1, {}, 4), true},
      {R"({"accounts":[3,4]})", line("x", 1, {}, 5), false},
      {R"({"owners":["Sam"]})", line("x", 1, {}, 1, "Sam"), true},
      {R"({"owners":["Sam"]})", line("x", 1, {}, 1, "sam"), false},  // case counts
      {R"({"categories":[""]})", line("x", 1), true},
      {R"({"categories":[""]})", line("x", 1, ""), true},
      {R"({"categories":[""]})", line("x", 1, "Food"), false},
      {R"({"categories":["dining OUT"]})", line("x", 1, "Dining out"), true},
      {R"({"categories":["CAFÉ"]})", line("x", 1, "Café"), false},  // only ASCII case folds
      {R"({"merchant":{"text":"shell"},"direction":"out"})", line("SHELL OIL", 100), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // The id is there because a rule cannot be read without one; no actions are needed, since
    // matching looks at the conditions alone.
    const std::string json = std::string(R"({"id":1,"when":)") + c.when + "}";
    EXPECT_EQ(rule(json).when.matches(c.line), c.match);
  }
}

// Category and split exclude each other, so setting one clears the other, and rename is simply
// overwritten. Tags gather over all matching rules, trimmed, without blanks and without repeats
// that differ only in case.
TEST(Evaluate, LaterRulesWinAndTagsGather) {
  const std::vector<SmartRule> rules = {
      rule(R"({"id":1,"when":{"merchant":{"text":"coffee"}},)"
           R"("then":{"category":" Coffee ","addTags":["Work"," "],"rename":" Blue "}})"),
      rule(R"({"id":2,"enabled":false,"when":{"direction":"out"},"then":{"category":"Off"}})"),
      rule(R"({"id":3,"when":{"merchant":{"text":"   "}},"then":{"category":"Everything"}})"),
      rule(R"({"id":4,"when":{"direction":"out"},"then":{"addTags":["work ","Team"],"hide":true,)"
           R"("side":" business","split":[{"category":"A","basisPoints":5000},)"
           R"({"category":"B","basisPoints":5000}]}})"),
      rule(R"({"id":5,"when":{"minCents":1},"then":{"rename":"Later"}})"),
  };
  const auto out = evaluate(rules, line("BLUE COFFEE", -450));
  ASSERT_TRUE(out.has_value());
  // Rule 2 is disabled. Rule 3 has only a blank merchant text, which passes as a condition but
  // leaves the rule without a real one, so evaluation skips it instead of letting it match every
  // line. Rule 5 matches because the size of -450 is at least 1.
  EXPECT_EQ(out->matched, (std::vector<std::int64_t>{1, 4, 5}));
  EXPECT_EQ(out->category, std::nullopt);  // the later split removed it
  EXPECT_EQ(out->split.size(), 2u);
  EXPECT_EQ(out->rename, "Later");
  EXPECT_EQ(out->tags, (std::vector<std::string>{"Work", "Team"}));
  EXPECT_TRUE(out->hide);
  // Category, rename and tags are trimmed but the side is not, and evaluation does not run
  // problem() first, so a side that problem() would refuse still comes through.
  EXPECT_EQ(out->side, " business");  // as the rule holds it

  // In the other order the category wins over the split.
  const std::vector<SmartRule> reversed = {rules[3], rules[0]};
  // Precedence follows the position in the vector, not the id: rule 4 runs first and sets the
  // split, then rule 1 sets the category and empties it.
  const auto back = evaluate(reversed, line("BLUE COFFEE", -450));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->category, "Coffee");
  EXPECT_TRUE(back->split.empty());
  EXPECT_EQ(back->tags, (std::vector<std::string>{"work", "Team"}));  // first spelling kept
}

TEST(Evaluate, NothingMatched) {
  const std::vector<SmartRule> rules = {
      rule(R"({"id":1,"enabled":false,"when":{"direction":"out"},"then":{"hide":true}})"),
      rule(R"({"id":2,"when":{"merchant":{"text":" "}},"then":{"hide":true}})"),
      rule(R"({"id":3,"when":{"direction":"in"},"then":{"hide":true}})"),
  };
  // Each rule drops out for its own reason: the first is disabled, the second has only blank text,
  // the third wants money in.
  EXPECT_EQ(evaluate(rules, line("x", -1)), std::nullopt);
  EXPECT_EQ(evaluate({}, line("x", -1)), std::nullopt);

  // One positive cent is enough for rule 3. A result that only hides the line must still be a
  // result, distinct from the nullopt that means nothing matched.
  const auto hide_only = evaluate(rules, line("x", 1));
  ASSERT_TRUE(hide_only.has_value());
  EXPECT_EQ(hide_only->matched, (std::vector<std::int64_t>{3}));
  EXPECT_TRUE(hide_only->hide);
  EXPECT_EQ(hide_only->category, std::nullopt);
}

// PreparedRules is a second way to the same answer, so any change to how evaluate matches or
// merges has to hold for both.
TEST(PreparedRules, AgreesWithEvaluate) {
  const std::vector<SmartRule> rules = {
      rule(R"({"id":1,"when":{"merchant":{"how":"exact","text":"Starbucks Store"}},)"
           R"("then":{"category":"Coffee"}})"),
      rule(R"({"id":2,"when":{"merchant":{"how":"startsWith","text":"sq"},"direction":"out"},)"
           R"("then":{"addTags":["square"]}})"),
      rule(R"({"id":3,"when":{"categories":[""],"maxCents":1000},"then":{"hide":true}})"),
  };
  const PreparedRules prepared(rules);
  // The lines cover different outcomes: the first meets rules 1 and 3, the second only rule 2
  // because 5000 is over maxCents, the third none as it is money in with a category, and the last
  // only rule 3.
  const RuleLine lines[] = {line("POS STARBUCKS STORE 12", -500), line("SQ *SHOP", -5000),
                            line("SQ *SHOP", 5000, "Food"), line("other", 20)};
  for (const RuleLine& l : lines) {
    SCOPED_TRACE(l.merchant);
    EXPECT_EQ(prepared.evaluate(l), evaluate(rules, l));
  }
  // Pins the actual ids, since agreement alone would also hold if both ways made the same mistake.
  EXPECT_EQ(prepared.evaluate(lines[0])->matched, (std::vector<std::int64_t>{1, 3}));
}

// Parts come in a fixed order whatever the order in the JSON: the split is written last there but
// follows the rename here. Equal bounds shrink to one amount, a single bound reads "at least" or
// "up to", and accounts and owners are counted rather than named. The merchant text loses its
// outer blanks only, so the double blank in "blue  bottle" stays.
TEST(Describe, Sentences) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"id":1,"when":{"direction":"out","minCents":500},"then":{"category":"Coffee"}})",
       "When money out, amount at least $5.00: file under Coffee"},
      {R"({"id":1,"when":{"merchant":{"text":" blue  bottle "},"direction":"out","minCents":500},)"
       R"("then":{"category":"Coffee"}})",
       R"(When merchant contains "blue  bottle", money out, amount at least $5.00: file under Coffee)"},
      {R"({"id":1,"when":{"merchant":{"how":"exact","text":"Arco"},"direction":"in",)"
       R"("minCents":100,"maxCents":123456,"accounts":[1],"owners":["a","b"],)"
       R"("categories":["Gas",""]},"then":{"rename":" ARCO ","addTags":["car","fuel"],)"
       R"("side":"business","hide":true,"split":[{"category":"Gas","basisPoints":3333},)"
       R"({"category":"Car","basisPoints":6667}]}})",
       R"(When merchant is "Arco", money in, amount $1.00 to $1234.56, 1 account, 2 owners, )"
       R"(category Gas or uncategorized: rename to "ARCO", split 33.33% Gas / 66.67% Car, )"
       R"(tag car, fuel, mark business, hide from totals)"},
      {R"({"id":1,"when":{"merchant":{"how":"startsWith","text":"sq"},"minCents":500,)"
       R"("maxCents":500,"accounts":[1,2,3],"owners":["x"]},"then":{"hide":true}})",
       R"(When merchant starts with "sq", amount $5.00, 3 accounts, 1 owner: hide from totals)"},
      {R"({"id":1,"when":{"maxCents":5},"then":{"side":"personal"}})",
       "When amount up to $0.05: mark personal"},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(rule(json).describe(), want);
  }
}

// A basis point is a hundredth of a percent. 1205 splits into 12 and 05, where the zero must be
// kept, while 2550 drops its trailing one and gives "25.5".
TEST(Pct, PercentTexts) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {5000, "50"},    {10000, "100"}, {3333, "33.33"}, {2550, "25.5"},
      {1205, "12.05"}, {5, "0.05"},    {0, "0"},        {-2550, "-25.5"},
  };
  for (const auto& [bp, want] : cases) EXPECT_EQ(pct(bp), want) << bp;
}

TEST(Norm, CollapsesWhiteSpaceAndLowerCases) {
  EXPECT_EQ(norm("  Blue\t\u00a0 BOTTLE\n"), "blue bottle");
  // The capital sigma that ends the word becomes the final form ς, so lower-casing has to look at
  // the neighbouring letters and not map each character alone.
  EXPECT_EQ(norm("ÉCLAIR ΟΔΟΣ"), "éclair οδος");
  EXPECT_EQ(norm(" \u3000 "), "");
}

TEST(NextId, LargestPlusOne) {
  const auto ids = [](std::initializer_list<std::int64_t> list) {
    std::vector<SmartRule> rules;
    for (std::int64_t id : list) {
      rules.emplace_back();
      rules.back().id = id;
      // Odd ids are disabled, so in {3, 9, 4} the largest id belongs to a rule that is off and
      // must still give 10.
      rules.back().enabled = id % 2 == 0;
    }
    return next_id(rules);
  };
  EXPECT_EQ(ids({}), 1);
  EXPECT_EQ(ids({3, 9, 4}), 10);  // disabled rules count
  EXPECT_EQ(ids({3, 4}), 5);
  // The largest plus one would be -1 here; new ids start at 1 whatever negative ids exist.
  EXPECT_EQ(ids({-4, -2}), 1);              // never a new id that reads as "new rule"
  // Adding one to INT64_MAX would overflow, so the search goes up from 1 instead: 1 and 2 are
  // taken, 3 is free.
  EXPECT_EQ(ids({INT64_MAX, 1, 2, 4}), 3);  // no id above the largest: the first free one
}

}  // namespace
