// The dispatcher: the wrapper's logging and counting, name matching, the argument readers with
// their texts, injected state, and what a command that throws leaves behind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "commands_fixture.hpp"
#include "fin_log/log.hpp"

namespace marlow_desktop_lib {
namespace {

using testing::CommandsTest;
using testing::Step;

// Every command this build serves.
const char* const kServed[] = {"transactions",
                               "all_transactions",
                               "add_transaction",
                               "set_category",
                               "undo_category",
                               "set_note_tags",
                               "set_splits",
                               "set_hidden",
                               "delete_transactions",
                               "recently_deleted",
                               "restore_transaction",
                               "transaction_history",
                               "undo_history",
                               "accounts",
                               "set_opening_balance",
                               "set_amounts_reversed",
                               "set_account_group",
                               "add_manual_account",
                               "side_suggestions",
                               "category_list",
                               "category_choices",
                               "add_category",
                               "rename_category",
                               "merge_category",
                               "set_category_hidden",
                               "set_category_group",
                               "merchant_lookalikes",
                               "merge_merchants",
                               "dismiss_lookalike",
                               "set_merchant_name",
                               "saved_views",
                               "save_view",
                               "delete_view",
                               "watch_lists",
                               "save_watch_lists",
                               "smart_rules",
                               "save_smart_rule",
                               "delete_smart_rule",
                               "move_smart_rule",
                               "preview_smart_rule",
                               "apply_smart_rule",
                               "month_close_check",
                               "close_month",
                               "reopen_month",
                               "forecast",
                               "cash_flow",
                               "categories",
                               "set_txn_side",
                               "set_account_side",
                               "app_info",
                               "os_notify",
                               "downloads_folder",
                               "client_log",
                               "log_folder",
                               "log_tail",
                               "terms_acceptance",
                               "accept_terms",
                               "erase_all_data",
                               "setup_progress",
                               "business_enabled",
                               "set_business_enabled",
                               "schedule_c",
                               "schedule_c_lines",
                               "set_schedule_c_line",
                               "estimated_payments",
                               "add_estimated_payment",
                               "remove_estimated_payment",
                               "found_estimated_payments"};

using Dispatch = CommandsTest;

// Sends each name in `kServed` through the dispatcher and asks only that it was recognised. An
// argument refusal counts as recognised, so a new command passes without valid arguments here, as
// long as its name is in the list and the dispatcher handles it.
TEST_F(Dispatch, EveryServedNameIsHandledAndNearMissesAreNot) {
  for (const char* name : kServed) {
    // An empty object: the command answers, with its value or its argument refusal.
    EXPECT_NE(answer(name), "not handled") << name;
  }
  // Names must match exactly. The list tries an empty name, a two-letter one, a changed capital, a
  // space after and before, a missing last letter and a changed last letter, then names that are
  // not in `kServed`.
  for (const char* name : {"", "ab", "Accounts", "accounts ", " accounts", "account", "accountz",
                           "asks", "set_assistant_suggestion", "export_household_workbooks"}) {
    EXPECT_EQ(answer(name), "not handled") << name;
  }
  // The explicit length 9 keeps the NUL in the view: eight letters of `accounts` plus one zero
  // byte. Built from a plain C string, the view would stop at the NUL, equal the served name and
  // test nothing.
  EXPECT_EQ(answer(std::string_view("accounts\0", 9)), "not handled");
  // Far longer than any name in `kServed`, so a lookup that goes by length or copies into a fixed
  // space must still answer with a plain refusal.
  EXPECT_EQ(answer(std::string(300, 'a')), "not handled");
}

TEST_F(Dispatch, TheWrapperLogsAllButClientLogAndCountsEveryName) {
  std::vector<std::string> counted;
  std::vector<std::string> handled;
  // Both lambdas hold references to the vectors above, so `wrapped` may be called only while those
  // vectors live.
  auto wrapped = logged(
      [&](std::string_view command, shell::IpcArgs, shell::Responder) {
        // Copies the name into an owned string, since the view is only sure to be valid during the
        // call.
        handled.emplace_back(command);
        // Refuses a single name, so the loop below can tell whether the wrapper passes on both
        // true and false.
        return command != "nowhere_to_be_found";
      },
      [&](std::string_view command) { counted.emplace_back(command); });
  // Comes before the first wrapped call, because the checks at the end read back what these calls
  // logged.
  testing::test_log_folder();
  for (const char* name : {"accounts", "client_log", "nowhere_to_be_found", "xy"}) {
    auto [responder, reply] = shell::Responder::make();
    EXPECT_EQ(wrapped(name, "{}", responder), std::string_view(name) != "nowhere_to_be_found");
  }
  // The same list serves for both vectors: `client_log` is left out of the log but is still
  // counted and handled, and a name the handler refuses is counted too. Comparing whole vectors
  // also pins the order and that no name is seen twice.
  const std::vector<std::string> all = {"accounts", "client_log", "nowhere_to_be_found", "xy"};
  EXPECT_EQ(counted, all);
  EXPECT_EQ(handled, all);
  // Read once, after all four calls, so the one absence check below looks at the same text in
  // which the other three names were found.
  const std::string log = fin_log::tail(50);
  EXPECT_NE(log.find(" cmd accounts"), std::string::npos) << log;
  EXPECT_NE(log.find(" cmd nowhere_to_be_found"), std::string::npos) << log;
  EXPECT_NE(log.find(" cmd xy"), std::string::npos) << log;
  // Absence alone would also hold for an empty log; the three finds before it show that logging
  // worked.
  EXPECT_EQ(log.find(" cmd client_log"), std::string::npos) << log;
}

// Each step names a command, its JSON body and the expected answer, with "! " in front of a
// refusal. The texts are compared in full, so a change to the wording of an argument reader shows
// up here.
TEST_F(Dispatch, ArgumentsAreReadInOrderAndOnlyTheFirstFaultIsTold) {
  // The order of rows matters near the end: `add_manual_account` creates account 1, which the
  // `set_amounts_reversed` rows then use. The earlier `set_opening_balance` rows are refused while
  // reading arguments and need no account. The large numbers sit outside their types:
  // 18446744073709551615 is 2^64 - 1, above the i64 limit of 9223372036854775807, and 4294967296
  // is one more than a u32 can hold.
  const Step steps[] = {
      {"set_opening_balance", R"({})",
       "! invalid args `accountId` for command `set_opening_balance`: command "
       "set_opening_balance missing required key accountId"},
      // Keys are matched with their letter case.
      {"set_opening_balance", R"({"AccountId":1,"accountid":1,"cents":5})",
       "! invalid args `accountId` for command `set_opening_balance`: command "
       "set_opening_balance missing required key accountId"},
      // Two faults: the first in declaration order is told.
      {"set_opening_balance", R"({"accountId":"1","cents":"5"})",
       "! invalid args `accountId` for command `set_opening_balance`: invalid type: string "
       "\"1\", expected i64"},
      {"set_opening_balance", R"({"accountId":1})",
       "! invalid args `cents` for command `set_opening_balance`: command set_opening_balance "
       "missing required key cents"},
      {"set_opening_balance", R"({"accountId":1,"cents":null})",
       "! invalid args `cents` for command `set_opening_balance`: invalid type: null, expected "
       "i64"},
      {"set_opening_balance", R"({"accountId":1,"cents":1.5})",
       "! invalid args `cents` for command `set_opening_balance`: invalid type: floating point "
       "`1.5`, expected i64"},
      {"set_opening_balance", R"({"accountId":18446744073709551615,"cents":1})",
       "! invalid args `accountId` for command `set_opening_balance`: invalid value: integer "
       "`18446744073709551615`, expected i64"},
      {"transactions", R"({"from":"2026-01-01","to":"2026-01-31","onlyUncategorized":1})",
       "! invalid args `onlyUncategorized` for command `transactions`: invalid type: integer "
       "`1`, expected a boolean"},
      {"forecast", R"({"months":-1})",
       "! invalid args `months` for command `forecast`: invalid value: integer `-1`, expected "
       "u32"},
      {"forecast", R"({"months":4294967296})",
       "! invalid args `months` for command `forecast`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"delete_transactions", R"({"ids":[1,"2"]})",
       "! invalid args `ids` for command `delete_transactions`: invalid type: string \"2\", "
       "expected i64"},
      {"delete_transactions", R"({"ids":{}})",
       "! invalid args `ids` for command `delete_transactions`: invalid type: map, expected a "
       "sequence"},
      {"accept_terms", R"({"version":[]})",
       "! invalid args `version` for command `accept_terms`: invalid type: sequence, expected a "
       "string"},
      {"accept_terms", R"({"version":true})",
       "! invalid args `version` for command `accept_terms`: invalid type: boolean `true`, "
       "expected a string"},
      // A body that is no JSON came as bytes; a repeated key is refused, not guessed at.
      {"accept_terms", "version=1",
       "! invalid args `version` for command `accept_terms`: command accept_terms expected a "
       "value for key version but the IPC call used a bytes payload"},
      {"accept_terms", R"({"version":"a","version":"b"})",
       "! invalid args `version` for command `accept_terms`: duplicate field `version`"},
      // Only a parameter that reads a repeat refuses it, and the message names the repeat.
      {"save_view", R"({"view":{"name":"a","days":3,"name":"b"}})",
       "! invalid args `view` for command `save_view`: duplicate field `name`"},
      {"save_view", R"({"view":{"name":"a","when":[{"x":1,"x":2}]},"view":{"name":"b"}})",
       "! invalid args `view` for command `save_view`: duplicate field `x`"},
      // Not an object: every key is missing.
      {"accept_terms", "[\"1\"]",
       "! invalid args `version` for command `accept_terms`: command accept_terms missing "
       "required key version"},
      // Commands without JSON parameters take any body at all.
      {"accounts", "not json", "[]"},
      {"accounts", R"({"extra":1})", "[]"},
      // A missing or null optional reads as absent; extra keys are ignored.
      {"add_manual_account", R"({"name":"Everyday","kind":"Checking","balanceCents":0,"x":1})",
       "1"},
      {"set_amounts_reversed", R"({"accountId":1,"reversed":true})", "null"},
      {"set_amounts_reversed", R"({"accountId":1,"reversed":null})", "null"},
      // Repeats under keys that no parameter reads are no fault.
      {"set_amounts_reversed", R"({"accountId":1,"note":{"a":1,"a":2},"x":1,"x":2})", "null"},
      {"set_amounts_reversed", R"({"accountId":1,"reversed":"yes"})",
       "! invalid args `reversed` for command `set_amounts_reversed`: invalid type: string "
       "\"yes\", expected a boolean"},
  };
  // Must run before the check below, which reads the state these steps leave behind.
  run(steps);
  // The first `set_amounts_reversed` row stores true, the null row clears it again, the row
  // without the key leaves it clear, and the refused "yes" changes nothing. The account therefore
  // ends with JSON null, not false.
  EXPECT_EQ(value("accounts")[0]["amountsReversed"], nullptr);
}

// Uses plain `TEST` and builds its own shell, because the fixture's shell already has its books in
// place and could not show this refusal.
TEST(DispatchState, ACommandBeforeTheBooksArePlacedIsRefused) {
  shell::Shell app(std::make_unique<shell::HeadlessLoop>(), {});
  auto handler = command_handler(app);
  auto [responder, reply] = shell::Responder::make();
  // The handler still returns true: the name was matched, and the missing state is reported
  // through the reply. `ASSERT` stops the test here otherwise, since reading a reply that nobody
  // sent makes no sense.
  ASSERT_TRUE(handler("accounts", "{}", responder));
  EXPECT_EQ(reply.get().error(),
            "state not managed for field `app` on command `accounts`. You must call `.manage()` "
            "before using this command");
}

// Takes the lock before it throws, so the exception leaves while the lock is held and only the
// unwinding of `guard` releases it. Zero and negative values return normally, which lets the same
// command prove afterwards that the lock can be taken again.
Reply<std::int64_t> throwing(Books& books, std::int64_t n) {
  auto guard = books.lock();
  if (n > 0) throw std::runtime_error("boom");
  return n;
}

// The same behaviour without a `Books` parameter, so the row built from it has no state to inject
// and no lock to release.
Reply<std::int64_t> throwing_alone(std::int64_t n) {
  if (n > 0) throw std::runtime_error("boom");
  return n;
}

// Runs the row over the fixture's books and gives its answer.
std::string through(shell::Shell& app, std::string args, const commands::Command& row) {
  // The responder goes into the call and the reply stays here, so the answer can be collected
  // whichever thread sends it.
  auto [responder, reply] = shell::Responder::make();
  Call call{app, row.name, std::move(args), responder};
  // Calls the row's own function directly, past the lookup by name. That is why the throwing
  // commands need no entry among the served ones.
  row.arm(call, row);
  auto got = reply.get();
  // Puts "! " before an error, the same form the step tables use, so expected texts read alike
  // throughout.
  return got ? *got : "! " + got.error();
}

// Runs one throwing function as a quick row and as a blocking row. After each failure it sends
// `accounts`, a command that reads the books, to show that the exception neither kept the lock nor
// stopped later commands.
TEST_F(Dispatch, ACommandThatThrowsUnderTheLockLeavesItUsable) {
  // Static storage keeps the row alive until the program ends, so a reference to it can't dangle
  // whichever thread uses it. The last argument gives the JSON key for `n`; the `Books` parameter
  // has no key because it is injected.
  static constexpr auto quick_arm = commands::quick<&throwing>("throwing", "n");
  EXPECT_EQ(through(app, R"({"n":1})", quick_arm), "! The command failed: boom");
  EXPECT_EQ(answer("accounts"), "[]");
  // With 0 the function takes the same lock and returns, so this is a second proof that the row
  // itself is still usable.
  EXPECT_EQ(through(app, R"({"n":0})", quick_arm), "0");

  // The failure text differs from the quick row's ("The command's worker failed"), which shows by
  // which path the exception was caught.
  static constexpr auto blocking_arm = commands::blocking<&throwing>("throwing", "n");
  EXPECT_EQ(through(app, R"({"n":1})", blocking_arm), "! The command's worker failed: boom");
  EXPECT_EQ(answer("accounts"), "[]");
  EXPECT_EQ(through(app, R"({"n":-4})", blocking_arm), "-4");
  // A wrong argument on a blocking row gives the usual argument refusal, not a worker failure.
  EXPECT_EQ(through(app, R"({"n":"x"})", blocking_arm),
            "! invalid args `n` for command `throwing`: invalid type: string \"x\", expected i64");

  // The same on the worker for a command that takes no state at all.
  static constexpr auto alone_arm = commands::blocking<&throwing_alone>("throwing", "n");
  EXPECT_EQ(through(app, R"({"n":1})", alone_arm), "! The command's worker failed: boom");
  EXPECT_EQ(through(app, R"({"n":-4})", alone_arm), "-4");
}

}  // namespace
}  // namespace marlow_desktop_lib
