/*
 * Checks how a set of rules turns a payee and a signed amount into a category, and how rules are
 * written to and read from JSON. The matching tests start from the built-in starter rules and then
 * add, learn, load or rename on top of them, comparing categories through shared helpers. User
 * rules and built-in ones follow different matching rules, so several cases pit one against the
 * other. The JSON tests pin the exact text written, the forms accepted when reading, and the
 * wording of the errors.
 */
#include "fin_ledger/rules.hpp"

#include <gtest/gtest.h>

namespace {

using fin_ledger::rules::Direction;
using fin_ledger::rules::read_rules;
using fin_ledger::rules::Rule;
using fin_ledger::rules::RuleSet;
using fin_ledger::rules::write_rules;

// Turns "no rule matched" into a visible text, which keeps it apart from a rule whose category is
// the empty string.
std::string category_of(const RuleSet& set, std::string_view payee, std::int64_t cents) {
  return set.categorize(payee, cents).value_or("(none)");
}

struct Case {
  const char* payee;
  std::int64_t cents;
  const char* category;
};

// Every case runs against the same set, and the traced payee names the one that fails.
void expect_categories(const RuleSet& set, std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payee);
    EXPECT_EQ(category_of(set, c.payee, c.cents), c.category);
  }
}

// Built-in patterns must begin where a word begins, so "irs" is not found in "first" but is in
// "IRSX". Among matches the longest pattern wins, then the later rule: "costco" and "target" both
// have six letters. A rule for money in needs a positive amount, which is why zero cents get no
// Interest.
TEST(RuleSet, StarterRulesMatchAtWordStarts) {
  const Case cases[] = {
      {"SHELL OIL 12345", -4000, "Gas"},
      {"Seashell Gifts", -4000, "(none)"},
      {"Shell-Station", -4000, "Gas"},
      {"€SHELL", -4000, "Gas"},     // a symbol is no letter
      {"ÉSHELL", -4000, "(none)"},  // a Unicode letter is one
      {"٣SHELL", -4000, "(none)"},  // and so is a Unicode digit
      {"first national", -100, "(none)"},
      {"IRSX REFUND", 100, "Taxes"},  // only the start of the word is tested
      {"firs irs", 100, "Taxes"},     // a later occurrence at a word start counts
      {"PG&E WEB ONLINE", -9000, "Utilities"},
      {"T-MOBILE*AUTOPAY", -9000, "Phone and internet"},
      {"Amazon Marketplace", -2599, "Shopping"},
      {"PAYROLL DEPOSIT", 250000, "Salary"},
      {"PAYROLL DEPOSIT", -250000, "(none)"},
      {"INTEREST PAID", 0, "(none)"},  // zero fits only either-sign rules
      {"NETFLIX", 0, "Subscriptions"},
      {"WHOLE FOODS AT TARGET", -100, "Groceries"},  // the longer pattern wins
      {"COSTCO TARGET", -100, "Shopping"},           // equal length: the later rule
      {"WALGREENS", -100, "Health"},
  };
  expect_categories(RuleSet::starter(), cases);
}

// Positions matter because a later rule wins a tie. Income categories come from the rules for
// money in, sorted by name; "Taxes" is absent because its rule takes either sign.
TEST(RuleSet, StarterOrderAndIncome) {
  const RuleSet set = RuleSet::starter();
  ASSERT_EQ(set.rules().size(), 33u);
  EXPECT_EQ(set.rules().front(), (Rule{"trader joe", "Groceries", std::nullopt, false}));
  EXPECT_EQ(set.rules()[30], (Rule{"irs", "Taxes", std::nullopt, false}));
  EXPECT_EQ(set.rules().back(), (Rule{"interest", "Interest", Direction::In, false}));
  EXPECT_EQ(set.income_categories(), (std::vector<std::string>{"Interest", "Salary"}));
  EXPECT_TRUE(set.user_rules().empty());
}

// User patterns match inside words too, so "ell" is found in "Seashell". They are tried ahead of
// the built-in rules whatever their length. The learned stem "sq blue bottle" still matches "sq
// *blue bottle", although the star keeps it from being a plain substring.
TEST(RuleSet, UserRulesBeatBuiltInAndMatchAnywhere) {
  RuleSet set = RuleSet::starter();
  set.learn("Amazon Marketplace", "Books");
  set.learn("SQ *BLUE BOTTLE COFFEE #123 SAN FRANCISCO", "Coffee");  // stem sq blue bottle
  set.add_user_rule("blue", "Blue things");
  set.add_user_rule("ell", "Shells");
  set.add_user_rule("sea", "Sea");  // same length as "ell", added later
  const Case cases[] = {
      {"AMAZON MARKETPLACE 123", -100, "Books"},
      {"Amazon Prime", -100, "Shopping"},
      {"sq *blue bottle", 100, "Coffee"},  // longer user pattern
      {"BLUE APRON", -100, "Blue things"},
      {"Seashell", -100, "Sea"},      // equal length: the later user rule
      {"SHELL OIL", -100, "Shells"},  // any user rule beats the built-in one
  };
  expect_categories(set, cases);
}

TEST(RuleSet, LearningAndAddingReplaceTheSamePattern) {
  RuleSet set = RuleSet::starter();
  // An empty pattern would be contained in every payee, so nothing may be stored for it.
  set.learn("VISA 1234 --", "Nothing");  // empty stem: nothing learned
  EXPECT_TRUE(set.user_rules().empty());

  // Adding lower-cases the pattern, so both spellings are one rule and the second category
  // replaces the first. Learning compares stems: both Starbucks payees come down to "starbucks
  // store".
  set.add_user_rule("Blue Bottle", "Coffee");
  set.add_user_rule("blue bottle", "Cafes");
  set.learn("POS DEBIT 1234 STARBUCKS STORE 05321", "Coffee");
  set.learn("Starbucks Store #9", "Treats");
  EXPECT_EQ(set.user_rules(),
            (std::vector<Rule>{{"blue bottle", "Cafes", std::nullopt, true},
                               {"starbucks store", "Treats", std::nullopt, true}}));
}

// Loading leaves the case of a pattern alone, so "Blue" and "blue" are two rules, and of two equal
// patterns the later one stays. The user flag is set even where the saved rule says false.
TEST(RuleSet, LoadingKeepsPatternsAsWrittenAndMarksThemUser) {
  RuleSet set = RuleSet::starter();
  const std::vector<Rule> saved = {
      {"Blue", "Capital", std::nullopt, false},
      {"deposit", "Refunds", Direction::In, true},
      {"blue", "First", std::nullopt, true},
      {"blue", "Second", std::nullopt, true},
  };
  set.load_user_rules(saved);
  EXPECT_EQ(set.user_rules(), (std::vector<Rule>{{"Blue", "Capital", std::nullopt, true},
                                                 {"deposit", "Refunds", Direction::In, true},
                                                 {"blue", "Second", std::nullopt, true}}));
  EXPECT_EQ(category_of(set, "BLUE APRON", -1), "Second");
  EXPECT_EQ(category_of(set, "ATM DEPOSIT", 100), "Refunds");
  // The loaded rule keeps its direction and so ignores money out.
  EXPECT_EQ(category_of(set, "ATM DEPOSIT", -100), "(none)");

  // Replaces the whole list of user rules: 33 built-in rules plus this one make 34.
  set.set_user_rules(std::vector<Rule>{{"Blue", "Capital", std::nullopt, true}});
  EXPECT_EQ(set.user_rules().size(), 1u);
  EXPECT_EQ(category_of(set, "BLUE APRON", -1), "(none)");  // capitals never match
  EXPECT_EQ(set.rules().size(), 34u);                       // built-in rules stay
}

// The flag decides whether user rules are renamed too, and the result counts just those. With
// false, CHEVRON changes through its built-in rule while ARCO keeps "Gas". Renaming "Shopping"
// returns 0 although the built-in rule did change.
TEST(RuleSet, RenamingCategories) {
  RuleSet set = RuleSet::starter();
  set.add_user_rule("arco", "Gas");
  EXPECT_EQ(set.rename_category("Gas", "", false), 0u);
  EXPECT_EQ(set.category_names().front(), "");
  EXPECT_EQ(category_of(set, "CHEVRON 0042", -1), "");
  EXPECT_EQ(category_of(set, "ARCO 12", -1), "Gas");

  EXPECT_EQ(set.rename_category("Gas", "Fuel", true), 1u);
  EXPECT_EQ(set.rename_category("Shopping", "Stuff", true), 0u);
  EXPECT_EQ(category_of(set, "ARCO 12", -1), "Fuel");
  EXPECT_EQ(category_of(set, "TARGET", -1), "Stuff");

  const auto names = set.category_names();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // In a sorted list equal names are neighbours, so this finds any repeat.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// Pins the text byte for byte: fixed key order, null for either sign, and escaped quotes. Reading
// it back must give equal rules.
TEST(RuleJson, WritesEveryKeyInOrder) {
  const std::vector<Rule> rules = {{"blue \"b\"", "Coffee", std::nullopt, true},
                                   {"payroll", "Salary", Direction::In, false},
                                   {"atm", "Cash", Direction::Out, true}};
  const std::string text = write_rules(rules);
  EXPECT_EQ(text, R"([{"contains":"blue \"b\"","category":"Coffee","direction":null,"user":true},)"
                  R"({"contains":"payroll","category":"Salary","direction":"in","user":false},)"
                  R"({"contains":"atm","category":"Cash","direction":"out","user":true}])");
  EXPECT_EQ(read_rules(text).value(), rules);
}

// A rule may be an object with its keys in any order, where unknown keys are skipped, or an array
// in the fixed order contains, category, direction, user. A missing direction means either sign,
// but a missing user flag is an error, and one bad element fails the whole list.
TEST(RuleJson, Reading) {
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"contains":"a","category":"B","user":true,"extra":1}])", "a|B|either|user"},
      {R"([{"user":false,"category":"B","contains":"a","direction":"out"}])", "a|B|out|built-in"},
      {R"([["a","B","in",true]])", "a|B|in|user"},
      {R"([{"contains":"a","category":"B"}])", "missing field `user`"},
      {R"([["a","B",null]])", "missing field `user`"},
      {R"([{"contains":"a","category":"B","category":"C","user":true}])",
       "duplicate field `category`"},
      {R"([{"contains":"a","category":"B","direction":"In","user":true}])",
       "unknown variant `In`, expected one of `in`, `out`"},
      {R"([{"contains":"a","category":"B","direction":1,"user":true}])",
       "invalid type for field `direction`: expected variant identifier"},
      {R"([{"contains":"a","category":"B","user":"yes"}])",
       "invalid type for field `user`: expected a boolean"},
      {R"([{"contains":"a","category":"B","user":true}, 7])", "invalid type: expected struct Rule"},
      {R"({"contains":"a"})", "invalid type: expected a sequence of rules"},
      {"[", "expected"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto got = read_rules(text);
    std::string seen;
    // Either outcome is held against the same expected text, so a read that succeeds where an
    // error was due fails the comparison, and the reverse.
    if (got) {
      for (const Rule& r : *got)
        seen += r.contains + "|" + r.category + "|" +
                (r.direction ? std::string(fin_ledger::rules::direction_text(*r.direction))
                             : "either") +
                (r.user ? "|user" : "|built-in");
      EXPECT_EQ(seen, want);
    } else {
      // Looks for the wording inside the message, leaving room for other text around it.
      EXPECT_NE(got.error().text().find(want), std::string::npos) << got.error().text();
    }
  }
}

}  // namespace
