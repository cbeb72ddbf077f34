// The bank-link and company-logo commands through the dispatcher, over a scripted proxy and an
// in-memory secret store; the HTTPS transport and the picture fetcher over a client of the
// test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "bank_links.hpp"
#include "commands_fixture.hpp"
#include "fin_app/banks/bank.hpp"
#include "fin_plaid/proxy.hpp"
#include "fin_plaid/testing/scripted.hpp"
#include "open_stand_in.hpp"
#include "scan_thread.hpp"

namespace marlow_desktop_lib {
namespace {

namespace proxy = fin_plaid::proxy;
using fin_core::ports::HttpError;
using fin_core::ports::HttpRequest;
using fin_core::ports::HttpResponse;

// A client that records the request and answers what the test set.
class FakeClient final : public fin_core::ports::HttpClient {
 public:
  // Every request is recorded first, even one that then fails. A set failure wins over an answer,
  // and with neither the client behaves as if offline, so a test chooses the outcome by which
  // field it fills.
  tl::expected<HttpResponse, HttpError> send(const HttpRequest& request) override {
    seen.push_back(request);
    if (fails) return tl::unexpected(*fails);
    if (!answer) return tl::unexpected(HttpError(HttpError::Kind::NoAnswer, "offline"));
    // Only a 200 is streamed, and only to a caller that gave a callback; other statuses come back
    // with their whole body. "0123456789" arrives as "0123", "4567" and "89", and a callback that
    // returns false ends the request as Stopped.
    if (request.on_piece && answer->status == 200) {
      for (std::size_t at = 0; at < answer->body.size(); at += 4) {
        if (!request.on_piece(std::string_view(answer->body).substr(at, 4), std::nullopt))
          return tl::unexpected(HttpError(HttpError::Kind::Stopped, "stopped"));
      }
      // The pieces have already delivered the body, so the final answer carries just the status
      // and headers.
      HttpResponse streamed = *answer;
      streamed.body.clear();
      return streamed;
    }
    return *answer;
  }
  std::optional<HttpResponse> answer;
  std::optional<HttpError> fails;  // answered instead of `answer` when set
  std::vector<HttpRequest> seen;
};

// Gives the bank commands a scripted proxy and a secret store in memory. The test keeps its own
// pointers to both, so it can add replies between commands and afterwards look at what was sent
// and stored.
class BankCommandsTest : public testing::CommandsTest {
 protected:
  BankCommandsTest() {
    links_ = std::make_shared<bank::Links>();
    links_->transport = transport_;
    links_->secrets = secrets_;
    links_->page_base = "https://proxy.example/";
    // The commands take their links from the app's state, so these must be in place before the
    // first command runs.
    app.state().manage(links_);
  }

  std::string opened() { return stand_in_.opened(); }

  std::shared_ptr<fin_plaid::testing::ScriptedTransport> transport_ =
      std::make_shared<fin_plaid::testing::ScriptedTransport>();
  std::shared_ptr<fin_plaid::testing::MemorySecrets> secrets_ =
      std::make_shared<fin_plaid::testing::MemorySecrets>();
  std::shared_ptr<bank::Links> links_;
  testing::OpenStandIn stand_in_{folder.path()};
};

TEST_F(BankCommandsTest, ConnectingOpensTheLinkPageAndOnlyTheLatestReturnCounts) {
  // The space in the first token shows that it is escaped in the address: "lt 1" becomes lt%201.
  transport_->reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt 1"})")
      .reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt2"})");
  EXPECT_EQ(answer("bank_connect"), "null");
  // The state is made afresh for each attempt, so the test has to read it back to know which
  // address to expect.
  const std::string first = *links_->pending.expected();
  EXPECT_EQ(opened(), "https://proxy.example/link?token=lt%201&state=" + first + "\n");
  EXPECT_EQ(answer("bank_connect"), "null");
  const std::string second = *links_->pending.expected();
  EXPECT_EQ(opened(), "https://proxy.example/link?token=lt2&state=" + second + "\n");
  ASSERT_NE(first, second);

  const auto back = [](const std::string& state) {
    return std::vector<std::string>{
        "marlow://plaid?public_token=pt&institution=Hill%20Bank&state=" + state};
  };
  // The second connect replaced the first one's state, so a return from the older page is ignored,
  // even though its token looks fine.
  EXPECT_FALSE(bank::take_return(*links_, back(first)));
  const auto got = bank::take_return(*links_, back(second));
  ASSERT_TRUE(got);
  EXPECT_EQ(fin_core::json::write(fin_plaid::link::to_json(*got)),
            R"({"publicToken":"pt","institution":"Hill Bank"})");
  EXPECT_FALSE(bank::take_return(*links_, back(second)));  // a second return of the same link
}

TEST(BankPendingLink, AReturnAfterFifteenMinutesIsNotExpected) {
  auto now = std::chrono::steady_clock::now();
  // The clock is captured by reference, so moving the local variable moves the time that the
  // pending link sees.
  bank::PendingLink pending([&now] { return now; });
  pending.start();
  // The limit itself still counts: 900 seconds after the start the return is expected, at 901 no
  // longer.
  now += std::chrono::seconds(900);
  EXPECT_TRUE(pending.expected());
  now += std::chrono::seconds(1);
  EXPECT_FALSE(pending.expected());
}

TEST_F(BankCommandsTest, AFailedTokenOpensNothing) {
  transport_->reply(proxy::kLinkTokenPath, 400,
                    R"({"error_code":"INVALID_API_KEYS","error_message":"bad keys"})");
  EXPECT_EQ(answer("bank_connect").substr(0, 2), "! ");
  // Without a token no return may be awaited either, or a stray one could be taken for an answer
  // to this attempt.
  EXPECT_FALSE(links_->pending.expected());
  EXPECT_FALSE(stand_in_.anything_opened());
}

TEST_F(BankCommandsTest, LinkingSyncingPausingAndUnlinking) {
  // Linking uses up the exchange, the first sync and the institution lookup; bank_sync_all then
  // takes the second sync and lookup. The lookups fail on purpose: linking still succeeds, with
  // logo left empty and logoChecked false so far.
  transport_->reply(proxy::kExchangePath, 200, R"({"access_token":"tok","item_id":"it-1"})")
      .reply(
          proxy::kSyncPath, 200,
          R"({"accounts":[{"account_id":"a1","name":"Checking","mask":"1234","type":"depository"}],)"
          R"("added":[{"transaction_id":"t1","account_id":"a1","date":"2026-03-02","amount":12.5,"name":"Shop"}],)"
          R"("next_cursor":"c1","has_more":false})")
      .no_reply(proxy::kInstitutionPath, "offline")
      .reply(proxy::kSyncPath, 200, R"({"next_cursor":"c2","has_more":false})")
      .no_reply(proxy::kInstitutionPath, "offline");
  // The steps build on each other. The bank must be linked before it is listed, and once paused it
  // drops out of bank_sync_all, which then answers an empty list. Unlinking answers 1 here, where
  // one transaction had come in, and 0 in the next test, where none had.
  const testing::Step steps[] = {
      {"bank_items", "{}", "[]"},
      {"bank_finish_link", R"({"publicToken":"pt","institution":"Hill Bank"})",
       R"({"added":1,"updated":0,"removed":0,"skipped":0,"reconciled":0})"},
      {"bank_items", "{}",
       R"([{"itemId":"it-1","institution":"Hill Bank","cursor":"c1","status":"active","lastSynced":"2026-03-15","lastError":"","logo":"","color":"","logoChecked":false}])"},
      {"bank_sync_all", "{}",
       R"([{"bank":"Hill Bank","report":{"added":0,"updated":0,"removed":0,"skipped":0,"reconciled":0},"error":null}])"},
      {"bank_set_paused", R"({"itemId":"nope","paused":true})", "! That bank is not linked."},
      {"bank_relink", R"({"itemId":"nope"})", "! That bank is not linked."},
      {"bank_unlink", R"({"itemId":"nope"})", "! That bank is not linked."},
      {"bank_set_paused", R"({"itemId":"it-1","paused":true})", "null"},
      {"bank_sync_all", "{}", "[]"},
      {"bank_unlink", R"({"itemId":"it-1"})", "1"},
      {"bank_items", "{}", "[]"},
  };
  transport_->no_reply(proxy::kRemovePath, "offline");
  run(steps);
  // The proxy could not be told of the removal, yet the bank's secret is gone from this computer
  // all the same.
  EXPECT_TRUE(secrets_->saved.empty());
}

// While a bank command waits on the proxy, other commands are answered: a slow proxy stalls no
// one. Each post checks that a quick command gets through in the meantime.
TEST_F(BankCommandsTest, OtherCommandsAreAnsweredWhileTheProxyIsAsked) {
  std::vector<std::string> stalled;
  // Kept to the end, so that a command stuck behind the lock is waited for only once it is free.
  std::vector<std::future<std::string>> others;
  // Runs inside each post, while the bank command is still waiting. A quick command started on
  // another thread has 20 seconds to finish; if it does not, the path of that post is noted, and
  // the test goes on to report it at the end.
  transport_->while_posting = [&](std::string_view path) {
    others.push_back(std::async(std::launch::async, [&] { return answer("bank_items"); }));
    if (others.back().wait_for(std::chrono::seconds(20)) != std::future_status::ready)
      stalled.emplace_back(path);
  };
  transport_->reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt"})")
      .reply(proxy::kExchangePath, 200, R"({"access_token":"tok","item_id":"it-1"})")
      .reply(proxy::kSyncPath, 200, R"({"next_cursor":"c1","has_more":false})")
      .no_reply(proxy::kInstitutionPath, "offline")
      .reply(proxy::kSyncPath, 200, R"({"next_cursor":"c2","has_more":false})")
      .no_reply(proxy::kInstitutionPath, "offline")
      .reply(proxy::kSyncPath, 200, R"({"next_cursor":"c3","has_more":false})")
      .no_reply(proxy::kInstitutionPath, "offline")
      .no_reply(proxy::kRemovePath, "offline");
  EXPECT_EQ(answer("bank_connect"), "null");
  EXPECT_EQ(
      answer("bank_finish_link", R"({"publicToken":"pt","institution":"Hill Bank"})").substr(0, 10),
      R"({"added":0)");
  EXPECT_EQ(answer("bank_sync_all").substr(0, 20), R"([{"bank":"Hill Bank")");
  // The daily sync runs on the scan thread, after its pass let the books go.
  const auto steps = scan_thread::program_steps(app);
  // Called directly, as the scan thread would do it. The cursor sent must be c2, the one stored by
  // the sync just before.
  steps.bank_sync(*books);
  EXPECT_EQ(transport_->bodies(proxy::kSyncPath).back(), R"({"access_token":"tok","cursor":"c2"})");
  EXPECT_EQ(answer("bank_unlink", R"({"itemId":"it-1"})"), "0");
  // One link token, one exchange, three syncs, three institution lookups and one removal. The
  // count shows that the check above ran during every kind of post.
  EXPECT_EQ(transport_->sent().size(), 9u);
  EXPECT_TRUE(stalled.empty()) << fmt::format("{}", fmt::join(stalled, " "));
}

TEST_F(BankCommandsTest, TheScanThreadSyncsActiveBanksOnceADay) {
  transport_->reply(proxy::kExchangePath, 200, R"({"access_token":"tok","item_id":"it-1"})")
      .reply(proxy::kSyncPath, 200, R"({"next_cursor":"c1","has_more":false})")
      .no_reply(proxy::kInstitutionPath, "offline");
  ASSERT_EQ(
      answer("bank_finish_link", R"({"publicToken":"pt","institution":"Hill Bank"})").substr(0, 10),
      R"({"added":0)");
  // Passes of the thread on a clock that moves only by its pauses.
  const auto syncs_after = [&](int passes) {
    auto now = std::chrono::steady_clock::time_point{};
    int left = passes;
    scan_thread::run(
        app, *books,
        [&](std::chrono::seconds pause) {
          EXPECT_EQ(pause, std::chrono::seconds(30));
          now += pause;
          // Lets the loop go on for exactly the given number of pauses. 2,880 pauses of 30 seconds
          // are 86,400 seconds, one day; 2,879 end 30 seconds short of it.
          return left-- > 0;
        },
        [&] { return now; });
    return transport_->bodies(proxy::kSyncPath).size() - 1;
  };
  // A day is 2,880 passes: none before it, one on its pass (the cursor goes out), then one a day.
  EXPECT_EQ(syncs_after(2879), 0u);
  transport_->reply(proxy::kSyncPath, 200, R"({"next_cursor":"c2","has_more":false})");
  EXPECT_EQ(syncs_after(2880), 1u);
  EXPECT_EQ(transport_->bodies(proxy::kSyncPath).back(), R"({"access_token":"tok","cursor":"c1"})");
  // A failing sync is only logged; the next day tries again.
  EXPECT_EQ(syncs_after(5759), 2u);
  EXPECT_EQ(syncs_after(5760), 4u);

  // A paused bank alone is not synced.
  ASSERT_EQ(answer("bank_set_paused", R"({"itemId":"it-1","paused":true})"), "null");
  EXPECT_EQ(syncs_after(2880), 4u);
}

TEST_F(BankCommandsTest, CompanyLogosAreSwitchedAndNothingIsFetchedWhileOff) {
  // The first two steps check the starting state: the switch is off, and a download asked for
  // anyway answers an empty list.
  const testing::Step steps[] = {
      {"company_logos_on", "{}", "false"},
      {"download_company_logos", R"({"keys":["chase"]})", "[]"},
      {"set_company_logos", R"({"on":true})", "null"},
      {"company_logos_on", "{}", "true"},
      {"company_logo_images", "{}", "[]"},
      {"set_company_logos", R"({"on":false})", "null"},
  };
  run(steps);
}

TEST(BankHttps, PostsJsonToTheProxyAndRefusesPlainAddresses) {
  FakeClient client;
  // The byte ff can never occur in UTF-8. It comes out as the replacement character, bytes ef bf
  // bd, so the rest of the body stays usable.
  client.answer = HttpResponse{400, {}, "{\"x\":\"\xff\"}", std::nullopt};
  // The slashes at the end of the base are dropped, so joining it with the path leaves a single
  // one.
  bank::Https good(client, "https://proxy.example//");
  auto got = good.post("/link/token", fin_core::json::Json{{"a", 1}});
  ASSERT_TRUE(got);
  // A 400 is an answer and not a transport error: status and body are handed on for the caller to
  // judge.
  EXPECT_EQ(got->status, 400);
  EXPECT_EQ(got->body, "{\"x\":\"\xef\xbf\xbd\"}");
  ASSERT_EQ(client.seen.size(), 1u);
  EXPECT_EQ(client.seen[0].url, "https://proxy.example/link/token");
  EXPECT_EQ(client.seen[0].body, R"({"a":1})");
  EXPECT_EQ(client.seen[0].method, HttpRequest::Method::Post);
  EXPECT_EQ(client.seen[0].timeout, std::chrono::seconds(90));
  EXPECT_EQ(client.seen[0].max_body, 5'000'000u);

  // An empty base and plain http to another host are refused before anything is sent. Plain http
  // to this computer's own address is allowed, so the client has seen two requests in all: the
  // first post and this local one.
  EXPECT_EQ(bank::Https(client, "").post("/x", {}).error(), bank::kNotSetUp);
  EXPECT_FALSE(bank::Https(client, "http://proxy.example").post("/x", {}));
  EXPECT_TRUE(bank::Https(client, "http://127.0.0.1:9").post("/x", {}));
  EXPECT_EQ(client.seen.size(), 2u);
  client.answer.reset();
  EXPECT_EQ(good.post("/x", {}).error(),
            "Couldn't reach the bank sync service. Check your internet connection.");
  // The set failure takes precedence in the client. The limit of 5,000,000 bytes is told to the
  // user as 5000 KB, counting 1,000 bytes to each.
  client.fails = HttpError(HttpError::Kind::TooLarge, "the answer is larger than 5000000 bytes");
  EXPECT_EQ(good.post("/x", {}).error(),
            "The bank sync service sent a reply Marlow couldn't use: the reply was larger than "
            "5000 KB.");
}

TEST(LogosWeb, AGoodBodyIsCutAtTheLimitAndTheTypeKept) {
  FakeClient client;
  client.answer = HttpResponse{200, {{"content-type", "image/png"}}, "0123456789", std::nullopt};
  logos::Web web(client);
  auto whole = web.get("https://a.example/i.png", 100);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body, "0123456789");
  EXPECT_EQ(whole->content_type, "image/png");
  // Going over the limit is no error: the first six of the ten bytes come back as a normal result.
  auto cut = web.get("https://a.example/i.png", 6);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->body, "012345");
  EXPECT_EQ(client.seen[0].max_redirects, 4);
  EXPECT_EQ(client.seen[0].timeout, std::chrono::seconds(8));
  // A 404 is handed back with its status as well. Its content type holds a control character and
  // is therefore answered as empty, not passed on in part.
  client.answer = HttpResponse{404, {{"content-type", "text/html\x01"}}, "missing", std::nullopt};
  auto missing = web.get("https://a.example/", 100);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->content_type, "");
}

}  // namespace
}  // namespace marlow_desktop_lib
