// A line's change history in words, undoing one change, and restoring from Recently deleted.
#include "fin_app/books/txn_history.hpp"
#include "fin_app/books/trash.hpp"

#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/categories.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_db/flags.hpp"
#include "fin_db/history.hpp"
#include "fin_db/trash.hpp"

namespace {

using namespace books_test;

// Makes changes to a line through the application, then reads them back as worded history entries
// and tries to undo or restore them. An undo is itself recorded as a new entry, so the history
// grows and nothing in it is rewritten. Who made a change comes from an actor kept in the
// database; the tests set it to stand for another source and check that an operation leaves it as
// found. The fixture's today, 2026-06-15, makes April a finished month that a test can close to
// see undo and restore refused.
class History : public Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    main_ = account("Main");
  }
  // "what | who | undo" per entry, newest first.
  std::vector<std::string> shown(std::int64_t id) {
    auto entries = fin_app::txn_history::transaction_history(*app, id);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // On an error the loop below gets an empty list, so the caller's comparison fails too.
    EXPECT_TRUE(entries) << entries.error().text();
    std::vector<std::string> out;
    for (const auto& e : entries.value_or(std::vector<fin_app::txn_history::HistoryEntry>{}))
      out.push_back(e.what + " | " + e.who + (e.can_undo ? " | undo" : ""));
    return out;
  }
  std::int64_t newest_entry(std::int64_t id) {
    // Entries come newest first, so the front is the latest. The line must have at least one
    // entry, which an imported line has from its arrival.
    return fin_app::txn_history::transaction_history(*app, id)->front().id;
  }
  std::int64_t main_ = 0;
};

TEST(HistoryWords, WhoLabels) {
  // Two actors can share a label, as import and statement do, and one with no label of its own is
  // shown as it is, like "partner" in the last case.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"you", "You"},
      {"ask", "Ask"},
      {"rule", "A rule"},
      {"bank", "Bank sync"},
      {"import", "Statement import"},
      {"statement", "Statement import"},
      {"restore", "You (restored)"},
      {"assistant", "An AI assistant"},
      {"partner", "partner"},
  };
  for (const auto& [actor, label] : cases) EXPECT_EQ(fin_app::txn_history::who_label(actor), label);
}

TEST_F(History, CategoryChangesAndTheirUndo) {
  const auto id = add({main_, "2026-05-01", -500, "Cafe", "Food"});
  ASSERT_TRUE(fin_app::transactions::set_category(*app, id, "Coffee", false));
  ASSERT_TRUE(fin_app::transactions::set_category(*app, id, "Treats", false));
  EXPECT_THAT(shown(id), ::testing::ElementsAre("Category: Coffee \u2192 Treats | You | undo",
                                                "Category: Food \u2192 Coffee | You",
                                                "Added from a statement | Statement import"));
  // Index 1 is Food to Coffee. The line now holds Treats, not the Coffee that change left, so
  // undoing it would wipe out the later choice.
  const auto older = fin_app::txn_history::transaction_history(*app, id)->at(1).id;
  EXPECT_EQ(error_of(fin_app::txn_history::undo_history(*app, older)),
            "This line has changed since, so that change can't be undone.");
  ASSERT_EQ(error_of(fin_app::txn_history::undo_history(*app, newest_entry(id))), "ok");
  EXPECT_EQ(category_of(id), "Coffee");
  // The undo shows as a change by the person, from Treats back to Coffee, and can be undone in
  // turn.
  EXPECT_EQ(shown(id).front(), "Category: Treats \u2192 Coffee | You | undo");
  EXPECT_EQ(error_of(fin_app::txn_history::undo_history(*app, 987654)),
            "That change is no longer in the history.");
}

// Each change reads the names the categories had when it was made, also after they were renamed
// or merged away.
TEST_F(History, CategoryNamesAreThoseOfTheirTime) {
  const auto id = add({main_, "2026-05-01", -500, "Cafe", "Food"});
  ASSERT_TRUE(fin_app::transactions::set_category(*app, id, "Coffee", false));
  ASSERT_TRUE(fin_app::categories::rename_category(*app, "Coffee", "Java"));
  ASSERT_TRUE(fin_app::transactions::set_category(*app, id, "Treats", false));
  // Food is renamed twice after the line has left it, so the oldest entry must show neither Eats
  // nor Bites. Renames add no entry to the line, whereas the merge below does, since it moves the
  // line from Treats to Sweets.
  ASSERT_EQ(error_of(fin_app::categories::rename_category(*app, "Food", "Eats")), "ok");
  ASSERT_EQ(error_of(fin_app::categories::rename_category(*app, "Eats", "Bites")), "ok");
  ASSERT_TRUE(fin_app::categories::merge_category(*app, "Treats", "Sweets", false));
  ASSERT_TRUE(fin_app::transactions::set_category(*app, id, "Java", false));
  EXPECT_THAT(shown(id), ::testing::ElementsAre("Category: Sweets \u2192 Java | You | undo",
                                                "Category: Treats \u2192 Sweets | You",
                                                "Category: Java \u2192 Treats | You",
                                                "Category: Food \u2192 Coffee | You",
                                                "Added from a statement | Statement import"));
  // A category made later under the id of one merged away does not rename the older changes.
  ASSERT_TRUE(fin_app::categories::merge_category(*app, "Sweets", "Java", false));
  // The line is in Java by now, so neither the merge of Sweets nor this new category adds an entry
  // to it, and index 1 is still the move from Treats to Sweets.
  ASSERT_TRUE(fin_app::categories::add_category(*app, "Pets", "expense", std::nullopt));
  EXPECT_EQ(shown(id).at(1), "Category: Treats \u2192 Sweets | You");
}

TEST_F(History, NotesHidingSplitsAndAdds) {
  const auto id = add({main_, "2026-05-01", -500, "Cafe", std::nullopt});
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*app, id, "latte", ""));
  // An empty note clears the old one and reads as "nothing" in the history.
  ASSERT_TRUE(fin_app::transactions::set_note_tags(*app, id, "", ""));
  ASSERT_TRUE(fin_app::transactions::set_hidden(*app, id, true));
  ASSERT_TRUE(
      fin_app::transactions::set_splits(*app, id,
                                        std::vector<fin_app::transactions::SplitPart>{
                                            {"A", -200, std::nullopt}, {"B", -300, std::nullopt}}));
  // Undo is offered per kind of change, not just on the top entry: hiding and the latest note
  // change both have it, while the earlier note change has lost it to the later one. The split and
  // the arrival offer none. Split parts show without their sign, so -200 cents reads 2.00.
  EXPECT_THAT(shown(id),
              ::testing::ElementsAre("Split: not split \u2192 A 2.00, B 3.00 | You",
                                     "Hidden from spending, income and budgets | You | undo",
                                     "Note: latte \u2192 nothing | You | undo",
                                     "Note: nothing \u2192 latte | You",
                                     "Added from a statement | Statement import"));
  // Index 1 is the hiding, which lies under the newer split. It can still be undone because the
  // split didn't touch the hidden mark.
  ASSERT_EQ(error_of(fin_app::txn_history::undo_history(
                *app, fin_app::txn_history::transaction_history(*app, id)->at(1).id)),
            "ok");
  EXPECT_EQ(shown(id).front(), "Counted again | You | undo");
  EXPECT_FALSE(fin_db::flags::hidden_ids(db())->contains(id));
}

// A line typed in is the person's; one added while an approved proposal acts is its source's.
TEST_F(History, ALineTypedInArrivesAsThePersonsOwn) {
  const auto typed = fin_app::transactions::add_transaction(*app, main_, day("2026-05-02"), "Cafe",
                                                            -500, std::nullopt, "");
  ASSERT_TRUE(typed) << typed.error().text();
  EXPECT_THAT(shown(*typed), ::testing::ElementsAre("Added by hand | You"));
  // Adding by hand leaves no actor behind; otherwise later changes would be credited to the wrong
  // source.
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);

  // With an actor already set, the new line is credited to it instead of to the person, and the
  // actor is still set afterwards.
  ASSERT_TRUE(fin_db::history::set_history_actor(db(), "assistant"));
  const auto proposed = fin_app::transactions::add_transaction(*app, main_, day("2026-05-03"),
                                                               "Deli", -700, std::nullopt, "");
  ASSERT_TRUE(proposed) << proposed.error().text();
  EXPECT_THAT(shown(*proposed), ::testing::ElementsAre(::testing::EndsWith("| An AI assistant")));
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), "assistant");
}

TEST_F(History, UndoRespectsTheLock) {
  const auto id = add({main_, "2026-04-01", -500, "Cafe", std::nullopt});
  // Hidden while April is still open, so that there is a change to undo once the month is closed.
  ASSERT_TRUE(fin_app::transactions::set_hidden(*app, id, true));
  close("2026-04");
  EXPECT_EQ(error_of(fin_app::txn_history::undo_history(*app, newest_entry(id))),
            "April 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_TRUE(fin_db::flags::hidden_ids(db())->contains(id));
}

TEST_F(History, RestoringFromRecentlyDeleted) {
  const auto id = add({main_, "2026-05-01", -500, "Cafe", std::nullopt});
  const std::int64_t ids[] = {id};
  ASSERT_TRUE(fin_db::flags::set_netted(db(), ids, true));
  ASSERT_TRUE(fin_app::trash::delete_transactions(*app, ids));
  // An actor other than the restore's own is set first, to show that the restore is credited to
  // "You (restored)" and not to the statement import.
  ASSERT_TRUE(fin_db::history::set_history_actor(db(), "statement"));
  ASSERT_EQ(error_of(fin_app::txn_history::restore_transaction(*app, id)), "ok");
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), "statement");  // put back as it was
  EXPECT_EQ(shown(id).front(), "Restored from Recently deleted | You (restored)");
  // The line was netted when it was deleted, but it comes back without that mark.
  EXPECT_TRUE(fin_db::flags::netted_ids(db())->empty());
  EXPECT_EQ(error_of(fin_app::txn_history::restore_transaction(*app, id)),
            "That line is no longer in Recently deleted.");
  // A refused restore must leave the actor alone as well, not only one that succeeds.
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), "statement");
}

TEST_F(History, ALineOfAClosedMonthStaysDeleted) {
  const auto id = add({main_, "2026-04-01", -500, "Cafe", std::nullopt});
  const std::int64_t ids[] = {id};
  // Deleted before the month is closed, since a line of a closed month can't be deleted. The
  // refused restore then leaves it in the trash.
  ASSERT_TRUE(fin_app::trash::delete_transactions(*app, ids));
  close("2026-04");
  EXPECT_EQ(error_of(fin_app::txn_history::restore_transaction(*app, id)),
            "April 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(fin_db::trash::trashed_txns(db())->size(), 1u);
}

}  // namespace
