// The usage model: the command table, marking uses, the usage file and the report.
#include "fin_service/usage.hpp"

#include <gtest/gtest.h>

#include <set>

#include "fin_core/testing/temp_folder.hpp"
#include "usage_table.hpp"

namespace {

using namespace fin_service::usage;
using nlohmann::json;

// Checks the usage model with literal dates, without a Counter or a service. A command name is
// looked up to give a feature and a kind of use, State::mark() adds that to the counts, to_text()
// and from_text() carry the state to and from its file, summary() turns it into the report, and
// sent() clears what was delivered. Further tests cover the date arithmetic, the terms check and
// the mark in the home folder. That last test changes environment variables of the whole process.
TEST(UsageTable, EveryCommandOnceOntoTheCatalogueInItsOrder) {
  const auto features = table::features();
  const auto commands = table::commands();
  EXPECT_EQ(features.size(), 82u);
  EXPECT_EQ(commands.size(), 121u);
  // A set drops duplicates, so equal sizes mean no feature is listed twice.
  EXPECT_EQ(std::set<std::string_view>(features.begin(), features.end()).size(), features.size());
  std::set<std::string_view> names;
  std::set<std::size_t> counted;
  std::size_t previous = 0;
  for (const auto& e : commands) {
    SCOPED_TRACE(std::string(e.command));
    EXPECT_TRUE(names.insert(e.command).second);
    // The bounds are met exactly: "ask" has 3 characters and "export_household_workbook" has 25. A
    // shorter or longer command needs them changed.
    EXPECT_GE(e.command.size(), 3u);
    EXPECT_LE(e.command.size(), 25u);
    EXPECT_GE(e.feature, previous);  // grouped by feature, in catalogue order
    previous = e.feature;
    // e.feature is an index into features, so collecting the distinct indexes shows below whether
    // some feature has no command.
    counted.insert(e.feature);
    // The fast lookup finds every row.
    const auto hit = command_feature(e.command);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->feature, features[e.feature]);
    EXPECT_EQ(hit->kind, e.kind);
  }
  EXPECT_EQ(counted.size(), features.size());  // every feature has a command
  for (const auto f : features) EXPECT_EQ(f.rfind("marlow.", 0), 0u) << f;
}

TEST(UsageTable, LooksUpWholeNamesOnly) {
  // The misses are near ones: another case, a trailing space, a letter too few or too many, and
  // "ask" with a NUL byte counted in its length. Their kind is a filler that is not compared.
  const std::tuple<std::string_view, std::optional<std::string_view>, UseKind> cases[] = {
      {"accounts", "marlow.accounts.view", UseKind::Opened},
      {"close_month", "marlow.month.close", UseKind::Used},
      {"reopen_month", "marlow.month.close", UseKind::Abandoned},
      {"ask", "marlow.chat.ask", UseKind::Used},
      {"export_transactions_xlsx", "marlow.export.transactions", UseKind::Used},
      {"export_household_workbook", "marlow.export.workbook", UseKind::Used},
      {"client_log", std::nullopt, UseKind::Used},
      {"", std::nullopt, UseKind::Used},
      {"Accounts", std::nullopt, UseKind::Used},
      {"accounts ", std::nullopt, UseKind::Used},
      {"account", std::nullopt, UseKind::Used},
      {"export_household_workbooks", std::nullopt, UseKind::Used},
      {std::string_view("ask\0", 4), std::nullopt, UseKind::Used},
  };
  for (const auto& [name, feature, kind] : cases) {
    SCOPED_TRACE(std::string(name));
    const auto hit = command_feature(name);
    // Stops the case on a mismatch, so feature is known to hold a value where it is dereferenced
    // below.
    ASSERT_EQ(hit.has_value(), feature.has_value());
    if (hit) {
      EXPECT_EQ(hit->feature, *feature);
      EXPECT_EQ(hit->kind, kind);
    }
  }
}

TEST(UsageState, MarksUsesAndForgetsThemAfterADeliveredReport) {
  State s = fresh_state("2026-03-01");
  s.mark("marlow.month.close", UseKind::Abandoned, "2026-03-01");
  s.mark("marlow.month.close", UseKind::Used, "2026-03-02");
  s.mark("marlow.accounts.view", UseKind::Opened, "2026-03-02");
  s.mark("marlow.not.a.feature", UseKind::Used, "2026-03-02");
  EXPECT_EQ(s.counts.size(), 2u);
  // The order is opened, used, abandoned.
  EXPECT_EQ(s.counts["marlow.month.close"], (Counts{0, 1, 1}));
  // Opening a view is counted but sets no last-used day, so marlow.accounts.view is absent here.
  EXPECT_EQ(s.last_used,
            (std::map<std::string, std::string>{{"marlow.month.close", "2026-03-02"}}));

  // A full counter stays at its largest value; wrapping round would turn it into 0.
  s.counts["marlow.accounts.view"].opened = UINT32_MAX;
  s.mark("marlow.accounts.view", UseKind::Opened, "2026-03-02");
  EXPECT_EQ(s.counts["marlow.accounts.view"].opened, UINT32_MAX);

  // sent() on 2026-03-31 keeps the last 30 days. 2026-03-01 is exactly 30 days back and is
  // dropped, while 2026-03-02 is 29 days back and stays.
  s.last_used = {{"a", "2026-03-01"}, {"b", "2026-03-02"}};
  s.errors = {{"e", 3}};
  s.sent("2026-03-31");
  EXPECT_EQ(s.last_sent, "2026-03-31");
  EXPECT_TRUE(s.counts.empty());
  EXPECT_TRUE(s.errors.empty());
  EXPECT_EQ(s.last_used, (std::map<std::string, std::string>{{"b", "2026-03-02"}}));
  EXPECT_EQ(s.first_day, "2026-03-01");

  // Without a readable day there is no cutoff, so even a very old entry is kept.
  s.last_used = {{"a", "2020-01-01"}};
  s.sent("not a day");
  EXPECT_EQ(s.last_used.size(), 1u);
}

TEST(UsageFile, WritesTheFixedFormAndReadsItBack) {
  State s = fresh_state("2026-03-02");
  s.mark("marlow.accounts.view", UseKind::Opened, "2026-03-02");
  // The file has its own fixed key order and writes absent values as null, whereas the report
  // sorts its keys and omits them.
  EXPECT_EQ(
      to_text(s),
      R"({"first_day":"2026-03-02","last_sent":null,"runs_counted_to":null,)"
      R"("counts":{"marlow.accounts.view":{"opened":1,"used":0,"abandoned":0}},"last_used":{},"errors":{}})");
  s.runs_counted_to = -7;
  s.errors["x"] = 2;
  s.mark("marlow.help.log", UseKind::Used, "2026-03-03");
  s.sent("2026-03-04");
  s.mark("marlow.help.log", UseKind::Used, "2026-03-05");
  // The state compared has a negative runs_counted_to, a last_sent day and a use marked after the
  // delivery.
  EXPECT_EQ(from_text(to_text(s)), s);

  // Reading is lenient about what is absent or unknown: missing counts become 0 and the "future"
  // key is dropped. It is strict about the rest: a repeated key at either depth, a wrong type, a
  // negative or fractional count, or 4294967296, one past the 32-bit limit, rejects the whole
  // text.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      // text, its state written again (or none when unreadable)
      {"{}",
       R"({"first_day":null,"last_sent":null,"runs_counted_to":null,"counts":{},"last_used":{},"errors":{}})"},
      {R"({"first_day":"2026-01-01","future":[1,2],"counts":{"marlow.help.log":{"used":2}}})",
       R"({"first_day":"2026-01-01","last_sent":null,"runs_counted_to":null,"counts":{"marlow.help.log":{"opened":0,"used":2,"abandoned":0}},"last_used":{},"errors":{}})"},
      {R"({"first_day":"2026-01-01","first_day":"2026-01-02"})", std::nullopt},
      {R"({"counts":{"a":{"used":1,"used":2}}})", std::nullopt},
      {R"({"first_day":20260101})", std::nullopt},
      {R"({"counts":{"a":{"used":-1}}})", std::nullopt},
      {R"({"counts":{"a":{"used":4294967296}}})", std::nullopt},
      {R"({"counts":{"a":{"used":1.5}}})", std::nullopt},
      {R"({"last_used":{"a":1}})", std::nullopt},
      {R"({"runs_counted_to":"3"})", std::nullopt},
      {"[]", std::nullopt},
      {"{\"first_day\":", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto got = from_text(text);
    EXPECT_EQ(got ? std::optional<std::string>(to_text(*got)) : std::nullopt, want);
  }
}

TEST(UsageReport, HoldsOnlyItsMembers) {
  State s = fresh_state("2027-01-01");
  s.counts["marlow.help.log"] = {0, 2, 0};
  s.counts["marlow.bank.sync"] = {0, 0, 0};  // possible from an edited file: left out
  s.counts["marlow.month.close"] = {1, 0, 3};
  // With today at 2026-03-31 a day counts only if it is later than today minus 7 or 30. So
  // 2026-03-24 misses the 7-day list but makes the 30-day one, 2026-03-25 is in both, and
  // 2026-03-01 is in neither.
  s.last_used = {
      {"marlow.a", "2026-03-24"}, {"marlow.b", "2026-03-25"}, {"marlow.c", "2026-03-01"}};
  const Facts facts{"0.5.1", "linux", "x86_64", {}};
  EXPECT_EQ(
      summary(s, facts, "2026-03-31").dump(),
      R"({"app":"marlow","arch":"x86_64","features":{"marlow.help.log":{"used":2},)"
      R"("marlow.month.close":{"abandoned":3,"opened":1}},"install_week":"2026-W53","os":"linux",)"
      R"("settings":{},"used_30d":["marlow.a","marlow.b"],"used_7d":["marlow.b"],"version":"0.5.1"})");

  s.errors["timeout"] = 4;
  // A first day that is not a date has no week, so install_week is left out of the report, as arch
  // is when it is none.
  s.first_day = "someday";
  const json r = summary(s, Facts{"0.5.1", "linux", std::nullopt, {}}, "not a day");
  std::set<std::string> keys;
  for (const auto& [k, v] : r.items()) keys.insert(k);
  EXPECT_EQ(keys, (std::set<std::string>{"app", "errors", "features", "os", "settings", "used_30d",
                                         "used_7d", "version"}));
  EXPECT_EQ(r["used_7d"].size(), 3u);  // all names when today is not a date

  const Facts here = this_computer("0.5.1");
  EXPECT_EQ(here.os, "linux");
  EXPECT_TRUE(here.arch && !here.arch->empty() && *here.arch != "unknown");
}

TEST(UsageDays, InstallWeekDaysBeforeAndTheTermsThatAllowReports) {
  // Weeks are ISO weeks, whose year can differ from the calendar year: 2027-01-01 is a Friday in
  // the week that began on Monday 2026-12-28, hence 2026-W53. Impossible dates and unpadded ones
  // give none.
  const std::pair<const char*, std::optional<std::string>> weeks[] = {
      {"2026-01-01", "2026-W01"},   {"2027-01-01", "2026-W53"}, {"2026-02-15", "2026-W07"},
      {"2026-02-30", std::nullopt}, {"2026-3-1", std::nullopt},
  };
  for (const auto& [day, want] : weeks) {
    SCOPED_TRACE(day);
    EXPECT_EQ(install_week(day), want);
  }
  EXPECT_EQ(days_before("2026-03-31", 30), "2026-03-01");
  // Steps back over a month end; 2026 is not a leap year.
  EXPECT_EQ(days_before("2026-03-01", 1), "2026-02-28");
  EXPECT_EQ(days_before("March", 1), std::nullopt);
  // Reads the real clock, so only the length of YYYY-MM-DD can be checked.
  EXPECT_EQ(today_utc().size(), 10u);

  // The first accepted version is 2026-12-05 itself. A version without a day is refused even
  // though its month matches.
  const std::pair<std::optional<std::string>, bool> terms[] = {
      {"2026-12-05", true}, {"2027-01-10", true},  {"2026-12-04", false},
      {"2026-12", false},   {std::nullopt, false},
  };
  for (const auto& [version, allowed] : terms) {
    SCOPED_TRACE(version.value_or("(none)"));
    EXPECT_EQ(terms_allow_reports(version), allowed);
  }
}

TEST(UsageMachine, TheMakersComputersAreKnownByAMarkInTheHomeFolder) {
  fin_core::testing::TempFolder home;
  fin_core::testing::TempFolder other;
  fin_core::testing::write_file(home / ".wrenfold-internal", "");
  EXPECT_TRUE(our_machine_in(home.path()));
  EXPECT_FALSE(our_machine_in(other.path()));

  const char* saved_home = std::getenv("HOME");
  // Copied because the pointer from getenv may no longer be valid once the environment is changed.
  const std::string kept = saved_home != nullptr ? saved_home : "";
  ::unsetenv("HOME");
  ::setenv("USERPROFILE", home.path().c_str(), 1);
  // With HOME unset, the folder comes from USERPROFILE.
  EXPECT_TRUE(our_machine());
  ::setenv("HOME", other.path().c_str(), 1);
  // USERPROFILE still names the marked folder, so this shows that HOME wins when both are set.
  EXPECT_FALSE(our_machine());
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", "", 1);
  EXPECT_FALSE(our_machine());
  if (saved_home != nullptr) ::setenv("HOME", kept.c_str(), 1);
}

}  // namespace
