// Splitting a line, its note and tags, and adding a line by hand.
#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"
#include "fin_db/manual.hpp"
#include "fin_db/splits.hpp"

namespace {

using namespace books_test;
using fin_app::transactions::SplitPart;

// Every test gets a fresh fixture with one account, and the two helpers read the change history,
// so a test can check what a write stored and also whether it left an entry.
class LineEdits : public Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    main_ = account("Main");
  }

  // The newest history entry of the field, as "before -> after", or "none".
  std::string last_change(std::int64_t id, std::string_view field) {
    auto rows = fin_db::history::txn_history(db(), id);
    EXPECT_TRUE(rows);
    // Returning the first match gives the newest change as long as txn_history lists the newest
    // rows first. A missing before or after value prints as "null", while "none" means the field
    // has no entry.
    for (const auto& row : *rows) {
      if (row.field == field)
        return row.before.value_or("null") + " -> " + row.after.value_or("null");
    }
    return "none";
  }
  // A count catches a write that should add no entry; last_change would return the same text
  // whether or not an equal entry was added.
  std::size_t changes(std::int64_t id, std::string_view field) {
    auto rows = fin_db::history::txn_history(db(), id);
    return static_cast<std::size_t>(
        std::count_if(rows->begin(), rows->end(), [&](const auto& r) { return r.field == field; }));
  }

  std::int64_t main_ = 0;
};

TEST_F(LineEdits, SplitChecksInOrder) {
  const auto out = add({main_, "2026-05-01", -5000, "Market", "Groceries"});
  const auto zero = add({main_, "2026-05-02", 0, "Adjustment", std::nullopt});
  using Parts = std::vector<SplitPart>;
  // Apart from the fault being tested, most rows are sound. For example, -6000 and 1000 add up to
  // the line's -5000, so the refusal comes from the sign of the second part. The zero line has no
  // direction, so even 1 and -1, which add up to 0, are refused. An unknown id is reported even
  // with an empty part list, which on an existing line means "remove the split".
  const std::tuple<std::int64_t, Parts, std::string_view> cases[] = {
      {out, {{"Food", -5000, std::nullopt}}, "A split needs at least two parts."},
      {out,
       {{" ", -3000, std::nullopt}, {"Home", -2000, std::nullopt}},
       "Give every part a category."},
      {out,
       {{"Food", -6000, std::nullopt}, {"Home", 1000, std::nullopt}},
       "Every part must be a non-zero amount in the same direction as the line."},
      {out,
       {{"Food", -5000, std::nullopt}, {"Home", 0, std::nullopt}},
       "Every part must be a non-zero amount in the same direction as the line."},
      {out,
       {{"Food", -3000, std::nullopt}, {"Home", -1000, std::nullopt}},
       "The parts add up to -4000 cents but the line is -5000 cents."},
      {out, {{"Food", -3000, "cash"}, {"Home", -2000, std::nullopt}}, "Unknown side \"cash\"."},
      {zero,
       {{"Food", 1, std::nullopt}, {"Home", -1, std::nullopt}},
       "Every part must be a non-zero amount in the same direction as the line."},
      {999, {}, "not found: transaction 999"},
  };
  for (const auto& [id, parts, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(error_of(fin_app::transactions::set_splits(*app, id, parts)), want);
  }
  // All the refused calls on this line must leave it as it was, with no part stored and no history
  // entry.
  EXPECT_TRUE(fin_db::splits::splits_of(db(), out)->empty());
  EXPECT_EQ(changes(out, "split"), 0u);
}

TEST_F(LineEdits, SplitHistoryRecordsChangedPartsOnly) {
  const auto id = add({main_, "2026-05-01", -5000, "Market", "Groceries"});
  // The padding is deliberate: the category is stored and logged as "Groceries", and " business "
  // is still read as a side.
  const std::vector<SplitPart> parts = {{" Groceries ", -3000, std::nullopt},
                                        {"Home", -2000, " business "}};
  ASSERT_EQ(error_of(fin_app::transactions::set_splits(*app, id, parts)), "ok");
  // History shows amounts without their sign and in units of 100 cents, so -3000 reads 30.00.
  EXPECT_EQ(last_change(id, "split"), "not split -> Groceries 30.00, Home 20.00");
  auto stored = fin_db::splits::all_sided_splits(db());
  EXPECT_EQ(stored->at(id)[1].side, fin_db::sides::Side::Business);

  // Only the sides differ: the parts are written, no entry.
  const std::vector<SplitPart> resided = {{"Groceries", -3000, "business"},
                                          {"Home", -2000, std::nullopt}};
  ASSERT_EQ(error_of(fin_app::transactions::set_splits(*app, id, resided)), "ok");
  EXPECT_EQ(changes(id, "split"), 1u);
  // The side did reach the store, so the unchanged count above does not come from a skipped write.
  EXPECT_EQ(fin_db::splits::all_sided_splits(db())->at(id)[0].side, fin_db::sides::Side::Business);

  // The parts still add up to the line, -3050 - 1950 = -5000, so this passes the sum check and
  // differs from the stored split in its amounts.
  const std::vector<SplitPart> amounts = {{"Groceries", -3050, std::nullopt},
                                          {"Home", -1950, std::nullopt}};
  ASSERT_EQ(error_of(fin_app::transactions::set_splits(*app, id, amounts)), "ok");
  EXPECT_EQ(last_change(id, "split"), "Groceries 30.00, Home 20.00 -> Groceries 30.50, Home 19.50");

  // An empty part list removes the split and is logged as a change to "not split".
  ASSERT_EQ(error_of(fin_app::transactions::set_splits(*app, id, {})), "ok");
  EXPECT_EQ(last_change(id, "split"), "Groceries 30.50, Home 19.50 -> not split");
  ASSERT_EQ(error_of(fin_app::transactions::set_splits(*app, id, {})),
            "ok");  // not split already: no entry
  // The three entries are the first split, the new amounts and the removal. The side change and
  // the second removal add none.
  EXPECT_EQ(changes(id, "split"), 3u);
}

TEST_F(LineEdits, AFailedSplitWriteLeavesNoHistoryEntry) {
  const auto id = add({main_, "2026-05-01", -5000, "Market", "Groceries"});
  // The trigger makes any insert into split fail inside SQLite, so parts that pass every check
  // still fail at the write.
  ASSERT_EQ(sql("CREATE TRIGGER split_fails BEFORE INSERT ON split BEGIN SELECT RAISE(ABORT, 'disk "
                "full'); END"),
            "");
  EXPECT_EQ(error_of(fin_app::transactions::set_splits(
                *app, id,
                std::vector<SplitPart>{{"A", -2500, std::nullopt}, {"B", -2500, std::nullopt}})),
            "database error: disk full");
  // ABORT undoes just the failing statement, so an entry written earlier in the same transaction
  // would remain unless the whole operation is rolled back.
  EXPECT_EQ(changes(id, "split"), 0u);
  EXPECT_TRUE(fin_db::splits::splits_of(db(), id)->empty());
}

TEST_F(LineEdits, SplitsOfClosedMonthsAreRefused) {
  const auto id = add({main_, "2026-04-01", -5000, "Market", "Groceries"});
  close("2026-04");
  // These parts are valid for the line (-2500 twice is -5000), which leaves the closed month as
  // the reason for the refusal.
  EXPECT_EQ(error_of(fin_app::transactions::set_splits(
                *app, id,
                std::vector<SplitPart>{{"A", -2500, std::nullopt}, {"B", -2500, std::nullopt}})),
            "April 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(error_of(fin_app::transactions::set_note_tags(*app, id, "x", "")),
            "April 2026 is closed. Reopen it on the Close page to change it.");
}

TEST_F(LineEdits, NoteAndTagsAreTrimmedAndTagsKeptOnce) {
  const auto id = add({main_, "2026-05-01", -5000, "Market", "Groceries"});
  // Tags are split at commas, trimmed, lower-cased and kept in order of first use, with empty ones
  // dropped: five pieces become "work,travel".
  ASSERT_EQ(error_of(fin_app::transactions::set_note_tags(*app, id, "  weekly shop ",
                                                          "Work, travel ,WORK,, Travel")),
            "ok");
  EXPECT_EQ(fin_db::lines::txn_extras(db())->at(id),
            (fin_db::ledger::NoteTags{"weekly shop", "work,travel"}));
  ASSERT_EQ(error_of(fin_app::transactions::set_note_tags(*app, id, "   ", "")), "ok");
  // Clearing both leaves no entry for the line at all, rather than one with two empty strings.
  EXPECT_FALSE(fin_db::lines::txn_extras(db())->contains(id));
}

TEST_F(LineEdits, AddingALineChecksInOrder) {
  // One cent over the limit; the largest accepted amount is 100'000'000'000 cents in either
  // direction.
  const std::int64_t too_large = 100'000'000'001;
  // The day is read at the command edge ("not a date: ..." is the reader's).
  const std::tuple<std::string_view, std::string_view, std::int64_t, std::int64_t, std::string_view>
      cases[] = {
          {"2026-04-10", " ", 0, 999,
           "April 2026 is closed. Reopen it on the Close page to change it."},
          {"2026-05-10", " ", 0, 999, "Say who it was paid to or received from."},
          {"2026-05-10", "Cafe", 0, 999, "Enter an amount."},
          {"2026-05-10", "Cafe", -too_large, 999, "That amount is too large."},
          {"2026-05-10", "Cafe", too_large, main_, "That amount is too large."},
          {"2026-05-10", "Cafe", -100, 999, "Choose an account."},
      };
  close("2026-04");
  // The first row breaks every rule but the size limit, and later rows mend the fault just
  // reported, so each message shows which check comes first. The unknown account 999 stays to the
  // last row, as the account is checked last.
  for (const auto& [d, payee, cents, account_id, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(error_of(fin_app::transactions::add_transaction(*app, account_id, day(d), payee,
                                                              cents, std::nullopt, "")),
              want);
  }
  EXPECT_TRUE(all_lines().empty());
  // An amount exactly at the limit is accepted.
  EXPECT_EQ(error_of(fin_app::transactions::add_transaction(*app, main_, day("2026-05-10"), "Cafe",
                                                            -(too_large - 1), std::nullopt, "")),
            "ok");
}

TEST_F(LineEdits, ALineAndItsNoteAreStoredTogether) {
  // This trigger fires when the note column is updated, not when the line is inserted, so the
  // failure comes after the line itself has been written.
  ASSERT_EQ(sql("CREATE TRIGGER note_fails BEFORE UPDATE OF note ON txn BEGIN SELECT RAISE(ABORT, "
                "'disk full'); END"),
            "");
  EXPECT_EQ(error_of(fin_app::transactions::add_transaction(*app, main_, day("2026-05-10"), "Cafe",
                                                            -100, std::nullopt, "a note")),
            "database error: disk full");
  // The inserted line must be rolled back with its failed note.
  EXPECT_TRUE(all_lines().empty());
  // A blank note counts as none and causes no note update, so this add succeeds although the
  // trigger is still in place.
  auto plain = fin_app::transactions::add_transaction(*app, main_, day("2026-05-10"), "Cafe", -100,
                                                      std::nullopt, " ");
  ASSERT_TRUE(plain) << plain.error().text();
  EXPECT_EQ(all_lines().size(), 1u);
}

TEST_F(LineEdits, AddedLineCarriesItsNoteAndARuleCategory) {
  // A category of blanks counts as not given, which leaves the choice to the rules.
  auto id =
      fin_app::transactions::add_transaction(*app, main_, day("2026-05-10"), "  Shell Oil  ", -4200,
                                             std::optional<std::string_view>("  "), "  road trip ");
  ASSERT_TRUE(id) << id.error().text();
  const auto line = get(*id);
  EXPECT_EQ(line.payee, "Shell Oil");
  EXPECT_EQ(line.memo, "");
  // The expected category comes from the rules themselves, asked with the trimmed payee, so the
  // test does not depend on which category they give.
  EXPECT_EQ(line.category, app->rules().categorize("Shell Oil", -4200));
  EXPECT_EQ(fin_db::lines::txn_extras(db())->at(*id), (fin_db::ledger::NoteTags{"road trip", ""}));
  EXPECT_EQ(*fin_db::manual::manual_ids(db()), std::vector<std::int64_t>{*id});

  // A category that is given is trimmed and wins over the rules, even for the same payee.
  auto named =
      fin_app::transactions::add_transaction(*app, main_, day("2026-05-11"), "Shell Oil", -100,
                                             std::optional<std::string_view>(" Car "), "");
  ASSERT_TRUE(named);
  EXPECT_EQ(category_of(*named), "Car");
  EXPECT_FALSE(fin_db::lines::txn_extras(db())->contains(*named));
}

}  // namespace
