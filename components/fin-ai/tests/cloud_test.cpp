// The cloud client over a scripted transport with a fixed signer, clock and budget: requests,
// signing, the session cache, the one retry after 401, error readings and health.
#include <gtest/gtest.h>

#include <deque>

#include "fin_ai/cloud.hpp"

namespace {

using namespace std::chrono_literals;
using fin_ai::cloud::CloudClient;
using fin_ai::cloud::CloudError;
using fin_ai::cloud::HttpRequest;
using fin_ai::cloud::HttpResponse;

// Drives CloudClient without a network: the scripted transport hands out queued replies and
// records each request, the signer returns predictable signatures, and the fixture supplies a
// clock that tests can move. A test queues replies in the order the client will ask for them, runs
// a task, then checks the resulting text and the recorded requests. Once the queue is empty the
// transport reports a refused connection, so a request beyond the script appears as an unreachable
// service. A session cached by `client` lasts through one test, as each test gets a new fixture.
struct ScriptedTransport final : fin_ai::cloud::Transport {
  std::deque<tl::expected<HttpResponse, std::string>> replies;
  std::vector<HttpRequest> sent;
  tl::expected<HttpResponse, std::string> send(const HttpRequest& r) override {
    sent.push_back(r);
    if (replies.empty()) return tl::unexpected(std::string("connection refused"));
    auto reply = replies.front();
    replies.pop_front();
    return reply;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : sent) out.push_back(r.path);
    return out;
  }
};

// The signature repeats the timestamp it was given, so a header check also shows which time was
// signed.
struct FixedSigner final : fin_ai::cloud::Signer {
  std::vector<std::string> signed_bodies;
  fin_ai::cloud::Signature sign(std::int64_t t, std::string_view body) override {
    signed_bodies.emplace_back(body);
    return {"install-1", "sig-" + std::to_string(t)};
  }
};

HttpResponse ok(std::string body) {
  return {200, std::move(body)};
}
// The token carries the length of `expires`: none gives `tok0`, a 20-character time gives `tok20`.
// An empty `expires` leaves the field out of the reply altogether.
HttpResponse session(std::string expires = "") {
  return ok(R"({"token":"tok)" + std::to_string(expires.size()) + "\"" +
            (expires.empty() ? "" : R"(,"expiresAt":")" + expires + "\"") + "}");
}
// The model's answer travels as a text inside the JSON body, so dump has to escape its quotes.
HttpResponse answer(std::string text) {
  return ok(nlohmann::json{{"text", text}}.dump());
}

struct Cloud : ::testing::Test {
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  std::shared_ptr<FixedSigner> signer = std::make_shared<FixedSigner>();
  CloudClient client{transport, signer, "0.1.0", "linux"};
  std::int64_t now = 1'800'000'000;
  void SetUp() override {
    // The clock reads `now` at each call, so a test moves time just by assigning to it.
    client.set_clock([this] { return now; });
  }
  // Returns the answer or the error's text, so success and failure are both compared as one
  // string. The task id must be in the table, because the pointer is used without a test.
  std::string run(const char* task, const char* input = "Q") {
    const auto out = client.run_task(*fin_ai::task::by_id(task), input, "standard");
    return out ? out->text : out.error().text();
  }
};

TEST_F(Cloud, TaskRequestsAreSignedAndOrdered) {
  transport->replies = {session(), answer(R"({"intent":"income"})")};
  EXPECT_EQ(run("ask_route", "How much?"), R"({"intent":"income"})");
  ASSERT_EQ(transport->paths(), (std::vector<std::string>{"/v1/session", "/v1/task"}));
  const auto& s = transport->sent[0];
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.body, R"({"appVersion":"0.1.0","platform":"linux"})");
  const std::vector<std::pair<std::string, std::string>> session_headers = {
      {"content-type", "application/json"},
      {"x-bw-app", "marlow"},
      {"x-bw-install", "install-1"},
      {"x-bw-timestamp", "1800000000"},
      {"x-bw-signature", "sig-1800000000"}};
  // Compares the whole list, so the order of the headers counts as well as their values.
  EXPECT_EQ(s.headers, session_headers);
  const auto& t = transport->sent[1];
  auto task_headers = session_headers;
  // The task request repeats the session's headers and adds the token last; `tok0` comes from the
  // session reply without an end time.
  task_headers.emplace_back("authorization", "Bearer tok0");
  EXPECT_EQ(t.headers, task_headers);
  // Searching from position 0 and expecting 0 makes this a prefix test. `account` leads the
  // properties although the table lists `intent` first, because the JSON library sorts keys.
  EXPECT_EQ(
      t.body.rfind(
          R"({"prompt":"How much?","quality":"standard","schema":{"properties":{"account")", 0),
      0U)
      << t.body;
  EXPECT_NE(t.body.find(R"("task":"marlow.ask_route"})"), std::string::npos);
  // What was signed must be the exact bytes that were sent, the session's body first and then the
  // task's.
  EXPECT_EQ(signer->signed_bodies, (std::vector<std::string>{s.body, t.body}));
  ASSERT_TRUE(t.timeout);
  EXPECT_LE(*t.timeout, 30s);
  EXPECT_GT(*t.timeout, 29s);
}

TEST_F(Cloud, SessionsAreReusedUntilFiveMinutesBeforeTheyEnd) {
  transport->replies = {session("2027-01-15T08:00:00Z"), answer(R"({"intent":"income"})"),
                        answer(R"({"intent":"income"})"), session(),
                        answer(R"({"intent":"income"})")};
  const auto expires = *fin_ai::cloud::parse_rfc3339("2027-01-15T08:00:00Z");
  now = expires - 1000;
  run("ask_route");
  // 301 seconds remain, one more than the five-minute margin of 300, so the session is still used.
  // At 299 the client has to fetch a new one.
  now = expires - 301;
  run("ask_route");
  now = expires - 299;
  run("ask_route");
  EXPECT_EQ(transport->paths(), (std::vector<std::string>{"/v1/session", "/v1/task", "/v1/task",
                                                          "/v1/session", "/v1/task"}));
}

TEST_F(Cloud, SessionWithoutAReadableEndLastsFiftyMinutes) {
  for (const char* expires : {"", "next tuesday"}) {
    SCOPED_TRACE(expires);
    // A new client for each case, so no session is carried over from the one before.
    CloudClient fresh{transport, signer, "0.1.0", "linux"};
    std::int64_t clock = 1'000'000;
    fresh.set_clock([&] { return clock; });
    transport->sent.clear();
    transport->replies = {session(expires), answer(R"({"intent":"income"})"),
                          answer(R"({"intent":"income"})"), session(),
                          answer(R"({"intent":"income"})")};
    ASSERT_TRUE(fresh.run_task(*fin_ai::task::by_id("ask_route"), "Q", "standard"));
    // Fifty minutes are 3000 seconds, less the margin of 300 makes 2700: at 2699 the session is
    // reused, and at 2701 a new one is asked for.
    clock += 2699;
    ASSERT_TRUE(fresh.run_task(*fin_ai::task::by_id("ask_route"), "Q", "standard"));
    clock += 2;
    ASSERT_TRUE(fresh.run_task(*fin_ai::task::by_id("ask_route"), "Q", "standard"));
    EXPECT_EQ(transport->paths().size(), 5U);
    // Index 3 is the second session request, after one session and two tasks.
    EXPECT_EQ(transport->paths()[3], "/v1/session");
  }
}

TEST_F(Cloud, SessionFailures) {
  // Each of these runs fails at the session step, so a single reply, or none, is enough and no
  // task request follows.
  transport->replies = {ok(R"({"token":""})")};
  EXPECT_EQ(run("ask_route"), "Osprey AI cloud sent no session token.");
  transport->replies = {ok("<html>")};
  EXPECT_EQ(run("ask_route"), "Osprey AI cloud sent a reply Marlow couldn't read.");
  transport->replies = {};
  EXPECT_EQ(run("ask_route"), "Osprey AI cloud isn't reachable.");
  EXPECT_EQ(transport->paths(),
            (std::vector<std::string>(3, "/v1/session")));  // nothing was cached
}

TEST_F(Cloud, OneNewSessionAfterA401) {
  // The 401 makes the client drop its session, get another and send the task again, which takes
  // four replies.
  transport->replies = {session(), HttpResponse{401, "{}"}, session(),
                        answer(R"({"intent":"income"})")};
  EXPECT_EQ(run("ask_route"), R"({"intent":"income"})");
  transport->sent.clear();
  // The session from the first run is still cached, so this one starts with the task. The second
  // 401 is final, and its empty error text gives way to the plain status message.
  transport->replies = {HttpResponse{401, "{}"}, session(), HttpResponse{401, R"({"error":""})"}};
  EXPECT_EQ(run("ask_route"), "Osprey AI cloud answered 401.");
  EXPECT_EQ(transport->paths(), (std::vector<std::string>{"/v1/task", "/v1/session", "/v1/task"}));
}

TEST_F(Cloud, ErrorReplies) {
  // A 500 shows the server's own error text when it has one, while 503 keeps its fixed text even
  // though the body carries `x`. The last two cases have status 200 and fail on their content.
  const std::pair<HttpResponse, std::string> cases[] = {
      {{500, "oops"}, "Osprey AI cloud answered 500."},
      {{500, R"({"error":"Model overloaded.","error_code":"BUSY"})"}, "Model overloaded."},
      {{503, R"({"error":"x"})"}, "Osprey AI cloud is paused for now."},
      {{502, ""}, "Osprey AI cloud is paused for now."},
      {{429, ""}, "Osprey AI cloud is busy. Try again in a minute."},
      {{413, ""}, "That was too much to send to Osprey AI cloud."},
      {ok("not json"), "Osprey AI cloud sent a reply Marlow couldn't read."},
      {ok(R"({"text":5})"), "Osprey AI cloud's reply had no text in it."},
  };
  for (const auto& [reply, want] : cases) {
    SCOPED_TRACE(reply.body);
    // The client below is new, so each case needs a session reply ahead of the one under test.
    transport->replies = {session(), reply};
    CloudClient fresh{transport, signer, "0.1.0", "linux"};
    const auto out = fresh.run_task(*fin_ai::task::by_id("explain"), "x", "standard");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text(), want);
  }
  const auto e = CloudError::from_response(500, R"({"error":"m","error_code":"C"})");
  EXPECT_EQ(e.code(), "C");
  EXPECT_EQ(e.status(), 500);
}

TEST_F(Cloud, AnswersAreValidatedAndAskedForOnceMore) {
  // An empty answer isn't JSON, so it uses up the first attempt and the third reply serves the
  // second.
  transport->replies = {session(), answer(""), answer(R"({"intent":"saving"})")};
  EXPECT_EQ(run("ask_route"), R"({"intent":"saving"})");
  // Requests 0 and 1 were the session and the first attempt, so index 2 is the repeated prompt
  // with the rejection in it.
  EXPECT_NE(transport->sent[2].body.find("Your previous answer was rejected: not valid JSON"),
            std::string::npos);

  // No session reply here, as the one above is still cached. `short` has 5 characters where the
  // explain schema wants 20, so both attempts fail.
  transport->replies = {answer(R"({"text":"short"})"), answer(R"({"text":"short"})")};
  const auto invalid = client.run_task(*fin_ai::task::by_id("explain"), "x", "standard");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().code(), "INVALID");
  // The exchange itself succeeded, so the status stays 200 and only the code tells that the answer
  // was refused.
  EXPECT_EQ(invalid.error().status(), 200);
  EXPECT_EQ(
      invalid.error().text(),
      "invalid input: task explain failed after 2 attempts: $.text: shorter than 20 characters");

  // A transport or status failure on the second attempt is reported as itself, not as the earlier
  // rejection.
  transport->replies = {answer(R"({"text":"short"})"), HttpResponse{503, ""}};
  EXPECT_EQ(run("explain"), "Osprey AI cloud is paused for now.");
}

TEST_F(Cloud, NoTimeLeftSendsNothing) {
  // The error text is the same as for a refused connection, so the empty request list is what
  // shows that nothing was sent, not even for a session.
  client.set_budget(0ms);
  EXPECT_EQ(run("ask_route"), "Osprey AI cloud isn't reachable.");
  EXPECT_TRUE(transport->sent.empty());
}

TEST_F(Cloud, Health) {
  const std::pair<tl::expected<HttpResponse, std::string>, std::string> cases[] = {
      {ok(R"({"ok":true})"), "on"},
      {ok(R"({"ok":false})"), "off"},
      {ok("garbage"), "off"},
      {ok(R"({"ok":true,"mode":"degraded"})"), "degraded"},
      {HttpResponse{503, ""}, "Osprey AI cloud is paused for now."},
      {tl::unexpected(std::string("refused")), "Osprey AI cloud isn't reachable."},
  };
  for (const auto& [reply, want] : cases) {
    // One reply per case is enough, because health asks for no session.
    transport->replies = {reply};
    const auto h = client.health();
    EXPECT_EQ(h ? *h : h.error().text(), want);
  }
  // The health request goes out bare: no headers, no time limit and, as the last check shows for
  // all cases, no signature.
  EXPECT_TRUE(transport->sent.back().headers.empty());
  EXPECT_EQ(transport->sent.back().method, "GET");
  EXPECT_FALSE(transport->sent.back().timeout);
  EXPECT_TRUE(signer->signed_bodies.empty());
}

TEST(Rfc3339, Times) {
  // 10:30 at +02:00 is 08:30 UTC, 7200 seconds less than the plain case, and the fraction is
  // dropped. At -00:30 it is 11:00 UTC, 1800 more, and the small `t` is accepted. A time without a
  // zone and a month 13 are both refused.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"2026-01-15T10:30:00Z", 1768473000},
      {"2026-01-15T10:30:00.123+02:00", 1768465800},
      {"2026-01-15t10:30:00-00:30", 1768474800},
      {"2026-01-15T10:30:00", std::nullopt},
      {"2026-13-15T10:30:00Z", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(fin_ai::cloud::parse_rfc3339(text), want) << text;
}

}  // namespace
