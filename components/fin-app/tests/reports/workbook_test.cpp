// The household workbook: its copy of the books (lines, parts, owners, sides, kinds, accounts,
// plans), its nine sheets drawn from a small hand-made copy, and the file written in place of
// an old one, on a real store with a fixed clock (2026-03-15).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "app_fixture.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_app/reports/workbook.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/money.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace fin_app::testing {
namespace {

namespace wb = fin_app::workbook;
namespace x = fin_report::xlsx;
using fin_db::sides::Side;

// Two people with one income stream. Bob's name is blank so that the workbook must fall back to
// "Person 2". The pay belongs to person 0, Ann.
constexpr std::string_view kCouple =
    R"({"people":[{"id":"ann","name":"Ann","birthDate":"1980-01-02","retireAge":65,"ssAnnualCents":0},)"
    R"({"id":"bob","name":" ","birthDate":"1981-01-02","retireAge":66,"ssAnnualCents":1200000}],)"
    R"("streams":[{"id":"s1","label":"Pay","person":0,"annualCents":100}],"filing":"married_joint",)"
    R"("state":"TX","spendingCents":1,"cashCents":2,"taxableCents":3,"traditionalCents":4,"rothCents":5})";

// A cell as text: "Text", "$cents", "=formula|cents", "[Title]", ...
std::string shown(const x::Cell& cell) {
  // Each cell type gets its own mark, so a comparison of plain strings also catches a cell of the
  // wrong type, such as a number written where money belongs.
  return std::visit(
      [](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        // With if constexpr the branches for other types are dropped, so each may name members
        // that only its own type has. The type is decayed first because c arrives as a const
        // reference.
        if constexpr (std::is_same_v<T, x::Text>) return c.text;
        if constexpr (std::is_same_v<T, x::Bold>) return "*" + c.text + "*";
        if constexpr (std::is_same_v<T, x::Title>) return "[" + c.text + "]";
        if constexpr (std::is_same_v<T, x::Note>) return "(" + c.text + ")";
        if constexpr (std::is_same_v<T, x::TotalLabel>) return "#" + c.text;
        if constexpr (std::is_same_v<T, x::Money>) return "$" + std::to_string(c.cents);
        if constexpr (std::is_same_v<T, x::Integer>) return "i" + std::to_string(c.value);
        if constexpr (std::is_same_v<T, x::Number>) return "n" + x::number_text(c.value);
        // The fraction is printed as stored, not multiplied: 0.9 reads "0.9%" in the expected
        // rows.
        if constexpr (std::is_same_v<T, x::Percent>) return x::number_text(c.fraction) + "%";
        if constexpr (std::is_same_v<T, x::Date>) return fin_core::day::format_day(c.day);
        // Both formula types show the formula and the amount stored beside it, so the tests can
        // check that the two agree.
        if constexpr (std::is_same_v<T, x::TotalFormula> || std::is_same_v<T, x::MoneyFormula>)
          return "=" + c.formula + "|" + std::to_string(c.cents);
        // Whatever is not named above, such as an empty cell, becomes a dash. That keeps it apart
        // from a text cell holding an empty string.
        return "-";
      },
      cell);
}

// Joins the cells with " ; " and keeps empty ones, so a cell's position in the text is its column.
std::string row_text(const std::vector<x::Cell>& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) out += (i == 0 ? "" : " ; ") + shown(row[i]);
  return out;
}

std::vector<std::string> rows_of(const x::Sheet& sheet) {
  std::vector<std::string> out;
  for (const auto& r : sheet.rows) out.push_back(row_text(r));
  return out;
}

// Gives the shared fixture a stored couple and predictable ids, so that owners and plans have
// something to work on.
class WorkbookTest : public AppTest {
 protected:
  // The base set-up comes first, since it provides the app used here. Ids run "id1", "id2" and so
  // on, the same in each run.
  void SetUp() override {
    AppTest::SetUp();
    app->set_id_maker([this] { return "id" + std::to_string(++ids_); });
    set(household::kSetting, kCouple);
  }
  int ids_ = 0;
};

// Builds one store with split lines, owner and side overrides, a refund and a matched line, and
// checks the copy that prepare() makes of it.
TEST_F(WorkbookTest, PreparesLinesPartsOwnersSidesAndKinds) {
  // The capital Z and small a matter: in byte order "Zeta" sorts before "alpha".
  const auto zeta = account("Zeta");
  const auto alpha = account("alpha");
  const auto card = account("Card", "credit");
  ASSERT_EQ(outcome(owners::set_account_owner(*app, zeta, "ann")), "ok");
  ASSERT_EQ(outcome(owners::set_account_owner(*app, alpha, "ann")), "ok");
  // Lines on the card take the business side from the account, without one of their own.
  ASSERT_TRUE(
      fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{card}, Side::Business));
  const auto split = line(zeta, "2026-03-02", -6000, "Market", "Food");
  const auto pay = line(alpha, "2026-03-01", 50000, "Pay", "Salary");
  const auto refund = line(card, "2026-03-03", 2000, "Shop", "Food");
  const auto matched = line(card, "2026-03-03", -700, "Move", "Transfer");
  // The small letter is deliberate: this line is expected as Spending, so the category must be
  // "Transfer" exactly to count as a transfer.
  line(card, "2026-03-03", -300, "Lower", "transfer");
  line(card, "2026-03-04", -2000, "Grocer", "Food");
  // One day before the range, so it must be missing from the copy.
  line(card, "2026-02-28", -1, "Before");
  ASSERT_TRUE(fin_db::flags::set_refund(db(), std::vector<std::int64_t>{refund}, true));
  ASSERT_TRUE(fin_db::flags::set_netted(db(), std::vector<std::int64_t>{matched}, true));
  // Stray spaces and empty tags are cleaned: the copy is expected to hold "groceries, weekly".
  ASSERT_TRUE(fin_db::flags::set_txn_note_tags(db(), split, "weekly shop", "groceries ,, weekly,"));
  // The line's own side wins over that of its account, which is personal.
  ASSERT_TRUE(fin_db::sides::set_txn_side(db(), pay, Side::Business));
  // The parts add up to the line's -6000. A part without a side takes the line's side, personal
  // here, and one part has no category at all.
  const fin_db::ledger::SidedSplit parts[] = {
      {"Food", fin_core::money::Money(-3000), std::nullopt},
      {"Home", fin_core::money::Money(-2000), Side::Business},
      {"", fin_core::money::Money(-1000), std::nullopt}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), split, parts));
  // Owners go by the position of the part. The second has none and falls back to the account's
  // owner, Ann.
  ASSERT_EQ(outcome(owners::set_split_owners(*app, split, {"bob", std::nullopt, "joint"})), "ok");

  // The spaces around the first date are accepted.
  auto prep = wb::prepare(*app, " 2026-03-01 ", "2026-03-31");
  ASSERT_TRUE(prep) << prep.error().text();
  std::vector<std::string> got;
  for (const wb::Line& l : prep->lines)
    got.push_back(fmt::format("{} {} {} {} {} {} {} {} [{}] [{}]", fin_core::day::format_day(l.day),
                              l.account, l.payee, l.category, l.cents, prep->choices[l.owner].label,
                              l.side.text(), wb::kind_text(l.kind), l.part, l.tags));
  // Eight rows come from six stored lines in range: the split line is replaced by its three parts,
  // each with its own owner and side and the line's shared tags.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "2026-03-01 alpha Pay Salary 50000 Ann business Income [] []",
                     "2026-03-02 Zeta Market Food -3000 Person 2 personal Spending [Part 1 of 3] "
                     "[groceries, weekly]",
                     "2026-03-02 Zeta Market Home -2000 Ann business Spending [Part 2 of 3] "
                     "[groceries, weekly]",
                     "2026-03-02 Zeta Market  -1000 Joint personal Spending [Part 3 of 3] "
                     "[groceries, weekly]",
                     "2026-03-03 Card Shop Food 2000 Joint business Spending [] []",
                     "2026-03-03 Card Move Transfer -700 Joint business Matched [] []",
                     "2026-03-03 Card Lower transfer -300 Joint business Spending [] []",
                     "2026-03-04 Card Grocer Food -2000 Joint business Spending [] []",
                 }));
  EXPECT_EQ(prep->lines[1].note, "weekly shop");
  // Accounts by owner, then name byte-wise: Zeta before alpha.
  std::string accounts;
  for (const auto& a : prep->accounts)
    accounts += a.name + "/" + prep->choices[a.owner].label + " ";
  EXPECT_EQ(accounts, "Zeta/Ann alpha/Ann Card/Joint ");
  // The joint choice stands last, after the people.
  EXPECT_EQ(prep->choices.back().id, "joint");
  ASSERT_FALSE(prep->plans.empty()) << (prep->notes.empty() ? "" : prep->notes[0]);
  EXPECT_EQ(prep->plans[0].name, "Base plan");
  EXPECT_EQ(prep->assumptions.size(), 5u);
  EXPECT_EQ(prep->today, day("2026-03-15"));

  // The refund lowers Joint's food spending to nothing, and nothing shows for it.
  const auto joint = prep->owner_split(2);
  // The uncategorized part, the refund, the "transfer" line and the grocer, in that order: 1300 in
  // all.
  EXPECT_EQ(joint.spending_cents, 1000 - 2000 + 300 + 2000);
  EXPECT_EQ(joint.by_category,
            (std::map<std::string, std::int64_t>{{"Uncategorized", 1000}, {"transfer", 300}}));
  // Without an index the split covers each choice: Ann, Person 2 and Joint.
  EXPECT_EQ(prep->owner_split().size(), 3u);

  struct Case {
    const char* from;
    const char* to;
    std::string answer;
  };
  // A bad date is quoted as typed, spaces included. A range that starts and ends on the same day
  // is valid and finds that day's one line.
  const Case cases[] = {
      {"2026/03/01", "2026-03-31", "not a date: 2026/03/01"},
      {"2026-03-01", " x ", "not a date:  x "},
      {"2026-03-31", "2026-03-01", "The start date is after the end date."},
      {"2026-03-01", "2026-03-01", "1 lines"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        outcome(wb::prepare(*app, c.from, c.to),
                [](const wb::WorkbookPrep& p) { return fmt::format("{} lines", p.lines.size()); }),
        c.answer);

  // A household that gives no plan input leaves the plans out with one note.
  std::string unplannable(kCouple);
  // Swaps Bob's ten-character birth date for a text that is no date. The household can still be
  // read, but no plan input can be made from it.
  unplannable.replace(unplannable.find("1981-01-02"), 10, "someday");
  set(household::kSetting, unplannable);
  auto planless = wb::prepare(*app, "2026-03-01", "2026-03-31");
  ASSERT_TRUE(planless) << planless.error().text();
  EXPECT_TRUE(planless->plans.empty());
  ASSERT_EQ(planless->notes.size(), 1u);
  // rfind with position 0 matches at the start only, so the reason after the colon is left open.
  EXPECT_EQ(planless->notes[0].rfind("The plan can't run yet: ", 0), 0u) << planless->notes[0];
}

// A small copy of three owners' books, with a fixed plan result standing in for the engine's.
struct Copy {
  wb::WorkbookPrep prep;
  wb::PlanRuns runs;
};

// Builds by hand what prepare() would give, so the sheets can be tested without a store. The flag
// turns the Side columns on.
Copy small_copy(bool business) {
  Copy c;
  auto& p = c.prep;
  p.household = *household::Household::deserialize(kCouple);
  // Checks that a birth date that cannot be read is printed as it stands.
  p.household.people[1].birthDate = "someday";
  // Accounts and lines refer to owners by position in this list: 0 is Ann, 1 is Person 2, 2 is
  // Joint.
  p.choices = {{"ann", "Ann"}, {"bob", "Person 2"}, {"joint", "Joint"}};
  p.today = day("2026-03-15");
  p.from = day("2026-03-01");
  p.to = day("2026-03-31");
  p.business = business;
  p.accounts = {{"Checking", "checking", "Bank", "personal", 0, 100000},
                {"Card", "credit", "", "business", 2, -25000}};
  const auto line = [](std::string category, std::int64_t cents, std::size_t owner,
                       wb::LineKind kind, std::string part = "") {
    wb::Line l;
    l.account = "Checking";
    l.payee = "P";
    l.category = std::move(category);
    l.cents = cents;
    l.owner = owner;
    l.day = day("2026-03-02");
    l.kind = kind;
    l.part = std::move(part);
    return l;
  };
  // All six lines add up to 34501. Without the transfer of -9999 they come to 44500: income of
  // 50000 less spending of 5500, where the refunded Food line counts against the first.
  p.lines = {line("Salary", 50000, 0, wb::LineKind::Income),
             line("Food", -3000, 1, wb::LineKind::Spending, "Part 1 of 2"),
             line("Rent", -3000, 2, wb::LineKind::Spending, "Part 2 of 2"),
             line("Food", 1000, 1, wb::LineKind::Spending),
             line("Transfer", -9999, 0, wb::LineKind::Transfer),
             line("", -500, 2, wb::LineKind::Spending)};
  // The fields are budget, spent, remaining and rolled in. For Food, 40000 + 1000 - 2000 = 39000
  // remains.
  p.budget_rows = {{"Total", 90000, 6500, 83500, 0, false},
                   {"Food", 40000, 2000, 39000, 1000, true}};
  // Gym has a budget but no row above, which tests how the sheet shows a budget without figures.
  p.budgets = {{"*", 90000}, {"Food", 40000}, {"Gym", 3000}};
  // The chosen claim age "70" is not among the listed likelihoods, so the Plan sheet has no
  // percentage to show for it.
  p.assumptions = {{"real_return", {{"Low", 0.375}, {"Mid", 0.625}}, "Mid"},
                   {"ss_claim_age", {{"67", 1.0}}, "70"}};
  c.runs.notes = {"Trip: no longer works"};
  return c;
}

// The three end amounts are 1, 2 and 3 cents, so a mix-up between poor, typical and strong markets
// would show.
fin_plan::quickplan::QuickPlanResult result(double rate, std::optional<std::int32_t> depleted) {
  fin_plan::quickplan::QuickPlanResult r;
  r.success_rate = rate;
  r.p10_cents = 1;
  r.p50_cents = 2;
  r.p90_cents = 3;
  r.depleted_year = depleted;
  r.runs = 1000;
  r.years.push_back({});
  r.years[0].year = 2026;
  r.years[0].age = 46;
  r.milestones.push_back({"retire", "Ann retires", 2045, 65});
  r.alerts.push_back({"low", fin_plan::alerts::Severity::Warn, "Spending is high."});
  return r;
}

TEST(WorkbookSheets, NineSheetsWithTheirTablesAndTotals) {
  Copy c = small_copy(false);
  c.runs.columns = {{"Base plan", {}, result(0.9, std::nullopt)},
                    {"Move west", {"Spending lower", "Lives in CA"}, result(0.5, 2070)}};
  // States that the first column is the current plan. The Summary, Plan and Projection sheets
  // depend on it.
  c.runs.base_ran = true;
  auto sheets = wb::sheets(c.prep, c.runs);
  ASSERT_TRUE(sheets) << sheets.error().text();
  std::vector<std::string> names;
  // Writes name, header row counted from zero, and "f" where the sheet has a filter.
  for (const auto& s : *sheets)
    names.push_back(s.name + ":" + std::to_string(*s.header) + (s.filter ? "f" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"Summary:3", "Accounts:2f", "Transactions:2f",
                                             "By category:2", "Mine Yours Ours:2", "Budgets:2f",
                                             "Plan:2", "Projection:2f", "Scenarios:2"}));
  const auto& sheet = [&](std::size_t i) { return rows_of((*sheets)[i]); };
  const std::string note = c.prep.range_note();
  EXPECT_EQ(
      note,
      "Transactions from 2026-03-01 to 2026-03-31 \u00b7 exported 2026-03-15 \u00b7 a read-only "
      "copy: changes made here don't go back into Marlow.");

  const auto summary = sheet(0);
  // Net is 50000 - 5500 = 44500, so the transfer is left out here.
  EXPECT_EQ(std::vector<std::string>(summary.begin() + 4, summary.begin() + 15),
            (std::vector<std::string>{
                "Net worth ; $75000", "What you hold ; $100000", "What you owe ; $-25000",
                "Income in this period ; $50000", "Spending in this period ; $-5500",
                "Net in this period ; $44500", "", "*Retirement plan*",
                "Chance the money lasts ; 0.9%", "Median left at the end ; $2", ""}));
  EXPECT_EQ(summary.back(), "Scenarios ; (The current plan beside each saved scenario.)");

  // Sheet rows count from 1 and three rows stand above the data, so two accounts fill E4 to E5.
  // The amount after the bar must equal what the formula gives.
  EXPECT_EQ(
      sheet(1),
      (std::vector<std::string>{
          "[Accounts]", "(Balances as of 2026-03-15. Money owed shows as a negative balance.)",
          "Account ; Type ; Institution ; Owner ; Balance",
          "Checking ; checking ; Bank ; Ann ; $100000", "Card ; credit ;  ; Joint ; $-25000",
          "#Net worth ; - ; - ; - ; =SUM(E4:E5)|75000"}));

  const auto lines = sheet(2);
  EXPECT_EQ(lines[2],
            "Date ; Account ; Payee ; Category ; Amount ; Owner ; Counts as ; Split ; Tags ; Note "
            "; Memo");
  EXPECT_EQ(
      lines[4],
      "2026-03-02 ; Checking ; P ; Food ; $-3000 ; Person 2 ; Spending ; Part 1 of 2 ; - ; - ; -");
  EXPECT_EQ(lines[7],
            "2026-03-02 ; Checking ; P ; Transfer ; $-9999 ; Ann ; Transfer ; - ; - ; - ; -");
  // The stored category is empty; the sheet writes "Uncategorized" in its place.
  EXPECT_EQ(lines[8],
            "2026-03-02 ; Checking ; P ; Uncategorized ; $-500 ; Joint ; Spending ; - ; - ; - ; -");
  // This total covers each listed line, the transfer included, and so differs from the Summary's
  // net of 44500.
  EXPECT_EQ(lines.back(), "#Total ; - ; - ; - ; =SUM(E4:E9)|34501");
  EXPECT_EQ((*sheets)[2].widths.size(), 11u);

  // Spending is shown as positive amounts with the largest category first. Food is 3000 - 1000 =
  // 2000 after the refund. Each total's formula must span exactly the rows of its block: row 5 for
  // income, rows 9 to 11 for spending.
  EXPECT_EQ(sheet(3),
            (std::vector<std::string>{
                "[By category]",
                "(" + note +
                    " Transfers between your own accounts and matched lines are left out, "
                    "as in Marlow's own totals.)",
                "Category ; Ann ; Person 2 ; Joint ; Total", "*Income*",
                "Salary ; $50000 ; $0 ; $0 ; =SUM(B5:D5)|50000",
                "#Total income ; =SUM(B5:B5)|50000 ; =SUM(C5:C5)|0 ; =SUM(D5:D5)|0 ; "
                "=SUM(E5:E5)|50000",
                "", "*Spending*", "Rent ; $0 ; $0 ; $3000 ; =SUM(B9:D9)|3000",
                "Food ; $0 ; $2000 ; $0 ; =SUM(B10:D10)|2000",
                "Uncategorized ; $0 ; $0 ; $500 ; =SUM(B11:D11)|500",
                "#Total spending ; =SUM(B9:B11)|0 ; =SUM(C9:C11)|2000 ; =SUM(D9:D11)|3500 ; "
                "=SUM(E9:E11)|5500",
                ""}));

  const auto mine = sheet(4);
  // Ann's transfer of -9999 does not appear as spending. The row at index 3 is sheet row 4, hence
  // B4+C4.
  EXPECT_EQ(mine[3], "Ann ; $50000 ; $0 ; =B4+C4|50000 ; $100000 ; $0 ; =E4+F4|100000");
  // Here spending is negative, so that adding gives the net: rent 3000 and the uncategorized 500.
  EXPECT_EQ(mine[5], "Joint ; $0 ; $-3500 ; =B6+C6|-3500 ; $0 ; $-25000 ; =E6+F6|-25000");
  EXPECT_EQ(mine[6],
            "#Household ; =SUM(B4:B6)|50000 ; =SUM(C4:C6)|-5500 ; =SUM(D4:D6)|44500 ; "
            "=SUM(E4:E6)|100000 ; =SUM(F4:F6)|-25000 ; =SUM(G4:G6)|75000");

  // Gym gets its name and amount and no more cells. "Rolls over" is left blank for Total and says
  // "Yes" for Food.
  EXPECT_EQ(sheet(5),
            (std::vector<std::string>{
                "[Budgets]",
                "(This month (March 2026) against each monthly budget. Remaining includes "
                "money rolled over from earlier months.)",
                "Category ; Monthly budget ; Rolls over ; Rolled in ; Spent ; Remaining",
                "Total ; $90000 ;  ; $0 ; $6500 ; $83500",
                "Food ; $40000 ; Yes ; $1000 ; $2000 ; $39000", "Gym ; $3000"}));

  const auto plan = sheet(6);
  EXPECT_EQ(
      std::vector<std::string>(plan.begin() + 3, plan.begin() + 11),
      (std::vector<std::string>{"*Ann*", "  Born ; 1980-01-02", "  Retires at ; i65",
                                "  Social Security a year ; $0", "*Person 2*", "  Born ; someday",
                                "  Retires at ; i66", "  Social Security a year ; $1200000"}));
  // Looks for a whole row anywhere in the sheet, so these checks do not depend on the order of the
  // blocks.
  const auto at = [&](const std::string& row) {
    return std::find(plan.begin(), plan.end(), row) != plan.end();
  };
  EXPECT_TRUE(at("Filing status ; married joint"));
  EXPECT_TRUE(at("Income: Pay ; $100"));
  EXPECT_TRUE(at("real return ; Mid (62% likely)"));  // 62.5 goes to the even neighbour
  EXPECT_TRUE(at("ss claim age ; 70"));
  EXPECT_TRUE(at("Simulated futures ; i1000"));
  EXPECT_TRUE(at("Ann retires ; 2045 (age 65)"));
  EXPECT_EQ(plan.back(), "Heads-up ; Spending is high.");
  EXPECT_EQ((*sheets)[6].widths, (std::vector<double>{48, 30}));

  // The year is a plain number, not money or a date, and the nine amounts left at zero still get
  // their cells.
  EXPECT_EQ(sheet(7)[3], "n2026 ; i46 ; $0 ; $0 ; $0 ; $0 ; $0 ; $0 ; $0 ; $0 ; $0");
  // A scenario's changes take one row each, with the label on the first alone. A plan that does
  // not run out of money says "Never" where the other gives its year.
  EXPECT_EQ(
      sheet(8),
      (std::vector<std::string>{
          "[Scenarios]",
          "(The current plan beside each saved scenario, each from the same number "
          "of simulated futures.)",
          " ; Base plan ; Move west", "Chance the money lasts ; 0.9% ; 0.5%",
          "Left at the end, typical ; $2 ; $2", "Left at the end, poor markets ; $1 ; $1",
          "Left at the end, strong markets ; $3 ; $3",
          "Typical year the money runs out ; Never ; n2070", "What changes ;  ; Spending lower",
          " ;  ; Lives in CA", "(Left out: Trip: no longer works)"}));
  // One wide label column and an equal width for each plan shown.
  EXPECT_EQ((*sheets)[8].widths, (std::vector<double>{34, 24, 24}));
}

TEST(WorkbookSheets, EdgesOfTheTables) {
  // Business on, no lines, no budgets, and a base plan that failed while a scenario ran: the
  // scenario stays on its own sheet and never stands in for the current plan.
  Copy c = small_copy(true);
  c.prep.lines.clear();
  c.prep.budget_rows.clear();
  c.prep.budgets.clear();
  // base_ran is not set here, so the one column must be read as a scenario even though it comes
  // first.
  c.runs.columns = {{"Move west", {}, result(0.5, 2070)}};
  c.runs.notes = {"Base plan: no people"};
  auto sheets = wb::sheets(c.prep, c.runs);
  ASSERT_TRUE(sheets);
  const auto summary = rows_of((*sheets)[0]);
  // With no current plan the retirement block is gone, and the list of sheets follows straight
  // after the blank row.
  EXPECT_EQ(summary[10], "");
  EXPECT_EQ(summary[11], "*Sheets in this workbook*");
  EXPECT_EQ(rows_of((*sheets)[1])[2], "Account ; Type ; Institution ; Owner ; Side ; Balance");
  EXPECT_EQ(rows_of((*sheets)[1])[4], "Card ; credit ;  ; Joint ; Business ; $-25000");
  const auto lines = rows_of((*sheets)[2]);
  EXPECT_EQ(
      lines[2],
      "Date ; Account ; Payee ; Category ; Amount ; Owner ; Counts as ; Side ; Split ; Tags ; "
      "Note ; Memo");
  // With no lines there is no range to sum, so the total is written as =0.
  EXPECT_EQ(lines[3], "#Total ; - ; - ; - ; =0|0");
  // Twelve widths, one more than without the business books, for the Side column.
  EXPECT_EQ((*sheets)[2].widths,
            (std::vector<double>{12, 20, 32, 20, 14, 14, 11, 10, 12, 18, 30, 30}));
  const auto by_category = rows_of((*sheets)[3]);
  EXPECT_EQ(
      std::vector<std::string>(by_category.begin() + 3, by_category.end()),
      (std::vector<std::string>{"*Income*", "#Total income ; =0|0 ; =0|0 ; =0|0 ; =0|0", "",
                                "*Spending*", "#Total spending ; =0|0 ; =0|0 ; =0|0 ; =0|0", ""}));
  EXPECT_EQ(rows_of((*sheets)[5]).back(), "(No budgets set yet.)");
  const auto plan = rows_of((*sheets)[6]);
  EXPECT_EQ(plan.back(),
            "(The plan couldn't run with the household as it is. Open Retirement in Marlow to "
            "finish it.)");
  EXPECT_EQ((*sheets)[6].widths, (std::vector<double>{34, 26}));
  EXPECT_EQ(rows_of((*sheets)[7]).back(), "(The plan couldn't run with the household as it is.)");
  const auto scenarios = rows_of((*sheets)[8]);
  // A single value: the scenario has no current plan beside it.
  EXPECT_EQ(scenarios[3], "Chance the money lasts ; 0.5%");
  EXPECT_EQ(scenarios.back(), "(Left out: Base plan: no people)");

  // Only the base plan and no notes: the hint to save a scenario.
  c.runs = {{{"Base plan", {}, result(0.9, 2060)}}, true, {}};
  const auto alone = rows_of(wb::sheets(c.prep, c.runs)->at(8));
  EXPECT_EQ(alone[alone.size() - 2], "");
  EXPECT_EQ(alone.back(),
            "(No saved scenarios yet. Save one from a what-if in Marlow to see it here.)");
  // The year of running out gets its own Summary row here. In the test above, where the money
  // lasts, the same position holds the blank row.
  EXPECT_EQ(rows_of(wb::sheets(c.prep, c.runs)->at(0))[14],
            "Typical year the money runs out ; n2060");

  // Totals past 64 bits are refused, not wrapped.
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  // Each balance fits by itself; their sum does not.
  c.prep.accounts = {{"A", "savings", "", "personal", 0, most},
                     {"B", "savings", "", "personal", 0, most}};
  EXPECT_EQ(outcome(wb::sheets(c.prep, c.runs), [](const auto&) { return "sheets"; }),
            "These amounts are too large to add up.");
  // Takes the accounts back to a sum that fits, so the refusal below can come from the lines
  // alone.
  c.prep.accounts.pop_back();
  wb::Line big;
  // The lowest 64-bit value cannot be turned positive, and two of them cannot be added either.
  big.cents = std::numeric_limits<std::int64_t>::min();
  c.prep.lines.assign(2, big);
  EXPECT_EQ(outcome(wb::sheets(c.prep, c.runs), [](const auto&) { return "sheets"; }),
            "These amounts are too large to add up.");
}

// Reads in binary mode so that the bytes compare exactly.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST_F(WorkbookTest, SavesBesideTheTargetAndRenamesIntoPlace) {
  line(account("Checking"), "2026-03-02", -500, "Cafe");
  // No plans: the writing is what counts here.
  const auto prepared = [&] {
    // Prepares afresh for each save and drops the plans, so no simulation has to run.
    auto p = *wb::prepare(*app, "2026-03-01", "2026-03-31");
    p.plans.clear();
    return p;
  };
  // Neither level of this folder exists yet; the first save has to create both.
  const auto folder = dir / "new" / "folder";
  struct Case {
    std::filesystem::path asked;
    std::filesystem::path written;
  };
  // The ending is added when it is missing, not put in place of another one. "XLSX" in capitals
  // already counts.
  const Case cases[] = {
      {folder / "report", folder / "report.xlsx"},
      {folder / "report.txt", folder / "report.txt.xlsx"},
      {folder / "Book.XLSX", folder / "Book.XLSX"},
  };
  for (const Case& c : cases) {
    auto path = wb::save(prepared(), c.asked);
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(*path, c.written);
    // An .xlsx file is a zip archive, and those begin with the letters PK.
    EXPECT_EQ(read_file(*path).substr(0, 2), "PK");
  }
  // A replaced file becomes the owner's alone; a failed write keeps the old one.
  const auto target = folder / "report.xlsx";
  // Opens the old file to other readers first, so that the 0600 found afterwards must come from
  // the save.
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  ASSERT_TRUE(wb::save(prepared(), target));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string before = read_file(target);
  // Makes the rename step fail, the last moment at which the old file could be lost.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 1);
  const auto failed = wb::save(prepared(), target);
  // Switched off before any assertion: a failed ASSERT leaves the test at once and would leave the
  // failure set for later tests.
  fin_core::fail_file_step_for_tests(fin_core::FileStep::Rename, 0);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text().rfind("Couldn't save the workbook: ", 0), 0u);
  EXPECT_EQ(read_file(target), before);
  // The three files from the table and nothing else, so the failed save left no temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);

  // Into a folder under the suggested name, never over an earlier file.
  const auto exports = dir / "Exports";
  EXPECT_EQ(wb::workbook_file_name(day("2026-03-31")), "marlow-household-2026-03-31.xlsx");
  // The name takes the day of the copy, 15 March, not the end of its range. The second save finds
  // the name in use and adds " (2)".
  EXPECT_EQ(wb::save_new(prepared(), exports)->filename(), "marlow-household-2026-03-15.xlsx");
  EXPECT_EQ(wb::save_new(prepared(), exports)->filename(), "marlow-household-2026-03-15 (2).xlsx");
}

TEST(WorkbookSheets, ARangeTooLongForOneSheetIsRefusedBeforeAnyPlanRuns) {
  // Four rows are spoken for besides the lines: title, note, header and total. One line more no
  // longer fits.
  EXPECT_TRUE(wb::fits_one_sheet(wb::kSheetRows - 4));
  EXPECT_FALSE(wb::fits_one_sheet(wb::kSheetRows - 3));
}

}  // namespace
}  // namespace fin_app::testing
