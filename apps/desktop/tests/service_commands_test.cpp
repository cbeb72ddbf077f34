// The maker's services from the page: the feedback form's checks, the update commands, the
// service settings of the test set-up, and handing targets to the desktop to open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

#include "commands_fixture.hpp"
#include "fin_app/services/updates.hpp"
#include "open_stand_in.hpp"
#include "open_target.hpp"
#include "services.hpp"
#include "temp_folder.hpp"
#include "updates.hpp"
#include "usage.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;
using testing::TempFolder;

// Puts the build's service settings back after a test changed them.
class ServicesTest : public CommandsTest {
 protected:
  ~ServicesTest() override { services::place(built_); }
  // Read while the fixture is built, before a test body can call place(), so it holds what was in
  // force beforehand. A failed ASSERT still reaches the destructor that puts it back.
  services::Settings built_ = services::current();
};

TEST_F(ServicesTest, FeedbackIsCheckedBeforeAnythingIsSent) {
  const Step steps[] = {
      {"feedback_available", "{}", "true"},
      {"send_feedback", R"({"input":{}})", "! Give a star rating or write a few words."},
      {"send_feedback", R"({"input":{"message":"   "}})",
       "! Give a star rating or write a few words."},
      {"send_feedback", R"({"input":{"rating":6}})", "! Choose from 1 to 5 stars."},
      {"send_feedback", R"({"input":{"rating":4,"email":"not an address"}})",
       "! That email address doesn\u2019t look right. Fix it, clear it, or tick Send anonymously."},
  };
  run(steps);
  // A rating of 6 is read and then fails the star check, but 300 is refused while the arguments
  // are being read, with a different message. rfind(text, 0) == 0 means "starts with", so the rest
  // of that message is free to change.
  EXPECT_EQ(
      answer("send_feedback", R"({"input":{"rating":300}})").rfind("! invalid args `input`", 0),
      0u);
  const std::string long_text(5001, 'x');
  EXPECT_EQ(answer("send_feedback", R"({"input":{"message":")" + long_text + R"("}})"),
            "! Please keep it under 5,000 characters.");
}

TEST_F(ServicesTest, ABuildWithoutUpdatesSaysWhereToDownload) {
  services::Settings none;
  none.download_page = "https://marlow.example/download";
  services::place(none);
  // The order matters: the second update_settings expects the false that set_update_auto_check
  // stored just before it. The switch is kept even while available is false.
  const Step steps[] = {
      {"check_for_update", "{}",
       "! This copy of Marlow was built without updates. Download the newest version from "
       "marlow.example/download."},
      {"pending_update", "{}", "null"},
      {"install_update", "{}", "! No update is waiting. Check for updates first."},
      {"update_settings", "{}", R"({"available":false,"channel":"stable","autoCheck":true})"},
      {"set_update_auto_check", R"({"on":false})",
       R"({"available":false,"channel":"stable","autoCheck":false})"},
      {"update_settings", "{}", R"({"available":false,"channel":"stable","autoCheck":false})"},
      {"set_update_auto_check", R"({"on":true})",
       R"({"available":false,"channel":"stable","autoCheck":true})"},
  };
  run(steps);
}

// The default build names none of the maker's services: each says it can't be reached.
TEST_F(ServicesTest, ABuildWithoutAddressesSaysEachServiceIsOutOfReach) {
  // With no download page set either, the update refusal stops after its first sentence, unlike in
  // the test above. The rating of 4 passes the feedback checks, so that answer comes from the
  // missing service and not from the input.
  services::place(services::Settings{});
  const Step steps[] = {
      {"send_feedback", R"({"input":{"rating":4}})",
       "! Couldn't reach the feedback service. Check your internet connection and try again."},
      {"set_recap_notice", R"({"on":true,"email":"me@example.com"})",
       "! Couldn't reach the email service. Check your internet connection and try again."},
      {"check_for_update", "{}", "! This copy of Marlow was built without updates."},
  };
  run(steps);
}

// Answers the feed's requests from a script, one answer per request.
class ScriptedFeed final : public fin_core::ports::HttpClient {
 public:
  // Each send() takes the front entry, so queue at least as many answers as the code under test
  // will ask for: front() on an empty deque is undefined.
  std::deque<tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError>> answers;
  std::vector<std::string> asked;
  tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError> send(
      const fin_core::ports::HttpRequest& request) override {
    asked.push_back(request.url);
    // Moved out before pop_front(), which destroys the element.
    auto next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
};

fin_core::ports::HttpResponse status(long code, std::string body = {}) {
  fin_core::ports::HttpResponse response;
  response.status = code;
  response.body = std::move(body);
  return response;
}

// A failure to reach the feed or read it keeps the release; a server that answers without a
// release (500, 404, ...) drops it.
TEST_F(ServicesTest, ACheckKeepsWhatItFoundUntilTheServerSaysThereIsNothing) {
  ScriptedFeed feed;
  updates::Setup setup;
  setup.client = &feed;
  // This base ends in a slash and the one in the next test does not; the address expected below
  // still has a single slash before "stable".
  setup.base = "https://updates.example/marlow/";
  setup.key = "a key";
  setup.running_version = "1.0.0";
  const std::string release =
      R"({"version":"9.1.0","notes":"<b>Faster</b> imports","pub_date":"2026-03-01T09:05:00Z",)"
      R"("url":"https://updates.example/marlow-9.1.0.deb","signature":"sig"})";
  // Four answers per status code, eight in all, in the order the loop below uses them: the
  // release, a body that is not JSON, no connection, then the bare status.
  for (const long code : {500L, 404L}) {
    feed.answers.emplace_back(status(200, release));
    feed.answers.emplace_back(status(200, "<html>"));
    feed.answers.emplace_back(tl::unexpected(fin_core::ports::HttpError(
        fin_core::ports::HttpError::Kind::NoAnswer, "connection refused")));
    feed.answers.emplace_back(status(code));
  }

  // The published 2026-03-01T09:05:00Z comes back rewritten: a space for the T, no leading zero on
  // the hour, a fraction and a spelled-out offset.
  const std::string info =
      R"({"version":"9.1.0","notes":"<b>Faster</b> imports","date":"2026-03-01 9:05:00.0 +00:00:00"})";
  const std::string reach =
      "Couldn't reach the update server. Check your internet connection and try again.";
  for (const long code : {500L, 404L}) {
    SCOPED_TRACE(code);
    // The result has two layers: the outer one fails when the feed can't be reached or read, the
    // inner one is empty when the server has no release.
    auto found = updates::check(app, setup, *books, true);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->dump(), info);
    EXPECT_EQ(feed.asked.front(), "https://updates.example/marlow/stable/latest.json");
    EXPECT_EQ(answer("pending_update"), info);

    // First the HTML body under status 200, then the refused connection: both give the same
    // message, and the release found before stays pending.
    for (int failure = 0; failure < 2; ++failure) {
      auto failed = updates::check(app, setup, *books, true);
      ASSERT_FALSE(failed);
      EXPECT_EQ(failed.error(), reach);
      EXPECT_EQ(answer("pending_update"), info);
    }

    auto nothing = updates::check(app, setup, *books, true);
    ASSERT_TRUE(nothing) << nothing.error();
    EXPECT_FALSE(*nothing);
    EXPECT_EQ(answer("pending_update"), "null");
  }
}

TEST_F(ServicesTest, TheUpdateLoopChecksWhenDueAndRetriesAFailureSooner) {
  ScriptedFeed feed;
  updates::Setup setup;
  setup.client = &feed;
  setup.base = "https://updates.example";
  setup.key = "a key";
  setup.running_version = "1.0.0";
  feed.answers.emplace_back(tl::unexpected(fin_core::ports::HttpError(
      fin_core::ports::HttpError::Kind::NoAnswer, "connection refused")));
  feed.answers.emplace_back(status(404));
  // Time moves only in the wait callback and by the 24-hour jump below, so the test does no real
  // waiting and the due times are exact.
  auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(500'000);
  std::vector<long> waits;
  // The loop calls the wait callback before each pass and ends when it returns false. With passes
  // at 5 the sixth wait returns false, which is why six waits are recorded for five passes.
  const auto run = [&](std::size_t passes) {
    waits.clear();
    updates::run_loop(
        app, setup,
        [&](std::chrono::seconds time) {
          waits.push_back(static_cast<long>(time.count()));
          now += time;
          return waits.size() <= passes;
        },
        [&] { return now; });
  };
  // Passes 60, 360, 660, 960 and 1,260 s after start: the first fails, the next is due 900 s
  // after it, and a good check is not due again for six hours.
  run(5);
  // The check at 60 s fails, so the next is due at 960 s, exactly the fourth pass. It gets the
  // 404, which counts as a good check, and the pass at 1,260 s asks nothing.
  EXPECT_EQ(waits, (std::vector<long>{60, 300, 300, 300, 300, 300}));
  EXPECT_EQ(feed.asked.size(), 2u);

  EXPECT_EQ(answer("set_update_auto_check", R"({"on":false})"),
            R"({"available":false,"channel":"stable","autoCheck":false})");
  // Well past the six hours that follow a good check, so only the switch can hold the next one
  // back.
  now += std::chrono::hours(24);
  run(3);
  EXPECT_EQ(feed.asked.size(), 2u);  // switched off: no check, however long since the last
}

TEST(UsageLoop, SavesEveryPassAndTriesTheReportHourly) {
  TempFolder folder;
  const fin_core::SystemClock clock;
  fin_service::usage::Counter counter(clock);
  counter.start(folder.path());
  std::vector<long> waits;
  int sends = 0;
  usage::run_loop(
      counter,
      [&](std::chrono::seconds time) {
        waits.push_back(static_cast<long>(time.count()));
        return waits.size() < 15;
      },
      [&] { ++sends; });
  // 90 s, then 14 passes 300 s apart: the report is tried on the first and the thirteenth.
  ASSERT_EQ(waits.size(), 15u);
  EXPECT_EQ(waits.front(), 90);
  EXPECT_TRUE(std::all_of(waits.begin() + 1, waits.end(), [](long w) { return w == 300; }));
  // Twelve waits of 300 s make an hour: passes 1 and 13 are 3,600 s apart, and a third report
  // would need pass 25.
  EXPECT_EQ(sends, 2);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "usage.json"));
}

#ifdef MARLOW_SERVICES_FILE
TEST(ServiceSettings, TheTestSetUpsFileSetsTheServices) {
  TempFolder folder;
  const auto file = folder.path() / "services.json";
  const auto built = services::load(std::nullopt);
  ASSERT_TRUE(built);
  // The folder is still empty: a named file that does not exist is no error and leaves the
  // built-in values.
  auto absent = services::load(file);
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_EQ(absent->update_url, built->update_url);

  testing::write_file(
      file, R"({"updateUrl":"https://127.0.0.1:9/u","feedbackUrl":"http://127.0.0.1:8",)"
            R"("updateKey":"k","caFile":"/tmp/ca.pem","bankProxyUrl":"http://127.0.0.1:7"})");
  auto read = services::load(file);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->update_url, "https://127.0.0.1:9/u");
  EXPECT_EQ(read->feedback_url, "http://127.0.0.1:8");
  EXPECT_EQ(read->update_key, "k");
  EXPECT_EQ(read->bank_proxy_url, "http://127.0.0.1:7");
  EXPECT_EQ(read->ca_file, std::filesystem::path("/tmp/ca.pem"));
  // The file does not mention the download page, so the built-in one stays.
  EXPECT_EQ(read->download_page, built->download_page);

  // A wrong type, the same key twice and JSON cut short each make the whole load fail.
  for (const char* broken : {R"({"updateUrl":5})", R"({"updateUrl":"a","updateUrl":"b"})", "{"}) {
    testing::write_file(file, broken);
    EXPECT_FALSE(services::load(file)) << broken;
  }
}
#endif

class OpenTest : public ::testing::Test {
 protected:
  std::string opened() { return stand_in_.opened(); }

  // Declared before stand_in_, whose initializer uses its path: members are built in this order
  // and torn down in reverse.
  TempFolder folder_;
  testing::OpenStandIn stand_in_{folder_.path()};
};

TEST_F(OpenTest, OnlyWebAddressesAndFoldersAreOpened) {
  const char* const refused[] = {
      "-a calc",
      "--help",
      "file:///etc/passwd",
      "http://example.com/",
      "javascript:alert(1)",
      "relative/folder",
      "",
      "ftp://127.0.0.1/",
  };
  for (const char* target : refused) {
    EXPECT_EQ(open_in_browser(target).error(),
              "Couldn't open your browser: that address isn't one Marlow opens.")
        << target;
  }
  EXPECT_FALSE(stand_in_.anything_opened());

  ASSERT_TRUE(open_in_browser("/home/someone/My Backups"));
  EXPECT_EQ(opened(), "/home/someone/My Backups\n");
  ASSERT_TRUE(open_in_browser("http://127.0.0.1:4000/link?state=ab"));
  EXPECT_EQ(opened(), "http://127.0.0.1:4000/link?state=ab\n");
}

TEST_F(OpenTest, AMissingCommandIsAnswered) {
  // The address used here is of a kind that gets opened, so the error comes from starting the
  // command; its ending is the system's text for a missing file.
  set_open_command((folder_.path() / "no-such-command").string());
  const auto result = open_in_browser("https://marlow.example/");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Couldn't open your browser: No such file or directory");
}

}  // namespace
}  // namespace marlow_desktop_lib
