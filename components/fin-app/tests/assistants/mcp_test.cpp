// The assistant server's protocol, its catalogue and dispatcher, the access switch and the call
// log.
#include "fin_app/assistants/mcp.hpp"

#include <gmock/gmock.h>

#include <map>
#include <sstream>
#include <thread>

#include "app_fixture.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_db/write_lock.hpp"

namespace {

using fin_app::mcp::Json;
using fin_app::mcp::ToolResult;
namespace mcp = fin_app::mcp;
namespace access = fin_app::assistant_access;

// A tool handler that names what it was given.
ToolResult echo(std::string_view name, const Json& arguments) {
  // One name fails so that the error path can be tested. Every other name succeeds and returns its
  // input, which shows exactly what the responder passed on.
  if (name == "fails") return fin_app::fail("it failed");
  return Json{{"name", name}, {"arguments", arguments}};
}

// An empty result means that no answer is due; "(none)" makes it comparable with the other texts.
std::string answer(std::string_view line) {
  return mcp::respond(line, echo).value_or("(none)");
}

// Answers are compared as whole texts, so key order and spacing count as well as values. The codes
// are those of JSON-RPC: -32700 for a line that can't be parsed, -32600 for a bad request, -32601
// for an unknown method and -32602 for bad parameters.
TEST(McpRespond, AnswersEachRequestLine) {
  // A request needs a text method, and this is checked before the rule on missing ids:
  // {"method":5} has no id but is still answered, with a null id. Tool calls are read leniently.
  // Missing arguments become {}, while [1] and null reach the handler unchanged, and a name that
  // isn't text becomes "".
  const struct {
    std::string_view line;
    std::string_view answer;
  } cases[] = {
      {"not json",
       R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"ping"} x)",
       R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {"", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"id":7})",
       R"({"error":{"code":-32600,"message":"Invalid request"},"id":7,"jsonrpc":"2.0"})"},
      {"[1,2]",
       R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
      {R"({"method":5})",
       R"({"error":{"code":-32600,"message":"Invalid request"},"id":null,"jsonrpc":"2.0"})"},
      // Without an id nothing is answered, whatever the method.
      {R"({"method":"ping"})", "(none)"},
      {R"({"method":"notifications/initialized","params":{}})", "(none)"},
      {R"({"method":"nothing"})", "(none)"},
      // Ids come back as they were written, of every JSON kind.
      {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":"a\"b","method":"ping"})", R"({"id":"a\"b","jsonrpc":"2.0","result":{}})"},
      {R"({"id":-3,"method":"ping"})", R"({"id":-3,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":123456789012345678901234567890,"method":"ping"})",
       R"({"id":123456789012345678901234567890,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":1.50,"method":"ping"})", R"({"id":1.50,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":1e2,"method":"ping"})", R"({"id":1e2,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":true,"method":"ping"})", R"({"id":true,"jsonrpc":"2.0","result":{}})"},
      {R"({"id":{"b":1,"a":[2.5]},"method":"ping"})",
       R"({"id":{"a":[2.5],"b":1},"jsonrpc":"2.0","result":{}})"},
      {R"({"params":{"id":1.50},"id":2,"method":"ping"})",
       R"({"id":2,"jsonrpc":"2.0","result":{}})"},
      // Names are case-sensitive.
      {R"({"id":1,"method":"Ping"})",
       R"({"error":{"code":-32601,"message":"Method not found"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"prompts/get"})",
       R"({"error":{"code":-32602,"message":"Unknown prompt"},"id":1,"jsonrpc":"2.0"})"},
      {R"({"id":1,"method":"prompts/get","params":{"name":"Tax_check"}})",
       R"({"error":{"code":-32602,"message":"Unknown prompt"},"id":1,"jsonrpc":"2.0"})"},
      // Tool calls: the name and arguments as given; a failure is a result, never an error.
      {R"({"id":1,"method":"tools/call"})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"arguments\":{},\"name\":\"\"}","type":"text"}],"isError":false}})"},
      {R"({"id":1,"method":"tools/call","params":{"name":"x","arguments":[1]}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"arguments\":[1],\"name\":\"x\"}","type":"text"}],"isError":false}})"},
      {R"({"id":1,"method":"tools/call","params":{"name":"x","arguments":null}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"arguments\":null,\"name\":\"x\"}","type":"text"}],"isError":false}})"},
      {R"({"id":1,"method":"tools/call","params":{"name":5}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"{\"arguments\":{},\"name\":\"\"}","type":"text"}],"isError":false}})"},
      {R"({"id":1,"method":"tools/call","params":{"name":"fails"}})",
       R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"it failed","type":"text"}],"isError":true}})"},
  };
  // An id must survive without passing through a floating-point number, which would turn 1.50 into
  // 1.5 and lose digits of the thirty-digit id. An object used as an id keeps its number texts but
  // gets its keys sorted. An "id" inside params, even one that comes first, must not be mistaken
  // for the request's own.
  for (const auto& c : cases) EXPECT_EQ(answer(c.line), c.answer) << c.line;
}

TEST(McpRespond, ChoosesTheProtocolVersion) {
  // The argument is pasted in right after the method, so it brings its own leading comma. An empty
  // one gives a request with no params at all.
  const auto version = [](std::string_view params) {
    const std::string line =
        std::string(R"({"id":1,"method":"initialize")") + std::string(params) + "}";
    return Json::parse(answer(line))["result"]["protocolVersion"].get<std::string>();
  };
  // A version the server knows is returned as asked, even when it is an older one.
  EXPECT_EQ(version(R"(,"params":{"protocolVersion":"2025-06-18"})"), "2025-06-18");
  EXPECT_EQ(version(R"(,"params":{"protocolVersion":"2024-11-05"})"), "2024-11-05");
  // A version it doesn't know, one given as a number and a missing one all get 2025-11-25 instead
  // of an error, which leaves the client to decide whether to go on.
  EXPECT_EQ(version(R"(,"params":{"protocolVersion":"2099-01-01"})"), "2025-11-25");
  EXPECT_EQ(version(R"(,"params":{"protocolVersion":20250618})"), "2025-11-25");
  EXPECT_EQ(version(""), "2025-11-25");
  const auto result = Json::parse(answer(R"({"id":1,"method":"initialize"})"))["result"];
  // Both sides are parsed, so the order of the keys doesn't matter here.
  EXPECT_EQ(result["serverInfo"],
            Json::parse(R"({"name":"marlow","title":"Marlow","version":"0.1.0"})"));
  EXPECT_EQ(result["capabilities"],
            Json::parse(R"({"prompts":{"listChanged":false},"tools":{"listChanged":false}})"));
  // Only the opening words are fixed, which leaves the rest of the instructions free to be
  // reworded.
  EXPECT_THAT(result["instructions"].get<std::string>(),
              ::testing::StartsWith("Marlow is a personal"));
}

TEST(McpRespond, ListsAndGivesThePrompts) {
  const auto prompts =
      Json::parse(answer(R"({"id":1,"method":"prompts/list"})"))["result"]["prompts"];
  ASSERT_EQ(prompts.size(), 4u);
  std::vector<std::string> names;
  for (const auto& p : prompts) {
    names.push_back(p["name"]);
    // These prompts take no arguments and leave the member out rather than listing none. The size
    // check below also catches any extra member.
    EXPECT_FALSE(p.contains("arguments"));
    EXPECT_EQ(p.size(), 3u);
  }
  EXPECT_THAT(names, ::testing::ElementsAre("monthly_review", "retirement_checkup",
                                            "tidy_categories", "tax_check"));
  // The prompt is asked for with an argument it doesn't declare; that must be ignored, not
  // refused.
  const auto got = Json::parse(answer(
      R"({"id":1,"method":"prompts/get","params":{"name":"tax_check","arguments":{"x":1}}})"));
  EXPECT_EQ(got["result"]["description"],
            "This year's tax picture: withholding, estimated payments and the business side.");
  ASSERT_EQ(got["result"]["messages"].size(), 1u);
  EXPECT_EQ(got["result"]["messages"][0]["role"], "user");
  EXPECT_THAT(got["result"]["messages"][0]["content"]["text"].get<std::string>(),
              ::testing::StartsWith("Using Marlow, check my taxes for this year"));
}

TEST(McpServe, SkipsBlankLinesAndAnswersInOrder) {
  // The first line is empty and the second holds only spaces, a tab and a carriage return; both
  // must be skipped. The third ends in a carriage return and a newline, and the last has no
  // newline but must still be answered.
  std::istringstream in(
      "\n   \t\r\n{\"id\":1,\"method\":\"ping\"}\r\n{\"method\":\"ping\"}\n"
      "{\"id\":2,\"method\":\"ping\"}");
  std::ostringstream out;
  // The handler given here returns "(none)" as ordinary text for the notification, so that text is
  // written out like an answer. It shows that the line reached the handler, while the blank ones,
  // which would have produced parse errors, did not.
  ASSERT_TRUE(mcp::serve_with(in, out, [](std::string_view line) { return answer(line); }));
  EXPECT_EQ(out.str(),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n(none)\n"
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

TEST(McpServe, AnswersABadLineAndGoesOnButStopsAtAFailedWrite) {
  constexpr std::string_view kParseError =
      R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
  const std::string ping = R"({"id":1,"method":"ping"})";
  // A line of exactly the cap is read; one byte more is refused without ending the server.
  const std::string at_cap = ping + std::string(mcp::kMaxLineBytes - ping.size(), ' ');
  // Six lines go in. The second and third are not valid UTF-8: a lone 0xff byte, and 0xc3 without
  // the byte that must follow it. The fourth is exactly at the cap, the fifth has one space more,
  // and the sixth proves that reading resumes at the right place after the refused line.
  std::istringstream in("{\"id\":1,\"method\":\"ping\"}\n\"\xff\"\n{\"id\":\"\xc3\"}\n" + at_cap +
                        "\n" + at_cap + " \r\n{\"id\":2,\"method\":\"ping\"}");
  std::ostringstream out;
  // Without data a ping still gets its normal answer; the reason given here is used for tool
  // calls.
  ASSERT_TRUE(mcp::serve_unavailable(in, out, "no data"));
  const std::string pong = "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n";
  EXPECT_EQ(out.str(), pong + std::string(kParseError) + "\n" + std::string(kParseError) + "\n" +
                           pong + std::string(kParseError) + "\n" +
                           "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");

  std::istringstream again("{\"id\":1,\"method\":\"ping\"}\n");
  std::ostringstream closed;
  // The stream is broken before serving starts, so the very first answer can't be written. The
  // input needs a real request, or there would be nothing to write and no failure to notice.
  closed.setstate(std::ios::badbit);
  EXPECT_FALSE(mcp::serve_unavailable(again, closed, "no data"));
}

TEST(McpRespond, RefusesValuesNestedPastTheLimit) {
  // Puts the leaf inside the given number of opening and closing pieces, as the arguments of a
  // tool call. The final "}}" closes params and the request.
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view leaf,
                         std::string_view close) {
    std::string text = R"({"id":1,"method":"tools/call","params":{"name":"x","arguments":)";
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += leaf;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text + "}}";
  };
  constexpr std::string_view kParseError =
      R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
  // The request and its params are two levels; the arguments may take the rest.
  const std::size_t room = static_cast<std::size_t>(mcp::kMaxDepth) - 2;
  // With two levels used by the request and its params, this line is exactly at the limit and must
  // still reach the handler.
  EXPECT_THAT(answer(nested(room, "[", "1", "]")), ::testing::HasSubstr(R"("isError":false)"));
  EXPECT_EQ(answer(nested(room + 1, "[", "1", "]")), kParseError);
  // Depths like these could exhaust the stack of a reader that calls itself for every level, so
  // the refusal must come before that. The next check does the same with objects, whose levels
  // count as arrays' do.
  EXPECT_EQ(answer(nested(200'000, "[", "", "]")), kParseError);
  EXPECT_EQ(answer(nested(100'000, R"({"a":)", "1", "}")), kParseError);
}

TEST(McpRespond, CountsOnlyTheOpenLevelsTowardsTheLimit) {
  // Siblings close before the next opens: far more of them than the limit stay two levels deep.
  const auto siblings = [](std::string_view one) {
    std::string list = "[";
    for (int i = 0; i < 100; ++i) list += (i == 0 ? "" : ",") + std::string(one);
    return list + "]";
  };
  // Arrays and objects are both tried, since each kind has to give its level back when it closes.
  for (const std::string_view one : {"[1]", R"({"a":1})"}) {
    SCOPED_TRACE(one);
    const std::string arguments = siblings(one);
    const std::string line =
        R"({"id":1,"method":"tools/call","params":{"name":"x","arguments":)" + arguments + "}}";
    const auto answered = Json::parse(answer(line));
    ASSERT_TRUE(answered.contains("result")) << answered.dump();
    EXPECT_EQ(answered["result"]["isError"], false);
    // The tool's answer is JSON carried inside a text member, so it is parsed a second time.
    // Comparing the values shows that no sibling was lost on the way.
    EXPECT_EQ(Json::parse(answered["result"]["content"][0]["text"].get<std::string>()),
              (Json{{"name", "x"}, {"arguments", Json::parse(arguments)}}));
  }
}

TEST(McpFallback, ListsTheToolsAndAnswersEveryCallWithTheReason) {
  // The request has an id, so an answer is due and the optional can be dereferenced.
  const auto call = Json::parse(*mcp::handle_unavailable(
      "Marlow has no data yet.", R"({"id":3,"method":"tools/call","params":{"name":"accounts"}})"));
  // The reason arrives as a failed tool result rather than a protocol error, so the client can
  // show it as the tool's own words.
  EXPECT_EQ(call["result"]["isError"], true);
  EXPECT_EQ(call["result"]["content"][0]["text"], "Marlow has no data yet.");
  const auto list = Json::parse(*mcp::handle_unavailable("x", R"({"id":3,"method":"tools/list"})"));
  // The catalogue is the same with or without data, so a client that lists the tools early sees
  // them all.
  EXPECT_EQ(list["result"]["tools"], mcp::tools());
}

// The suggestion tools' names, in their family's order.
const std::vector<std::string> kSuggestionTools = {
    "propose_category", "propose_note",        "propose_goal", "propose_budget",
    "propose_scenario", "propose_cancel_mark", "suggestions"};

// The whole list is compared in order, so a tool that is added, removed or moved has to be changed
// here as well.
TEST(McpCatalogue, ListsEveryFamilyInOrderWithTheReadOnlyAnnotations) {
  const std::vector<std::string> read_only = {
      "accounts", "balance_sheet", "cash_flow", "categories", "budget_status", "forecast",
      "recurring", "debt_plan", "insights", "net_worth_history", "suggest_allocation",
      "retirement_plan", "safe_spend", "retire_when", "investment_checkup",
      // books and tax
      "transactions", "ask", "what_if", "scenarios", "compare_scenarios", "goals", "tax_estimate",
      "schedule_c", "quarterly_estimate", "withholding_check", "documents", "household", "progress",
      // planning
      "roth_conversions", "social_security_ages", "history_replay", "compare_mixes", "budgets",
      "plan_check", "closed_months", "month_close_check", "cancel_list", "watch_lists", "holdings",
      "estimated_payments", "gain_harvesting"};
  const Json tools = mcp::tools();
  std::vector<std::string> names;
  for (const auto& tool : tools) names.push_back(tool["name"]);
  std::vector<std::string> expected = read_only;
  // The suggestion tools come after all the read-only ones. The loop below relies on this when it
  // tells the two groups apart by index.
  expected.insert(expected.end(), kSuggestionTools.begin(), kSuggestionTools.end());
  EXPECT_EQ(names, expected);
  const Json annotations = Json::parse(
      R"({"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true})");
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const Json& tool = tools[i];
    EXPECT_TRUE(tool["description"].is_string() && !tool["description"].empty()) << names[i];
    EXPECT_EQ(tool["inputSchema"]["type"], "object") << names[i];
    EXPECT_TRUE(tool["inputSchema"]["properties"].is_object()) << names[i];
    EXPECT_TRUE(tool["inputSchema"]["required"].is_array()) << names[i];
    // A required argument that the schema doesn't describe would leave a client unable to fill it
    // in.
    for (const auto& key : tool["inputSchema"]["required"]) {
      EXPECT_TRUE(tool["inputSchema"]["properties"].contains(key)) << names[i] << " " << key;
    }
    // Past this index come the suggestion tools, most of which store something and so carry other
    // hints.
    if (i < read_only.size()) {
      EXPECT_EQ(tool["annotations"], annotations) << names[i];
    }
  }
}

// The system's name and the lookup of variables are both passed in, so the rules of all three
// systems run on any machine without touching the real environment.
TEST(McpDataDir, FollowsEachSystemsRule) {
  using Env = std::map<std::string, std::string, std::less<>>;
  const auto dir = [](std::string_view os, const Env& env) -> std::string {
    const auto found = mcp::data_dir(
        os,
        [&env](std::string_view name) -> std::optional<std::string> {
          // The map's std::less<> comparator lets it be searched by string_view without building a
          // string first.
          const auto it = env.find(name);
          if (it == env.end()) return std::nullopt;
          return it->second;
        },
        "app.id");
    return found ? found->string() : "(none)";
  };
  EXPECT_EQ(dir("macos", {{"HOME", "/h"}}), "/h/Library/Application Support/app.id");
  // Only HOME counts on macOS; the XDG variable is a Linux matter and is ignored.
  EXPECT_EQ(dir("macos", {{"XDG_DATA_HOME", "/x"}}), "(none)");
  EXPECT_EQ(dir("windows", {{"APPDATA", "C:/a"}, {"HOME", "/h"}}), "C:/a/app.id");
  // Windows uses APPDATA and does not fall back to HOME: no folder is better than one in an
  // unexpected place.
  EXPECT_EQ(dir("windows", {{"HOME", "/h"}}), "(none)");
  EXPECT_EQ(dir("linux", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}), "/x/app.id");
  // An empty XDG_DATA_HOME counts as unset, and so does the relative path on the next line,
  // because a relative folder would depend on where the server was started. Both fall back to
  // .local/share under HOME.
  EXPECT_EQ(dir("linux", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}), "/h/.local/share/app.id");
  EXPECT_EQ(dir("linux", {{"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}}), "/h/.local/share/app.id");
  EXPECT_EQ(dir("linux", {}), "(none)");
}

TEST(McpReaders, ReadTextsNumbersAndTheSide) {
  const Json a = Json::parse(R"({"t":"x","e":"","n":1,"f":0.9,"s":"0.9","side":"business"})");
  EXPECT_EQ(*mcp::text(a, "t"), "x");
  // An empty text is present and is returned; only an absent member or one of another type counts
  // as missing.
  EXPECT_EQ(*mcp::text(a, "e"), "");
  EXPECT_EQ(mcp::text(a, "n").error().text(), R"(Missing text argument "n".)");
  // An array has no named members. Its holding the text "t" must not be taken for an argument of
  // that name.
  EXPECT_EQ(mcp::text(Json::array({"t"}), "t").error().text(), R"(Missing text argument "t".)");
  EXPECT_EQ(*mcp::number(a, "n"), 1.0);
  EXPECT_EQ(*mcp::number(a, "f"), 0.9);
  // Text that looks like a number is not converted.
  EXPECT_EQ(mcp::number(a, "s").error().text(), R"(Missing number argument "s".)");
  EXPECT_EQ(mcp::side(a), "business");
  // An empty text, "all", a number and an absent member all mean that no side was chosen, and none
  // of them is an error.
  for (const char* other : {R"({"side":""})", R"({"side":"all"})", R"({"side":3})", "{}"}) {
    EXPECT_EQ(mcp::side(Json::parse(other)), std::nullopt) << other;
  }
}

// Runs tools through the dispatcher, which checks the access switch and writes the call log around
// the tool itself.
class McpDispatch : public fin_app::testing::AppTest {
 protected:
  ToolResult run(std::string_view name, const Json& args = Json::object()) {
    return mcp::dispatch(*app, name, args);
  }
  std::vector<access::LogEntry> log() { return *access::log(*app); }
};

TEST_F(McpDispatch, AccessOffAnswersEveryNameAndLogsNothing) {
  // "(absent)" has to come first, while nothing is stored yet, because each later value stays in
  // the store. Near misses such as "On" and "yes" must not open access.
  for (const char* stored : {"(absent)", "off", "On", "yes", ""}) {
    if (std::string_view(stored) != "(absent)") set(access::kAccessSetting, stored);
    // A real and an unknown tool get the same answer, so the switch is checked before the name.
    for (const char* name : {"accounts", "no_such_tool"}) {
      const auto r = run(name);
      ASSERT_FALSE(r) << stored;
      EXPECT_EQ(r.error().text(), mcp::kAccessOff) << stored;
    }
  }
  // The log setting was never created: refused calls leave no trace, not even an empty list.
  EXPECT_EQ(setting(access::kLogSetting), "(absent)");
}

TEST_F(McpDispatch, AccessOnRunsTheToolAndLogsEachCall) {
  ASSERT_TRUE(access::set_access(*app, true));
  account("Checking");
  const auto accounts = run("accounts");
  ASSERT_TRUE(accounts) << accounts.error().text();
  EXPECT_EQ((*accounts)[0]["name"], "Checking");
  // Tool names are case-sensitive. The call fails but is still logged, under the name as it was
  // given.
  const auto unknown = run("Accounts");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), R"(Unknown tool "Accounts".)");
  const auto bad = run("forecast", Json::parse(R"({"months":3.5})"));
  EXPECT_EQ(bad.error().text(), R"(Missing number argument "months".)");
  // Log times are whole seconds. All three entries can share one value because the test's clock is
  // not moved between the calls.
  const auto at = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(clock->now().time_since_epoch()).count());
  // The newest entry comes first, so the order is the reverse of the calls.
  EXPECT_THAT(log(), ::testing::ElementsAre(access::LogEntry{at, "forecast", false},
                                            access::LogEntry{at, "Accounts", false},
                                            access::LogEntry{at, "accounts", true}));
}

TEST_F(McpDispatch, TheLogKeepsTheNewestFiftyAndCutsLongNames) {
  // Sixty calls are noted and fifty kept, so tool0 to tool9 drop out and tool10 is the oldest
  // left.
  for (int i = 0; i < 60; ++i) access::note_call(*app, "tool" + std::to_string(i), true);
  auto entries = log();
  ASSERT_EQ(entries.size(), 50u);
  EXPECT_EQ(entries.front().tool, "tool59");
  EXPECT_EQ(entries.back().tool, "tool10");

  std::string letters;
  // Seventy letters make 140 bytes. The cut is at 64 characters, not bytes, so 128 bytes remain
  // here and no letter is split, while the plain x's below keep 64 bytes.
  for (int i = 0; i < 70; ++i) letters += "\u00e9";  // two bytes each
  access::note_call(*app, letters, false);
  access::note_call(*app, std::string(100, 'x'), false);
  entries = log();
  EXPECT_EQ(entries[0].tool, std::string(64, 'x'));
  EXPECT_EQ(entries[1].tool, letters.substr(0, 128));
  ASSERT_TRUE(access::clear_log(*app));
  // Clearing stores an empty list instead of removing the setting.
  EXPECT_EQ(setting(access::kLogSetting), "[]");
}

TEST_F(McpDispatch, AnUnreadableLogReadsEmptyAndIsReplaced) {
  // The first value is not JSON, the second lacks "ok" and the third has a negative time. One bad
  // entry is enough to make the whole log read as empty.
  for (const char* stored :
       {"not json", R"([{"at":1,"tool":"x"}])", R"([{"at":-1,"tool":"x","ok":true}])"}) {
    set(access::kLogSetting, stored);
    EXPECT_TRUE(log().empty()) << stored;
    // Noting a call must still work then: it starts a new list, so exactly one entry follows.
    access::note_call(*app, "accounts", true);
    EXPECT_EQ(log().size(), 1u) << stored;
  }
}

TEST_F(McpDispatch, TwoProcessesNotingCallsLoseNoEntry) {
  // A second application over the same file, as the desktop program beside the server.
  auto other_db = fin_db::Db::open_encrypted(dir / "marlow.db", fin_app::testing::kKey);
  ASSERT_TRUE(other_db) << other_db.error().text();
  // This application has its own connection to the file, so the two meet only in the store, as
  // separate processes would.
  fin_app::App other(std::move(*other_db), clock);
  // Adding an entry means reading the list, changing it and writing it back. If the two sides
  // could interleave between the read and the write, one would overwrite the other's entry.
  std::thread desktop([&other] {
    for (int i = 0; i < 20; ++i) access::note_call(other, "desktop", true);
  });
  for (int i = 0; i < 20; ++i) access::note_call(*app, "server", true);
  // The thread must finish before the log is read, and before the application it uses goes away.
  desktop.join();
  // Twenty from each side stays below the fifty the log keeps, so a lower count can only mean a
  // lost entry.
  EXPECT_EQ(log().size(), 40u);
}

// The server's reads do not wait for the desktop's writes: while the desktop program holds the
// store's write lock, calls are answered and their log entries kept; the next call after it let
// go logs them all, in order.
TEST_F(McpDispatch, CallsAnswerWhileTheDesktopWritesAndAreLoggedAfter) {
  ASSERT_TRUE(access::set_access(*app, true));
  account("Checking");
  auto desktop_db = fin_db::Db::open_encrypted(dir / "marlow.db", fin_app::testing::kKey);
  ASSERT_TRUE(desktop_db) << desktop_db.error().text();
  // Holds the entries that could not be written yet. The caller owns it and passes the same list
  // to every call, so it must outlive them.
  std::vector<access::LogEntry> unlogged;
  const auto call = [&](std::string_view tool) {
    return mcp::dispatch(*app, tool, Json::object(), unlogged);
  };
  // The write lock belongs to the other connection for as long as this function runs, so the calls
  // inside can read the store but not write their log entries. EXPECT is used because ASSERT
  // returns without a value, which this function's return type doesn't allow.
  ASSERT_TRUE(fin_db::write_lock::run(*desktop_db, [&]() -> tl::expected<void, fin_db::DbError> {
    EXPECT_TRUE(call("accounts"));
    EXPECT_FALSE(call("tax_estimate"));  // refused: no arguments
    return desktop_db->set_setting("desktop", "busy");
  }));
  // Both calls, the failed one too, wait in memory while the stored log is still empty.
  EXPECT_EQ(unlogged.size(), 2u);
  EXPECT_TRUE(log().empty());
  // The first call after the lock is free writes the two waiting entries and then its own, which
  // empties the list.
  EXPECT_TRUE(call("scenarios"));
  EXPECT_TRUE(unlogged.empty());
  std::vector<std::string> tools;
  for (const auto& entry : log()) tools.push_back(entry.tool);
  // Read newest first, this is the order of the calls: accounts, tax_estimate, scenarios. The late
  // entries were not put after the newer one.
  EXPECT_EQ(tools, (std::vector<std::string>{"scenarios", "tax_estimate", "accounts"}));
}

}  // namespace
