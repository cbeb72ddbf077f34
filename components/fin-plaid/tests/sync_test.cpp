/*
 * Checks the sync from page parsing through paging to the mapping into ledger terms. Small
 * builders write page JSON, a scripted transport replays it, and `sync_all` runs over the real
 * proxy service; its result and the cursors it sent are then flattened to strings for comparison.
 * The page and line caps use an in-memory feed instead, which avoids scripting a thousand replies.
 * The mapping and parsing tests call their functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fin_plaid/proxy.hpp"
#include "fin_plaid/sync.hpp"
#include "fin_plaid/testing/scripted.hpp"

namespace proxy = fin_plaid::proxy;
using fin_plaid::PlaidError;
using fin_plaid::testing::ScriptedTransport;

namespace {

// The largest ledger amount; the mapping also uses its negative as the lower bound, one above the
// smallest 64-bit value.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Doubled braces are literal ones to fmt. The id is put in unescaped, so it must hold no quotes or
// backslashes.
std::string txn(std::string_view id, std::string_view account = "acc-1", double amount = 1.5) {
  return fmt::format(
      R"({{"transaction_id":"{}","account_id":"{}","date":"2026-03-02","amount":{},"name":"Shop {}"}})",
      id, account, amount, id);
}

// `accounts` is passed as ready JSON and so are the entries of `added` and `modified`, while
// `removed` takes bare ids.
std::string page(std::vector<std::string> added, std::string_view next, bool more,
                 std::string_view accounts = "[]", std::vector<std::string> modified = {},
                 std::vector<std::string> removed = {}) {
  std::vector<std::string> gone;
  // Removed entries are objects on the wire, so each bare id is wrapped before joining.
  for (const auto& id : removed) gone.push_back(fmt::format(R"({{"transaction_id":"{}"}})", id));
  // fmt writes a bool as true or false, which is just what JSON needs for `has_more`.
  return fmt::format(
      R"({{"accounts":{},"added":[{}],"modified":[{}],"removed":[{}],"next_cursor":"{}",)"
      R"("has_more":{}}})",
      accounts, fmt::join(added, ","), fmt::join(modified, ","), fmt::join(gone, ","), next, more);
}

constexpr std::string_view kMutation =
    R"({"error_code":"TRANSACTIONS_SYNC_MUTATION_DURING_PAGINATION","error_message":"m"})";
constexpr std::string_view kLogin = R"({"error_code":"ITEM_LOGIN_REQUIRED","error_message":"m"})";

// Added ids as they are, modified ones after "~", removed ones after "-", then the cursor.
std::string ids(const fin_plaid::Synced& s) {
  // Groups come in a fixed order whatever page they came from, so the string shows order within a
  // group but not between groups.
  std::string out;
  for (const auto& m : s.added) out += m.transaction_id + " ";
  for (const auto& m : s.modified) out += "~" + m.transaction_id + " ";
  for (const auto& id : s.removed) out += "-" + id + " ";
  return out + "@" + s.cursor;
}

// The cursor of every sync request, "-" for none.
std::vector<std::string> cursors(const ScriptedTransport& t) {
  std::vector<std::string> out;
  // The default covers a body without the key, which is how a first sync goes out.
  for (const auto& sent : t.sent()) out.push_back(sent.body.value("cursor", std::string("-")));
  return out;
}

TEST(SyncPaging, PagesUntilNoMoreFollow) {
  ScriptedTransport t;
  t.reply(proxy::kSyncPath, 200, page({txn("t1"), txn("t2")}, "c1", true, "[]", {}, {"r1"}))
      .reply(proxy::kSyncPath, 200, page({txn("t3")}, "c2", true, "[]", {txn("m1")}, {"r2", "r3"}))
      .reply(proxy::kSyncPath, 200, page({}, "c3", false, "[]", {txn("m2")}));
  proxy::Service api(t, "tok");
  const auto got = fin_plaid::sync_all(api, std::nullopt);
  ASSERT_TRUE(got) << got.error().text();
  // Every page's changes, in page order.
  EXPECT_EQ(ids(*got), "t1 t2 t3 ~m1 ~m2 -r1 -r2 -r3 @c3");
  // Each request carries the `next_cursor` of the page before it; the last one, c3, is returned
  // but never sent.
  EXPECT_EQ(cursors(t), (std::vector<std::string>{"-", "c1", "c2"}));
}

TEST(SyncPaging, MutationRestartsFromTheCallersCursor) {
  ScriptedTransport t;
  // The first page carries m0 and r0, which the second pass does not repeat, so leftovers from the
  // abandoned pass would show in the result.
  t.reply(proxy::kSyncPath, 200, page({txn("t1")}, "c1", true, "[]", {txn("m0")}, {"r0"}))
      .reply(proxy::kSyncPath, 400, std::string(kMutation))
      .reply(proxy::kSyncPath, 200, page({txn("t1")}, "c1", true))
      .reply(proxy::kSyncPath, 200, page({txn("t2")}, "c2", false, "[]", {}, {"r2"}));
  proxy::Service api(t, "tok");
  const auto got = fin_plaid::sync_all(api, std::string("c0"));
  ASSERT_TRUE(got) << got.error().text();
  EXPECT_EQ(ids(*got), "t1 t2 -r2 @c2");  // the first pass's changes are gone
  // The third request goes back to c0, not to c1 where the mutation was reported.
  EXPECT_EQ(cursors(t), (std::vector<std::string>{"c0", "c1", "c0", "c1"}));
}

TEST(SyncPaging, ErrorsThatEndTheSync) {
  struct Case {
    std::string_view name;
    std::vector<std::pair<int, std::string>> replies;
    std::string_view want;
    std::vector<std::string> cursors;
  };
  // The fifth reply of the first case would succeed, so a fifth request would turn the expected
  // error into a result. The last case has a good first page, yet the sync returns only the error;
  // column 68 is the closing quote of the impossible date.
  const Case cases[] = {
      {"four mutations give up after exactly four requests",
       {{400, std::string(kMutation)},
        {400, std::string(kMutation)},
        {400, std::string(kMutation)},
        {400, std::string(kMutation)},
        {200, page({}, "c9", false)}},
       "the bank data changed while syncing",
       {"c0", "c0", "c0", "c0"}},
      {"a new sign-in is never retried",
       {{200, page({txn("t1")}, "c1", true)}, {400, std::string(kLogin)}},
       "the bank needs you to sign in again",
       {"c0", "c1"}},
      {"an unreadable page ends it",
       {{200, page({txn("t1")}, "c1", true)},
        {200,
         R"({"added":[{"transaction_id":"t","account_id":"a","date":"2026-02-30","amount":1}],"next_cursor":"c"})"}},
       "the sync service sent something unexpected: invalid date `2026-02-30` at line 1 column 68",
       {"c0", "c1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedTransport t;
    // Replies are queued in table order, and some may stay unused when the sync stops early.
    for (const auto& [status, body] : c.replies) {
      t.reply(proxy::kSyncPath, static_cast<std::uint16_t>(status), body);
    }
    proxy::Service api(t, "tok");
    const auto got = fin_plaid::sync_all(api, std::string("c0"));
    EXPECT_EQ(got ? ids(*got) : got.error().text(), c.want);
    EXPECT_EQ(cursors(t), c.cursors);
  }
}

TEST(SyncPaging, AnEmptyCursorIsPassedOnAndAccountsKeepTheirFirstReport) {
  ScriptedTransport t;
  // The second page reports a1 again under another name and adds a2. Accounts are merged by id, so
  // two remain and a1 keeps "Checking".
  t.reply(proxy::kSyncPath, 200,
          page({}, "c1", true, R"([{"account_id":"a1","name":"Checking","type":"depository"}])"))
      .reply(proxy::kSyncPath, 200,
             page({}, "c2", false,
                  R"([{"account_id":"a1","name":"Renamed"},{"account_id":"a2","name":"Card"}])"));
  proxy::Service api(t, "tok");
  const auto got = fin_plaid::sync_all(api, std::string());
  ASSERT_TRUE(got) << got.error().text();
  ASSERT_EQ(got->accounts.size(), 2u);
  EXPECT_EQ(got->accounts[0].name, "Checking");
  EXPECT_EQ(got->accounts[1].name, "Card");
  // Only the first request is checked: the empty starting cursor is accepted and its key left out
  // of the body.
  EXPECT_EQ(t.bodies(proxy::kSyncPath).front(), R"({"access_token":"tok"})");
}

// Pages made in memory: each says more follow, with a fresh cursor, until `last`.
class EndlessFeed final : public fin_plaid::PlaidApi {
 public:
  EndlessFeed(std::size_t removed_per_page, std::size_t last)
      : removed_per_page_(removed_per_page), last_(last) {}
  // The cursor passed in is ignored; the feed advances by its own request count.
  tl::expected<fin_plaid::SyncPage, PlaidError> sync(const std::optional<std::string>&) override {
    fin_plaid::SyncPage page;
    page.removed.resize(removed_per_page_, fin_plaid::RemovedTxn{"gone"});
    // The count must rise before `has_more` is worked out: with `last` 4, requests 1 to 3 say more
    // follow and the fourth ends the feed.
    page.next_cursor = fmt::format("c{}", ++requests);
    page.has_more = requests < last_;
    return page;
  }
  // Public so that the test can read how many pages were asked for.
  std::size_t requests = 0;

 private:
  std::size_t removed_per_page_;
  std::size_t last_;
};

TEST(SyncPaging, AFeedPastThePageOrLineCapStopsWithNothingKept) {
  // The page cap is tested before a request, so a feed of 1001 pages still sees only 1000. The
  // line cap can be tested only once a page has arrived: a quarter of the cap is 50000 lines, four
  // pages make exactly 200000 and pass, and the fifth is fetched, counted and then refused.
  const struct {
    std::string_view name;
    std::size_t removed_per_page;
    std::size_t last;
    std::string_view want;
    std::size_t requests;
  } cases[] = {
      {"pages to the cap are taken", 0, fin_plaid::kMaxPages, "ok", fin_plaid::kMaxPages},
      {"a page more is refused before it is asked for", 0, fin_plaid::kMaxPages + 1,
       "the sync service sent something unexpected: more than 1000 pages of changes in one sync",
       fin_plaid::kMaxPages},
      {"an endless feed stops there too", 0, std::numeric_limits<std::size_t>::max(),
       "the sync service sent something unexpected: more than 1000 pages of changes in one sync",
       fin_plaid::kMaxPages},
      {"lines to the cap are taken", fin_plaid::kMaxLines / 4, 4, "ok", 4},
      {"a page that passes the line cap is refused", fin_plaid::kMaxLines / 4, 5,
       "the sync service sent something unexpected: more than 200000 changed lines in one sync", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EndlessFeed feed(c.removed_per_page, c.last);
    // Both caps report through the error result, so nothing from the pages already taken reaches
    // the caller.
    const auto got = fin_plaid::sync_all(feed, std::nullopt);
    EXPECT_EQ(got ? std::string("ok") : got.error().text(), c.want);
    EXPECT_EQ(feed.requests, c.requests);
  }
}

TEST(SyncPaging, AnAmountPastWhatALineHoldsRefusesTheWholeSync) {
  // The limit is inclusive and applies to either sign: 1e9 passes and one cent more fails. The
  // error names t2, the line at fault, and the good t1 from the first page is not returned either.
  const std::pair<double, std::string_view> cases[] = {
      {1e9, "ok"},  // one thousand million dollars either way is a line's most
      {-1e9, "ok"},
      {1000000000.01,
       "the sync service sent something unexpected: transaction t2 has an amount too large for "
       "the books"},
      {-5e16,
       "the sync service sent something unexpected: transaction t2 has an amount too large for "
       "the books"},
      {1e300,
       "the sync service sent something unexpected: transaction t2 has an amount too large for "
       "the books"},
  };
  for (const auto& [dollars, want] : cases) {
    SCOPED_TRACE(dollars);
    ScriptedTransport t;
    // fmt writes the shortest text that reads back as the same double, so 1000000000.01 reaches
    // the parser unchanged and 1e300 becomes 1e+300, which is valid JSON.
    const std::string amount = fmt::format("{}", dollars);
    t.reply(proxy::kSyncPath, 200, page({txn("t1")}, "c1", true))
        .reply(
            proxy::kSyncPath, 200,
            fmt::format(
                R"({{"modified":[{{"transaction_id":"t2","account_id":"a","date":"2026-03-02","amount":{}}}],"next_cursor":"c2"}})",
                amount));
    proxy::Service api(t, "tok");
    const auto got = fin_plaid::sync_all(api, std::nullopt);
    EXPECT_EQ(got ? std::string("ok") : got.error().text(), want);
  }
}

TEST(SyncMapping, PayeeMemoAndCategory) {
  struct Case {
    std::optional<std::string> merchant;
    std::string name;
    std::string_view want;
  };
  // The merchant name is the payee unless it is missing or blank, when the description takes its
  // place. The memo is the trimmed description, left empty if it equals the payee: "ACME" with
  // "ACME " gives "ACME|". Trimming must come before that comparison. Inside a text, the escape
  // byte and the newline each become a space.
  const Case cases[] = {
      {"  Corner Caf\u00e9 ", " CORNER CAFE #12 SEATTLE ",
       "Corner Caf\u00e9|CORNER CAFE #12 SEATTLE"},
      {std::nullopt, " ACME  ", "ACME|"},
      {"ACME", "ACME ", "ACME|"},  // a description equal to the payee is no memo
      {"   ", "Store", "Store|"},
      {"\u00a0", "\u2003Store\u3000", "Store|"},  // Unicode white space
      {std::nullopt, "   ", "|"},
      // Control bytes and direction marks are made plain, as a statement's payees are.
      {"Caf\u00e9\x1b[31m\u202e", "\u200fCAFE\n#12\u2066", "Caf\u00e9 [31m|CAFE #12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fin_plaid::PlaidTxn t;
    t.merchant_name = c.merchant;
    t.name = c.name;
    const auto m = fin_plaid::map_txn(t);
    EXPECT_EQ(m.payee + "|" + m.memo, c.want);
  }

  // Filled by position, so the values must follow the order in which PlaidTxn declares its fields.
  fin_plaid::PlaidTxn t{"t1", "a1", fin_core::day::Day{},
                        12.5, "X",  std::nullopt,
                        true, "p0", fin_plaid::PlaidCategory{"FOOD", ""}};
  const auto m = fin_plaid::map_txn(t);
  // The category is the primary name; the empty detailed one plays no part.
  EXPECT_EQ(m.category, "FOOD");
  // Plaid counts money going out as positive and the ledger as negative, so 12.5 becomes -1250.
  EXPECT_EQ(m.cents, -1250);
  EXPECT_TRUE(m.pending);
  EXPECT_EQ(m.pending_transaction_id, "p0");
  t.personal_finance_category.reset();
  EXPECT_EQ(fin_plaid::map_txn(t).category, std::nullopt);
}

TEST(SyncMapping, CentsRoundHalfAwayAndSaturate) {
  // Dollars are multiplied by 100, rounded with halves away from zero, then negated: 12.345 gives
  // 1234.5, then 1235, then -1235. Results are held between -kMax and kMax, because converting a
  // double outside the 64-bit range is undefined in C++. Infinity saturates the same way, and NaN,
  // which has no sign to follow, gives 0.
  const std::pair<double, std::int64_t> cases[] = {
      {12.345, -1235},
      {-0.125, 13},
      {0.125, -13},
      {1.005, -100},  // the product is 100.49999999999999
      {0, 0},
      {-0.0, 0},
      {1e15, -100000000000000000},
      {1e17, -kMax},  // past the range on either side
      {-1e17, kMax},
      {-92233720368547758.08, kMax},  // exactly -2^63 cents: its negation saturates
      {std::numeric_limits<double>::infinity(), -kMax},
      {std::nan(""), 0},
  };
  for (const auto& [dollars, want] : cases) {
    SCOPED_TRACE(dollars);
    EXPECT_EQ(fin_plaid::ledger_cents(dollars), want);
  }
}

TEST(SyncMapping, AccountKinds) {
  // The type is matched first, and the subtype matters only for investment and depository. An
  // unknown type is "other" even with a subtype such as "ira", while an unlisted subtype falls
  // back to "investment" or "checking". Matching is exact, so "Depository" is "other" too.
  const std::tuple<std::string_view, std::optional<std::string>, std::string_view> cases[] = {
      {"loan", "mortgage", "loan"},
      {"credit", std::nullopt, "credit"},
      {"investment", "401k", "retirement"},
      {"investment", "roth 401k", "retirement"},
      {"investment", "529", "retirement"},
      {"investment", "Roth", "investment"},  // exact, case included
      {"investment", std::nullopt, "investment"},
      {"depository", "money market", "savings"},
      {"depository", "hsa", "savings"},
      {"depository", "checking", "checking"},
      {"depository", std::nullopt, "checking"},
      {"brokerage", "ira", "other"},
      {"", std::nullopt, "other"},
      {"Depository", "savings", "other"},
  };
  for (const auto& [type, subtype, want] : cases) {
    SCOPED_TRACE(fmt::format("{}/{}", type, subtype.value_or("-")));
    fin_plaid::PlaidAccount a;
    a.type = std::string(type);
    a.subtype = subtype;
    EXPECT_EQ(a.marlow_kind(), want);
  }
}

TEST(SyncPages, FaultsNameTheirPlace) {
  // Each line is one added transaction on line 2 of the page.
  const std::pair<std::string_view, std::string_view> lines[] = {
      {R"(["t", "a", "2026-02-03", 1.5, "Shop"])", "1 added"},  // a record as an array
      {R"({"name": null, "transaction_id": "t", "account_id": "a", "date": "2026-02-03", "amount": 1})",
       "invalid type for field `name`: null at line 2 column 13"},
      {R"({"date": "2026-02-30", "transaction_id": "t", "account_id": "a", "amount": 1})",
       "invalid date `2026-02-30` at line 2 column 21"},
      {R"(["t", "a", "2026-02-30", 1.5])", "invalid date `2026-02-30` at line 2 column 23"},
      {R"({"amount": "1", "transaction_id": "t", "account_id": "a", "date": "2026-02-03"})",
       "invalid type for field `amount`: expected a number at line 2 column 14"},
      {R"({"pending": null, "transaction_id": "t", "account_id": "a", "date": "2026-02-03", "amount": 1})",
       "invalid type for field `pending`: null at line 2 column 16"},
      {R"({"personal_finance_category": {"detailed": "x"}, "transaction_id": "t", "account_id": "a", "date": "2026-02-03", "amount": 1})",
       "missing field `primary` at line 2 column 47"},
      {R"({"personal_finance_category": null, "transaction_id": "t", "account_id": "a", "date": "2026-02-03", "amount": 1})",
       "1 added"},
      {R"({"transaction_id": "t", "transaction_id": "u"})",
       "duplicate field `transaction_id` at line 2 column 40"},
      {R"({"account_id": "a", "date": "2026-02-03", "amount": 1})",
       "missing field `transaction_id` at line 2 column 54"},
  };
  // Only `next_cursor` is required here; a list may be left out but not be null. `mask` holds
  // digits as text, so the bare number 1234 is refused.
  const std::pair<std::string_view, std::string_view> pages[] = {
      {R"({"added": {}})",
       "invalid type for field `added`: expected a sequence at line 1 column 12"},
      {R"({"accounts": null, "next_cursor": "c"})",
       "invalid type for field `accounts`: null at line 1 column 17"},
      {R"({"has_more": true})", "missing field `next_cursor` at line 1 column 18"},
      {R"({"next_cursor": "c", "has_more": null})",
       "invalid type for field `has_more`: null at line 1 column 37"},
      {R"({"next_cursor": "c", "accounts": [{"account_id": "a", "mask": 1234}]})",
       "invalid type for field `mask`: expected a string at line 1 column 66"},
      {R"({"next_cursor": "c", "removed": [{}]})",
       "missing field `transaction_id` at line 1 column 35"},
  };
  const auto outcome = [](std::string_view body) {
    const auto got = proxy::parse_ok<fin_plaid::SyncPage>(body);
    // Uses `message()`, not `text()`, so the expected strings lack the "sent something unexpected"
    // prefix.
    return got ? fmt::format("{} added", got->added.size()) : got.error().message();
  };
  for (const auto& [line, want] : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(outcome(fmt::format("{{\"next_cursor\": \"c\", \"added\": [\n{}]}}", line)), want);
  }
  for (const auto& [body, want] : pages) {
    SCOPED_TRACE(body);
    EXPECT_EQ(outcome(body), want);
  }
}

}  // namespace
