// The process's usage counter: counting, the usage file, and the daily report to a fake
// feedback service.
#include "fin_service/usage_report.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/testing/temp_folder.hpp"
#include "fin_net/curl_client.hpp"

namespace {

using namespace fin_service::usage;
using fin_core::testing::read_file;
using fin_core::testing::write_file;
using namespace std::chrono_literals;

// Runs a Counter against a temporary folder, a clock fixed on this day and a fake HTTP service.
// Commands become counts in memory once start() has named a folder, save() writes them to
// usage.json, and send_if_due() posts them and clears them when delivered. The fixture supplies
// the folder, clock, service and client, and each test builds its own Counter. Expected dates such
// as 2026-03-31 and week 2026-W14 follow from this constant, so changing it means changing them
// too.
constexpr auto march_31 = std::chrono::sys_days(std::chrono::year(2026) / 3 / 31);

class UsageCounterTest : public ::testing::Test {
 protected:
  UsageCounterTest() : clock_(march_31, march_31 + 10h) {}

  // Builds a report that may be sent, so a test changes just the one thing it wants to block. The
  // default terms are the oldest accepted date. The base ends in a slash, yet the service must see
  // "/v1/usage" with a single one.
  Counter::Report report(std::optional<std::string> terms = "2026-12-05") {
    return {Facts{"0.5.1", "linux", "x86_64", {}}, service_.base() + "/", [terms] { return terms; },
            false};
  }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : service_.received()) out.push_back(r.path);
    return out;
  }

  // Members are built in this order and destroyed in reverse, so no_proxy_ is in place for the
  // whole life of client_.
  fin_net::testing::NoProxy no_proxy_;
  fin_core::testing::TempFolder data_;
  fin_core::FixedClock clock_;
  fin_service::testing::FakeService service_;
  fin_net::CurlClient client_;
};

TEST_F(UsageCounterTest, CountsOnlyAfterStartAndSavesThroughTheFileWriter) {
  Counter counter(clock_);
  counter.count("accounts");
  counter.save();
  EXPECT_EQ(counter.state(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(data_ / "usage.json"));

  counter.start(data_.path());
  counter.count("accounts");
  counter.count("client_log");
  counter.count("close_month");
  counter.start(data_ / "elsewhere");  // the first folder stays
  counter.save();
  const auto saved = from_text(read_file(data_ / "usage.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, *counter.state());
  EXPECT_EQ(saved->first_day, "2026-03-31");
  EXPECT_EQ(saved->counts.at("marlow.accounts.view"), (Counts{1, 0, 0}));
  EXPECT_EQ(saved->last_used.at("marlow.month.close"), "2026-03-31");
  EXPECT_EQ(saved->counts.size(), 2u);
  struct stat st {};
  ASSERT_EQ(::stat((data_ / "usage.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A write that fails part way leaves the saved file whole.
  const std::string before = read_file(data_ / "usage.json");
  // Makes the state in memory differ from the file; otherwise a save that went through would write
  // the same text and the comparison below would prove nothing.
  counter.count("accounts");
  for (const auto step :
       {fin_core::FileStep::Write, fin_core::FileStep::Fsync, fin_core::FileStep::Rename}) {
    fin_core::fail_file_step_for_tests(step, 1);
    counter.save();
    fin_core::fail_file_step_for_tests(step, 0);
    EXPECT_EQ(read_file(data_ / "usage.json"), before);
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(data_.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary left behind
}

TEST_F(UsageCounterTest, AnUnreadableFileGivesAFreshStateOfToday) {
  // An empty object is readable, so its missing first_day stays none instead of becoming today. A
  // repeated key makes the whole file unreadable, and the state then starts afresh on the clock's
  // day.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"first_day":"2025-01-01"})", "2025-01-01"},
      {"{}", std::nullopt},
      {R"({"first_day":"2025-01-01","first_day":"2025-01-02"})", "2026-03-31"},
      {"not json", "2026-03-31"},
  };
  for (const auto& [text, first_day] : cases) {
    SCOPED_TRACE(text);
    write_file(data_ / "usage.json", text);
    Counter counter(clock_);
    counter.start(data_.path());
    EXPECT_EQ(counter.state()->first_day, first_day);
    EXPECT_EQ(read_file(data_ / "usage.json"), text);  // untouched until the next save
  }
}

TEST_F(UsageCounterTest, SendsOneReportADayAndKeepsTheCountsWhenItFails) {
  Counter counter(clock_);
  counter.start(data_.path());
  counter.count("close_month");

  // No accepted terms, or too old ones, or the maker's own computer: nothing is sent.
  counter.send_if_due(client_, report(std::nullopt));
  counter.send_if_due(client_, report("2026-12"));
  // These terms would allow sending, so our_machine alone has to stop it.
  Counter::Report ours = report();
  ours.our_machine = true;
  counter.send_if_due(client_, ours);
  EXPECT_EQ(paths(), std::vector<std::string>{});

  // A failing service, or none, keeps the counts for the next attempt.
  service_.answer(500);
  counter.send_if_due(client_, report());
  Counter::Report closed = report();
  closed.service_base = "http://127.0.0.1:" + std::to_string(fin_net::testing::closed_port());
  counter.send_if_due(client_, closed);
  EXPECT_EQ(counter.state()->counts.size(), 1u);
  // A failure must not set the day of the last report, or the retry below would be held back until
  // tomorrow.
  EXPECT_EQ(counter.state()->last_sent, std::nullopt);

  service_.answer(200, "{}");
  counter.send_if_due(client_, report());
  const auto got = service_.received();
  // The attempts answered 500 and 200; the one to the closed port never reached this service.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got.back().path, "/v1/usage");
  EXPECT_EQ(got.back().header("content-type"), "application/json");
  EXPECT_EQ(got.back().header("x-bw-signature"), "(none)");  // reports are not signed
  // Keys come in alphabetical order. Kinds with a zero count are left out, and so is "errors"
  // while there are none.
  EXPECT_EQ(
      got.back().body,
      R"({"app":"marlow","arch":"x86_64","features":{"marlow.month.close":{"used":1}},)"
      R"("install_week":"2026-W14","os":"linux","settings":{},"used_30d":["marlow.month.close"],)"
      R"("used_7d":["marlow.month.close"],"version":"0.5.1"})");
  EXPECT_TRUE(counter.state()->counts.empty());
  EXPECT_EQ(from_text(read_file(data_ / "usage.json"))->last_sent, "2026-03-31");  // saved at once

  // Delivered today: no second report until the UTC day changes.
  counter.count("close_month");
  clock_.set_now(march_31 + 23h + 59min);
  counter.send_if_due(client_, report());
  EXPECT_EQ(service_.received().size(), 2u);
  clock_.set_now(march_31 + 24h + 1min);
  service_.answer(400, R"({"error":"malformed"})");  // a refused report counts as delivered
  // Unlike the 500 above, a 400 clears the counts and sets last_sent, so a report the service will
  // not take is not sent again.
  counter.send_if_due(client_, report());
  EXPECT_EQ(service_.received().size(), 3u);
  EXPECT_EQ(counter.state()->last_sent, "2026-04-01");
  EXPECT_TRUE(counter.state()->counts.empty());
}

}  // namespace
