// The transaction list, its records, the tag rule and hiding a line.
#include "fin_app/books/transactions.hpp"

#include <gmock/gmock.h>

#include <limits>

#include "books_fixture.hpp"
#include "fin_core/money.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/sides.hpp"
#include "fin_db/splits.hpp"

namespace {

using namespace books_test;
using fin_app::transactions::CategoryUndo;
using fin_app::transactions::SplitPart;
using fin_core::json::Json;
using ::testing::ElementsAre;

// split_tags keeps repeats in their order, and unique_tags is the separate step that drops them.
// Code that needs each tag once has to call both.
TEST(TagRule, SplitsTrimsLowersAndKeepsRepeats) {
  EXPECT_THAT(fin_app::transactions::split_tags(" Food,, travel ,FOOD"),
              ElementsAre("food", "travel", "food"));
  EXPECT_THAT(fin_app::transactions::split_tags(",, A ,b,a"), ElementsAre("a", "b", "a"));
  // Trimming and lowering are not limited to ASCII: the no-break space and the em space at the
  // ends go, and the accented capitals become small letters.
  EXPECT_THAT(fin_app::transactions::split_tags("\u00a0\u00c9T\u00c9\u2003"),
              ElementsAre("\u00e9t\u00e9"));
  EXPECT_TRUE(fin_app::transactions::split_tags("").empty());
  // The first of two equal tags keeps its place and the later one goes.
  EXPECT_THAT(fin_app::transactions::unique_tags({"food", "travel", "food"}),
              ElementsAre("food", "travel"));
}

TEST(Records, SplitPartReadsObjectsAndArrays) {
  // Reads a part and writes it again, so that one string shows either the error or the form it is
  // stored in.
  const auto read = [](std::string_view text) -> std::string {
    auto part = fin_app::transactions::split_part_from_json(*fin_core::json::parse(text));
    if (!part) return part.error();
    return fin_core::json::write(fin_app::transactions::to_json(*part));
  };
  // In an object a null side counts as missing and unknown keys are ignored, but the category must
  // be there. An array must have all three elements, so a part without a side needs an explicit
  // null at the end.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"category":"Food","cents":-500})", R"({"category":"Food","cents":-500})"},
      {R"({"category":"Food","cents":-500,"side":null,"extra":1})",
       R"({"category":"Food","cents":-500})"},
      {R"({"category":"Food","cents":-5,"side":"business"})",
       R"({"category":"Food","cents":-5,"side":"business"})"},
      {R"(["Food",-500,null])", R"({"category":"Food","cents":-500})"},
      {R"(["Food",-500])", "invalid length 2, expected struct SplitPart with 3 elements"},
      {R"(["Food",-500,"personal"])", R"({"category":"Food","cents":-500,"side":"personal"})"},
      {R"({"cents":-500})", "missing field `category`"},
      {R"("Food")", "invalid type: expected struct SplitPart"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read(text), want);
  }
}

TEST(Records, CategoryUndoNeedsOnlyItsId) {
  // Everything but the id falls back to empty, so a record with fewer keys can still be read.
  auto undo = fin_app::transactions::category_undo_from_json(Json::parse(R"({"id":7})"));
  ASSERT_TRUE(undo) << undo.error();
  EXPECT_EQ(*undo, (CategoryUndo{7, std::nullopt, {}, std::nullopt}));
  // Unlike a split part, the undo record writes its empty fields too, as null or an empty array.
  EXPECT_EQ(fin_core::json::write(fin_app::transactions::to_json(*undo)),
            R"({"id":7,"previous":null,"also":[],"rulesBefore":null})");
  // In array form the order alone gives the meaning: id, previous category, the other ids, then
  // the rules from before.
  auto full = fin_app::transactions::category_undo_from_json(Json::parse(
      R"([7,"Food",[3,4],[{"contains":"cafe","category":"Coffee","direction":null,"user":true}]])"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->also, (std::vector<std::int64_t>{3, 4}));
  // Checked with ASSERT, because the next line reads through the optional.
  ASSERT_TRUE(full->rules_before);
  EXPECT_EQ(full->rules_before->front().category, "Coffee");
  EXPECT_EQ(
      fin_app::transactions::category_undo_from_json(Json::parse(R"({"previous":"x"})")).error(),
      "missing field `id`");
  EXPECT_EQ(fin_app::transactions::category_undo_from_json(Json(3)).error(),
            "invalid type: expected struct CategoryUndo");
}

class TransactionList : public Books {};

// The three lines get their side in three ways: the default, a rule's mark, and the account. The
// rows join these with tags, merchant and category kept elsewhere.
TEST_F(TransactionList, NewestFirstWithEveryFieldJoined) {
  const auto a = account("Checking");
  const auto b = account("Shop");
  // The side is set on the account only. Its line has none of its own and has to take this one
  // over.
  ASSERT_TRUE(fin_db::sides::set_account_side(db(), fin_db::ledger::AccountId{b},
                                              fin_db::sides::Side::Business));
  const auto ids = add({{a, "2026-05-01", -1000, "Cafe", "Coffee"},
                        {a, "2026-05-02", -2000, "Grocer", std::nullopt},
                        {b, "2026-05-02", 3000, "Client", std::nullopt}});
  // The tags are handed over as raw text with a gap, spaces and a repeat. The row further down
  // shows them split, trimmed and lowered, with the repeat kept.
  ASSERT_TRUE(fin_db::flags::set_txn_note_tags(db(), ids[0], "latte", " Food,, travel ,FOOD"));
  ASSERT_TRUE(fin_db::flags::set_txn_merchant(db(), ids[0], "Blue Cafe"));
  // Stored together with the mark that a rule set it, which keeps side_by_hand false although the
  // line has a side of its own.
  ASSERT_TRUE(fin_db::sides::set_txn_side_by(
      db(), ids[1],
      std::pair{fin_db::sides::Side(fin_db::sides::Side::Business),
                fin_db::sides::SideBy(fin_db::sides::SideBy::Rule)}));

  // parse_day accepts spaces around the date.
  auto rows = fin_app::transactions::list(*app, *fin_app::parse_day(" 2026-05-01 "),
                                          day("2026-05-31"), false);
  ASSERT_TRUE(rows) << rows.error().text();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].id, ids[2]);  // same day: the higher id first
  EXPECT_EQ((*rows)[1].id, ids[1]);
  EXPECT_EQ((*rows)[2].id, ids[0]);
  EXPECT_EQ((*rows)[0].side, "business");  // from its account
  EXPECT_FALSE((*rows)[0].side_by_hand);
  EXPECT_EQ((*rows)[1].side, "business");  // set by a rule
  EXPECT_FALSE((*rows)[1].side_by_hand);
  // Pins the exact keys and their order. The payee stays "Cafe" next to the merchant "Blue Cafe":
  // a rename is added beside the imported text and does not replace it.
  EXPECT_EQ(
      fin_core::json::write(fin_app::transactions::to_json((*rows)[2])),
      R"({"id":)" + std::to_string(ids[0]) +
          R"(,"day":"2026-05-01","payee":"Cafe","memo":"","amountCents":-1000,"category":"Coffee",)"
          R"("account":"Checking","note":"latte","tags":["food","travel","food"],"splits":[],)"
          R"("refunded":false,"partialRefund":false,"side":"personal","sideByHand":false,"owner":"joint",)"
          R"("ownerByHand":false,"merchant":"Blue Cafe","hidden":false,"byHand":false,"private":false,)"
          R"("splitOwners":[]})");
  // No merchant: no key at all; no category: null.
  const std::string grocer = fin_core::json::write(fin_app::transactions::to_json((*rows)[1]));
  // The key is searched for without its value, so an empty or null merchant would fail here too.
  EXPECT_EQ(grocer.find("merchant"), std::string::npos);
  EXPECT_NE(grocer.find(R"("category":null)"), std::string::npos);

  // A side the person sets by hand shows as such.
  ASSERT_TRUE(fin_db::sides::set_txn_side(db(), ids[1], fin_db::sides::Side::Business));
  // The rows are copies from the earlier call, so the list has to be read again to see the change.
  // The side is still business, but now counts as set by hand.
  rows = fin_app::transactions::list(*app, day("2026-05-01"), day("2026-05-31"), false);
  EXPECT_TRUE((*rows)[1].side_by_hand);
}

TEST_F(TransactionList, FlagsSplitsAndHandEnteredLines) {
  const auto a = account("Checking");
  const auto id = add({a, "2026-05-01", -1000, "Cafe", "Coffee"});
  // The parts add up to the line's -1000. One has a side and one has none, which the JSON at the
  // end tells apart.
  const fin_db::ledger::SidedSplit parts[] = {
      {"Coffee", fin_core::money::Money(-600), std::nullopt},
      {"Snacks", fin_core::money::Money(-400), fin_db::sides::Side::Business}};
  ASSERT_TRUE(fin_db::splits::set_sided_splits(db(), id, parts));
  const std::int64_t ids[] = {id};
  // The netted flag shows up in the row as refunded, and the refund flag on the next line as
  // partial_refund.
  ASSERT_TRUE(fin_db::flags::set_netted(db(), ids, true));
  ASSERT_TRUE(fin_db::flags::set_refund(db(), ids, true));
  ASSERT_TRUE(fin_db::flags::set_txn_hidden(db(), id, true));
  // Entered through the application and not through the fixture's add, which is what makes by_hand
  // true for this line. Its later day puts it first in the list.
  auto manual = fin_app::transactions::add_transaction(*app, a, day("2026-05-03"), "Cash", -500,
                                                       std::nullopt, "");
  ASSERT_TRUE(manual) << manual.error().text();

  auto rows = fin_app::transactions::list(*app, day("2026-05-01"), day("2026-05-31"), false);
  ASSERT_TRUE(rows) << rows.error().text();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_TRUE((*rows)[0].by_hand);
  const auto& row = (*rows)[1];
  EXPECT_FALSE(row.by_hand);
  EXPECT_TRUE(row.refunded);
  EXPECT_TRUE(row.partial_refund);
  EXPECT_TRUE(row.hidden);
  EXPECT_EQ(row.splits,
            (std::vector<SplitPart>{{"Coffee", -600, std::nullopt}, {"Snacks", -400, "business"}}));
  const std::string json = fin_core::json::write(fin_app::transactions::to_json(row));
  EXPECT_NE(
      json.find(
          R"("splits":[{"category":"Coffee","cents":-600},{"category":"Snacks","cents":-400,"side":"business"}])"),
      std::string::npos);
}

// The list holds 500 rows at most. If the cut came before the filter, the 500 newest lines would
// leave only 250 without a category.
TEST_F(TransactionList, LimitCountsRowsAfterTheUncategorisedFilter) {
  const auto a = account("Checking");
  std::vector<Line> lines;
  // 600 uncategorised lines, each followed by a newer categorised one on the same day.
  for (int i = 0; i < 600; ++i) {
    const std::string d = fin_core::day::format_day(day("2025-01-01") + std::chrono::days(i));
    lines.push_back({a, d, -100 - i, "Shop " + std::to_string(i), std::nullopt});
    lines.push_back({a, d, -5000 - i, "Rent " + std::to_string(i), "Housing"});
  }
  // The ids follow the order of the lines: an even index 2i is an uncategorised line, and 2i + 1
  // the categorised one of the same day.
  const auto ids = add(lines);

  auto limited = fin_app::transactions::list(*app, day("2025-01-01"), day("2026-12-31"), true);
  ASSERT_TRUE(limited) << limited.error().text();
  ASSERT_EQ(limited->size(), 500u);
  EXPECT_EQ(limited->front().id, ids[1198]);  // the newest uncategorised line
  // Uncategorised lines run from i = 599 down, so the 500th is i = 100, at index 200.
  EXPECT_EQ(limited->back().id, ids[200]);    // the 500th newest of them
  EXPECT_TRUE(
      std::none_of(limited->begin(), limited->end(), [](const auto& r) { return r.category; }));

  auto capped = fin_app::transactions::list(*app, day("2025-01-01"), day("2026-12-31"), false);
  ASSERT_EQ(capped->size(), 500u);
  // Without the filter the categorised line of the last day comes first, since it has the higher
  // id.
  EXPECT_EQ(capped->front().id, ids[1199]);
  // all_transactions has no such limit and returns the whole range.
  auto every = fin_app::transactions::all_transactions(*app, day("2025-01-01"), day("2026-12-31"));
  EXPECT_EQ(every->size(), 1200u);
  EXPECT_EQ(every->back().id, ids[0]);
}

// The text written row by row is the JSON value's text, byte for byte, for every kind of field:
// escapes, text that is not UTF-8, other scripts, splits with and without a side and owner.
TEST(Records, RowTextIsTheRecordsJsonText) {
  using fin_app::transactions::TxnRow;
  // A row with only the basic fields, so that the missing category, merchant and parts go through
  // the writer as well.
  TxnRow plain;
  plain.id = 7;
  plain.day = day("2026-05-01");
  plain.payee = "Cafe";
  plain.amount_cents = -1000;
  plain.side = "personal";
  plain.owner = "joint";
  TxnRow full = plain;
  full.payee = "Say \"hi\"\\ \n\t\x01\x7f tab";
  full.memo = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80";
  // These bytes are not valid UTF-8: the first two never occur in it, and the last starts a
  // character that does not follow. Both ways of writing must treat them alike.
  full.note = "bad \xff\xfe bytes \xc3";
  full.category = "Food & \"Drink\"";
  full.account = "Main </script>";
  full.tags = {"food", "\xe2\x82\xac"};
  full.splits = {{"Coffee", -600, std::nullopt}, {"Snacks", -400, "business"}};
  // One entry for each part, in the same order as the splits; the first part has no owner.
  full.split_owners = {std::nullopt, "p-1"};
  full.merchant = "Blue Cafe";
  full.refunded = full.partial_refund = full.side_by_hand = full.owner_by_hand = true;
  full.hidden = full.by_hand = full.is_private = true;
  // The smallest 64-bit number has no positive counterpart, so a writer that printed digits after
  // negating it would overflow.
  full.amount_cents = std::numeric_limits<std::int64_t>::min();
  full.id = std::numeric_limits<std::int64_t>::max();
  TxnRow empty_texts = plain;
  empty_texts.payee = "";
  // An empty category is present and differs from a missing one, which is written as null.
  empty_texts.category = "";
  for (const TxnRow& row : {plain, full, empty_texts}) {
    // The text is not empty at the start, to show that append_json adds to the end and leaves what
    // is there.
    std::string text = "[";
    fin_app::transactions::append_json(text, row);
    EXPECT_EQ(text, "[" + fin_core::json::write(fin_app::transactions::to_json(row))) << text;
  }
}

// Batches of any size hand on the whole range in the list's order; a visitor that stops ends
// the listing.
TEST_F(TransactionList, EachRowHandsOnTheRangeInBatches) {
  const auto a = account("Checking");
  std::vector<Line> lines;
  for (int i = 0; i < 10; ++i)
    lines.push_back({a, fin_core::day::format_day(day("2026-01-01") + std::chrono::days(i / 3)),
                     -100 - i, "Shop " + std::to_string(i),
                     i % 4 == 0 ? std::optional<std::string>("Food") : std::nullopt});
  add(lines);
  for (const bool uncategorized : {false, true}) {
    // The reference to compare with. The filter exists only in list, whose limit of 500 is far
    // above the seven lines here.
    auto whole =
        uncategorized
            ? fin_app::transactions::list(*app, day("2026-01-01"), day("2026-12-31"), true)
            : fin_app::transactions::all_transactions(*app, day("2026-01-01"), day("2026-12-31"));
    ASSERT_TRUE(whole) << whole.error().text();
    // The sizes cover single rows, a last batch that is not full, an exact fit and a batch larger
    // than the range.
    for (const std::size_t batch : {1u, 3u, 10u, 4096u}) {
      std::vector<fin_app::transactions::TxnRow> got;
      std::size_t calls = 0;
      ASSERT_TRUE(fin_app::transactions::each_row(
          *app, day("2026-01-01"), day("2026-12-31"), uncategorized, batch,
          [&](std::vector<fin_app::transactions::TxnRow>&& rows) {
            EXPECT_LE(rows.size(), batch);
            ++calls;
            got.insert(got.end(), rows.begin(), rows.end());
            return true;
          }));
      EXPECT_EQ(got, *whole) << batch;
      // The number of batches rounded up: 10 rows by 3 make 4 calls, and 10 by 10 make exactly 1,
      // so no empty batch follows at the end.
      EXPECT_EQ(calls, (whole->size() + batch - 1) / batch) << batch;
    }
  }
  std::size_t seen = 0;
  ASSERT_TRUE(
      fin_app::transactions::each_row(*app, day("2026-01-01"), day("2026-12-31"), false, 3,
                                      [&](std::vector<fin_app::transactions::TxnRow>&& rows) {
                                        seen += rows.size();
                                        // Stopping is not an error: each_row still reports
                                        // success, after a single batch of three.
                                        return false;
                                      }));
  EXPECT_EQ(seen, 3u);
}

TEST_F(TransactionList, ALineOfAClosedAccountShowsNoAccountName) {
  const auto a = account("Old card");
  add({a, "2026-05-01", -100, "Cafe", std::nullopt});
  // Closes the account directly in the store. The line stays in the list, only the name is empty.
  ASSERT_EQ(sql("UPDATE account SET closed = 1"), "");
  auto rows = fin_app::transactions::list(*app, day("2026-05-01"), day("2026-05-31"), false);
  ASSERT_TRUE(rows) << rows.error().text();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().account, "");
}

TEST_F(TransactionList, BadDaysAndEmptyRanges) {
  // The commands read their days with `parse_day`.
  EXPECT_EQ(error_of(fin_app::parse_day("2026-02-30")), "not a date: 2026-02-30");
  // The message repeats the text as it was given, which is why two spaces follow the colon.
  EXPECT_EQ(error_of(fin_app::parse_day(" 2026/03/01")), "not a date:  2026/03/01");
  // A range that ends before it starts gives an empty list, not an error.
  auto none = fin_app::transactions::list(*app, day("2026-03-01"), day("2026-01-01"), false);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// The lock goes by the day of the line: with May closed, the line of June can still be hidden.
TEST_F(TransactionList, HidingRespectsTheLock) {
  const auto a = account("Checking");
  const auto may = add({a, "2026-05-10", -1000, "Cafe", std::nullopt});
  const auto june = add({a, "2026-06-01", -1000, "Cafe", std::nullopt});
  close("2026-05");
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, may, true)),
            "May 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, june, true)), "ok");
  auto hidden = fin_db::flags::hidden_ids(db());
  // The refused call left no trace; only the June line is hidden.
  EXPECT_EQ(*hidden, (std::set<std::int64_t>{june}));
  // An id without a line is an error of its own and is not passed over in silence.
  EXPECT_EQ(error_of(fin_app::transactions::set_hidden(*app, 999, true)),
            "not found: transaction 999");
}

}  // namespace
