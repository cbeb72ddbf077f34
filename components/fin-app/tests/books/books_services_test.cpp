// Side suggestions, shown names and biller names.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fin_app/books/merchants.hpp"
#include "fin_app/budgets/bills.hpp"
#include "fin_app/business/business.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/sides.hpp"

namespace fin_app::testing {
namespace {

using fin_db::ledger::AccountId;
using fin_db::sides::Side;

class SuggestionsTest : public AppTest {
 protected:
  // Gives one line of JSON per suggestion in the order returned, or the error's text. An empty
  // string therefore means success with nothing to suggest.
  std::string suggestions() {
    const auto out = fin_app::business::side_suggestions(*app);
    if (!out) return out.error().text();
    std::string text;
    for (const auto& s : *out) text += fin_core::json::write(to_json(s)) + "\n";
    return text;
  }
};

TEST_F(SuggestionsTest, OffWhileTheBusinessSideIsOff) {
  const auto a = account("Checking");
  line(a, "2026-03-01", -1200, "HOSTCO", "Web hosting");
  EXPECT_EQ(suggestions(), "");
  set("business_enabled", "true");
  // The text "true" doesn't switch the business side on; the tests below use "1".
  EXPECT_EQ(suggestions(), "");
}

TEST_F(SuggestionsTest, MerchantsFiledAsBusinessAndBusinessCategories) {
  set("business_enabled", "1");
  const auto personal = account("Checking");
  const auto work = account("Work card", "credit");
  ASSERT_TRUE(fin_db::sides::set_account_side(db(), AccountId{work}, Side::Business));
  // A line with no side of its own takes the side of its account, so this payee counts as filed
  // under Business.
  line(work, "2026-01-05", -5000, "ACME PRINT SHOP");  // business by its account
  const auto by_hand = line(personal, "2026-01-06", -700, "PAPER CO");
  ASSERT_TRUE(
      fin_db::sides::set_txn_side(db(), by_hand, Side::Business));  // business by its own side

  // A longer payee matches when the known name is followed by a blank. "ACME PRINT SHOPPING"
  // begins with the same letters but runs on within the word, so it must not match.
  const auto longer = line(personal, "2026-02-01", -100, "ACME PRINT SHOP DOWNTOWN");
  line(personal, "2026-02-02", -100, "ACME PRINT SHOPPING");  // the stem's letters, no blank
  // Case and the final dot make no difference: "Paper Co." matches "PAPER CO".
  const auto paper = line(personal, "2026-02-03", -100, "Paper Co.");
  const auto kept = line(personal, "2026-02-04", -100, "ACME PRINT SHOP");
  ASSERT_TRUE(
      fin_db::sides::set_txn_side(db(), kept, Side::Personal));  // set by hand: never suggested
  // Its name would match the stem as the longer payee does, but a netted line is left out.
  const auto netted = line(personal, "2026-02-05", -100, "ACME PRINT SHOP 2");
  ASSERT_TRUE(fin_db::flags::set_netted(db(), std::vector<std::int64_t>{netted}, true));
  // A line filed under "Transfer" is left out, while the next one, under "transfer", is suggested:
  // this comparison heeds case.
  line(personal, "2026-02-06", -100, "PAPER CO MOVE", "Transfer");
  const auto lower = line(personal, "2026-02-06", -100, "PAPER CO", "transfer");
  // No earlier line names this payee. The suggestion comes from its category, which is why the
  // reason differs.
  const auto software = line(personal, "2026-02-07", -2500, "CODE TOOLS", "Software");

  // Newest day first. The two lines already on the business side are not suggested, and neither is
  // the one set to Personal by hand.
  EXPECT_EQ(
      suggestions(),
      "{\"id\":" + std::to_string(software) +
          ",\"day\":\"2026-02-07\",\"payee\":\"CODE "
          "TOOLS\",\"amountCents\":-2500,\"account\":\"Checking\","
          "\"reason\":\"Software is usually a business cost.\"}\n"
          "{\"id\":" +
          std::to_string(lower) +
          ",\"day\":\"2026-02-06\",\"payee\":\"PAPER "
          "CO\",\"amountCents\":-100,\"account\":\"Checking\","
          "\"reason\":\"You filed this merchant as Business before.\"}\n"
          "{\"id\":" +
          std::to_string(paper) +
          ",\"day\":\"2026-02-03\",\"payee\":\"Paper "
          "Co.\",\"amountCents\":-100,\"account\":\"Checking\","
          "\"reason\":\"You filed this merchant as Business before.\"}\n"
          "{\"id\":" +
          std::to_string(longer) +
          ",\"day\":\"2026-02-01\",\"payee\":\"ACME PRINT SHOP DOWNTOWN\",\"amountCents\":-100,"
          "\"account\":\"Checking\",\"reason\":\"You filed this merchant as Business before.\"}\n");
}

TEST_F(SuggestionsTest, NewestTwoHundred) {
  set("business_enabled", "1");
  const auto a = account("Checking");
  // Each amount identifies its line: line i has -100 - i cents. The first 100 lines fall in
  // January and the other 105 in February.
  for (int i = 0; i < 205; ++i)
    line(a, i < 100 ? "2026-01-01" : "2026-02-01", -100 - i, "ADS", "Advertising");
  const auto out = fin_app::business::side_suggestions(*app);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 200u);
  // Within a day the higher id comes first, so the list opens with i = 204, or -304 cents. The 105
  // lines of February leave room for 95 of January, i = 99 down to 5, so it ends at -105 and the
  // five oldest are cut.
  EXPECT_EQ(out->front().amount_cents, -304);  // the highest id of the newest day
  EXPECT_EQ(out->back().amount_cents, -105);
}

TEST_F(AppTest, NamesShownNewestFirst) {
  const auto a = account("Checking");
  // This line and the next share a day, so their order in the result depends on the id alone.
  const auto first = line(a, "2026-01-01", -100, "AMZN MKTP US*1X2");
  const auto second = line(a, "2026-01-01", -200, "STARBUCKS 123");
  const auto third = line(a, "2025-12-31", -300, "SHELL OIL");
  // A merchant name set on the line becomes the shown name, while the payee from the bank is kept
  // beside it. The other lines show their payee in both places.
  ASSERT_TRUE(fin_db::flags::set_txn_merchant(db(), first, "Amazon"));
  const auto names = fin_app::merchants::names_shown(*app);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<merchants::ShownName>{{second, "STARBUCKS 123", "STARBUCKS 123"},
                                                       {first, "Amazon", "AMZN MKTP US*1X2"},
                                                       {third, "SHELL OIL", "SHELL OIL"}}));
}

TEST_F(AppTest, BillerNames) {
  EXPECT_TRUE(fin_app::bills::biller_names(*app)->empty());
  set("biller_names", R"({"pg&e":"PG&E","comcast":"Xfinity"})");
  // The keys are lower-case biller names and the values the spelling to show. The result is
  // ordered by key, not as stored.
  EXPECT_EQ(*fin_app::bills::biller_names(*app),
            (bills::BillerNames{{"comcast", "Xfinity"}, {"pg&e", "PG&E"}}));
  // A value that isn't text, a list instead of an object, and broken JSON.
  for (const char* bad : {R"({"pg&e":5})", "[]", "{"}) {
    SCOPED_TRACE(bad);
    set("biller_names", bad);
    // The call still succeeds, with an empty map. These names are just for display, so an
    // unreadable setting falls back to none, unlike the account group map, whose damage is
    // reported.
    EXPECT_TRUE(fin_app::bills::biller_names(*app)->empty());
  }
}

}  // namespace
}  // namespace fin_app::testing
