// The Overview, weekly recap and net worth commands through the dispatcher, and the Monday
// e-mail's requests to the notice service, answered from a script.
#include <gtest/gtest.h>

#include <deque>

#include "../../../components/fin-service/tests/memory_slot.hpp"
#include "commands_fixture.hpp"
#include "fin_app/reports/recap.hpp"
#include "fin_core/json.hpp"
#include "recap_notice.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class OverviewCommandsTest : public CommandsTest {};

TEST_F(OverviewCommandsTest, AnswersAndRefusals) {
  // Builds a layout with widgets w0 to w40, which is 41 and so one more than the limit of 40.
  const std::string forty_one = [] {
    std::string list;
    for (int i = 0; i < 41; ++i)
      list += (i ? "," : "") + std::string(R"({"key":"w)") + std::to_string(i) + R"("})";
    return R"({"layout":{"widgets":[)" + list + "]}}";
  }();
  // The steps run in order on the same books. The layout saved by the second step is the one read
  // back by the fifth, which shows that the two refused saves between them changed nothing. An
  // answer that starts with "! " is an error message. The counts 0 and 261 lie just outside their
  // ranges.
  const Step steps[] = {
      {"dashboard_layout", "{}", R"({"version":0,"widgets":[]})"},
      {"save_dashboard_layout", R"({"layout":{"widgets":[{"key":"pace"}]}})",
       R"({"version":0,"widgets":[{"key":"pace","column":0,"hidden":false,"settings":{}}]})"},
      {"save_dashboard_layout", forty_one, "! Keep it to 40 widgets or fewer."},
      {"save_dashboard_layout", R"({"layout":{"widgets":[{"key":"a b"}]}})",
       "! A widget name is not valid."},
      {"dashboard_layout", "{}",
       R"({"version":0,"widgets":[{"key":"pace","column":0,"hidden":false,"settings":{}}]})"},
      {"net_worth_history", R"({"months":0})", "! Choose between 1 and 120 months."},
      {"net_worth_history", R"({"months":1})",
       R"([{"month":"2026-03","netWorthCents":0,"recorded":false}])"},
      {"net_worth_series", R"({"grain":"month","periods":261})", "! Choose at most 260 periods."},
      {"mark_recap_seen", R"({"weekOf":"soon"})", "! not a date: soon"},
      {"spending_pace", R"({"today":"soon"})", "! not a date: soon"},
      {"recap_notice", "{}", R"({"on":false,"email":"","lastSent":null,"confirmed":false})"},
  };
  run(steps);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(answer("save_dashboard_layout", R"({"layout":{"widgets":[{"column":1}]}})")
                .rfind("! invalid args `layout`", 0),
            0u);
  // A negative count is refused while the arguments are read, so it gets the message about invalid
  // args and not the one about 260 periods.
  EXPECT_EQ(answer("net_worth_series", R"({"grain":"month","periods":-1})")
                .rfind("! invalid args `periods`", 0),
            0u);
  // The business books are off: a misspelt side is ignored.
  EXPECT_EQ(answer("net_worth_series", R"({"grain":"month","periods":1,"side":"bizness"})")
                .rfind("{\"grain\"", 0),
            0u);
  EXPECT_EQ(
      answer("balance_sheet"),
      R"({"assets":[],"debts":[],"assetsCents":0,"debtsCents":0,"netWorthCents":0,"groups":[]})");
}

// The notice service, one scripted answer per request; the bodies sent are kept.
class ScriptedNotices final : public fin_core::ports::HttpClient {
 public:
  // Used from the front, one per request. A test must queue an answer before each call that sends,
  // because send() takes the front without asking whether there is one.
  std::deque<tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError>> answers;
  // Kept in order of sending, so back() is the latest request and size() tells whether a call sent
  // anything.
  std::vector<fin_core::ports::HttpRequest> sent;
  tl::expected<fin_core::ports::HttpResponse, fin_core::ports::HttpError> send(
      const fin_core::ports::HttpRequest& request) override {
    sent.push_back(request);
    // Moved out before pop_front, which destroys the element that front() refers to.
    auto next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
  void answer(long status, std::string body) {
    fin_core::ports::HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    answers.emplace_back(std::move(r));
  }
  // Stands for a service that cannot be reached: an error in place of a response, unlike a
  // response with a failing status.
  void no_answer() {
    answers.emplace_back(tl::unexpected(fin_core::ports::HttpError(
        fin_core::ports::HttpError::Kind::NoAnswer, "connection refused")));
  }
};

class MondayNoticeTest : public CommandsTest {
 protected:
  // Both clocks are fixed, so the week in the requests does not depend on the day the tests run.
  // The address ends in a slash, and the URL checked after the table shows that it is joined to
  // the path without doubling it.
  monday_notice::Service service() {
    return monday_notice::Service{client_, slot_, "http://127.0.0.1:9/",
                                  [] { return *fin_core::day::parse_day("2026-03-15"); },
                                  [] { return 1'700'000'000; }};
  }
  std::string notice() { return answer("recap_notice"); }
  ScriptedNotices client_;
  fin_service::testing::MemorySlot slot_;
};

TEST_F(MondayNoticeTest, RequestsAndTheirAnswers) {
  // The body's week is the Monday of the computer's week: a Sunday goes back six days.
  EXPECT_EQ(
      monday_notice::body("me@example.com", "send", *fin_core::day::parse_day("2026-03-15")),
      R"({"action":"send","app":"marlow","email":"me@example.com","kind":"weekly-recap","week":"2026-03-09"})");
  struct Case {
    long status;
    const char* body;
    const char* want;
  };
  // A 2xx answer gives its status field, or an empty text when the body cannot be read, which is
  // no error. For a 400 the service's own message is shown if it sent one, else a general one. The
  // 429 has a fixed text, and the 503 puts its number into the message.
  const Case cases[] = {
      {200, R"({"status":"confirmed"})", "confirmed"},
      {201, "not json", ""},
      {400, R"({"error":"That address bounced."})", "! That address bounced."},
      {400, "{}", "! The email service refused the request."},
      {429, "{}", "! Too many requests for now. Please try again later."},
      {503, "{}", "! The email service answered 503. Please try again later."},
  };
  const auto s = service();
  for (const Case& c : cases) {
    client_.answer(c.status, c.body);
    auto got = monday_notice::post(s, "me@example.com", "subscribe");
    // Folds value and error into one text, with "! " before an error, so one column of the table
    // can hold either.
    EXPECT_EQ(got ? *got : "! " + got.error(), c.want) << c.status;
  }
  EXPECT_EQ(client_.sent.back().url, "http://127.0.0.1:9/v1/notice");
  client_.no_answer();
  EXPECT_EQ(monday_notice::post(s, "me@example.com", "send").error(),
            "Couldn't reach the email service. Check your internet connection and try again.");
}

TEST_F(MondayNoticeTest, TurningOnAndOff) {
  const auto s = service();
  EXPECT_EQ(monday_notice::set_recap_notice(*books, s, true, "no address").error(),
            "Enter the email address for the Monday notice.");
  // The address is refused before any request goes out; a request here would also find no answer
  // queued.
  EXPECT_TRUE(client_.sent.empty());

  client_.no_answer();  // unreachable: off again, the address kept
  // The spaces around the address are there on purpose: the notice below shows it stored without
  // them.
  EXPECT_EQ(monday_notice::set_recap_notice(*books, s, true, " me@example.com ").error(),
            "Couldn't reach the email service. Check your internet connection and try again.");
  EXPECT_EQ(notice(), R"({"on":false,"email":"me@example.com","lastSent":null,"confirmed":false})");

  // Both statuses turn the notice on without an error; only "confirmed" sets the flag.
  client_.answer(200, R"({"status":"pending"})");
  EXPECT_FALSE(monday_notice::set_recap_notice(*books, s, true, "me@example.com")->confirmed);
  client_.answer(200, R"({"status":"confirmed"})");
  EXPECT_TRUE(monday_notice::set_recap_notice(*books, s, true, "me@example.com")->confirmed);

  client_.no_answer();  // the stop request fails: only logged
  auto off = monday_notice::set_recap_notice(*books, s, false, "ignored");
  ASSERT_TRUE(off) << off.error();
  // When turning off, the address handed in is not used: the stored one stays, ready for turning
  // on again.
  EXPECT_EQ(off->email, "me@example.com");
  EXPECT_FALSE(off->on);
  EXPECT_NE(client_.sent.back().body.find(R"("action":"stop")"), std::string::npos);

  const auto sent = client_.sent.size();
  // Empties the stored address through the application itself, which sends no request, so the
  // count taken above still holds.
  ASSERT_TRUE(fin_app::recap::set_recap_notice(*books->lock(), false, ""));
  ASSERT_TRUE(monday_notice::set_recap_notice(*books, s, false, ""));
  EXPECT_EQ(client_.sent.size(), sent);  // no address: nothing to stop
}

TEST_F(MondayNoticeTest, TheWeeksNoticeIsSentOnce) {
  const auto s = service();
  // Turned on directly in the books, so no subscribe request uses up a scripted answer.
  ASSERT_TRUE(fin_app::recap::set_recap_notice(*books->lock(), true, "me@example.com"));
  client_.answer(200, "{}");  // no status: nothing recorded, tried again next pass
  monday_notice::send_if_due(*books, s);
  EXPECT_EQ(notice(), R"({"on":true,"email":"me@example.com","lastSent":null,"confirmed":false})");
  // The service saying that it had already sent this week's notice counts as success: the week is
  // recorded and the address becomes confirmed, just as if it had been sent now.
  client_.answer(200, R"({"status":"already"})");
  monday_notice::send_if_due(*books, s);
  EXPECT_EQ(notice(),
            R"({"on":true,"email":"me@example.com","lastSent":"2026-03-02","confirmed":true})");
  monday_notice::send_if_due(*books, s);  // due no more this week: no request
  // One request for the answer without a status and one for "already"; the third pass added none.
  EXPECT_EQ(client_.sent.size(), 2u);

  int passes = 0;
  int waits = 0;
  std::vector<long long> asked;
  // The loop waits before each pass and ends when the wait returns false. Here the waits are 120,
  // 3600 and 3600 seconds; the first two return true and are each followed by a pass, the third
  // returns false, so there are three waits and two passes.
  monday_notice::run_loop(
      [&](std::chrono::seconds t) {
        asked.push_back(t.count());
        return ++waits < 3;
      },
      [&] { ++passes; });
  EXPECT_EQ(asked, (std::vector<long long>{120, 3600, 3600}));
  EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace marlow_desktop_lib
