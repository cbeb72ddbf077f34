// The tax commands through the dispatcher, JSON in and out.
#include <gtest/gtest.h>

#include <string>

#include "commands_fixture.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Sends the two tax commands through the dispatcher as JSON text and compares the exact JSON or
// error text that comes back. The fixture-based tests go through tables of command, arguments and
// expected answer, where an expectation starting with "! " stands for a refusal. Single calls then
// probe the largest accepted amounts and list length, and the values one step beyond are refused.
// The last test builds its own shell and handler, so it shows the commands working with no books
// in place.
class TaxCommands : public CommandsTest {};

// `n` years of the same income, as the `years` argument.
std::string years(int n, const std::string& agi) {
  // The amount is pasted in as text, so it must already be a valid JSON number. A comma goes
  // before each entry except the first, and n = 0 gives an empty list.
  std::string out = "[";
  for (int i = 0; i < n; ++i)
    out += (i ? "," : "") + std::string("{\"year\":2026,\"agiCents\":") + agi + "}";
  return out + "]";
}

TEST_F(TaxCommands, EstimateTax) {
  // First row in cents: 10000000 less 1610000 untaxed leaves 8390000. Tax is 10% of 1240000, 12%
  // of 3800000 and 22% of 3350000, which is 124000 + 456000 + 737000 = 1317000. With 765000 of
  // FICA the total is 2082000, or 0.2082 of wages. The second row passes the same request as a
  // positional list, with the filing as a map and the state in lower case.
  const Step steps[] = {
      {"estimate_tax", R"({"req":{"wagesCents":10000000,"filing":"single","state":"TX"}})",
       R"({"federalCents":1317000,"stateCents":0,"ficaCents":765000,"totalCents":2082000,"effectiveRate":0.2082,"marginalRate":0.22,"stateIsEstimate":false})"},
      {"estimate_tax", R"({"req":[12000000,{"single":null},"ny"]})",
       R"({"federalCents":1757000,"stateCents":618011,"ficaCents":918000,"totalCents":3293011,"effectiveRate":0.2744175833333333,"marginalRate":0.22,"stateIsEstimate":true})"},
      {"estimate_tax", R"({"req":{"wagesCents":10000000,"filing":"single","state":"zz"}})",
       "! unknown state zz"},
      {"estimate_tax", R"({"req":{"wagesCents":100000000000001,"filing":"single","state":"TX"}})",
       "! That amount is too large."},
      {"estimate_tax", R"({"req":{"wagesCents":-100000000000001,"filing":"single","state":"TX"}})",
       "! That amount is too large."},
      {"estimate_tax",
       R"({"req":{"wagesCents":9223372036854775807,"filing":"single","state":"TX"}})",
       "! That amount is too large."},
      {"estimate_tax", R"({"req":{"wagesCents":10000000,"filing":"single"}})",
       "! invalid args `req` for command `estimate_tax`: missing field `state`"},
      {"estimate_tax", R"({"req":{"wagesCents":10000000,"filing":"Single","state":"TX"}})",
       "! invalid args `req` for command `estimate_tax`: unknown variant `Single`, expected one of "
       "`single`, `married_joint`, `married_separate`, `head_of_household`"},
      {"estimate_tax", "{}",
       "! invalid args `req` for command `estimate_tax`: command estimate_tax missing required key "
       "req"},
  };
  run(steps);
  // At the limit, either way, it answers.
  EXPECT_EQ(value("estimate_tax",
                  R"({"req":{"wagesCents":100000000000000,"filing":"married_joint","state":"CA"}})")
                ["federalCents"],
            36999991025050);
  // Negative wages within the limit are accepted and taxed as zero, not refused.
  EXPECT_EQ(value("estimate_tax",
                  R"({"req":{"wagesCents":-100000000000000,"filing":"single","state":"NY"}})")
                ["totalCents"],
            0);
}

TEST_F(TaxCommands, TaxByRate) {
  // The slices split the whole income, with the untaxed part first at rate 0: 1610000 + 1240000 +
  // 3150000 = 6000000. Tax is 124000 + 378000 = 502000. The year given as [2027,-5] comes back
  // with its income raised to 0, and still lists every rate.
  const Step steps[] = {
      {"tax_by_rate", R"({"filing":"single","years":[{"year":2026,"agiCents":6000000},[2027,-5]]})",
       R"([{"year":2026,"agiCents":6000000,"taxableCents":4390000,"slices":[{"rate":0.0,"cents":1610000},{"rate":0.1,"cents":1240000},{"rate":0.12,"cents":3150000},{"rate":0.22,"cents":0},{"rate":0.24,"cents":0},{"rate":0.32,"cents":0},{"rate":0.35,"cents":0},{"rate":0.37,"cents":0}],"taxCents":502000,"effectiveRate":0.08366666666666667},{"year":2027,"agiCents":0,"taxableCents":0,"slices":[{"rate":0.0,"cents":0},{"rate":0.1,"cents":0},{"rate":0.12,"cents":0},{"rate":0.22,"cents":0},{"rate":0.24,"cents":0},{"rate":0.32,"cents":0},{"rate":0.35,"cents":0},{"rate":0.37,"cents":0}],"taxCents":0,"effectiveRate":0.0}])"},
      {"tax_by_rate", R"({"filing":"head_of_household","years":[]})", "[]"},
      {"tax_by_rate", R"({"filing":"single","years":[{"year":2026,"agiCents":100000000000001}]})",
       "! That amount is too large."},
      {"tax_by_rate", R"({"filing":"single","years":[[2026,1],[2027,-100000000000001]]})",
       "! That amount is too large."},
      {"tax_by_rate", R"({"filing":"single","years":[{"year":2026}]})",
       "! invalid args `years` for command `tax_by_rate`: missing field `agiCents`"},
      {"tax_by_rate", R"({"filing":"widowed","years":[]})",
       "! invalid args `filing` for command `tax_by_rate`: unknown variant `widowed`, expected one "
       "of `single`, `married_joint`, `married_separate`, `head_of_household`"},
      {"tax_by_rate", R"({"filing":"single","years":{}})",
       "! invalid args `years` for command `tax_by_rate`: invalid type: map, expected a sequence"},
      {"tax_by_rate", R"({"years":[]})",
       "! invalid args `filing` for command `tax_by_rate`: command tax_by_rate missing required "
       "key filing"},
  };
  run(steps);
  // Both limits at once: 200 years is the longest list accepted, each holding the largest amount.
  const std::string at_limit =
      R"({"filing":"married_joint","years":)" + years(200, "100000000000000") + "}";
  EXPECT_EQ(value("tax_by_rate", at_limit).size(), 200u);
  const std::string low = R"({"filing":"single","years":)" + years(1, "-100000000000000") + "}";
  EXPECT_EQ(value("tax_by_rate", low)[0]["taxCents"], 0);
  EXPECT_EQ(answer("tax_by_rate", R"({"filing":"single","years":)" + years(201, "0") + "}"),
            "! Too many years at once.");
}

// Neither command needs the books, so they answer before any are placed.
TEST(TaxCommandsWithoutBooks, AnswerWithoutTheApplication) {
  shell::Shell app(std::make_unique<shell::HeadlessLoop>(), {});
  auto handler = command_handler(app);
  const auto answer = [&](std::string_view command, std::string args) {
    auto [responder, reply] = shell::Responder::make();
    // True means the command was recognised; the answer itself arrives through the reply.
    EXPECT_TRUE(handler(command, std::move(args), responder));
    auto got = reply.get();
    return got ? *got : "! " + got.error();
  };
  // Zero wages give an effective rate of 0.0 instead of a division by zero, while the marginal
  // rate is still that of the first taxed slice.
  EXPECT_EQ(
      answer("estimate_tax", R"({"req":{"wagesCents":0,"filing":"single","state":"WA"}})"),
      R"({"federalCents":0,"stateCents":0,"ficaCents":0,"totalCents":0,"effectiveRate":0.0,"marginalRate":0.1,"stateIsEstimate":false})");
  EXPECT_EQ(answer("tax_by_rate", R"({"filing":"single","years":[]})"), "[]");
}

}  // namespace
}  // namespace marlow_desktop_lib
