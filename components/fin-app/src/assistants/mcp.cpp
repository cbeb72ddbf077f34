// mcp.cpp: the assistant server's protocol, its catalogue and dispatcher, and the base tools.
#include "fin_app/assistants/mcp.hpp"

#include <array>
#include <istream>
#include <limits>
#include <ostream>

#include "fin_app/app.hpp"
#include "fin_app/ask/insights.hpp"
#include "fin_app/assistants/assistant_access.hpp"
#include "fin_app/assistants/mcp_plan.hpp"
#include "fin_app/assistants/mcp_suggest.hpp"
#include "fin_app/assistants/mcp_tools.hpp"
#include "fin_app/books/accounts.hpp"
#include "fin_app/books/forecast.hpp"
#include "fin_app/books/history.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/side_books.hpp"
#include "fin_app/days.hpp"
#include "fin_app/goals/debts.hpp"
#include "fin_app/goals/returns.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/allocate.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/retire_when.hpp"
#include "fin_app/reports/balance.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/investments.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app::mcp {

namespace {

// Speaks JSON-RPC over a pair of streams, one request and at most one reply per line. serve_with
// reads a line, a handler passes it to respond, and respond picks the method; a tool call goes on
// to dispatch, which checks the access switch, runs the tool through call and logs it. Malformed
// requests become protocol errors, while a tool that fails still gives a normal result marked as
// an error. Log entries that could not be written at once wait in a list shared by the whole
// session and are written with a later call or when serving ends.
constexpr std::array<std::string_view, 4> kProtocols{"2025-11-25", "2025-06-18", "2025-03-26",
                                                     "2024-11-05"};
constexpr std::string_view kInstructions =
    "Marlow is a personal finance and retirement planner that keeps the person's data on their "
    "own computer. Amounts are whole cents (divide by 100 for dollars); dates are YYYY-MM-DD. "
    "Transfers between the person's own accounts, refunds and duplicates are already netted out, "
    "so never add them back. Marlow's figures are estimates for education, not financial, tax or "
    "legal advice: say so when it matters.";

// The listing sends name, title and description; the message goes out only when a client gets that
// one prompt. The views refer to string literals, so they stay valid for the whole run.
struct Prompt {
  std::string_view name;
  std::string_view title;
  std::string_view description;
  std::string_view message;
};

constexpr std::array<Prompt, 4> kPrompts{{
    {"monthly_review", "Review last month",
     "Spending, income and budgets for the last full month, with what stood out.",
     "Using Marlow, review my last full month: income, spending by category against my budgets, "
     "anything unusual from insights, and recurring charges I might cancel. Keep it short and "
     "concrete, with dollar amounts."},
    {"retirement_checkup", "Retirement checkup",
     "How the retirement plan looks now and the changes that would help most.",
     "Using Marlow, check my retirement plan: the chance it works, when I could retire, how much "
     "I can safely spend, and Social Security timing. Then try two or three what-ifs that might "
     "help and compare them. Remind me these are estimates, not advice."},
    {"tidy_categories", "Tidy up categories",
     "Find transactions with no category and suggest one for each, for approval in Marlow.",
     "Using Marlow, find my transactions from the last 90 days that have no category. For each "
     "merchant, propose a category (with remember on when the merchant is clear-cut) and give a "
     "one-line reason. I'll approve them in Marlow."},
    {"tax_check", "Tax check",
     "This year's tax picture: withholding, estimated payments and the business side.",
     "Using Marlow, check my taxes for this year: whether withholding is on track, estimated "
     "payments made and due, and if I have a business side, the Schedule C profit and quarterly "
     "estimate. Point out anything I should act on before the next deadline."},
}};

// The later families, in the order the dispatcher offers them a name.
constexpr std::array<Family, 2> kFamilies{{
    {&mcp_tools::list, &mcp_tools::call},
    {&mcp_plan::list, &mcp_plan::call},
}};
// The families whose entries keep their own annotations, listed last.
constexpr std::array<Family, 1> kSuggestionFamilies{{{&mcp_suggest::list, &mcp_suggest::call}}};

std::string dump(const Json& value) {
  // Bytes that are not valid UTF-8 become the replacement character, where the default handler
  // would throw. With no indent the output has no raw line feed, as those inside strings are
  // escaped, so each reply stays on one line.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A request's id as it was written. A number the JSON value would change (an integer past 64
// bits, 1.50, 1e2) keeps its own text; everything else is written back from the value.
struct Id {
  Json value;
  // Set only for a number the reader received as a float; an id of 7 or "abc" leaves it empty.
  std::optional<std::string> raw;
  std::string text() const { return raw ? *raw : dump(value); }
};

// Builds the value as the library's own reader does, noting the text of a number that is the
// top-level member "id".
class IdNotingReader {
 public:
  // The false tells the inner reader to report a syntax error by returning false and not by
  // throwing.
  explicit IdNotingReader(Json& out) : dom_(out, false) {}

  bool null() { return leaf(), dom_.null(); }
  bool boolean(bool b) { return leaf(), dom_.boolean(b); }
  bool number_integer(Json::number_integer_t n) { return leaf(), dom_.number_integer(n); }
  bool number_unsigned(Json::number_unsigned_t n) { return leaf(), dom_.number_unsigned(n); }
  bool number_float(Json::number_float_t n, const Json::string_t& text) {
    // Has to run before leaf(), which clears the mark that at_id() tests. The library also sends
    // integers too big for 64 bits here, with their digits as written, so an id of 1e2 or of
    // thirty digits is kept exactly.
    if (at_id()) id_text = text;
    return leaf(), dom_.number_float(n, text);
  }
  bool string(Json::string_t& s) { return leaf(), dom_.string(s); }
  bool binary(Json::binary_t& b) { return leaf(), dom_.binary(b); }
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool key(Json::string_t& k) {
    // Depth 1 is the inside of the outermost object, so the id in {"params":{"id":1.5}} is at
    // depth 2 and is not taken.
    id_next_ = depth_ == 1 && k == "id";
    return dom_.key(k);
  }
  bool end_object() {
    --depth_;
    id_next_ = false;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t pos, const std::string& token,
                   const nlohmann::detail::exception& e) {
    return dom_.parse_error(pos, token, e);
  }

  std::optional<std::string> id_text;

 private:
  bool at_id() const { return depth_ == 1 && id_next_; }
  void leaf() { id_next_ = false; }
  // False past the depth limit, which ends the parse: a value nested that deep would take the
  // stack of every recursive copy and walk made of it later.
  bool open() {
    // An id that is itself an object or array is no number, so the mark is dropped before going
    // inside.
    id_next_ = false;
    // Counts first and compares after, so exactly kMaxDepth levels are accepted and the next one
    // stops the parse.
    return ++depth_ <= kMaxDepth;
  }

  // Fills the Json given to the constructor, which must therefore outlive this reader.
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
  bool id_next_ = false;
};

// Any failure gives an empty optional, and id_text is set only when the whole line parsed. Text
// left over after the first value also counts as a failure.
std::optional<Json> parse_line(std::string_view line, std::optional<std::string>& id_text) {
  Json value;
  IdNotingReader reader(value);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(line.begin(), line.end(), &reader);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!parsed) return std::nullopt;
  id_text = reader.id_text;
  return value;
}

// Put together as text because the id must go in as written: through a Json value, 1.50 would come
// out as 1.5.
std::string reply_to(const Id& id, const Json& result) {
  return "{\"id\":" + id.text() + ",\"jsonrpc\":\"2.0\",\"result\":" + dump(result) + "}";
}

std::string error_to(const Id& id, int code, std::string_view message) {
  const Json error = {{"code", code}, {"message", message}};
  return "{\"error\":" + dump(error) + ",\"id\":" + id.text() + ",\"jsonrpc\":\"2.0\"}";
}

// Returns a reference into params, which must outlive it, or a shared null when the key is absent
// or params is no object. An absent key and an explicit null look the same to the caller.
const Json& param(const Json& params, std::string_view key) {
  static const Json kAbsent;
  if (!params.is_object()) return kAbsent;
  const auto found = params.find(key);
  return found == params.end() ? kAbsent : *found;
}

Json initialize_result(const Json& params) {
  // The version asked for is sent back when it is in the list; an unknown, missing or non-text one
  // gets the default, and the request does not fail.
  std::string_view version = kDefaultProtocol;
  if (const Json& asked = param(params, "protocolVersion"); asked.is_string()) {
    for (const auto supported : kProtocols) {
      if (asked.get_ref<const std::string&>() == supported) version = supported;
    }
  }
  return {{"capabilities",
           {{"prompts", {{"listChanged", false}}}, {"tools", {{"listChanged", false}}}}},
          {"instructions", kInstructions},
          {"protocolVersion", version},
          {"serverInfo", {{"name", "marlow"}, {"title", "Marlow"}, {"version", "0.1.0"}}}};
}

// A failed tool is reported inside a normal result, with its message as the text and isError true,
// so that the assistant can read what went wrong. A successful value is sent as JSON written into
// a string, not as nested JSON.
Json call_result(const ToolResult& result) {
  const std::string text = result ? dump(*result) : result.error().text();
  return {{"content", Json::array({{{"type", "text"}, {"text", text}}})},
          {"isError", !result.has_value()}};
}

Json prompt_list() {
  Json prompts = Json::array();
  for (const auto& p : kPrompts) {
    prompts.push_back({{"description", p.description}, {"name", p.name}, {"title", p.title}});
  }
  return {{"prompts", std::move(prompts)}};
}

// Anything but a string reads as empty, so a call without a name matches no base tool, and a
// prompt request without one ends in the unknown-prompt error.
std::string text_of(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// ---- The base tools ----

Json read_only(Json entry) {
  // Replaces any annotations the entry had, which is why tools() does not pass the suggestion
  // families through here.
  entry["annotations"] = {{"readOnlyHint", true},
                          {"destructiveHint", false},
                          {"idempotentHint", true},
                          {"openWorldHint", false}};
  return entry;
}

Json integer_from(std::int64_t minimum) {
  return {{"type", "integer"}, {"minimum", minimum}};
}
Json integer_between(std::int64_t minimum, std::int64_t maximum) {
  return {{"type", "integer"}, {"minimum", minimum}, {"maximum", maximum}};
}

const Json kText = {{"type", "string"}};

Json date_property() {
  return {{"type", "string"}, {"description", "YYYY-MM-DD"}};
}
Json grain_property() {
  return {{"type", "string"}, {"enum", {"week", "month", "quarter", "year"}}};
}
Json side_property() {
  return {{"type", "string"},
          {"enum", {"all", "personal", "business"}},
          {"description",
           "With the business side turned on: one side only. Leave out for everything."}};
}
Json target_property() {
  // The share is a fraction, so 0.9 stands for 90 percent of the simulated futures.
  return {{"type", "number"}, {"minimum", 0.5}, {"maximum", 0.99}};
}

// Months as the forecast and the net-worth history read them: a whole number, not negative,
// within 32 bits (else `too_many`).
Result<std::uint32_t> months_of(const Json& arguments, std::string_view too_many) {
  const Json* value = member(arguments, "months");
  // The library stores a parsed non-negative integer as unsigned, while one built in code may be
  // signed, so both are accepted. A value written as 12.0 is a float and is refused.
  const bool whole_non_negative =
      value != nullptr && (value->is_number_unsigned() ||
                           (value->is_number_integer() && value->get<std::int64_t>() >= 0));
  if (!whole_non_negative) return fail(R"(Missing number argument "months".)");
  const auto months = value->get<std::uint64_t>();
  // Checked before narrowing, as 4294967297 would otherwise turn into 1.
  if (months > std::numeric_limits<std::uint32_t>::max()) return fail(std::string(too_many));
  return static_cast<std::uint32_t>(months);
}

ToolResult cash_flow(App& app, const Json& a) {
  // The required texts are all read before any is parsed, so a missing argument is reported ahead
  // of a badly written date. The other period tools follow the same order.
  MARLOW_ASSIGN_OR_RETURN(auto from, text(a, "from"));
  MARLOW_ASSIGN_OR_RETURN(auto to, text(a, "to"));
  MARLOW_ASSIGN_OR_RETURN(auto grain_text, text(a, "grain"));
  MARLOW_ASSIGN_OR_RETURN(auto first, parse_day(from));
  MARLOW_ASSIGN_OR_RETURN(auto last, parse_day(to));
  MARLOW_ASSIGN_OR_RETURN(auto grain, grain_of(grain_text));
  MARLOW_ASSIGN_OR_RETURN(auto chosen, side_of(a));
  return ser(side_books::side_cash_flow(app, first, last, grain, chosen));
}

ToolResult categories(App& app, const Json& a) {
  MARLOW_ASSIGN_OR_RETURN(auto day_text, text(a, "day"));
  MARLOW_ASSIGN_OR_RETURN(auto grain_text, text(a, "grain"));
  const Json* income = member(a, "income");
  // Only a true boolean asks for income; leaving it out, or sending another type, gives spending.
  const bool money_in = income != nullptr && income->is_boolean() && income->get<bool>();
  MARLOW_ASSIGN_OR_RETURN(auto day, parse_day(day_text));
  MARLOW_ASSIGN_OR_RETURN(auto grain, grain_of(grain_text));
  MARLOW_ASSIGN_OR_RETURN(auto chosen, side_of(a));
  return ser(side_books::side_categories(app, day, grain, money_in, chosen));
}

ToolResult budget_status(App& app, const Json& a) {
  MARLOW_ASSIGN_OR_RETURN(auto day_text, text(a, "day"));
  MARLOW_ASSIGN_OR_RETURN(auto grain_text, text(a, "grain"));
  MARLOW_ASSIGN_OR_RETURN(auto day, parse_day(day_text));
  MARLOW_ASSIGN_OR_RETURN(auto grain, grain_of(grain_text));
  MARLOW_ASSIGN_OR_RETURN(auto chosen, side_of(a));
  return ser(budget::side_budget_status(app, day, grain, chosen));
}

// Runs the saved household's plan as of today and picks out the parts for the reply. The run
// reports failure in its own result type, so its error is wrapped with fail before the shared
// macros can carry it.
ToolResult retirement_plan(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto pair, plans::plan(app, app.today()));
  auto result = fin_plan::quickplan::run_plan(pair.input, pair.picks, 200);
  if (!result) return fail(result.error());
  MARLOW_ASSIGN_OR_RETURN(auto milestones, ser(result->milestones));
  MARLOW_ASSIGN_OR_RETURN(auto alerts, ser(result->alerts));
  MARLOW_ASSIGN_OR_RETURN(auto legacy, ser(result->legacy));
  MARLOW_ASSIGN_OR_RETURN(auto limits, ser(result->self_employed_limits));
  // Built only after every part has been converted, so a failed conversion returns its error and
  // not a partial plan. A plan that never runs out has a null depletedYear.
  return Json{{"successRate", result->success_rate},
              {"depletedYear", result->depleted_year ? Json(*result->depleted_year) : Json()},
              {"milestones", std::move(milestones)},
              {"alerts", std::move(alerts)},
              {"legacy", std::move(legacy)},
              {"selfEmployedLimits", std::move(limits)}};
}

ToolResult safe_spend(const App& app, const Json& a) {
  // Loaded before the target is read, so a problem with the saved plan is reported ahead of a
  // missing target.
  MARLOW_ASSIGN_OR_RETURN(auto pair, plans::plan(app, app.today()));
  MARLOW_ASSIGN_OR_RETURN(auto target, number(a, "target"));
  return ser(fin_plan::quickplan::safe_spend(pair.input, pair.picks, target));
}

ToolResult retire_when(const App& app, const Json& a) {
  MARLOW_ASSIGN_OR_RETURN(auto household, household::viewed(app));
  const auto today = app.today();
  MARLOW_ASSIGN_OR_RETURN(auto target, number(a, "target"));
  return ser(retire_when::scan(household, today, 200, target));
}

ToolResult investment_checkup(App& app, const Json& a) {
  const Json* risk_value = member(a, "risk");
  // A missing risk and an unrecognised one get different messages; a value of the wrong type
  // counts as the second kind.
  if (risk_value == nullptr) return fail(R"(Missing text argument "risk".)");
  auto risk = fin_plan::investments::risk_from_json(*risk_value);
  if (!risk) return fail("Risk must be conservative, moderate or aggressive.");
  return ser(returns::investment_checkup(app, *risk));
}

// The base tools' runner: none for a name that is not one of them.
Outcome call_base(App& app, std::string_view name, const Json& a) {
  if (name == "accounts") return ser(accounts::list(app));
  if (name == "balance_sheet") return ser(balance::balance_sheet(app));
  if (name == "cash_flow") return cash_flow(app, a);
  if (name == "categories") return categories(app, a);
  if (name == "budget_status") return budget_status(app, a);
  if (name == "forecast") {
    MARLOW_ASSIGN_OR_RETURN(auto months, months_of(a, "Choose between 1 and 60 months."));
    return ser(forecast::forecast(app, months));
  }
  if (name == "recurring") {
    MARLOW_ASSIGN_OR_RETURN(auto from, text(a, "from"));
    MARLOW_ASSIGN_OR_RETURN(auto to, text(a, "to"));
    return ser(recurring::recurring(app, from, to));
  }
  if (name == "debt_plan") {
    MARLOW_ASSIGN_OR_RETURN(auto extra, whole_number(a, "extraCents"));
    return ser(debts::debt_plan(app, extra));
  }
  if (name == "insights") return ser(insights::insights(app));
  if (name == "net_worth_history") {
    MARLOW_ASSIGN_OR_RETURN(auto months, months_of(a, "Choose between 1 and 120 months."));
    return ser(history::net_worth_history(app, months));
  }
  if (name == "suggest_allocation") {
    MARLOW_ASSIGN_OR_RETURN(auto cents, whole_number(a, "yearlySavingsCents"));
    return ser(allocate::suggest_allocation(app, cents));
  }
  if (name == "retirement_plan") return retirement_plan(app);
  if (name == "safe_spend") return safe_spend(app, a);
  if (name == "retire_when") return retire_when(app, a);
  if (name == "investment_checkup") return investment_checkup(app, a);
  // Every name in base_tools needs a branch above; without one it would be listed but fall through
  // to the other families.
  return std::nullopt;
}

}  // namespace

// ---- The protocol ----

std::string reply(const Json& id, const Json& result) {
  // Only the parsed value is available here, so the id is written from it, and 1.50 goes out as
  // 1.5. Inside respond, reply_to is used with the original text.
  return reply_to({id, {}}, result);
}

std::string error(const Json& id, int code, std::string_view message) {
  return error_to({id, {}}, code, message);
}

// Checks come in a fixed order: unreadable line, wrong shape, missing id, then the method. An
// empty answer means that nothing may be written back.
std::optional<std::string> respond(std::string_view line, const ToolHandler& tool) {
  std::optional<std::string> id_text;
  const auto request = parse_line(line, id_text);
  // The id cannot be known when the line does not parse, so the error carries null.
  if (!request) return error_to({nullptr, {}}, -32700, "Parse error");
  // Tests that the key is present, not what it holds, so an id of null still gets a reply.
  const bool has_id = request->is_object() && request->contains("id");
  const Id id{has_id ? request->at("id") : Json(), has_id ? id_text : std::nullopt};
  const auto method = request->is_object() ? request->find("method") : request->end();
  // A top-level array, and so a batch of requests, ends here as invalid. This error is sent even
  // when there is no id, with null in its place.
  if (!request->is_object() || method == request->end() || !method->is_string()) {
    return error_to(id, -32600, "Invalid request");
  }
  // A well-formed request without an id is a notification and gets no answer. Returning before the
  // method is looked at also means that a tool call sent this way does not run.
  if (!has_id) return std::nullopt;
  const Json params = request->contains("params") ? request->at("params") : Json();
  const auto& name = method->get_ref<const std::string&>();
  if (name == "ping") return reply_to(id, Json::object());
  if (name == "initialize") return reply_to(id, initialize_result(params));
  if (name == "tools/list") return reply_to(id, {{"tools", tools()}});
  if (name == "tools/call") {
    const Json& given = param(params, "arguments");
    // Arguments left out become an empty object, so that tools without required arguments can be
    // called plainly. An explicit null is passed on as null, which needs the extra check because
    // param returns null for both.
    const Json arguments = given.is_null() && !(params.is_object() && params.contains("arguments"))
                               ? Json::object()
                               : given;
    // The tool handler is the one part that differs between callers: it either dispatches to the
    // app or answers with a fixed reason.
    return reply_to(id, call_result(tool(text_of(param(params, "name")), arguments)));
  }
  if (name == "prompts/list") return reply_to(id, prompt_list());
  if (name == "prompts/get") {
    const std::string wanted = text_of(param(params, "name"));
    for (const auto& p : kPrompts) {
      if (p.name != wanted) continue;
      return reply_to(
          id, {{"description", p.description},
               {"messages", Json::array({{{"content", {{"text", p.message}, {"type", "text"}}},
                                          {"role", "user"}}})}});
    }
    return error_to(id, -32602, "Unknown prompt");
  }
  return error_to(id, -32601, "Method not found");
}

namespace {

// End covers both the end of the input and a read failure; serve_with tells them apart by asking
// the stream.
enum class LineRead { Line, TooLong, End };

// The next line without its line feed, kept only up to kMaxLineBytes: a longer one is read past
// to its line feed and answered TooLong, so it never takes more memory than the cap.
LineRead next_line(std::istream& in, std::string& buffer, std::string_view& line) {
  // One byte more than the cap, because getline needs room for its closing zero. A line of exactly
  // kMaxLineBytes therefore still fits.
  buffer.resize(kMaxLineBytes + 1);
  in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  // Must be taken before ignore below, which resets the count.
  const auto kept = static_cast<std::size_t>(in.gcount());
  if (in.bad()) return LineRead::End;
  if (in.fail() && !in.eof()) {
    // The buffer filled before a line feed came.
    in.clear();
    // The failed state has to be cleared first, since ignore does nothing on a failed stream. If
    // the input ends before a line feed comes, this line is still answered and the next read gives
    // End.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return in.bad() ? LineRead::End : LineRead::TooLong;
  }
  // Nothing was read and the input is over. An empty line in the middle differs: its line feed
  // makes the count 1.
  if (in.fail() && kept == 0) return LineRead::End;
  // gcount counts the line feed it took; the last line may end without one.
  const std::size_t length = in.eof() ? kept : kept - 1;
  // The view points into the buffer and holds only until the next call overwrites it.
  line = std::string_view(buffer.data(), length);
  // Accepts lines ended with a carriage return and line feed.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return LineRead::Line;
}

}  // namespace

// The read loop shared by the working and the unavailable server. A bad line gets an error and the
// loop goes on; only the end of input, a read failure or a failed write stops it.
tl::expected<void, std::string> serve_with(std::istream& in, std::ostream& out,
                                           const LineHandler& handle) {
  std::string buffer;
  std::string_view line;
  for (;;) {
    const LineRead read = next_line(in, buffer, line);
    if (read == LineRead::End) break;
    std::optional<std::string> answer;
    // The line is refused whole when valid_utf8 gives back anything different from it, before any
    // of it is parsed. The id is null because it was not read.
    if (read == LineRead::TooLong || fin_core::text::valid_utf8(line) != line) {
      answer = error(nullptr, -32700, "Parse error");
    } else if (blank(line)) {
      continue;
    } else {
      answer = handle(line);
    }
    // Notifications end here without writing even an empty line.
    if (!answer) continue;
    out << *answer << '\n';
    // The client may be waiting for this reply before it sends more, so it cannot stay in the
    // buffer. Flushing also brings out a write error in time for the check that follows.
    out.flush();
    if (!out) return tl::unexpected(std::string("could not write the answer"));
  }
  // Without this, a broken input stream would look like a client that had finished.
  if (in.bad()) return tl::unexpected(std::string("could not read the request"));
  return {};
}

std::optional<std::string> handle(App& app, std::string_view line) {
  // This form is for single lines: its log entry does not outlive the call, so dispatch waits for
  // the write.
  return respond(line, [&app](std::string_view name, const Json& arguments) {
    return dispatch(app, name, arguments);
  });
}

std::optional<std::string> handle(App& app, std::string_view line,
                                  std::vector<assistant_access::LogEntry>& unlogged) {
  return respond(line, [&](std::string_view name, const Json& arguments) {
    // Entries that could not be written stay in the caller's list, which must be kept from one
    // line to the next.
    return dispatch(app, name, arguments, unlogged);
  });
}

// Only tool calls are answered with the reason, as failed results. Ping, initialize and the tool
// and prompt listings work as usual, so a client can still connect and show the reason.
std::optional<std::string> handle_unavailable(std::string_view reason, std::string_view line) {
  return respond(line, [reason](std::string_view, const Json&) -> ToolResult {
    return fail(std::string(reason));
  });
}

tl::expected<void, std::string> serve(std::istream& in, std::ostream& out, App& app) {
  std::vector<assistant_access::LogEntry> unlogged;
  // The result is held back so that the remaining entries are written even when serving ended in
  // an error. That last write waits, as no later call will carry them.
  auto served =
      serve_with(in, out, [&](std::string_view line) { return handle(app, line, unlogged); });
  (void)assistant_access::note_calls(app, unlogged, true);
  return served;
}

tl::expected<void, std::string> serve_unavailable(std::istream& in, std::ostream& out,
                                                  std::string_view reason) {
  return serve_with(in, out,
                    [reason](std::string_view line) { return handle_unavailable(reason, line); });
}

// ---- The catalogue and the dispatcher ----

Json schema(Json properties, std::initializer_list<std::string_view> required) {
  // Starts as an array so that a tool without required arguments has an empty list here and not
  // null.
  Json names = Json::array();
  for (const auto name : required) names.push_back(name);
  return {{"type", "object"},
          {"properties", properties.is_null() ? Json::object() : std::move(properties)},
          {"required", std::move(names)}};
}

Json entry(std::string_view name, std::string_view description, Json input_schema) {
  return {{"name", name}, {"description", description}, {"inputSchema", std::move(input_schema)}};
}

// The catalogue of the base tools. The required lists match the arguments the runners refuse to go
// without; side and income are left out because their absence has a meaning. The limits in a
// schema inform the client, and nothing in respond compares the arguments with them.
Json base_tools() {
  const Json none = Json::object();
  return Json::array({
      entry("accounts", "List accounts with balances (cents).", schema(none)),
      entry("balance_sheet", "Assets, debts and net worth (cents).", schema(none)),
      entry("cash_flow", "Income, spending and net per period between two dates.",
            schema({{"from", date_property()},
                    {"to", date_property()},
                    {"grain", grain_property()},
                    {"side", side_property()}},
                   {"from", "to", "grain"})),
      entry("categories", "Spending (or income) by category for the period containing a day.",
            schema({{"day", kText},
                    {"grain", grain_property()},
                    {"income", {{"type", "boolean"}}},
                    {"side", side_property()}},
                   {"day", "grain"})),
      entry("budget_status", "Budget vs spending per category for the period containing a day.",
            schema({{"day", kText}, {"grain", grain_property()}, {"side", side_property()}},
                   {"day", "grain"})),
      entry("forecast", "Monthly projection from the household's own history.",
            schema({{"months", integer_between(1, 60)}}, {"months"})),
      entry("recurring",
            "Recurring payments and paychecks found in a date range, biggest yearly amount first.",
            schema({{"from", kText}, {"to", kText}}, {"from", "to"})),
      entry("debt_plan",
            "Payoff time and interest for the debts that have a rate and minimum, with a monthly "
            "extra payment (cents).",
            schema({{"extraCents", integer_from(0)}}, {"extraCents"})),
      entry("insights", "Plain-language observations about the last full month.", schema(none)),
      entry("net_worth_history",
            "Net worth at each of the last N month-ends (cents), oldest first.",
            schema({{"months", integer_between(1, 120)}}, {"months"})),
      entry("suggest_allocation", "Suggested split of a yearly savings amount (cents).",
            schema({{"yearlySavingsCents", integer_from(0)}}, {"yearlySavingsCents"})),
      entry("retirement_plan",
            "The saved household's retirement plan: chance it works, milestones, heads-ups, what "
            "is left for heirs (cents). Nothing is changed.",
            schema(none)),
      entry("safe_spend",
            "The most the household can spend a year (cents, today's dollars) while the plan "
            "works in the given share of simulated futures.",
            schema({{"target", target_property()}}, {"target"})),
      entry("retire_when",
            "The earliest retirement age at which the plan works in the given share of simulated "
            "futures.",
            schema({{"target", target_property()}}, {"target"})),
      entry("investment_checkup",
            "The saved holdings against a target mix, with fees and concentration flags.",
            schema({{"risk",
                     {{"type", "string"}, {"enum", {"conservative", "moderate", "aggressive"}}}}},
                   {"risk"})),
  });
}

// Lists the base tools, then the read-only families, then the suggestion families, in the same
// order in which call looks a name up.
Json tools() {
  Json all = Json::array();
  for (auto& tool : base_tools()) all.push_back(read_only(std::move(tool)));
  for (const auto& family : kFamilies) {
    for (auto& tool : family.list()) all.push_back(read_only(std::move(tool)));
  }
  for (const auto& family : kSuggestionFamilies) {
    // Added as they are, because these entries bring their own annotations.
    for (auto& tool : family.list()) all.push_back(std::move(tool));
  }
  return all;
}

// The first family to claim a name answers for it, so a name used twice reaches only the earlier
// one. A claimed call that failed is also a set outcome and ends the search.
ToolResult call(App& app, std::string_view name, const Json& arguments) {
  if (auto base = call_base(app, name, arguments)) return std::move(*base);
  for (const auto& family : kFamilies) {
    if (auto done = family.call(app, name, arguments)) return std::move(*done);
  }
  for (const auto& family : kSuggestionFamilies) {
    if (auto done = family.call(app, name, arguments)) return std::move(*done);
  }
  return fail(fmt::format("Unknown tool \"{}\".", name));
}

ToolResult dispatch(App& app, std::string_view name, const Json& arguments,
                    std::vector<assistant_access::LogEntry>& unlogged) {
  // Read again for each call, so turning the switch off takes effect on the next call of a running
  // session. If the setting cannot be read, the tool does not run.
  MARLOW_ASSIGN_OR_RETURN(const bool on, assistant_access::access_on(app));
  // A refused call returns before the log is touched, so it leaves no entry.
  if (!on) return fail(std::string(kAccessOff));
  auto result = call(app, name, arguments);
  // Noted after the run because the entry records whether the tool succeeded; an unknown name is
  // logged too, as a failure. The write that follows does not wait, so a busy database does not
  // hold up the answer and the entry goes out with a later one.
  unlogged.push_back(assistant_access::call_now(app, name, result.has_value()));
  (void)assistant_access::note_calls(app, unlogged, false);
  return result;
}

ToolResult dispatch(App& app, std::string_view name, const Json& arguments) {
  std::vector<assistant_access::LogEntry> unlogged;
  // The first attempt to log, made inside this call, does not wait. What is left is then written
  // with waiting, because the list is gone on return; if nothing is left, that second step returns
  // at once.
  auto result = dispatch(app, name, arguments, unlogged);
  (void)assistant_access::note_calls(app, unlogged, true);
  return result;
}

// ---- Where the data is ----

std::optional<std::filesystem::path> data_dir(std::string_view os, const Environment& env,
                                              std::string_view folder) {
  // Stays empty when the variable a system depends on is not set. Any system other than the two
  // named takes the XDG route: with HOME at /home/sam and no XDG_DATA_HOME, a folder "books" gives
  // /home/sam/.local/share/books.
  std::optional<std::filesystem::path> base;
  if (os == "windows") {
    if (auto appdata = env("APPDATA")) base = *appdata;
  } else if (os == "macos") {
    if (auto home = env("HOME"))
      base = std::filesystem::path(*home) / "Library/Application Support";
  } else if (auto xdg = env("XDG_DATA_HOME");
             xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute()) {
    base = *xdg;  // a relative value is ignored, as the XDG rules say
  } else if (auto home = env("HOME")) {
    base = std::filesystem::path(*home) / ".local/share";
  }
  if (!base) return std::nullopt;
  return *base / folder;
}

// ---- Argument readers ----

Result<std::optional<fin_db::sides::Side>> side_of(const Json& arguments) {
  // Kept in a local because the view passed to side_filter points into this string.
  const auto named = side(arguments);
  return business::side_filter(named ? std::optional<std::string_view>(*named) : std::nullopt);
}

// The pointer leads into the arguments and is valid only as long as they are. Null means the key
// is absent or the arguments are no object; a key holding JSON null gives a pointer to that null,
// which the type checks of the readers then refuse.
const Json* member(const Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

Result<std::string> text(const Json& arguments, std::string_view key) {
  const Json* value = member(arguments, key);
  // A value of another type gets the same message as a missing one, while an empty string is
  // accepted.
  if (value == nullptr || !value->is_string()) {
    return fail(fmt::format("Missing text argument \"{}\".", key));
  }
  return value->get<std::string>();
}

Result<double> number(const Json& arguments, std::string_view key) {
  const Json* value = member(arguments, key);
  // Whole numbers pass as well, so 1 reads as 1.0.
  if (value == nullptr || !value->is_number()) {
    return fail(fmt::format("Missing number argument \"{}\".", key));
  }
  return value->get<double>();
}

// Leaving the side out, sending a non-text value, empty text or "all" each mean no filter. Other
// text is returned unchecked, for side_of to pass to side_filter.
std::optional<std::string> side(const Json& arguments) {
  const Json* value = member(arguments, "side");
  if (value == nullptr || !value->is_string()) return std::nullopt;
  auto text = value->get<std::string>();
  if (text.empty() || text == "all") return std::nullopt;
  return text;
}

std::optional<std::int64_t> whole(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // The library's integer test is true for unsigned values too, so they are excluded here and get
  // their own range check below.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<std::int64_t>();
  }
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // Without this, 9223372036854775808 would become a negative number in the cast.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  // Floats end here, even whole ones such as 5.0.
  return std::nullopt;
}

// Absent, fractional and out-of-range values share one message, since whole gives no reason for
// refusing.
Result<std::int64_t> whole_number(const Json& arguments, std::string_view key) {
  if (auto n = whole(member(arguments, key))) return *n;
  return fail(fmt::format("Missing number argument \"{}\".", key));
}

Result<std::int32_t> whole_32(const Json& arguments, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto n, whole_number(arguments, key));
  // Refused before narrowing, so 3000000000 gives an error and not a negative number.
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
    return fail(fmt::format("Missing number argument \"{}\".", key));
  return static_cast<std::int32_t>(n);
}

}  // namespace fin_app::mcp
