// mcp_tools.cpp: the books and tax tools of the assistant server.
#include "fin_app/assistants/mcp_tools.hpp"

#include <limits>

#include "fin_app/app.hpp"
#include "fin_app/ask/ask.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_app/assistants/mcp.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/business/schedule_c.hpp"
#include "fin_app/business/withholding.hpp"
#include "fin_app/days.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/library/vault.hpp"
#include "fin_app/planning/progress.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_core/text.hpp"
#include "fin_plan/estimate.hpp"

namespace fin_app::mcp_tools {

namespace {

using fin_app::fail;
using mcp::entry;
using mcp::member;
using mcp::schema;
using mcp::ser;
using mcp::ToolResult;

// Used by the check, its message and the schema, so the three agree. It is signed to compare
// directly with the number read from JSON.
constexpr std::int64_t kMaxLimit = 200;
constexpr std::int64_t kDefaultLimit = 50;
// what_if and compare pass the same figure to run, so both tools work with equal settings.
constexpr std::uint64_t kRuns = 200;
// Lines joined at a time while a search reads its range.
constexpr std::size_t kRowsAtATime = 4096;

const Json kText = {{"type", "string"}};
// An empty object for tools without arguments; a default-built Json would be null.
const Json kNone = Json::object();

Json date_property() {
  return {{"type", "string"}, {"description", "YYYY-MM-DD"}};
}
// The refusal in tax_estimate names the same four values, so change them together.
Json filing_property() {
  return {{"type", "string"},
          {"enum", {"single", "married_joint", "married_separate", "head_of_household"}}};
}

// The words of a search, lower-cased: split at runs of white space.
std::vector<std::string> words_of(std::string_view search) {
  std::vector<std::string> words;
  std::string current;
  std::size_t pos = 0;
  // Stores the collected word and starts afresh. Skipping an empty one is what lets several spaces
  // in a row, or spaces at either end, produce no empty words: "  Whole   Foods " gives "whole"
  // and "foods".
  const auto flush = [&] {
    if (!current.empty()) words.push_back(fin_core::text::to_lower(current));
    current.clear();
  };
  while (pos < search.size()) {
    const std::size_t start = pos;
    // next_char moves pos past one whole character, which may take several bytes. The bytes from
    // start to pos are then copied unchanged, so accented letters stay intact and wide spaces also
    // split words.
    const char32_t c = fin_core::text::next_char(search, pos);
    if (fin_core::text::is_white_space(c)) {
      flush();
    } else {
      current.append(search.substr(start, pos - start));
    }
  }
  // The last word has no white space after it, so without this call it would be lost.
  flush();
  return words;
}

// A line matches when every word occurs somewhere in its texts, in any order and not necessarily
// in the same field. With "whole reimb", a payee "Whole Foods" and a note "reimbursed" match
// together. No words means no filter.
bool has_words(const transactions::TxnRow& row, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  // The spaces between fields matter: search words hold no white space, so none can match across
  // the end of one field and the start of the next.
  std::string text = row.payee + " " + row.memo + " " + row.note;
  for (const auto& tag : row.tags) text += " " + tag;
  const std::string lower = fin_core::text::to_lower(text);
  for (const auto& word : words) {
    // This finds parts of words as well, so "gro" matches "Groceries"; one word that isn't found
    // rejects the line.
    if (lower.find(word) == std::string::npos) return false;
  }
  return true;
}

// Expects the wanted category already trimmed and in lower case, as transactions() prepares it;
// only the line's own names are lowered here. A line filed under "Shopping" with a split in
// "Groceries" matches "groceries". With a filter set, a line that has neither a category nor
// splits never matches.
bool in_category(const transactions::TxnRow& row, const std::optional<std::string>& category) {
  if (!category) return true;
  if (row.category && fin_core::text::to_lower(*row.category) == *category) return true;
  for (const auto& part : row.splits) {
    if (fin_core::text::to_lower(part.category) == *category) return true;
  }
  return false;
}

// A non-negative JSON integer below 2^32.
std::optional<std::uint32_t> scenario_id(const Json& value) {
  const auto n = mcp::whole(&value);
  // The range is tested before the cast, which would otherwise wrap: 4294967296 would become
  // scenario 0. The largest id accepted is 4294967295.
  if (!n || *n < 0 || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

// Rebuilds the request from the three known arguments, so other members the assistant sends don't
// reach the reader. Missing ones are passed as null, which leaves the judgement, and a single
// message, to tax_request_from_json.
ToolResult tax_estimate(const Json& a) {
  const Json* wages = member(a, "wagesCents");
  const Json* filing = member(a, "filing");
  const Json* state = member(a, "state");
  Json request = {{"wagesCents", wages != nullptr ? *wages : Json()},
                  {"filing", filing != nullptr ? *filing : Json()},
                  {"state", state != nullptr && state->is_string()
                                ? Json(fin_core::text::to_upper(state->get<std::string>()))
                                : Json()}};
  auto read = fin_plan::estimate::tax_request_from_json(request);
  if (!read) {
    return fail(
        "Give wagesCents (a whole number), filing (single, married_joint, married_separate or "
        "head_of_household) and a two-letter state.");
  }
  return ser(fin_plan::estimate::estimate(*read));
}

// The viewed plan's household, read without writing.
ToolResult household_tool(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto viewed, household::viewed(app));
  return ser(fin_core::json::rows::to_ordered(viewed));
}

}  // namespace

// Reads the filters first, then the dates, and only then the books. A wrong limit or date is an
// error, while a search, category or onlyUncategorized of another type is ignored, so the reply
// may then hold more lines than were meant.
ToolResult transactions(App& app, const Json& a) {
  std::int64_t limit = kDefaultLimit;
  // An explicit null counts as left out and gives the default of 50. Given values must be from 1
  // to 200: 0 and 201 are refused, not moved to the nearest bound.
  if (const Json* given = member(a, "limit"); given != nullptr && !given->is_null()) {
    const auto n = mcp::whole(given);
    if (!n || *n < 1 || *n > kMaxLimit) {
      return fail(fmt::format("Choose a limit between 1 and {}.", kMaxLimit));
    }
    limit = *n;
  }
  const Json* only = member(a, "onlyUncategorized");
  const bool only_uncategorized = only != nullptr && only->is_boolean() && only->get<bool>();
  const Json* search = member(a, "search");
  const auto words = search != nullptr && search->is_string()
                         ? words_of(search->get_ref<const std::string&>())
                         : std::vector<std::string>{};
  std::optional<std::string> category;
  if (const Json* given = member(a, "category"); given != nullptr && given->is_string()) {
    auto lower = fin_core::text::to_lower(fin_core::text::trim(given->get<std::string>()));
    // A category of only white space sets no filter; kept as an empty name, it could hide lines
    // that have a real category.
    if (!lower.empty()) category = std::move(lower);
  }
  MARLOW_ASSIGN_OR_RETURN(auto from, mcp::text(a, "from"));
  MARLOW_ASSIGN_OR_RETURN(auto to, mcp::text(a, "to"));
  MARLOW_ASSIGN_OR_RETURN(auto first, parse_day(from));
  MARLOW_ASSIGN_OR_RETURN(auto last, parse_day(to));
  // Every line of the range is searched and counted, a batch at a time; only the first
  // `limit` matches are kept.
  std::int64_t matched = 0;
  Json shown = Json::array();
  Result<void> written;
  // The uncategorized filter is applied by each_row, the word and category filters by the function
  // passed in. Results gather in matched, shown and written, which the function changes by
  // reference while each_row runs.
  MARLOW_TRY(transactions::each_row(app, first, last, only_uncategorized, kRowsAtATime,
                                    [&](std::vector<transactions::TxnRow>&& rows) {
                                      for (const auto& row : rows) {
                                        if (!has_words(row, words) || !in_category(row, category))
                                          continue;
                                        // Counted before the limit is tested, so matched covers
                                        // the whole range. With 120 matches and a limit of 50, the
                                        // reply says matched 120, shown 50, and carries the note
                                        // on narrowing the dates.
                                        ++matched;
                                        if (static_cast<std::int64_t>(shown.size()) >= limit)
                                          continue;
                                        auto line = ser(row);
                                        if (!line) {
                                          // The function can only answer true or false, so the
                                          // error is kept in written and false asks for the
                                          // reading to stop.
                                          written = tl::unexpected(line.error());
                                          return false;
                                        }
                                        shown.push_back(std::move(*line));
                                      }
                                      return true;
                                    }));
  // Comes after the check of each_row itself: reading may end without an error there and still
  // have stopped at a line that couldn't be turned into JSON.
  MARLOW_TRY(written);
  // Taken before the reply is built, because shown is moved into it and its size can't be relied
  // on afterwards.
  const auto count = static_cast<std::int64_t>(shown.size());
  return Json{
      {"matched", matched},
      {"shown", count},
      {"note", count < matched ? "More lines matched than were returned: narrow the dates or raise "
                                 "the limit."
                               : ""},
      {"transactions", std::move(shown)}};
}

// Works on a const App and returns the outcome without storing it. The scenario id is checked
// before the question, so a wrong id is reported even when the question is missing too.
ToolResult what_if(const App& app, const Json& a) {
  std::optional<std::int64_t> on;
  // Absent and null both leave on empty, meaning that no saved scenario was named; a value that
  // isn't an id is an error, not a silent return to the current plan.
  if (const Json* given = member(a, "onScenario"); given != nullptr && !given->is_null()) {
    const auto id = scenario_id(*given);
    if (!id) return fail("onScenario must be a scenario id.");
    on = *id;
  }
  MARLOW_ASSIGN_OR_RETURN(auto question, mcp::text(a, "question"));
  MARLOW_ASSIGN_OR_RETURN(auto prep, chat::prepare_whatif_on(app, question, app.today(), on));
  // run is called on the moved object, so prep must not be used after this.
  return ser(std::move(prep).run(kRuns));
}

// Ids are handed on in the order given, repeats included. One bad id fails the call, so a
// comparison never comes back with a scenario quietly missing.
ToolResult compare(const App& app, const Json& a) {
  const Json* given = member(a, "ids");
  if (given == nullptr || !given->is_array()) return fail(R"(Missing list argument "ids".)");
  std::vector<std::uint32_t> ids;
  for (const Json& item : *given) {
    const auto id = scenario_id(item);
    if (!id) return fail("ids must be scenario ids.");
    ids.push_back(*id);
  }
  MARLOW_ASSIGN_OR_RETURN(auto prep, scenarios::prepare_compare(app, ids, app.today()));
  return ser(std::move(prep).run(kRuns));
}

// Names must match those tested in call(), and argument names those the tool functions read. The
// limits stated here guide the assistant; the functions read the values again for themselves.
Json list() {
  return Json::array({
      entry("transactions",
            "Transactions between two dates, newest first, optionally filtered by words in the "
            "payee, memo, note or tags, by category, or to those with no category yet. Lines "
            "marked refunded, partialRefund or in a transfer are already netted out of income "
            "and spending.",
            schema({{"from", date_property()},
                    {"to", date_property()},
                    {"search", kText},
                    {"category", kText},
                    {"onlyUncategorized", {{"type", "boolean"}}},
                    {"limit", {{"type", "integer"}, {"minimum", 1}, {"maximum", kMaxLimit}}}},
                   {"from", "to"})),
      entry("ask",
            "Answer a plain-English question about spending, income, saving, net worth or "
            "balances (for example \"how much did we spend on groceries last month?\") from the "
            "ledger, with the numbers and biggest transactions behind it.",
            schema({{"question", kText}}, {"question"})),
      entry("what_if",
            "Try a change to the retirement plan in plain English (\"what if I retire at 62\", "
            "\"spend $80k a year\", \"move to Florida\", \"a bonus of $50k in 2028\") and get the "
            "plan before and after. Nothing is saved; the person can keep it in Marlow's What if "
            "page.",
            schema({{"question", kText},
                    {"onScenario",
                     {{"type", "integer"},
                      {"description", "Optional saved scenario id to build on"}}}},
                   {"question"})),
      entry("scenarios", "The saved what-if scenarios, with their ids and what each changes.",
            schema(kNone)),
      entry("compare_scenarios",
            "The current plan side by side with up to three saved scenarios. Nothing is saved.",
            schema({{"ids",
                     {{"type", "array"},
                      {"items", {{"type", "integer"}}},
                      {"minItems", 1},
                      {"maxItems", 3}}}},
                   {"ids"})),
      entry("goals",
            "Savings goals with target, saved so far, date and the monthly amount still needed "
            "(cents).",
            schema(kNone)),
      entry("tax_estimate",
            "Federal, state and payroll tax on a year of wages (2026 rules), with effective and "
            "marginal rates. state is a two-letter code.",
            schema({{"wagesCents", {{"type", "integer"}, {"minimum", 0}}},
                    {"filing", filing_property()},
                    {"state", {{"type", "string"}, {"minLength", 2}, {"maxLength", 2}}}},
                   {"wagesCents", "filing", "state"})),
      entry("schedule_c",
            "The business side's income and expenses for a year on IRS Schedule C lines, with net "
            "profit (cents). Empty unless the person uses Marlow's business side.",
            schema({{"year", {{"type", "integer"}, {"minimum", 2000}, {"maximum", 2100}}}},
                   {"year"})),
      entry("quarterly_estimate",
            "This year's estimated quarterly tax payments for the business profit, and what has "
            "been paid.",
            schema(kNone)),
      entry("withholding_check",
            "Whether tax withheld from paychecks is on track for this year's estimated tax.",
            schema(kNone)),
      entry("documents",
            "Documents in Marlow's vault (tax forms, statements, receipts) with their kind, year "
            "and the fields read from them. Optional words to search for. File contents are not "
            "returned.",
            schema({{"query", kText}})),
      entry("household",
            "The saved household the plan uses: people and birth years, income streams, "
            "balances, spending and the assumptions with their options and likelihoods.",
            schema(kNone)),
      entry("progress",
            "How actual net worth is tracking against the plan since tracking started, if the "
            "person turned it on.",
            schema(kNone)),
  });
}

// Simple tools are answered in place, those with more arguments by their own functions. An empty
// optional at the end means that the name is not one of this group, while a failed tool returns a
// value with an error in it.
Outcome call(App& app, std::string_view name, const Json& a) {
  if (name == "transactions") return transactions(app, a);
  if (name == "ask") {
    MARLOW_ASSIGN_OR_RETURN(auto question, mcp::text(a, "question"));
    return ser(ask::ask(app, question));
  }
  if (name == "what_if") return what_if(app, a);
  if (name == "scenarios") return ser(scenarios::list(app));
  if (name == "compare_scenarios") return compare(app, a);
  if (name == "goals") return ser(goals::goals(app));
  if (name == "tax_estimate") return tax_estimate(a);
  if (name == "schedule_c") {
    MARLOW_ASSIGN_OR_RETURN(auto year, mcp::whole_32(a, "year"));
    return ser(schedule_c::report(app, year));
  }
  if (name == "quarterly_estimate") return ser(schedule_c::quarterly_estimate(app));
  if (name == "withholding_check") {
    // The year comes from the app's idea of today and not from an argument, so the answer moves to
    // the new year with that date.
    return ser(withholding::check_for(app, fin_core::day::year_of(app.today())));
  }
  if (name == "documents") {
    const Json* query = member(a, "query");
    // A query that is absent or isn't text becomes an empty view. Otherwise the view points into
    // the string held by the arguments, which outlive this call, so no copy is needed.
    return ser(vault::list(app, query != nullptr && query->is_string()
                                    ? query->get_ref<const std::string&>()
                                    : std::string_view()));
  }
  if (name == "household") return household_tool(app);
  if (name == "progress") return ser(progress::progress(app));
  return std::nullopt;
}

}  // namespace fin_app::mcp_tools
