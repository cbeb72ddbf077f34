// The Plan page's commands: the glide path, the tax law, retire-when, the mortgage offset and
// last year's tax, through the dispatcher.
#include <gtest/gtest.h>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

class PlanPageCommands : public CommandsTest {};

TEST_F(PlanPageCommands, LastYearsTaxAndTheOffset) {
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
  const auto none =
      value("mortgage_offset",
            R"({"balanceCents":20000000,"rateBp":600,"yearsLeft":25,"offsetCents":-5})");
  EXPECT_EQ(none["monthsWith"], none["monthsWithout"]);
  EXPECT_EQ(none["interestSavedCents"], 0);
  const auto some =
      value("mortgage_offset",
            R"({"balanceCents":20000000,"rateBp":600,"yearsLeft":25,"offsetCents":5000000})");
  EXPECT_LT(some["monthsWith"].get<int>(), some["monthsWithout"].get<int>());
  EXPECT_EQ(some["interestSavedCents"].get<std::int64_t>(),
            some["interestWithoutCents"].get<std::int64_t>() -
                some["interestWithCents"].get<std::int64_t>());
}

TEST_F(PlanPageCommands, ThePlanFile) {
  EXPECT_EQ(answer("import_plan_file", R"({"text":"{}"})"), "! That isn't a Marlow plan file.");
  const auto text = value("export_plan_file");
  ASSERT_TRUE(text.is_string());
  EXPECT_EQ(answer("household_is_saved"), "false");
  const nlohmann::json args = {{"text", text}};
  EXPECT_EQ(answer("import_plan_file", args.dump()), R"({"people":1,"holdings":0})");
  EXPECT_EQ(answer("household_is_saved"), "true");
}

TEST_F(PlanPageCommands, VariationsOfTheViewedPlan) {
  // The example household's first person retires at 62: the assumed path falls from 90% at 42
  // to 40% at 72, and is not switched on in the reply.
  const auto glide = value("glide_path");
  EXPECT_NE(
      answer("glide_path")
          .find(
              R"({"glide":{"on":false,"startStockBp":9000,"endStockBp":4000,"startAge":42,"endAge":72},"assumed":true,)"),
      std::string::npos);
  EXPECT_EQ(glide["assumed"], true);
  EXPECT_EQ(glide["example"], true);
  EXPECT_NE(glide["fixed"], glide["glided"]);
  EXPECT_EQ(answer("glide_path", R"({"glide":[true,12000,4000,40,70]})"),
            "! Stock shares should be between 0 and 100 percent.");
  const auto law = value("tax_law");
  EXPECT_EQ(law["taxLaw"]["preset"], "higher");
  EXPECT_EQ(law["assumed"], true);
  EXPECT_EQ(law["taxLaw"]["on"], false);
  EXPECT_EQ(law["todayRates"].size(), law["changedRates"].size());
  EXPECT_EQ(law["presets"].size(), 3u);

  // Saving the path goes into the viewed plan only.
  EXPECT_EQ(answer("new_plan", R"({"name":"Glide"})").substr(0, 7), R"({"id":1)");
  EXPECT_EQ(answer("save_glide_path", R"({"glide":[true,8000,3000,45,70]})"), "null");
  EXPECT_EQ(value("household")["glide"],
            nlohmann::json::parse(
                R"({"on":true,"startStockBp":8000,"endStockBp":3000,"startAge":45,"endAge":70})"));
  EXPECT_EQ(answer("set_active_plan", "{}"), "null");
  EXPECT_FALSE(value("household").contains("glide"));
  EXPECT_EQ(
      answer(
          "save_tax_law",
          R"({"law":{"on":true,"preset":"","fromYear":2030,"rateChangeBp":20000,"pre2018Rates":false,"deductionChangeBp":0}})"),
      "! Rate change should be between -50% and +100%.");

  const auto when = value("retire_when", R"({"target":1.0})");
  EXPECT_EQ(when["target"], 0.99);
  EXPECT_EQ(when["currentAge"], 62);
  ASSERT_FALSE(when["tries"].empty());
  EXPECT_EQ(when["tries"][0]["age"], 44);  // today's age on the fixed clock
  // The scan stops at the first age that reaches the target, or runs to 75.
  EXPECT_EQ(when["tries"].back()["age"], when["age"].is_null() ? nlohmann::json(75) : when["age"]);
}

}  // namespace
}  // namespace marlow_desktop_lib
