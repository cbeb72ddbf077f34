// The update feed: publication dates, the release of a feed file, and the check against a
// fake update server over TLS.
#include "fin_service/update_feed.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "fin_net/curl_client.hpp"
#include "fin_net/testing/fake_server.hpp"

namespace {

using namespace fin_service::updates;
using fin_net::testing::FakeServer;
using fin_net::testing::TestCertificate;
using Json = nlohmann::json;

// The date is shown in its own offset, not converted to UTC. The hour loses its leading zero, the
// fraction loses trailing zeros but keeps at least one digit (.250 becomes .25, none becomes .0),
// and the offset gains seconds.
TEST(UpdateFeed, PublicationDatesAreReadAsRfc3339AndShownAtTheirOffset) {
  // The refused texts each break one rule: a one-digit hour, a day that doesn't exist, no offset,
  // a space for the T, a point without digits, more than nine fraction digits, an offset without
  // its colon, and text after the end.
  const std::pair<const char*, const char*> cases[] = {
      {"2025-03-01T09:30:00Z", "2025-03-01 9:30:00.0 +00:00:00"},
      {"2026-03-01t09:05:00z", "2026-03-01 9:05:00.0 +00:00:00"},
      {"2026-03-01T23:59:59.250+02:00", "2026-03-01 23:59:59.25 +02:00:00"},
      {"2026-03-01T00:00:00.123456789-05:30", "2026-03-01 0:00:00.123456789 -05:30:00"},
      {"2026-12-31T10:00:00.5+14:00", "2026-12-31 10:00:00.5 +14:00:00"},
      {"2026-03-01T9:05:00Z", "unread"},
      {"2026-02-30T09:05:00Z", "unread"},
      {"2026-03-01T09:05:00", "unread"},
      {"2026-03-01 09:05:00Z", "unread"},
      {"2026-03-01T09:05:00.Z", "unread"},
      {"2026-03-01T09:05:00.1234567890Z", "unread"},
      {"2026-03-01T09:05:00+0100", "unread"},
      {"2026-03-01T09:05:00Z junk", "unread"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const auto d = parse_pub_date(text);
    EXPECT_EQ(d ? show_pub_date(*d) : "unread", want);
  }
  // The instant itself is kept in UTC.
  EXPECT_EQ(parse_pub_date("2026-03-01T10:00:00+01:00")->utc,
            parse_pub_date("2026-03-01T09:00:00Z")->utc);
}

// Folds a release or its error into one line, so a case needs only one expected text. The platform
// is fixed, which keeps the result independent of the machine running the test.
std::string release_of(const char* feed) {
  const auto r = read_release(Json::parse(feed), "linux-x86_64");
  if (!r) return r.error();
  return r->version + " " + r->url + " " + r->signature;
}

TEST(UpdateFeed, TheReleaseOfAFeedFile) {
  // An entry for the platform wins over the address and signature at the top level, which serve a
  // feed without platforms. A platforms object that lacks this platform is an error. The version
  // may come from `name` instead, and an optional field of the wrong form, such as pub_date,
  // refuses the whole feed.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://u/x.deb","signature":"S1"},
           "linux-aarch64":{"url":"https://u/a.deb","signature":"S2"}},"url":"https://u/top.deb","signature":"S0"})",
       "1.2.0 https://u/x.deb S1"},
      {R"({"version":"1.2.0","url":"https://u/top.deb","signature":"S0"})",
       "1.2.0 https://u/top.deb S0"},
      {R"({"name":"1.2.0","url":"https://u/top.deb","signature":"S0"})",
       "1.2.0 https://u/top.deb S0"},
      {R"({"version":"1.2.0","platforms":{"linux-aarch64":{"url":"https://u/a.deb","signature":"S2"}}})",
       "the feed has no package for linux-x86_64"},
      {R"({"url":"https://u/top.deb","signature":"S0"})", "the feed has no version"},
      {R"({"version":12,"url":"https://u/top.deb","signature":"S0"})",
       "the feed's `version` is not text"},
      {R"({"version":"1.2","url":"https://u/top.deb","signature":"S0"})",
       "the feed's version 1.2 isn't a semantic version"},
      {R"({"version":"1.2.0","pub_date":"yesterday","url":"u","signature":"s"})",
       "the feed's pub_date yesterday isn't an RFC 3339 date-time"},
      {R"({"version":"1.2.0","notes":["a"],"url":"u","signature":"s"})",
       "the feed's `notes` is not text"},
      {R"(["1.2.0"])", "the feed is not a JSON object"},
  };
  for (const auto& [feed, want] : cases) {
    SCOPED_TRACE(feed);
    EXPECT_EQ(release_of(feed), want);
  }
}

// Notes are passed on as they are, markup included, so whoever displays them has to treat them as
// plain text or escape them. Blank notes and a missing date become null, and the keys stay
// present.
TEST(UpdateFeed, WhatThePageIsToldOfAReleaseAndOfADownload) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"version":"1.2.0","notes":"<b>Faster</b>","pub_date":"2026-03-01T09:05:00Z","url":"u","signature":"s"})",
       R"({"version":"1.2.0","notes":"<b>Faster</b>","date":"2026-03-01 9:05:00.0 +00:00:00"})"},
      {R"({"version":"1.2.0","notes":"  \n ","url":"u","signature":"s"})",
       R"({"version":"1.2.0","notes":null,"date":null})"},
  };
  for (const auto& [feed, want] : cases) {
    SCOPED_TRACE(feed);
    EXPECT_EQ(update_info(*read_release(Json::parse(feed), "linux-x86_64")).dump(), want);
  }
  EXPECT_EQ(progress(10, 300).dump(), R"({"downloaded":10,"total":300})");
  // Without a known length the total is null, not 0, so the page can tell "unknown" from "empty".
  EXPECT_EQ(progress(10, std::nullopt).dump(), R"({"downloaded":10,"total":null})");
  // rfind with position 0 is a prefix test. The part after it depends on the machine the test is
  // built for, so it isn't fixed here.
  EXPECT_EQ(target().rfind("linux-", 0), 0u);
}

// A fake update server over TLS whose answer each test scripts.
class UpdateCheckTest : public ::testing::Test {
 protected:
  // The client is given the certificate the server uses. Both are built from tls_, which therefore
  // has to be declared before them.
  UpdateCheckTest() : server_(tls_), client_(fin_net::ClientOptions{tls_.cert(), "Marlow"}) {
    server_.server().Get("/marlow/stable/latest.json",
                         [this](const httplib::Request&, httplib::Response& res) {
                           // The handler runs on a server thread while the test thread sets the
                           // answer, so both take m_.
                           const std::lock_guard lock(m_);
                           res.status = status_;
                           if (!body_.empty()) res.set_content(body_, "application/json");
                         });
    // The route is registered before the server starts, so no request can arrive without a
    // handler.
    server_.start();
  }
  ~UpdateCheckTest() override { server_.stop(); }  // before the members its handlers use

  // "none", "found {version}" or the error text; `seed_asked` tells whether the seed was needed.
  std::string run(bool on_request, std::string running = "1.0.0") {
    const CheckRequest request{server_.url("/marlow/stable/latest.json"), std::move(running),
                               "linux-x86_64", on_request};
    // Stands in for the stored seed. It notes that it was called, and fails when seed_ok_ is
    // false.
    const auto got = check(client_, request, [this]() -> tl::expected<std::string, std::string> {
      seed_asked_ = true;
      if (!seed_ok_) return tl::unexpected(std::string("database error: disk I/O error"));
      return std::string("abc");
    });
    // The result has two layers: an outer error when the check failed, and an inner empty value
    // when it worked but there is nothing to offer.
    if (!got) return got.error().text;
    return *got ? "found " + (*got)->version : "none";
  }

  // Sets status and body under one lock, so a request never sees the status of one answer with the
  // body of another.
  void answer(int s, std::string b) {
    const std::lock_guard lock(m_);
    status_ = s;
    body_ = std::move(b);
  }

  fin_net::testing::NoProxy no_proxy_;
  TestCertificate tls_;
  FakeServer server_;
  fin_net::CurlClient client_;
  std::mutex m_;
  int status_ = 200;
  std::string body_;
  // run never resets this flag, so a test has to make its "not asked" checks before the run that
  // asks.
  bool seed_asked_ = false;
  bool seed_ok_ = true;
};

constexpr const char* release_feed =
    R"({"version":"1.1.0","notes":"n","url":"https://u/p.deb","signature":"s"%s})";

// Puts extra members into the feed at the %s mark, which is replaced as plain text and not by
// printf. The mark follows the last member, so the text passed has to start with a comma; the
// default removes the mark.
std::string feed(const char* rollout = "") {
  std::string f = release_feed;
  f.replace(f.find("%s"), 2, rollout);
  return f;
}

TEST_F(UpdateCheckTest, SortsEveryAnswerOfTheServer) {
  const std::string reach =
      "Couldn't reach the update server. Check your internet connection and try again.";
  // Columns are the status, the body, the result of an automatic check and that of a requested
  // one. A 200 that isn't JSON reads like a failed connection, while JSON with a fault names the
  // fault. A paused rollout stops both kinds of check; 0 percent stops only the automatic one,
  // whatever the seed, as no bucket lies below 0.
  const std::tuple<int, std::string, std::string, std::string> cases[] = {
      {204, "", "none", "none"},
      {404, "not here", "none", "none"},
      {500, "", "none", "none"},
      {503, feed(), "none", "none"},  // a failing server's body is not read as a feed
      {200, "<html>", reach, reach},
      {200, R"({"notes":"n"})", "Couldn't check for updates: the feed has no version",
       "Couldn't check for updates: the feed has no version"},
      {200, feed(), "found 1.1.0", "found 1.1.0"},
      {200, R"({"version":"1.0.0","url":"https://u/p.deb","signature":"s"})", "none", "none"},
      {200, R"({"version":"1.0.0-rc.1","url":"https://u/p.deb","signature":"s"})", "none", "none"},
      {200, feed(R"(,"rollout":{"paused":true})"), "none", "none"},
      {200, feed(R"(,"rollout":{"percent":0})"), "none", "found 1.1.0"},
  };
  for (const auto& [s, b, automatic, asked] : cases) {
    SCOPED_TRACE(std::to_string(s) + " " + b);
    answer(s, b);
    EXPECT_EQ(run(false), automatic);
    EXPECT_EQ(run(true), asked);
  }
}

TEST_F(UpdateCheckTest, AsksTheSeedOnlyWhenAnAutomaticCheckFindsANewerRelease) {
  answer(200, feed(R"(,"rollout":{"percent":50})"));
  // A requested check ignores the percentage, so it finds the release without needing the seed.
  EXPECT_EQ(run(true), "found 1.1.0");
  EXPECT_FALSE(seed_asked_);
  // The feed's 1.1.0 is no newer than the running version, so the check ends before the rollout is
  // looked at.
  EXPECT_EQ(run(false, "1.1.0"), "none");
  EXPECT_FALSE(seed_asked_);
  seed_ok_ = false;
  // A seed that can't be read is reported as an error, not passed off as "no update".
  EXPECT_EQ(run(false), "database error: disk I/O error");
  EXPECT_TRUE(seed_asked_);
}

TEST_F(UpdateCheckTest, ErrorsOfTheAddressAndTheConnection) {
  const CheckRequest closed{
      "https://127.0.0.1:" + std::to_string(fin_net::testing::closed_port()) + "/x", "1.0.0",
      "linux-x86_64", true};
  // The empty callback is enough here: these checks are made on request, which never needs the
  // seed.
  const auto no_answer = check(client_, closed, {});
  ASSERT_FALSE(no_answer);
  EXPECT_EQ(no_answer.error().text,
            "Couldn't reach the update server. Check your internet connection and try again.");
  // An error carries two texts: a fixed one for the user and one for the log, which goes on after
  // this prefix.
  EXPECT_EQ(no_answer.error().log.rfind("update check could not reach the server: ", 0), 0u);

  const auto bad =
      check(client_,
            {"https://exa mple.com/marlow/stable/latest.json", "1.0.0", "linux-x86_64", true}, {});
  ASSERT_FALSE(bad);
  // A malformed address gets its own message, so a wrong setting isn't mistaken for a lost
  // connection.
  EXPECT_EQ(bad.error().text, "Bad update address: Bad hostname");

  // Without the test's certificate the server is not trusted.
  fin_net::CurlClient untrusting;
  // The server offers a good, newer release, so only the unknown certificate can make this check
  // fail.
  answer(200, feed());
  const auto refused = check(
      untrusting, {server_.url("/marlow/stable/latest.json"), "1.0.0", "linux-x86_64", true}, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "Couldn't reach the update server. Check your internet connection and try again.");
}

}  // namespace
