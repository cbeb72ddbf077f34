// The holding record's JSON form: what reads, with which message, and how it is written.
#include "fin_plan/investments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace fin_plan::investments {
namespace {

// A holding's text read and written again, or the reader's message.
std::string round_trip(std::string_view text) {
  auto value = fin_core::json::parse(text);
  if (!value) return value.error();
  auto h = holding_from_json(*value);
  return h ? fin_core::json::write(to_json(*h)) : h.error();
}

TEST(Holding, ReadsAndWritesInKeyOrder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Defaults for the two keys with defaults; the four optional ones are left out.
      {R"({"name":"Fund","valueCents":100,"class":"stock"})",
       R"({"name":"Fund","valueCents":100,"class":"stock","expenseBp":0,"singleStock":false})"},
      // Keys in any order, unknown keys ignored, null as absent.
      {R"({"priceDay":"2026-01-02","x":1,"ticker":null,"shares":2.5,"priceCents":4000,
           "singleStock":true,"expenseBp":12,"class":"bond","valueCents":-5,"name":" B "})",
       R"({"name":" B ","valueCents":-5,"class":"bond","expenseBp":12,"singleStock":true,)"
       R"("shares":2.5,"priceCents":4000,"priceDay":"2026-01-02"})"},
      // The array form, shorter than nine, and the class as a one-key map.
      {R"(["Cash",7,{"cash":null}])",
       R"({"name":"Cash","valueCents":7,"class":"cash","expenseBp":0,"singleStock":false})"},
      {R"(["T",1,"other",0,false,"VTI",1,2,"d"])",
       R"({"name":"T","valueCents":1,"class":"other","expenseBp":0,"singleStock":false,)"
       R"("ticker":"VTI","shares":1.0,"priceCents":2,"priceDay":"d"})"},
      // Refusals.
      {R"({"valueCents":1,"class":"stock"})", "missing field `name`"},
      {R"(["A",1])", "missing field `class`"},
      {R"(["A",1,"stock",0,false,null,null,null,null,null])",
       "invalid length 10, expected 9 elements"},
      {R"({"name":"A","valueCents":1,"class":"gold"})",
       "unknown variant `gold`, expected one of `stock`, `bond`, `cash`, `other`"},
      {R"({"name":"A","valueCents":1,"class":{"stock":null,"bond":null}})",
       "invalid type for field `class`: expected map with a single key"},
      {R"({"name":"A","valueCents":1,"class":3})",
       "invalid type for field `class`: expected string or map"},
      {R"({"name":"A","valueCents":1.5,"class":"stock"})",
       "invalid type for field `valueCents`: expected an integer"},
      {R"({"name":"A","valueCents":9223372036854775808,"class":"stock"})",
       "invalid type for field `valueCents`: expected an integer"},
      {R"({"name":"A","name":"B","valueCents":1,"class":"stock"})", "duplicate field `name`"},
      {R"("A")", "invalid type: expected struct Holding"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(round_trip(text), want);
  }
}

TEST(Holding, ShareCountThatIsNotFiniteIsWrittenAsNull) {
  Holding h{"A",
            1,
            Class::Stock,
            0,
            false,
            std::nullopt,
            std::numeric_limits<double>::infinity(),
            std::nullopt,
            std::nullopt};
  EXPECT_EQ(fin_core::json::write(to_json(h)),
            R"({"name":"A","valueCents":1,"class":"stock","expenseBp":0,"singleStock":false,)"
            R"("shares":null})");
}

}  // namespace
}  // namespace fin_plan::investments
