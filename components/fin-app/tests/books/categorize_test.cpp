// Filing lines under categories, learning from them, and the undo of a filing step.
#include <gmock/gmock.h>

#include "books_fixture.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/books/trash.hpp"
#include "fin_db/history.hpp"
#include "fin_db/lines.hpp"

namespace {

using namespace books_test;

// Each test gets a fixture object of its own, so main_ is set afresh and no lines or rules carry
// over from one test to the next.
class Categorize : public Books {
 protected:
  void SetUp() override {
    Books::SetUp();
    main_ = account("Main");
  }

  // Reads the line's change history and keeps the who of the category rows alone, in the order the
  // history gives them. A line whose category was never changed gives an empty list.
  std::vector<std::string> authors(std::int64_t id) {
    std::vector<std::string> who;
    const auto rows = fin_db::history::txn_history(db(), id);
    for (const auto& row : rows.value())
      if (row.field == "category") who.push_back(row.who);
    return who;
  }

  std::int64_t main_ = 0;
};

TEST_F(Categorize, WithoutLearningOnlyTheLineChanges) {
  const auto id = add({main_, "2026-05-01", -500, "Zed Bakery 123", std::nullopt});
  // Same words as the first line, with only the digits differing, so this is the line a learned
  // rule would pick up. It has to stay unfiled here.
  const auto other = add({main_, "2026-05-02", -600, "Zed Bakery 456", std::nullopt});
  auto done = fin_app::transactions::set_category(*app, id, "  Bakery ", false);
  ASSERT_TRUE(done) << done.error().text();
  // A null rulesBefore says this step never touched the rules. A learning step that started with
  // no rules records an empty list instead.
  EXPECT_EQ(fin_core::json::write(fin_app::transactions::to_json(*done)),
            R"({"category":"Bakery","alsoUpdated":0,"undo":{"id":)" + std::to_string(id) +
                R"(,"previous":null,"also":[],"rulesBefore":null}})");
  EXPECT_EQ(category_of(id), "Bakery");
  EXPECT_EQ(category_of(other), std::nullopt);
  // The name is trimmed before it is judged, so blanks alone count as no category at all.
  EXPECT_EQ(error_of(fin_app::transactions::set_category(*app, id, " \t", false)),
            "Choose or type a category.");
  EXPECT_EQ(error_of(fin_app::transactions::set_category(*app, 999, "Food", false)),
            "not found: transaction 999");
}

TEST_F(Categorize, LearningFilesOpenUncategorisedLinesByRule) {
  // The four lines share a payee stem and differ in one respect each: the person's own, an open
  // unfiled one, one in a month about to close, and one already filed.
  const auto id = add({main_, "2026-05-01", -500, "Zed Bakery 123", std::nullopt});
  const auto open_line = add({main_, "2026-05-20", -600, "Zed Bakery 456", std::nullopt});
  const auto closed_line = add({main_, "2026-03-02", -700, "Zed Bakery 789", std::nullopt});
  const auto filed = add({main_, "2026-05-03", -800, "Zed Bakery 1", "Treats"});
  close("2026-03");

  auto done = fin_app::transactions::set_category(*app, id, "Bakery", true);
  ASSERT_TRUE(done) << done.error().text();
  // Counts what the rule filed, not the line the person changed.
  EXPECT_EQ(done->also_updated, 1u);
  EXPECT_EQ(done->undo.also, std::vector<std::int64_t>{open_line});
  // Present but empty: there were no rules before, and undo needs that to put the empty list back.
  ASSERT_TRUE(done->undo.rules_before);
  EXPECT_TRUE(done->undo.rules_before->empty());
  EXPECT_EQ(category_of(open_line), "Bakery");
  EXPECT_EQ(category_of(closed_line), std::nullopt);
  EXPECT_EQ(category_of(filed), "Treats");
  EXPECT_NE(db().get_setting("user_rules").value().value_or("").find("Bakery"), std::string::npos);
  // The person's change is theirs; the rule's filing is the rule's; the actor is put back.
  EXPECT_EQ(authors(id), std::vector<std::string>{"you"});
  EXPECT_EQ(authors(open_line), std::vector<std::string>{"rule"});
  EXPECT_EQ(fin_db::history::history_actor(db()).value(), std::nullopt);
}

TEST_F(Categorize, UndoTakesTheWholeStepBack) {
  // Starts out filed, so undo has to restore a name rather than just clear the category.
  const auto id = add({main_, "2026-05-01", -500, "Zed Bakery 123", "Food"});
  const auto a = add({main_, "2026-05-10", -600, "Zed Bakery 456", std::nullopt});
  const auto b = add({main_, "2026-05-11", -650, "Zed Bakery 457", std::nullopt});
  const auto c = add({main_, "2026-05-12", -700, "Zed Bakery 458", std::nullopt});
  const auto d = add({main_, "2026-04-12", -750, "Zed Bakery 459", std::nullopt});
  auto done = fin_app::transactions::set_category(*app, id, "Bakery", true);
  ASSERT_TRUE(done) << done.error().text();
  // All four are filed at this point. April is still open, so d is among them.
  ASSERT_EQ(done->undo.also.size(), 4u);

  // Since then: a is re-filed by the person, b is deleted, d's month is closed.
  ASSERT_TRUE(fin_app::transactions::set_category(*app, a, "Gifts", false));
  const std::int64_t gone[] = {b};
  ASSERT_TRUE(fin_app::trash::delete_transactions(*app, gone));
  close("2026-04");

  // One line re-filed, one gone and one locked do not fail the undo; each is passed over while the
  // rest is taken back.
  ASSERT_EQ(error_of(fin_app::transactions::undo_category(*app, done->undo)), "ok");
  EXPECT_EQ(category_of(id), "Food");
  EXPECT_EQ(category_of(a), "Gifts");       // the person's own choice stays
  EXPECT_EQ(category_of(c), std::nullopt);  // the rule's filing is taken back
  EXPECT_EQ(category_of(d), "Bakery");      // closed since: left filed
  // The stored setting and the rules held by the app are separate copies, so both are checked
  // after the undo.
  EXPECT_EQ(db().get_setting("user_rules").value(), "[]");
  EXPECT_TRUE(app->rules().user_rules().empty());
}

TEST_F(Categorize, UndoOfAPlainChangeAndItsLock) {
  const auto id = add({main_, "2026-04-01", -500, "Cafe", std::nullopt});
  auto done = fin_app::transactions::set_category(*app, id, "Coffee", false);
  ASSERT_TRUE(done);
  // The record is used twice, first while the month is closed and again after reopening; a refused
  // undo leaves it usable.
  fin_app::transactions::CategoryUndo undo = done->undo;
  close("2026-04");
  // When the changed line itself is in a closed month the whole undo is refused, unlike a closed
  // line that only the rule had filed.
  EXPECT_EQ(error_of(fin_app::transactions::undo_category(*app, undo)),
            "April 2026 is closed. Reopen it on the Close page to change it.");
  EXPECT_EQ(category_of(id), "Coffee");
  ASSERT_TRUE(fin_app::close::reopen_month(*app, "2026-04"));
  ASSERT_EQ(error_of(fin_app::transactions::undo_category(*app, undo)), "ok");
  EXPECT_EQ(category_of(id), std::nullopt);
  EXPECT_EQ(db().get_setting("user_rules").value(),
            std::nullopt);  // no rules in the record: untouched
}

TEST_F(Categorize, MerchantNames) {
  // The raw payee text differs from the name given below, which is also stored trimmed.
  const auto id = add({main_, "2026-05-01", -500, "SQ *BLUE CAFE 123", std::nullopt});
  ASSERT_EQ(error_of(fin_app::transactions::set_merchant_name(
                *app, id, std::optional<std::string_view>(" Blue Cafe "))),
            "ok");
  EXPECT_EQ(fin_db::lines::txn_merchants(db())->at(id), "Blue Cafe");
  ASSERT_EQ(error_of(fin_app::transactions::set_merchant_name(*app, id, std::nullopt)), "ok");
  // Passing no name removes the entry altogether; it does not leave an empty name behind.
  EXPECT_FALSE(fin_db::lines::txn_merchants(db())->contains(id));
}

}  // namespace
