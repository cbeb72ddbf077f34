// The application's free functions: readers, records and small computations.
#include <gtest/gtest.h>

#include "fin_app/app.hpp"
#include "fin_app/books/account_groups.hpp"
#include "fin_app/books/add_accounts.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"

namespace {

using fin_core::json::Json;

// Feeds literal input to functions that need no open books and compares the results exactly. The
// reader tests turn a success and a failure into one string, so a single table holds both accepted
// and refused input, and SCOPED_TRACE names the row that failed. The helpers debt() and
// totals_text() flatten records in the same way, which lets one comparison cover both the fields
// and their order. The other tests cover loan payments, the matching of labels and names, group
// sums and the category list.
TEST(Readers, GrainOf) {
  // The grain words match exactly: neither case nor blanks are forgiven, and the error quotes the
  // text as it came.
  const std::pair<const char*, const char*> cases[] = {
      {"week", "0"},
      {"month", "1"},
      {"quarter", "2"},
      {"year", "3"},
      {"Month", "unknown grain: Month"},
      {" month", "unknown grain:  month"},
      {"", "unknown grain: "},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto g = fin_app::grain_of(text);
    // The digits are the enumerators' underlying values, so reordering the enum fails this test.
    EXPECT_EQ(g ? std::to_string(static_cast<int>(*g)) : g.error().text(), want);
  }
}

TEST(Readers, ParseDay) {
  // Blanks and tabs around a date are dropped before it is read, but the error repeats the
  // untrimmed text. The day must exist in the calendar, and month and day need two digits.
  const std::pair<const char*, const char*> cases[] = {
      {" 2026-02-28\t", "2026-02-28"},
      {"2026-02-30", "not a date: 2026-02-30"},
      {" 2026-02-30 ", "not a date:  2026-02-30 "},
      {"2026-2-3", "not a date: 2026-2-3"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto d = fin_app::parse_day(text);
    EXPECT_EQ(d ? fin_core::day::format_day(*d) : d.error().text(), want);
  }
}

std::string debt(std::string_view json) {
  const auto r = fin_app::add_accounts::new_debt_from_json(Json::parse(json));
  if (!r) return r.error().text();
  // The term is optional, so its absence is spelled out to tell it from a number.
  return r->name + "|" + r->kind + "|" + std::to_string(r->owed_cents) + "|" +
         std::to_string(r->apr_bp) + "|" + std::to_string(r->payment_cents) + "|" +
         (r->term_months ? std::to_string(*r->term_months) : "none");
}

TEST(NewDebt, Reader) {
  // Unknown keys such as x are ignored, and a null term reads as none. A record may also come as
  // an array in field order, where the trailing term can be left out. An amount with a fraction is
  // refused, not rounded.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"Car","kind":"Auto loan","owedCents":500000,"aprBp":650,"paymentCents":0,"termMonths":36,"x":1})",
       "Car|Auto loan|500000|650|0|36"},
      {R"({"name":"Car","kind":"Auto loan","owedCents":1,"aprBp":0,"paymentCents":5,"termMonths":null})",
       "Car|Auto loan|1|0|5|none"},
      {R"(["Car","Auto loan",1,0,5])", "Car|Auto loan|1|0|5|none"},
      {R"({"name":"Car","kind":"Auto loan","aprBp":0,"paymentCents":5})",
       "missing field `owedCents`"},
      {R"({"name":"Car","kind":"Auto loan","owedCents":1.5,"aprBp":0,"paymentCents":5})",
       "invalid type for field `owedCents`: expected an integer"},
      {R"("Car")", "invalid type: expected struct NewDebt"},
  };
  for (const auto& [json, want] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(debt(json), want);
  }
}

TEST(AddAccounts, AmortizedPayment) {
  using fin_app::add_accounts::amortized_payment;
  // Without interest the debt is divided evenly and rounded up: 1,000,000 / 3 = 333,333.3 becomes
  // 333,334, so three payments cover it in full.
  EXPECT_EQ(amortized_payment(1'000'000, 0, 3), 333'334u);
  // A term of zero or fewer months has no payment, even where there is no interest to compute.
  EXPECT_EQ(amortized_payment(1'000'000, 0, 0), std::nullopt);
  EXPECT_EQ(amortized_payment(1'000'000, 0, -1), std::nullopt);
  // 20,000.00 at 6% over 60 months: 386.656... a month, rounded up to the cent.
  EXPECT_EQ(amortized_payment(2'000'000, 600, 60), 38'666u);
  // Input too large for the arithmetic gives no payment instead of a wrapped number.
  EXPECT_EQ(amortized_payment(UINT64_MAX, UINT64_MAX, 1), std::nullopt);
}

TEST(AddAccounts, KindLabels) {
  using fin_app::add_accounts::is_kind_label;
  EXPECT_TRUE(is_kind_label("Checking"));
  EXPECT_TRUE(is_kind_label("529 college savings"));
  EXPECT_TRUE(is_kind_label("Other debt"));
  // Labels must match exactly, including case and trailing blanks.
  EXPECT_FALSE(is_kind_label("checking"));
  EXPECT_FALSE(is_kind_label("Checking "));
}

TEST(Business, BusinessCategories) {
  using fin_app::business::is_business_category;
  // Here outer blanks and case do not matter, but inner blanks do: two spaces between the words no
  // longer match.
  EXPECT_TRUE(is_business_category("  Web Hosting "));
  EXPECT_TRUE(is_business_category("LEGAL AND PROFESSIONAL"));
  EXPECT_FALSE(is_business_category("Groceries"));
  EXPECT_FALSE(is_business_category("web  hosting"));
}

std::string totals_text(const std::vector<fin_app::account_groups::GroupTotal>& totals) {
  std::string out;
  for (const auto& t : totals) out += fin_core::json::write(to_json(t)) + "\n";
  return out;
}

TEST(GroupTotals, OrderAndSums) {
  using fin_app::account_groups::BalanceLine;
  using fin_app::account_groups::group_totals;
  // Accounts outside any group produce a row only when at least one real group exists.
  EXPECT_TRUE(group_totals({{std::nullopt, "Checking", 1000, false}}).empty());
  // A debt comes in as a positive balance with its flag set; it is summed apart from the assets
  // and subtracted for the net, hence -400.
  EXPECT_EQ(
      totals_text(
          group_totals({{"Ours", "Checking", 1000, false}, {std::nullopt, "Card", 400, true}})),
      "{\"name\":\"Ours\",\"assetsCents\":1000,\"debtsCents\":0,\"netCents\":1000,\"accounts\":["
      "\"Checking\"]}\n"
      "{\"name\":\"Not in a "
      "group\",\"assetsCents\":0,\"debtsCents\":400,\"netCents\":-400,\"accounts\":[\"Card\"]}\n");
  // Larger groups come first, and a and c, equal at 7,000, come out in that order. The accounts
  // without a group go last even though their 9,000 is the largest sum here.
  const auto totals = group_totals({{std::nullopt, "Cash", 9000, false},
                                    {"b", "B1", 5000, false},
                                    {"a", "A1", 7000, false},
                                    {"c", "C1", 7000, false},
                                    {"b", "B2", 500, true}});
  std::vector<std::string> names;
  for (const auto& t : totals) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b", "Not in a group"}));
  // The group's debt is taken off its assets: 5,000 - 500.
  EXPECT_EQ(totals[2].net_cents, 4500);
  EXPECT_EQ(totals[2].accounts, (std::vector<std::string>{"B1", "B2"}));
}

TEST(AccountGroups, NamesAndMap) {
  // The order ignores case for plain letters, yet both spellings of apple are kept as separate
  // names. É is not folded to E, so it sorts after Z.
  EXPECT_EQ(
      fin_app::account_groups::account_group_names({"Zebra", "apple", "Éclair", "APPLE", "emu"}),
      (std::vector<std::string>{"apple", "APPLE", "emu", "Zebra", "Éclair"}));
  using fin_app::account_groups::read_group_map;
  const auto map = read_group_map(R"({"3":"Ours","1":"Mine","2":"Ours"})");
  ASSERT_TRUE(map);
  // Writing puts the ids in order, so the stored text does not depend on the order in which they
  // were read.
  EXPECT_EQ(fin_app::account_groups::write_group_map(*map),
            R"({"1":"Mine","2":"Ours","3":"Ours"})");
  // Ours is still offered for account 2 because account 3 carries it too, and it is listed once.
  EXPECT_EQ(fin_app::account_groups::other_groups(*map, 2),
            (std::vector<std::string>{"Mine", "Ours"}));
  EXPECT_EQ(read_group_map(R"({"x":"Ours"})").error(), "invalid account id `x`");
  EXPECT_EQ(read_group_map(R"({"1":5})").error(),
            "invalid type for account `1`: expected a group name");
  EXPECT_EQ(read_group_map(R"(["Ours"])").error(), "invalid type: expected a map");
  // A repeated id is refused; letting the last one win would silently drop a group.
  EXPECT_EQ(read_group_map(R"({"1":"a","1":"b"})").error(), "duplicate field `1`");
}

TEST(CategoryRows, FlagsGroupsAndFilters) {
  using namespace fin_app::categories;
  const std::map<std::string, KindAndUses> by_name{
      {"Food", {"expense", 3}}, {"TRANSFER", {"transfer", 1}}, {"Transfers", {"expense", 0}}};
  // Rows come from the known names alone: the hidden name food and the grouped name Fuel match
  // none of them exactly and add no row. TRANSFER is locked, while Transfers, of the expense kind,
  // is not, so a similar name is not enough.
  const auto rows = category_rows(by_name, {"Food", "food"}, {{"Food", "Home"}, {"Fuel", "Car"}});
  std::string text;
  for (const auto& r : rows) text += fin_core::json::write(to_json(r)) + "\n";
  EXPECT_EQ(text,
            "{\"name\":\"Food\",\"kind\":\"expense\",\"lines\":3,\"hidden\":true,\"group\":"
            "\"Home\",\"locked\":false}\n"
            "{\"name\":\"TRANSFER\",\"kind\":\"transfer\",\"lines\":1,\"hidden\":false,\"group\":"
            "null,\"locked\":true}\n"
            "{\"name\":\"Transfers\",\"kind\":\"expense\",\"lines\":0,\"hidden\":false,\"group\":"
            "null,\"locked\":false}\n");
  // Both copies of the name are removed.
  EXPECT_EQ(without({"a", "b", "a", "c"}, "a"), (std::vector<std::string>{"b", "c"}));
  // The given order is kept, not sorted, and a hidden name that is not in the list is ignored.
  EXPECT_EQ(without_hidden({"c", "a", "b"}, {"a", "x"}), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(without_hidden({"c", "a"}, {}), (std::vector<std::string>{"c", "a"}));
}

}  // namespace
