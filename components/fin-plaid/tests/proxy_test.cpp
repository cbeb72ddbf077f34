/*
 * Pins the wire format and the error wording of the sync proxy client. The first tests feed
 * request builders and reply parsers directly with literal JSON and compare whole strings, so a
 * change in key order, wording or reported column fails a case. The later ones go through a
 * scripted transport, which hands out its replies for a path in the order they were queued and
 * keeps the request bodies for checking.
 */
#include <gtest/gtest.h>

#include "fin_plaid/proxy.hpp"
#include "fin_plaid/testing/scripted.hpp"

namespace proxy = fin_plaid::proxy;
using fin_plaid::PlaidError;
using fin_plaid::testing::ScriptedTransport;

namespace {

// Flattens a result to one string so that successes and failures fit in the same table. The "! "
// prefix keeps an error from passing for a shown value.
template <class T, class Show>
std::string outcome(const tl::expected<T, PlaidError>& got, Show show) {
  return got ? show(*got) : "! " + got.error().text();
}

std::string show_token(const proxy::LinkToken& t) {
  return "token " + t.link_token;
}

// Shows a missing value as "-", which keeps it apart from an empty string.
std::string opt(const std::optional<std::string>& s) {
  return s ? *s : "-";
}

TEST(ProxyBodies, KeysSortedAndCursorOnlyWhenGiven) {
  // An empty cursor counts as no cursor: both leave the key out, and only "c9" is sent. The public
  // token keeps its spaces, so the builders must not trim.
  const std::pair<proxy::Json, std::string_view> cases[] = {
      {proxy::link_token_body("u1"), R"({"client_user_id":"u1"})"},
      {proxy::relink_token_body("u1", "tok"), R"({"access_token":"tok","client_user_id":"u1"})"},
      {proxy::exchange_body(" p "), R"({"public_token":" p "})"},  // values as given
      {proxy::sync_body("tok", std::nullopt), R"({"access_token":"tok"})"},
      {proxy::sync_body("tok", std::string()), R"({"access_token":"tok"})"},
      {proxy::sync_body("tok", std::string("c9")), R"({"access_token":"tok","cursor":"c9"})"},
      {proxy::institution_body("tok"), R"({"access_token":"tok"})"},
      {proxy::remove_body("tok"), R"({"access_token":"tok"})"},
  };
  for (const auto& [body, want] : cases) {
    SCOPED_TRACE(want);
    // Comparing the written text rather than the JSON value also checks key order and spacing.
    EXPECT_EQ(fin_core::json::write(body), want);
  }
}

TEST(ProxyErrors, KindsAndTexts) {
  // Codes match exactly, case included: the lower-case sign-in code falls through to the general
  // "Plaid said" text, and so does an empty code. The two recognised codes have fixed texts that
  // ignore the message passed with them.
  const std::pair<PlaidError, std::string_view> cases[] = {
      {PlaidError::from_code("ITEM_LOGIN_REQUIRED", "ignored"),
       "the bank needs you to sign in again"},
      {PlaidError::from_code("TRANSACTIONS_SYNC_MUTATION_DURING_PAGINATION", "x"),
       "the bank data changed while syncing"},
      {PlaidError::from_code("item_login_required", "m"), "Plaid said item_login_required: m"},
      {PlaidError::from_code("", "m"), "Plaid said : m"},
      {PlaidError::unreachable("offline"), "could not reach the sync service: offline"},
      {PlaidError::unexpected("bad"), "the sync service sent something unexpected: bad"},
  };
  for (const auto& [error, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(error.text(), want);
  }
  // Equality holds although "m" was passed, so the message is not kept for a recognised code.
  EXPECT_EQ(PlaidError::from_code("ITEM_LOGIN_REQUIRED", "m"), PlaidError::login_required());
}

TEST(ProxyErrors, ErrorRepliesReadOnlyTopLevelKeys) {
  // 213 characters long, so the expected text below shows the cut at 120.
  const std::string html = "<html>" + std::string(200, 'x') + "</html>";
  // `error_message` wins over `error`, and a value that is not a string counts as absent: code 5
  // with a null message gives UNKNOWN with the text of `error`. A sign-in code nested in an object
  // or an array is not picked up. Text that is not JSON becomes an "unexpected" error quoting its
  // start, even when it is empty.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"error_code":"ITEM_LOGIN_REQUIRED","error_message":"sign in"})",
       "the bank needs you to sign in again"},
      {R"({"error":"proxy down"})", "Plaid said UNKNOWN: proxy down"},
      {R"({"error_code":"RATE","error_message":"slow","error":"other"})", "Plaid said RATE: slow"},
      {R"({"error_code":5,"error_message":null,"error":"e"})", "Plaid said UNKNOWN: e"},
      {R"({"error":{"error_code":"ITEM_LOGIN_REQUIRED"}})", "Plaid said UNKNOWN: no details"},
      {R"(["ITEM_LOGIN_REQUIRED"])", "Plaid said UNKNOWN: no details"},
      {R"("text")", "Plaid said UNKNOWN: no details"},
      {html, "the sync service sent something unexpected: " + html.substr(0, 120)},
      {"", "the sync service sent something unexpected: "},
  };
  for (const auto& [body, want] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(proxy::parse_error(body).text(), want);
  }
  // The euro sign takes three bytes in UTF-8, so a cut by bytes would keep too little. The brace,
  // the sign and 118 letters make 120 characters in 1 + 3 + 118 = 122 bytes, which is the 3 + 119
  // below.
  const std::string euros = "{\u20ac" + std::string(200, 'a');
  EXPECT_EQ(proxy::parse_error(euros).message(), euros.substr(0, 3 + 119));  // 120 characters
}

TEST(ProxyReplies, RecordsReadStrictly) {
  // The column is that of the last character read when the fault shows: in `{"link_token":null}`
  // the null fills columns 15 to 18, so 18 is reported. A repeated key is refused at the end of
  // its second name, column 30, before its value is read.
  const std::pair<std::string_view, std::string_view> tokens[] = {
      {R"({"link_token":"lt-1"})", "token lt-1"},
      {R"( {"expiration":"x","link_token":"lt-1"} )", "token lt-1"},  // extra keys, white space
      {R"({"link_token":null})",
       "! the sync service sent something unexpected: invalid type for field `link_token`: null "
       "at line 1 column 18"},
      {"{\n\"link_token\": 7}",
       "! the sync service sent something unexpected: invalid type for field `link_token`: "
       "expected a string at line 2 column 15"},
      {R"({})",
       "! the sync service sent something unexpected: missing field `link_token` at line 1 column "
       "2"},
      {R"({"link_token":"a","link_token":"b"})",
       "! the sync service sent something unexpected: duplicate field `link_token` at line 1 "
       "column 30"},
      {R"({"link_token":"a"} x)",
       "! the sync service sent something unexpected: parse error at line 1, column 20: syntax "
       "error while parsing value - invalid literal; last read: '\"a\"} x'; expected end of input"},
      {R"(["lt-1"])",
       "! the sync service sent something unexpected: invalid type: sequence, expected a map at "
       "line 1 column 8"},
  };
  for (const auto& [body, want] : tokens) {
    SCOPED_TRACE(body);
    EXPECT_EQ(outcome(proxy::parse_ok<proxy::LinkToken>(body), show_token), want);
  }

  const auto exchanged = [](const proxy::Exchanged& e) { return e.access_token + " " + e.item_id; };
  EXPECT_EQ(outcome(proxy::parse_ok<proxy::Exchanged>(R"({"access_token":"a","item_id":"i"})"),
                    exchanged),
            "a i");
  EXPECT_EQ(outcome(proxy::parse_ok<proxy::Exchanged>(R"({"access_token":"a"})"), exchanged),
            "! the sync service sent something unexpected: missing field `item_id` at line 1 "
            "column 20");

  // Institution fields may be missing or null, and both show as "-"; a value of the wrong type
  // still fails the whole record.
  const auto details = [](const proxy::Institution& i) {
    return opt(i.name) + " " + opt(i.logo) + " " + opt(i.primary_color);
  };
  const std::pair<std::string_view, std::string_view> institutions[] = {
      {R"({})", "- - -"},
      {R"({"name":"Hill","logo":null,"primary_color":"#123456"})", "Hill - #123456"},
      {R"({"name":"Hill","logo":5})",
       "! the sync service sent something unexpected: invalid type for field `logo`: expected a "
       "string at line 1 column 23"},
  };
  for (const auto& [body, want] : institutions) {
    SCOPED_TRACE(body);
    EXPECT_EQ(outcome(proxy::parse_ok<proxy::Institution>(body), details), want);
  }
}

TEST(ProxyCall, StatusDecidesBetweenRecordAndError) {
  ScriptedTransport transport;
  // The loop below makes one call per expected text, so these replies and `want` must stay in the
  // same order.
  transport.reply(proxy::kLinkTokenPath, 200, R"({"link_token":"lt"})")
      .reply(proxy::kLinkTokenPath, 400,
             R"({"error_code":"ITEM_LOGIN_REQUIRED","error_message":"any"})")
      .reply(proxy::kLinkTokenPath, 201, R"({"link_token":"lt"})")
      .reply(proxy::kLinkTokenPath, 502, "<html>Bad gateway</html>")
      .no_reply(proxy::kLinkTokenPath, "Couldn't reach the bank sync service.");
  const std::string_view want[] = {
      "token lt",
      "! the bank needs you to sign in again",
      "! Plaid said UNKNOWN: no details",  // a 2xx other than 200 is still an error
      "! the sync service sent something unexpected: <html>Bad gateway</html>",
      "! could not reach the sync service: Couldn't reach the bank sync service.",
  };
  for (const std::string_view w : want) {
    SCOPED_TRACE(w);
    EXPECT_EQ(outcome(proxy::call<proxy::LinkToken>(transport, proxy::kLinkTokenPath,
                                                    proxy::link_token_body("u")),
                      show_token),
              w);
  }
  // The call that got no reply is counted too, since its request was still recorded.
  EXPECT_EQ(transport.bodies(proxy::kLinkTokenPath).size(), 5u);
}

TEST(ProxyCall, ServicePostsOneSyncRequestPerPage) {
  ScriptedTransport transport;
  transport.reply(proxy::kSyncPath, 200, R"({"next_cursor":"c2"})");
  proxy::Service service(transport, "tok");
  const auto page = service.sync(std::string("c1"));
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->next_cursor, "c2");
  // The reply leaves out `has_more`, which reads as false, so a short page ends the paging.
  EXPECT_FALSE(page->has_more);
  EXPECT_EQ(transport.bodies(proxy::kSyncPath),
            std::vector<std::string>{R"({"access_token":"tok","cursor":"c1"})"});
}

}  // namespace
