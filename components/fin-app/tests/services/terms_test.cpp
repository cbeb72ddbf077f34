// Accepting the terms of use and reading back what was accepted.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.hpp"
#include "fin_app/services/terms.hpp"

namespace fin_app::testing {
namespace {

// Compares an acceptance as its JSON text, so member names and their order are checked along with
// the values.
std::string shown(const terms::TermsAcceptance& t) {
  return fin_core::json::write(terms::to_json(t));
}
// "none" keeps a missing acceptance apart from a failed read, which would show its error text
// instead.
std::string shown_optional(const std::optional<terms::TermsAcceptance>& t) {
  return t ? shown(*t) : "none";
}

using TermsTest = AppTest;

TEST_F(TermsTest, AcceptStoresTheTrimmedVersionWithToday) {
  const std::string longest(64, 'v');
  // The order matters: the 64-character version is the last one accepted, so the stored value
  // checked after the loop is that one. One more character, 65 in all, is refused, and so is a
  // version that is empty once trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"  2026-01 \t", R"({"version":"2026-01","acceptedOn":"2026-03-15"})"},
      {longest, R"({"version":")" + longest + R"(","acceptedOn":"2026-03-15"})"},
      {longest + "v", "That terms version isn't valid."},
      {"   ", "That terms version isn't valid."},
  };
  for (const auto& [version, want] : cases) {
    SCOPED_TRACE(version);
    EXPECT_EQ(outcome(fin_app::terms::accept_terms(*app, version), shown), want);
  }
  // The refusals wrote nothing over the last acceptance.
  EXPECT_EQ(setting(terms::kSetting),
            R"({"version":")" + longest + R"(","acceptedOn":"2026-03-15"})");
}

TEST_F(TermsTest, AcceptanceReadsBackOrIsNone) {
  // Nothing has been stored yet, and that is an ordinary answer, not an error.
  EXPECT_EQ(outcome(fin_app::terms::terms_acceptance(*app), shown_optional), "none");
  // An unknown member is ignored, and a two-item array is read by position as version and date.
  // Text that isn't JSON, a missing date and a version given as a number each read as no
  // acceptance.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"version":"3","acceptedOn":"2026-01-02","x":1})",
       R"({"version":"3","acceptedOn":"2026-01-02"})"},
      {R"(["4","2026-01-03"])", R"({"version":"4","acceptedOn":"2026-01-03"})"},
      {"not json", "none"},
      {R"({"version":"3"})", "none"},
      {R"({"version":3,"acceptedOn":"2026-01-02"})", "none"},
  };
  for (const auto& [stored, want] : cases) {
    SCOPED_TRACE(stored);
    set(terms::kSetting, stored);
    EXPECT_EQ(outcome(fin_app::terms::terms_acceptance(*app), shown_optional), want);
  }
}

}  // namespace
}  // namespace fin_app::testing
