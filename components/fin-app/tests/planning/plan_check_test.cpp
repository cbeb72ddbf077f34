// The refine page, the picks and the plan check on a real store: rows and their states, keeping,
// and the check's gaps against the books.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/assumptions.hpp"
#include "fin_app/planning/plan_check.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/refine.hpp"
#include "fin_app/planning/scenarios.hpp"

namespace {

using fin_app::testing::AppTest;
namespace hh = fin_app::household;
namespace pc = fin_app::plan_check;
namespace refine = fin_app::refine;

// Helpers that build a household and its books, then give the page and the check as short strings,
// so that a case can be compared in one line.
class PlanCheckTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Ids come from a counter, so they are the same on each run. This follows the base set-up
    // because it needs the app to exist.
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
  }
  // The example household with its first person's SSA figure, health on and no home: a saved
  // household that leaves only the gaps a case makes.
  static hh::Household plain() {
    hh::Household h = hh::Household::sample();
    h.health = true;
    h.cashCents = 3'000'000;
    return h;
  }
  void save(hh::Household h) {
    ASSERT_EQ(fin_app::testing::outcome(hh::save(*app, std::move(h))), "ok");
  }

 public:  // for the cases' steps
  using AppTest::line;
  // Returns the account's id so that a case can add lines to it. It uses EXPECT because the ASSERT
  // macros return without a value and don't compile in a function that returns one.
  std::int64_t funded(std::string_view name, std::string_view kind, std::int64_t cents) {
    const auto id = account(name, kind);
    EXPECT_EQ(fin_app::testing::outcome(fin_app::accounts::set_opening_balance(*app, id, cents)),
              "ok");
    return id;
  }

 protected:
  // Every row kept, so that the check's own gap for assumed values stays out of the way.
  void keep_all() { ASSERT_TRUE(refine::keep_all_assumptions(*app)); }
  // The keys stay in the order the check gives, so the tests pin the ranking as well as the set. A
  // failed check gives "! " and its text, which can't be mistaken for a plan without gaps.
  std::string gap_keys() {
    const auto check = pc::plan_check(*app);
    if (!check) return "! " + check.error().text();
    std::string out;
    for (const auto& g : check->gaps) out += (out.empty() ? "" : ",") + g.key;
    return out;
  }
  // Looks straight into the result, so it is for use after the check is known to succeed.
  std::string good() {
    const auto check = pc::plan_check(*app);
    std::string out;
    for (const auto& g : check->looks_good) out += (out.empty() ? "" : "|") + g;
    return out;
  }
  // The status and the value in one string, or "(none)" when the page has no such row, so a
  // missing row shows up as a plain mismatch.
  std::string status_of(const refine::Refine& page, std::string_view key) {
    for (const auto& i : page.items)
      if (i.key == key) return i.status + " " + i.value;
    return "(none)";
  }
  // Row keys such as "retire:" end with a person's id. It is read from the store because the ids
  // are made up at run time.
  std::string base_person() { return hh::stored(*app)->people.at(0).id; }
  // A new store in the same folder.
  void reopen_fresh() {
    // The app goes first, so that the database is closed before its files are removed.
    app.reset();
    // The database is SQLite, which may keep a write-ahead log and a shared-memory file beside the
    // main one. All three go, so that nothing of the old store reaches the new one. Removing a
    // file that isn't there is no error.
    for (const char* end : {"", "-wal", "-shm"})
      std::filesystem::remove(dir / (std::string("marlow.db") + end));
    open();
    // The new app knows nothing of the maker given to the old one.
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
  }
  // Not reset by reopen_fresh, so ids go on counting from case to case.
  int ids_ = 0;
};

// The check's form rounds to the nearest dollar with halves going up: 1,234.50 gives $1,235 and
// −2.50 gives -$2. The refine page's form drops the sign, so −1.49 gives $1.
TEST(PlanCheckWords, DollarsAndGaps) {
  EXPECT_EQ(pc::dollars(123'450), "$1,235");
  EXPECT_EQ(pc::dollars(5'000'000), "$50,000");
  EXPECT_EQ(pc::dollars(-250), "-$2");
  EXPECT_EQ(refine::dollars(11'000'000), "$110,000");
  EXPECT_EQ(refine::dollars(-149), "$1");
  // A gap without a field leaves that member out of the JSON instead of writing null, and the last
  // argument becomes the weight "high".
  EXPECT_EQ(
      fin_core::json::write(pc::to_json(pc::gap("k", "T", "D", "Documents", std::nullopt, true))),
      R"({"key":"k","title":"T","detail":"D","page":"Documents","weight":"high"})");
}

// With nothing saved the check runs on the built-in example. That is a gap in itself, listed first
// because the other figures rest on it.
TEST_F(PlanCheckTest, TheExampleHousehold) {
  const auto check = pc::plan_check(*app);
  ASSERT_TRUE(check) << check.error().text();
  EXPECT_EQ(gap_keys(), "household,health");
  EXPECT_EQ(good(), "Income|Social Security");
  EXPECT_FALSE(check->complete);
  // The summary counts the gaps and names their titles in lower case, in the order of the list.
  EXPECT_EQ(check->summary,
            "Not yet: 2 things to look at. Start with your household, healthcare costs.");
  EXPECT_EQ(check->gaps[0].field, "People");
  // Nothing saved: the person rows are assumed too.
  const auto page = refine::refine_plan(*app);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->example);
  EXPECT_EQ(status_of(*page, "retire:" + base_person()), "assumed Age 62");
  for (const auto& i : page->items) {
    if (i.key == "retire:" + base_person()) {
      EXPECT_EQ(i.label, "You retire at");
    }
  }
}

// Each case starts from a household without gaps and changes one thing, in the plan, in the books
// or in both, so the keys listed are due to that change alone.
TEST_F(PlanCheckTest, GapsOfASavedHousehold) {
  struct Case {
    std::string name;
    std::function<void(hh::Household&)> plan;
    std::function<void(PlanCheckTest&)> books;
    std::string gaps;
  };
  // Makes a step that adds one expense a month from April 2025. The zero is put in front for m
  // below 6 only: m = 5 gives "09" and m = 6 gives "10". The returned function copies both
  // numbers, as it runs after this call has ended.
  const auto monthly = [](int months, std::int64_t cents) {
    return [=](PlanCheckTest& t) {
      const auto id = t.funded("Card", "other", 0);
      for (int m = 0; m < months; ++m)
        t.line(id, "2025-" + std::string(m < 6 ? "0" : "") + std::to_string(m + 4) + "-10", -cents,
               "Grocer");
    };
  };
  const auto none = [](PlanCheckTest&) {};
  const Case cases[] = {
      {"complete", [](hh::Household&) {}, none, ""},
      {"savings at a quarter off match",
       [](hh::Household& h) {
         // With the other balances at zero, cash is the plan's whole savings. The plan's
         // 10,000,000 is 2,000,000 above the books, exactly a quarter of their 8,000,000, and that
         // still matches.
         h.cashCents = 10'000'000;
         h.taxableCents = h.traditionalCents = h.rothCents = 0;
       },
       [](PlanCheckTest& t) { t.funded("Savings", "savings", 8'000'000); }, ""},
      {"savings further off",
       [](hh::Household& h) {
         // The same plan against 7,900,000 in the books is off by 2,100,000, about 26.6% of the
         // books' figure, and so becomes a gap.
         h.cashCents = 10'000'000;
         h.taxableCents = h.traditionalCents = h.rothCents = 0;
       },
       [](PlanCheckTest& t) { t.funded("Savings", "savings", 7'900'000); }, "savings_match"},
      {"no savings",
       [](hh::Household& h) {
         // All four balances have to be zero: money in just one of them would count as savings.
         h.cashCents = h.taxableCents = h.traditionalCents = h.rothCents = 0;
       },
       none, "savings"},
      {"two months of books say nothing", [](hh::Household&) {}, monthly(2, 5'000'000), ""},
      {"three months far from the plan", [](hh::Household&) {}, monthly(3, 50'000),
       "spending_match"},
      {"high before normal",
       [](hh::Household& h) {
         // Sets up three gaps at once to pin their order: the two mismatches with the books come
         // before the missing health costs.
         h.health = false;
         h.cashCents = 10'000'000;
         h.taxableCents = h.traditionalCents = h.rothCents = 0;
       },
       [=](PlanCheckTest& t) {
         // 50,000 a month is 600,000 a year, far below the plan. Three months of books are enough
         // to say so, while two are not, however large the amounts.
         monthly(3, 50'000)(t);
         t.funded("Savings", "savings", 7'900'000);
       },
       "spending_match,savings_match,health"},
      {"a person of 69 without a benefit",
       [](hh::Household& h) {
         // The age is taken from the years alone. Someone born in 1957 counts as 69 in 2026, so a
         // missing benefit is still worth asking about.
         h.people[0].ssAnnualCents = 0;
         h.people[0].birthDate = "1957-12-31";
         h.people[0].retireAge = 70;
       },
       none, "social_security"},
      {"at 70 by year",
       [](hh::Household& h) {
         // Born a year earlier, the person counts as 70 although the birthday is at the end of
         // December, and the gap goes away.
         h.people[0].ssAnnualCents = 0;
         h.people[0].birthDate = "1956-12-31";
         h.people[0].retireAge = 70;
       },
       none, ""},
      {"working without pay", [](hh::Household& h) { h.streams.clear(); }, none, "income"},
      {"retired without pay",
       [](hh::Household& h) {
         // Income is missed only while the person still works. A retirement age already reached
         // makes the empty list correct.
         h.streams.clear();
         h.people[0].retireAge = 44;
       },
       none, ""},
      {"cash of twice the spending", [](hh::Household& h) { h.cashCents = 2 * h.spendingCents; },
       none, ""},
      {"a cent more", [](hh::Household& h) { h.cashCents = 2 * h.spendingCents + 1; }, none,
       "idle_cash"},
      {"a mortgage in the books and no home", [](hh::Household&) {},
       [](PlanCheckTest& t) { t.funded("Home mortgage", "loan", -20'000'000); }, "home"},
      {"payments alone show it too", [](hh::Household&) {},
       [](PlanCheckTest& t) {
         // The payee alone is enough, in any case of letters. There is no loan account and no
         // category here.
         t.line(t.funded("Card", "other", 0), "2026-02-01", -250'000, "Big Bank MORTGAGE");
       },
       "home"},
      {"a home with its loan paid from the books",
       [](hh::Household& h) {
         // A balance of one cent already makes it a home with a loan, so mortgage payments in the
         // books would be counted a second time.
         h.home = hh::HomeRow{};
         h.home->valueCents = 40'000'000;
         h.home->mortgageBalanceCents = 1;
         h.home->mortgageRateBp = 500;
         h.home->mortgageYearsLeft = 20;
       },
       [](PlanCheckTest& t) {
         // Here the category marks the payment, as the payee is just "Bank".
         t.line(t.funded("Card", "other", 0), "2025-03-16", -250'000, "Bank", "Mortgage");
       },
       "mortgage_twice"},
      {"a home sold with nowhere to live",
       [](hh::Household& h) {
         // The plan sells the home in 2040 and says nothing about housing after that.
         h.home = hh::HomeRow{};
         h.home->valueCents = 40'000'000;
         h.home->sellYear = 2040;
       },
       none, "after_sale"},
  };
  for (const Case& c : cases) {
    // A new store for each case, since accounts and lines from the one before would change the
    // comparisons.
    reopen_fresh();
    hh::Household h = plain();
    c.plan(h);
    save(h);
    // Comes after the save because a row is kept with the value it has at that moment: a later
    // change to the plan would make it assumed again.
    keep_all();
    c.books(*this);
    EXPECT_EQ(gap_keys(), c.gaps) << c.name;
  }
}

TEST_F(PlanCheckTest, TheWordsOfSomeGaps) {
  hh::Household h = plain();
  h.people[0].ssAnnualCents = 0;
  h.people[0].name = " ";
  hh::PersonRow sam = h.people[0];
  // The copy must not share the first person's id, since the rows of the page are told apart by
  // it.
  sam.id.clear();
  sam.name = "Sam";
  h.people.push_back(sam);
  save(h);
  auto check = pc::plan_check(*app);
  ASSERT_TRUE(check) << check.error().text();
  // Nothing has been kept here, so the gap for assumed values is present, unlike in the table
  // above.
  ASSERT_EQ(check->gaps.size(), 2u);  // Social Security, and the values still assumed
  EXPECT_EQ(check->gaps[0].detail,
            "No Social Security for you and Sam. Your SSA statement (ssa.gov) on the Documents "
            "page gives the real figure.");
  const auto page = refine::refine_plan(*app);
  // The number is taken from the page, so the test holds when rows are added or removed.
  EXPECT_EQ(check->gaps[1].detail,
            std::to_string(page->to_review) +
                " values were filled in for you, such as the investment return. Keep or change "
                "each one.");
  // The blank name is the user's own.
  std::string labels;
  for (const auto& i : page->items)
    if (i.key.starts_with("ss:") || i.key.starts_with("retire:")) labels += i.label + "|";
  EXPECT_EQ(labels, "Your Social Security|You retire at|Sam's Social Security|Sam retires at|");
  // One gap left: "thing", its title in lower case.
  keep_all();
  check = pc::plan_check(*app);
  EXPECT_EQ(check->summary, "Not yet: 1 thing to look at. Start with social security.");
}

TEST_F(PlanCheckTest, AFailingRefinePageFailsTheCheck) {
  save(plain());
  set(refine::kKeptSetting, "{}");
  // Reading the stored value now fails. The check must pass the error on rather than report a plan
  // with nothing kept.
  fail_reading(refine::kKeptSetting);
  EXPECT_EQ(gap_keys(), "! database error: integer overflow");
  read_settings_again();
  keep_all();
  // Once the setting reads again and the rows are kept, the same household is complete, so the
  // failure left nothing behind.
  EXPECT_TRUE(pc::plan_check(*app)->complete);
}

TEST_F(PlanCheckTest, RowsAndTheirStates) {
  hh::Household h = plain();
  // A rule that isn't the default shows as the user's own choice, while the untouched rows stay
  // assumed.
  h.spendingRule = "guardrails";
  save(h);
  auto page = refine::refine_plan(*app);
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_FALSE(page->example);
  EXPECT_EQ(status_of(*page, "needs"), "assumed No floor");
  EXPECT_EQ(status_of(*page, "spending_rule"),
            "yours Guardrails: cut or raise spending when markets move a lot");
  EXPECT_EQ(status_of(*page, "health"),
            "yours Premiums before 65, out-of-pocket costs and a long-term care spell");
  // Only the start of the text is pinned, so the wording in the brackets is free to change.
  EXPECT_EQ(status_of(*page, "ltc_cost").rfind("assumed $110,000 a year (", 0), 0u);
  EXPECT_EQ(status_of(*page, "ss:" + base_person()), "yours $38,000 a year in today's dollars");
  EXPECT_EQ(page->items.front().status, "assumed");

  // Kept rows sort after every assumed one, and a changed value is assumed again.
  page = refine::keep_assumption(*app, "leftover");
  ASSERT_TRUE(page);
  EXPECT_EQ(status_of(*page, "leftover"), "kept Invested in a taxable account");
  // to_review counts the assumed rows. They come first, so it is also the index of the first row
  // after them, which is the kept one and not one of the user's own.
  EXPECT_EQ(page->items[page->to_review].key, "leftover");
  page = refine::keep_assumption(*app, "assumption:real_return");
  ASSERT_TRUE(page);
  // Remembered in full, to compare with the row after a pick has been made and cleared.
  const std::string kept_value = status_of(*page, "assumption:real_return");
  EXPECT_EQ(kept_value.rfind("kept ", 0), 0u) << kept_value;

  // A pick makes the row the user's own; clearing it brings back the kept text.
  const auto rows = hh::assumptions(*app);
  ASSERT_TRUE(rows);
  const auto real = std::find_if(rows->begin(), rows->end(),
                                 [](const hh::AssumptionRow& r) { return r.key == "real_return"; });
  ASSERT_NE(real, rows->end());
  EXPECT_FALSE(real->picked);
  double total = 0;
  // The options of a row are meant to cover all outcomes, so their chances add up to one, within
  // floating-point error.
  for (const auto& o : real->options) total += o.probability;
  EXPECT_NEAR(total, 1.0, 1e-9);
  // Takes the last option unless it is the active one, and then the first. Picking the active
  // option would not show that the value changes.
  const std::string other = real->options.back().label == real->active ? real->options.front().label
                                                                       : real->options.back().label;
  const auto picked = hh::set_pick(*app, "real_return", other);
  ASSERT_TRUE(picked) << picked.error().text();
  EXPECT_EQ(picked->picks.at("real_return"), other);
  EXPECT_EQ(status_of(*refine::refine_plan(*app), "assumption:real_return").rfind("yours ", 0), 0u);
  // An empty label clears the pick. The keeping done before is still stored, so the row goes back
  // to kept and not to assumed.
  ASSERT_TRUE(hh::set_pick(*app, "real_return", ""));
  EXPECT_EQ(status_of(*refine::refine_plan(*app), "assumption:real_return"), kept_value);
  // A label the row doesn't offer is refused, and the message names it.
  const auto refused = hh::set_pick(*app, "real_return", "nonsense");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("nonsense"), std::string::npos);

  // A value no row has: refused, nothing written.
  const std::string before = setting(refine::kKeptSetting);
  EXPECT_EQ(refine::keep_assumption(*app, "ss:gone").error().text(),
            "That value is no longer in the plan.");
  EXPECT_EQ(setting(refine::kKeptSetting), before);
  // An unreadable kept setting counts as empty.
  set(refine::kKeptSetting, "[1]");
  // The setting holds an array where an object is expected. The page still loads, and the row kept
  // earlier is assumed once more.
  EXPECT_EQ(status_of(*refine::refine_plan(*app), "leftover"),
            "assumed Invested in a taxable account");
}

TEST_F(PlanCheckTest, APickBelongsToTheViewedPlan) {
  save(plain());
  // The new plan also becomes the one in view, and that is where set_pick writes.
  const auto plan = fin_app::plans::new_plan_viewed(*app, "Bold");
  ASSERT_TRUE(plan);
  const auto rows = hh::assumptions(*app);
  // The label comes from the second row of the list and has to be one that real_return offers, or
  // the pick is refused.
  ASSERT_TRUE(hh::set_pick(*app, "real_return", rows->at(1).options.front().label));
  EXPECT_TRUE(hh::of_plan(*app, plan->id)->picks.count("real_return"));
  // The base plan must not gain the pick, or trying something in one plan would change the others'
  // starting point.
  EXPECT_FALSE(hh::stored(*app)->picks.count("real_return"));
}

}  // namespace
