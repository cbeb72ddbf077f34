// The Plan page's commands: the glide path, the tax law, retire-when, the mortgage offset, last
// year's tax, the plan check with refining and picks, the books in the plan, plan versus actual,
// progress and the journal, through the dispatcher.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// No additions to the fixture, only a separate suite name.
class PlanPageCommands : public CommandsTest {};

TEST_F(PlanPageCommands, LastYearsTaxAndTheOffset) {
  // The steps share one set of books, so each read shows what the writes before it left. The array
  // [0,0] fills total tax and AGI by position, a refused save leaves those zeros in place, and
  // null clears them. A saved zero is thus different from nothing saved. For the offset, 3001
  // basis points are 30.01 percent and just too much, while 3000 passes and lets the check of the
  // years speak.
  const Step steps[] = {
      {"prior_year_tax", "{}", "null"},
      {"set_prior_year_tax", R"({"prior":{"totalTaxCents":-1,"agiCents":0}})",
       "! Enter last year's total tax and AGI as amounts of zero or more."},
      {"set_prior_year_tax", R"({"prior":[0,0]})", "null"},
      {"prior_year_tax", "{}", R"({"totalTaxCents":0,"agiCents":0})"},
      {"set_prior_year_tax", R"({"prior":{"totalTaxCents":-1,"agiCents":5}})",
       "! Enter last year's total tax and AGI as amounts of zero or more."},
      {"prior_year_tax", "{}", R"({"totalTaxCents":0,"agiCents":0})"},
      {"set_prior_year_tax", R"({"prior":null})", "null"},
      {"prior_year_tax", "{}", "null"},
      {"suggested_added", R"({"year":2026})", "0"},
      {"mortgage_offset", R"({"balanceCents":0,"rateBp":500,"yearsLeft":10,"offsetCents":0})",
       "! Enter what is still owed on the mortgage."},
      {"mortgage_offset", R"({"balanceCents":100,"rateBp":3001,"yearsLeft":10,"offsetCents":0})",
       "! Enter the yearly interest rate between 0 and 30 percent."},
      {"mortgage_offset", R"({"balanceCents":100,"rateBp":3000,"yearsLeft":51,"offsetCents":0})",
       "! Enter the years left as a number from 1 to 50."},
  };
  run(steps);
  // A loan of $200,000 at 6 percent over 25 years. A negative offset counts as none, so both runs
  // take the same number of months and nothing is saved.
  const auto none =
      value("mortgage_offset",
            R"({"balanceCents":20000000,"rateBp":600,"yearsLeft":25,"offsetCents":-5})");
  EXPECT_EQ(none["monthsWith"], none["monthsWithout"]);
  EXPECT_EQ(none["interestSavedCents"], 0);
  // The same loan with $50,000 set against it: less balance bears interest, so it ends earlier.
  const auto some =
      value("mortgage_offset",
            R"({"balanceCents":20000000,"rateBp":600,"yearsLeft":25,"offsetCents":5000000})");
  EXPECT_LT(some["monthsWith"].get<int>(), some["monthsWithout"].get<int>());
  // The saving must be the exact difference of the two interest totals in cents, with no rounding
  // of its own.
  EXPECT_EQ(some["interestSavedCents"].get<std::int64_t>(),
            some["interestWithoutCents"].get<std::int64_t>() -
                some["interestWithCents"].get<std::int64_t>());
  // The payment's rounding does not stretch a loan past its term.
  const auto dear =
      value("mortgage_offset",
            R"({"balanceCents":30000000,"rateBp":3000,"yearsLeft":25,"offsetCents":1000000})");
  // 25 years are 300 months. At 30 percent a year, or 2.5 percent a month, a fraction of a cent
  // missing from each payment grows into a remainder that could otherwise ask for month 301.
  EXPECT_EQ(dear["monthsWithout"], 300);
  EXPECT_LT(dear["monthsWith"].get<int>(), 300);
}

TEST_F(PlanPageCommands, PlanVersusActualSettingsAsAnObjectOrAnArray) {
  // The array form is read by position, start and then inflation, so a third element is refused
  // and not ignored. Both refusals come after the good save, and the values read below are still
  // those of the first step.
  const Step steps[] = {
      {"save_plan_vs_actual", R"({"settings":["2026-03-01",0.02]})", "null"},
      {"save_plan_vs_actual", R"({"settings":{"start":"2026-03-01","inflation":"abc"}})",
       "! invalid args `settings` for command `save_plan_vs_actual`: invalid type: string "
       "\"abc\", expected f64"},
      {"save_plan_vs_actual", R"({"settings":["2026-03-01",0.02,1]})",
       "! invalid args `settings` for command `save_plan_vs_actual`: invalid length 3, expected "
       "fewer elements in array"},
  };
  run(steps);
  const auto pva = value("plan_vs_actual");
  EXPECT_EQ(pva["start"], "2026-03-01");
  // Tells a start day the user saved from one the program fell back on, which another test sees as
  // "today".
  EXPECT_EQ(pva["startSource"], "chosen");
  EXPECT_EQ(pva["inflation"], 0.02);
}

TEST_F(PlanPageCommands, ThePlanFile) {
  // Valid JSON is not enough: an empty object is refused as well.
  EXPECT_EQ(answer("import_plan_file", R"({"text":"{}"})"), "! That isn't a Marlow plan file.");
  const auto text = value("export_plan_file");
  ASSERT_TRUE(text.is_string());
  // Exporting works on the example household and must not save it; only the import below turns it
  // into a saved one.
  EXPECT_EQ(answer("household_is_saved"), "false");
  // The exported text is itself full of quotes, so the arguments are built as JSON, which escapes
  // them; pasting the text into a literal would break it.
  const nlohmann::json args = {{"text", text}};
  EXPECT_EQ(answer("import_plan_file", args.dump()), R"({"people":1,"holdings":0})");
  EXPECT_EQ(answer("household_is_saved"), "true");
}

TEST_F(PlanPageCommands, VariationsOfTheViewedPlan) {
  // The example household's first person retires at 62: the assumed path falls from 90% at 42
  // to 40% at 72, and is not switched on in the reply.
  const auto glide = value("glide_path");
  // Searches the raw answer, because the order of the fields is part of what is checked and the
  // parsed value would not show it.
  EXPECT_NE(
      answer("glide_path")
          .find(
              R"({"glide":{"on":false,"startStockBp":9000,"endStockBp":4000,"startAge":42,"endAge":72},"assumed":true,)"),
      std::string::npos);
  EXPECT_EQ(glide["assumed"], true);
  EXPECT_EQ(glide["example"], true);
  // The two results are compared even while the path is switched off, so the page can show what it
  // would change.
  EXPECT_NE(glide["fixed"], glide["glided"]);
  // 12000 basis points are 120 percent, above the limit for a stock share.
  EXPECT_EQ(answer("glide_path", R"({"glide":[true,12000,4000,40,70]})"),
            "! Stock shares should be between 0 and 100 percent.");
  const auto law = value("tax_law");
  // With no law saved, a preset is assumed for the comparison, but it stays switched off in the
  // reply.
  EXPECT_EQ(law["taxLaw"]["preset"], "higher");
  EXPECT_EQ(law["assumed"], true);
  EXPECT_EQ(law["taxLaw"]["on"], false);
  EXPECT_EQ(law["todayRates"].size(), law["changedRates"].size());
  EXPECT_EQ(law["presets"].size(), 3u);

  // Saving the path goes into the viewed plan only.
  EXPECT_EQ(answer("new_plan", R"({"name":"Glide"})").substr(0, 7), R"({"id":1)");
  // The array is read by position: on, stock share at the start and at the end, then the two ages.
  // The household read next shows the same values by name.
  EXPECT_EQ(answer("save_glide_path", R"({"glide":[true,8000,3000,45,70]})"), "null");
  EXPECT_EQ(value("household")["glide"],
            nlohmann::json::parse(
                R"({"on":true,"startStockBp":8000,"endStockBp":3000,"startAge":45,"endAge":70})"));
  // Without an id this goes back from the new plan to the main one, whose household must not have
  // received the path.
  EXPECT_EQ(answer("set_active_plan", "{}"), "null");
  EXPECT_FALSE(value("household").contains("glide"));
  // 20000 basis points are +200 percent, beyond the upper limit of +100.
  EXPECT_EQ(
      answer(
          "save_tax_law",
          R"({"law":{"on":true,"preset":"","fromYear":2030,"rateChangeBp":20000,"pre2018Rates":false,"deductionChangeBp":0}})"),
      "! Rate change should be between -50% and +100%.");

  const auto when = value("retire_when", R"({"target":1.0})");
  // A target of 1.0 is lowered to 0.99 and not refused, and the reply gives the target really
  // used.
  EXPECT_EQ(when["target"], 0.99);
  // This is the age at which the plan has the person retire, not how old the person is; the first
  // try below starts at 44.
  EXPECT_EQ(when["currentAge"], 62);
  ASSERT_FALSE(when["tries"].empty());
  EXPECT_EQ(when["tries"][0]["age"], 44);  // today's age on the fixed clock
  // The scan stops at the first age that reaches the target, or runs to 75.
  EXPECT_EQ(when["tries"].back()["age"], when["age"].is_null() ? nlohmann::json(75) : when["age"]);
}

TEST_F(PlanPageCommands, CheckRefineAndPick) {
  const auto check = value("plan_check");
  // The household comes first among the gaps because nothing but the example is there yet.
  EXPECT_EQ(check["gaps"][0]["key"], "household");
  EXPECT_EQ(check["complete"], false);
  const auto page = value("refine_plan");
  EXPECT_EQ(page["example"], true);
  // Remembered before anything is kept, so the next check does not depend on how many values the
  // example has.
  const auto to_review = page["toReview"].get<int>();
  // Keeping answers the page rebuilt, not null.
  const auto kept = value("keep_assumption", R"({"key":"leftover"})");
  EXPECT_EQ(kept["toReview"].get<int>(), to_review - 1);
  EXPECT_EQ(value("keep_all_assumptions")["toReview"], 0);
  // A key the plan does not have is refused, even though the list to review is already empty.
  EXPECT_EQ(answer("keep_assumption", R"({"key":"nothing"})"),
            "! That value is no longer in the plan.");
  const auto rows = value("assumptions");
  ASSERT_TRUE(rows.is_array());
  EXPECT_EQ(rows[0]["key"], "horizon_age");
  // Taken from the answer, so the test holds for whatever wording the first option has.
  const std::string label = rows[0]["options"][0]["label"];
  const auto household =
      value("set_pick", nlohmann::json{{"key", "horizon_age"}, {"label", label}}.dump());
  EXPECT_EQ(household["picks"]["horizon_age"], label);
  // The list is read afresh, which shows that the pick was stored and not only returned by
  // set_pick.
  EXPECT_EQ(value("assumptions")[0]["picked"], true);
}

TEST_F(PlanPageCommands, TheBooksInThePlan) {
  // Each refusal names what the user has to do first; the books here have neither spending nor the
  // business setting.
  const Step steps[] = {
      {"use_books_spending", "{}", "! Import a statement first, so there is spending to use."},
      {"use_books_business", "{}", "! Turn on \"I have a business\" in Settings first."},
  };
  run(steps);
  // This local hides the fixture's member of the same name for the rest of the test.
  const auto books = value("plan_from_books");
  // The period begins twelve months before March 2026, the current month on the fixed clock.
  EXPECT_EQ(books["from"], "2025-03-01");
  // Null and not 0: without statements the spending is unknown, which is different from having
  // spent nothing.
  EXPECT_TRUE(books["spendingCents"].is_null());
  const auto prefill = value("interview_prefill");
  EXPECT_EQ(prefill["accounts"].size(), 0u);
  EXPECT_TRUE(prefill["spendingCents"].is_null());
}

TEST_F(PlanPageCommands, ProgressAndTheJournal) {
  // Order matters: progress answers null until start_progress has run. The note goes in with
  // spaces around it and is read back as "first" below. The start in 2027 lies after the fixed
  // clock's day and is refused, so the save after it stores only the inflation, with no chosen
  // start.
  const Step steps[] = {
      {"progress", "{}", "null"},
      {"add_journal_entry", R"({"date":"March","savingsCents":1,"note":""})",
       "! Enter the date as year-month-day."},
      {"add_journal_entry", R"({"date":"2026-03-01","savingsCents":100,"note":" first "})", "null"},
      {"save_plan_vs_actual", R"({"settings":{"start":"2027-01-01","inflation":null}})",
       "! Start date: pick a day that has already happened."},
      {"save_plan_vs_actual", R"({"settings":{"start":null,"inflation":0.03}})", "null"},
      {"start_progress", "{}", "null"},
  };
  run(steps);
  // Not a whole number of cents: refused before anything is read.
  const std::string half =
      answer("add_journal_entry", R"({"date":"2026-03-02","savingsCents":12.5,"note":""})");
  // Only the mark of an error and the name of the field are checked, not the whole wording.
  EXPECT_EQ(half.rfind("! ", 0), 0u) << half;
  EXPECT_NE(half.find("savingsCents"), std::string::npos) << half;
  const auto report = value("progress");
  // Starting to track records the first point at once.
  EXPECT_EQ(report["points"].size(), 1u);
  EXPECT_EQ(report["journal"][0]["note"], "first");
  const auto pva = value("plan_vs_actual");
  EXPECT_EQ(pva["startSource"], "today");  // tracking's day counts only once the books hold lines
  EXPECT_EQ(pva["inflation"], 0.03);
  ASSERT_EQ(pva["checkIns"].size(), 0u);  // the reading is before the start
  // An entry is found by its date alone, so no other key is passed.
  EXPECT_EQ(answer("remove_journal_entry", R"({"date":"2026-03-01"})"), "null");
  EXPECT_EQ(answer("stop_progress"), "null");
  // After stopping, the answer is null again, the same as before tracking began.
  EXPECT_EQ(answer("progress"), "null");
}

}  // namespace
}  // namespace marlow_desktop_lib
