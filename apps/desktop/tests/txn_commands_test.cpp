// The transaction commands through the dispatcher: JSON in, JSON or the operation's message out.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "commands_fixture.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_core/json_answer.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Drives the transaction commands as JSON text and compares what comes back: a value on success,
// or a message after "! " on refusal. SetUp adds account 1, and the tests then add lines whose ids
// count up from 1, so later steps name lines by the order in which they were added. Steps
// therefore depend on the ones before them: moving or inserting an add shifts the ids that follow.
// Refusals sit between successful steps, and the lists read afterwards show that the refused ones
// left nothing behind.
class TxnCommands : public CommandsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        answer("add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0})"),
        "1");
  }
};

TEST_F(TxnCommands, AddCategoriseAndUndo) {
  const Step steps[] = {
      {"add_transaction",
       R"({"accountId":1,"day":" 2026-03-02 ","cents":-1250,"payee":" Zyx Widgets ","note":" desk "})",
       "1"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-03-03","cents":-990,"payee":"Zyx Widgets","category":"  ","note":""})",
       "2"},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-03-04","cents":-400,"payee":"Zyx Widgets","category":null,"note":""})",
       "3"},
      {"add_transaction", R"({"accountId":1,"day":"2026-02-30","cents":-1,"payee":"A","note":""})",
       "! not a date: 2026-02-30"},
      {"add_transaction", R"({"accountId":1,"day":"2026-03-02","cents":-1,"payee":"  ","note":""})",
       "! Say who it was paid to or received from."},
      {"add_transaction", R"({"accountId":1,"day":"2026-03-02","cents":0,"payee":"A","note":""})",
       "! Enter an amount."},
      {"add_transaction",
       R"({"accountId":1,"day":"2026-03-02","cents":100000000001,"payee":"A","note":""})",
       "! That amount is too large."},
      {"add_transaction", R"({"accountId":7,"day":"2026-03-02","cents":-1,"payee":"A","note":""})",
       "! Choose an account."},
      {"add_transaction", R"({"accountId":1,"day":"2026-03-02","cents":-1,"payee":"A"})",
       "! invalid args `note` for command `add_transaction`: command add_transaction missing "
       "required key note"},
      // Without remembering only the one line changes.
      {"set_category", R"({"id":1,"category":"  Office  ","remember":false})",
       R"({"category":"Office","alsoUpdated":0,"undo":{"id":1,"previous":null,"also":[],"rulesBefore":null}})"},
      {"set_category", R"({"id":1,"category":"Office"})",
       "! invalid args `remember` for command `set_category`: command set_category missing "
       "required key remember"},
      {"set_category", R"({"id":1,"category":" ","remember":false})",
       "! Choose or type a category."},
      {"set_category", R"({"id":99,"category":"Office","remember":false})",
       "! not found: transaction 99"},
      {"undo_category", R"({"undo":{"id":1}})", "null"},
      {"undo_category", R"({"undo":{"previous":"x"}})",
       "! invalid args `undo` for command `undo_category`: missing field `id`"},
  };
  run(steps);
  const auto rows = value("all_transactions", R"({"from":"2026-03-01","to":"2026-03-31"})");
  // The refused adds stored nothing: only the three accepted lines fall in March.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["id"], 3);  // newest first
  EXPECT_EQ(rows[2]["payee"], "Zyx Widgets");
  EXPECT_EQ(rows[2]["note"], "desk");
  // The steps set this line to Office and then undid it with an object holding nothing but the id.
  // A missing `previous` thus means the line goes back to having no category.
  EXPECT_EQ(rows[2]["category"], nullptr);

  // Remembering files the other uncategorised lines of the payee, and the undo takes all back.
  const auto learned = value("set_category", R"({"id":1,"category":"Office","remember":true})");
  EXPECT_EQ(learned["alsoUpdated"], 2);
  EXPECT_EQ(learned["undo"]["also"], fin_core::json::Json::parse("[2,3]"));
  // Without remembering, the same field was null in the steps above. An array here carries the
  // rules as they stood, for the undo to put back.
  EXPECT_TRUE(learned["undo"]["rulesBefore"].is_array());
  // The undo object goes back just as it was answered, so what set_category writes must stay
  // readable by undo_category.
  const std::string undo = fin_core::json::write(learned["undo"]);
  EXPECT_EQ(answer("undo_category", R"({"undo":)" + undo + "}"), "null");
  for (const auto& row : value(
           "transactions", R"({"from":"2026-03-01","to":"2026-03-31","onlyUncategorized":true})")) {
    EXPECT_EQ(row["category"], nullptr) << row;
  }
  // The loop above would also pass on an empty list; the count shows that all three lines are
  // uncategorised again.
  EXPECT_EQ(
      value("transactions", R"({"from":"2026-03-01","to":"2026-03-31","onlyUncategorized":true})")
          .size(),
      3u);
}

TEST_F(TxnCommands, ListsStopAtFiveHundredAfterTheFilter) {
  // The lines fall on successive days: 600 from 2024-01-01 end on 2025-08-22, and the 100
  // categorised ones from 2025-06-01 end on 2025-09-08. The two groups overlap, which the checks
  // below depend on.
  add_lines(1, 600, "2024-01-01", -100, "Corner Shop");
  add_lines(1, 100, "2025-06-01", -100, "Corner Shop", "Groceries");
  const auto limited =
      value("transactions", R"({"from":"2024-01-01","to":"2025-12-31","onlyUncategorized":false})");
  ASSERT_EQ(limited.size(), 500u);
  EXPECT_EQ(limited[0]["day"], "2025-09-08");
  const auto uncategorised =
      value("transactions", R"({"from":"2024-01-01","to":"2025-12-31","onlyUncategorized":true})");
  // If the limit were applied before the filter, the newest 500 lines would include the 100
  // categorised ones and only 400 would be left here. A full 500 shows that the filter runs first.
  ASSERT_EQ(uncategorised.size(), 500u);
  EXPECT_EQ(uncategorised[0]["day"], "2025-08-22");
  // This command has no such limit: 600 and 100 lines give 700.
  EXPECT_EQ(value("all_transactions", R"({"from":"2024-01-01","to":"2025-12-31"})").size(), 700u);
  // Days must be written in full, with padded month and day, and nothing may follow them.
  const Step steps[] = {
      {"transactions", R"({"from":"2024-1-1","to":"2025-12-31","onlyUncategorized":false})",
       "! not a date: 2024-1-1"},
      {"all_transactions", R"({"from":"2024-01-01","to":"2025-12-31/../x"})",
       "! not a date: 2025-12-31/../x"},
  };
  run(steps);
}

// The whole range written row by row into the answer is, byte for byte, the list written as one
// JSON value, over more lines than one block of the answer holds and with text that needs
// escaping or is not UTF-8.
TEST_F(TxnCommands, EveryLineOfARangeIsTheListsJsonText) {
  // The space after \x01 has to stay: a hex escape takes in all the hex digits that follow, so it
  // would otherwise swallow the first letters of the next word.
  add_lines(1, 6000, "2010-01-01", -100, "Corner \"Shop\"\t\x01 caf\xc3\xa9 \xff", "Food");
  add_lines(1, 3, "2026-03-01", -100, "Plain");
  // The 6000 lines before it make 6001 the first "Plain" line. Only the leading "!" is looked at,
  // since this step just has to succeed.
  ASSERT_NE(
      answer("set_note_tags", R"({"id":6001,"note":"a \"note\"","tags":"x, \u00e9"})").substr(0, 1),
      "!");
  // The parts must add up to the line: -40 and -60 make -100. One part has a side and the other
  // has none, so both forms of a part reach the compared text.
  ASSERT_NE(
      answer("set_splits", R"({"id":6002,"parts":[{"category":"A","cents":-40},)"
                           R"({"category":"B","cents":-60,"side":"business"}],"remember":false})")
          .substr(0, 1),
      "!");
  // The ranges are the whole store, the month with the tagged and split lines, and a year before
  // any line, where the answer is an empty list.
  for (const auto* range :
       {R"({"from":"2000-01-01","to":"2030-12-31"})", R"({"from":"2026-03-01","to":"2026-03-31"})",
        R"({"from":"1999-01-01","to":"1999-12-31"})"}) {
    // The days are taken from the same text the command receives, so both sides read the same
    // range.
    const auto parsed = fin_core::json::parse(range);
    const auto from = *fin_core::day::parse_day(parsed->at("from").get<std::string>());
    const auto to = *fin_core::day::parse_day(parsed->at("to").get<std::string>());
    const std::string whole = books->with([&](const fin_app::App& app) {
      return fin_core::json::write(
          fin_core::json::answer_of(*fin_app::transactions::all_transactions(app, from, to)));
    });
    const std::string streamed = answer("all_transactions", range);
    // A difference in size prints two numbers, which helps when the next check can print no more
    // than the range.
    EXPECT_EQ(streamed.size(), whole.size()) << range;
    EXPECT_TRUE(streamed == whole) << range;  // not printed: megabytes
  }
  EXPECT_EQ(answer("all_transactions", R"({"from":"2026-03-01"})"),
            "! invalid args `to` for command `all_transactions`: command all_transactions missing "
            "required key to");
}

TEST_F(TxnCommands, NotesSplitsHidingDeletingAndHistory) {
  ASSERT_EQ(
      answer(
          "add_transaction",
          R"({"accountId":1,"day":"2026-03-02","cents":-1000,"payee":"Zyx Widgets","category":"Office","note":""})"),
      "1");
  ASSERT_EQ(
      answer(
          "add_transaction",
          R"({"accountId":1,"day":"2026-02-10","cents":-500,"payee":"Quiet Cafe","category":"Coffee","note":""})"),
      "2");
  // The refused splits each break one rule. For example, -600 and -300 make -900 against a line of
  // -1000. `remember` may be left out or null, while `hidden` is required.
  const Step steps[] = {
      {"set_note_tags", R"({"id":1,"note":"  for the desk ","tags":"Work, work ,Team,"})", "null"},
      {"set_note_tags", R"({"id":99,"note":"","tags":""})", "! not found: transaction 99"},
      {"set_splits", R"({"id":1,"parts":[{"category":"Office","cents":-1000}]})",
       "! A split needs at least two parts."},
      {"set_splits",
       R"({"id":1,"parts":[{"category":"Office","cents":-600},{"category":" ","cents":-400}]})",
       "! Give every part a category."},
      {"set_splits",
       R"({"id":1,"parts":[{"category":"Office","cents":-600},{"category":"Gifts","cents":400}]})",
       "! Every part must be a non-zero amount in the same direction as the line."},
      {"set_splits",
       R"({"id":1,"parts":[{"category":"Office","cents":-600},{"category":"Gifts","cents":-300}]})",
       "! The parts add up to -900 cents but the line is -1000 cents."},
      {"set_splits",
       R"({"id":1,"parts":[{"category":"Office","cents":-600},{"category":"Gifts","cents":-400,"side":"home"}]})",
       "! Unknown side \"home\"."},
      {"set_splits", R"({"id":1,"parts":[{"category":"Office","cents":-600},{"cents":-400}]})",
       "! invalid args `parts` for command `set_splits`: missing field `category`"},
      // As arrays the three elements are all required; the side may be null.
      {"set_splits", R"({"id":1,"parts":[["Office",-600],["Gifts",-400]],"remember":false})",
       "! invalid args `parts` for command `set_splits`: invalid length 2, expected struct "
       "SplitPart with 3 elements"},
      {"set_splits", R"({"id":1,"parts":[["Office",-600,null],[]],"remember":false})",
       "! invalid args `parts` for command `set_splits`: invalid length 0, expected struct "
       "SplitPart with 3 elements"},
      {"set_splits",
       R"({"id":1,"parts":[["Office",-600,null],["Gifts",-400,null]],"remember":null})", "0"},
      {"set_hidden", R"({"id":1,"hidden":true})", "null"},
      {"set_hidden", R"({"id":1})",
       "! invalid args `hidden` for command `set_hidden`: command set_hidden missing required key "
       "hidden"},
  };
  run(steps);
  const auto row = value("transactions",
                         R"({"from":"2026-03-02","to":"2026-03-02","onlyUncategorized":false})")[0];
  EXPECT_EQ(row["note"], "for the desk");
  // Tags are trimmed and put in lower case; the repeated "work" and the empty piece after the last
  // comma are dropped.
  EXPECT_EQ(row["tags"], fin_core::json::Json::parse(R"(["work","team"])"));
  // The parts were sent as arrays with a null side, and come back as objects without that key.
  EXPECT_EQ(row["splits"],
            fin_core::json::Json::parse(
                R"([{"category":"Office","cents":-600},{"category":"Gifts","cents":-400}])"));
  EXPECT_EQ(row["hidden"], true);

  const Step removing[] = {
      {"set_splits", R"({"id":1,"parts":[]})", "0"},
      {"delete_transactions", R"({"ids":[]})", "0"},
      {"delete_transactions", R"({"ids":[1,99]})", "! not found: transaction 99"},
      {"delete_transactions", R"({"ids":[1]})", "1"},
      {"delete_transactions", R"({"ids":[1]})", "! not found: transaction 1"},
      {"restore_transaction", R"({"id":1})", "null"},
      {"restore_transaction", R"({"id":1})", "! That line is no longer in Recently deleted."},
  };
  run(removing);
  EXPECT_TRUE(
      value("transactions",
            R"({"from":"2026-03-02","to":"2026-03-02","onlyUncategorized":false})")[0]["splits"]
          .empty());

  // A line's history, and one step of it taken back.
  const auto history = value("transaction_history", R"({"id":1})");
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history[0].size(), 5u) << history[0];
  // Zero stands for no entry found, and the assertion after the loop relies on that. The loop
  // takes the first entry that can be undone.
  std::int64_t undoable = 0;
  for (const auto& entry : history) {
    if (entry["canUndo"] == true) {
      undoable = entry["id"].get<std::int64_t>();
      break;
    }
  }
  ASSERT_NE(undoable, 0) << history;
  // Doubled braces are literal ones for fmt, so an id of 7 gives {"entry":7}.
  EXPECT_EQ(answer("undo_history", fmt::format(R"({{"entry":{}}})", undoable)), "null");

  // A closed month refuses edits of its lines; deleting any of them refuses the whole list.
  ASSERT_EQ(value("close_month", R"({"month":"2026-02"})")["closed"], true);
  const Step closed[] = {
      {"set_category", R"({"id":2,"category":"Dining","remember":false})",
       "! February 2026 is closed. Reopen it on the Close page to change it."},
      {"set_hidden", R"({"id":2,"hidden":true})",
       "! February 2026 is closed. Reopen it on the Close page to change it."},
      {"delete_transactions", R"({"ids":[1,2]})",
       "! February 2026 is closed. Reopen it on the Close page to change it."},
      {"add_transaction", R"({"accountId":1,"day":"2026-02-11","cents":-1,"payee":"A","note":""})",
       "! February 2026 is closed. Reopen it on the Close page to change it."},
  };
  run(closed);
  const auto trash = value("recently_deleted");
  EXPECT_TRUE(trash.empty()) << trash;
}

TEST_F(TxnCommands, RecentlyDeletedListsWhatWasDeleted) {
  ASSERT_EQ(
      answer("add_transaction",
             R"({"accountId":1,"day":"2026-03-02","cents":-1000,"payee":"Zyx Widgets","note":""})"),
      "1");
  ASSERT_EQ(answer("delete_transactions", R"({"ids":[1]})"), "1");
  // The raw text is compared, so key order counts too. `deletedAt` is a fixed day, so the
  // fixture's books must run on 2026-03-15 and not on the real date.
  EXPECT_EQ(
      answer("recently_deleted"),
      R"([{"id":1,"deletedAt":"2026-03-15","day":"2026-03-02","payee":"Zyx Widgets","cents":-1000,"account":"Everyday"}])");
}

}  // namespace
}  // namespace marlow_desktop_lib
