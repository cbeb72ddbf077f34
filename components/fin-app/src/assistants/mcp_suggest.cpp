// mcp_suggest.cpp: see mcp_suggest.hpp. Arguments are checked for presence and type only; the
// proposal store makes every further check.
#include "fin_app/assistants/mcp_suggest.hpp"

#include <array>
#include <cstdint>

#include "fin_app/assistants/mcp.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_core/text.hpp"

namespace fin_app::mcp_suggest {

namespace {

namespace p = fin_app::proposals;

// Caps the reply of the suggestions tool; entries past the twentieth are left out without a note.
constexpr std::size_t kListed = 20;
// Sent with each stored proposal, so that the assistant doesn't tell the person that the change is
// already made.
constexpr std::string_view kNext =
    "Tell the person the suggestion is waiting in Marlow for their OK. Nothing has changed yet. "
    "The suggestions tool shows whether they approved it.";

using mcp::schema;

Json kind(std::string_view type) {
  return Json{{"type", type}};
}
// For amounts in cents: propose_goal asks for a target of at least 1, while saved amounts and
// budgets may be 0.
Json at_least(std::int64_t minimum) {
  return Json{{"type", "integer"}, {"minimum", minimum}};
}
Json reason() {
  return Json{{"type", "string"},
              {"description", "One sentence for the person on why you suggest this."}};
}

// One flag sets two hints. A read-only tool is also marked as harmless to repeat; a proposing tool
// is neither, since calling it stores something. No tool is marked destructive, because a proposal
// waits for the person's OK.
Json hints(bool read_only) {
  return Json{{"readOnlyHint", read_only},
              {"destructiveHint", false},
              {"idempotentHint", read_only},
              {"openWorldHint", false}};
}

// Wraps the shared entry builder to add the hints. Inside this namespace the plain name means this
// version, so a tool can't be listed here without saying whether it only reads.
Json entry(std::string_view name, std::string_view description, Json input, bool read_only) {
  Json e = mcp::entry(name, description, std::move(input));
  e["annotations"] = hints(read_only);
  return e;
}

// Every number is a whole signed 64-bit one here.
Result<std::int64_t> number(const Json& args, std::string_view key) {
  return mcp::whole_number(args, key);
}

// Optional arguments never fail: a value of another type counts as absent.
bool flag_or(const Json& args, std::string_view key, bool fallback) {
  const Json* v = mcp::member(args, key);
  return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}
std::string text_or_empty(const Json& args, std::string_view key) {
  const Json* v = mcp::member(args, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}
// Used where leaving the amount out has a natural meaning, as with nothing saved yet. Required
// amounts go through number(), which reports an error instead.
std::int64_t number_or_zero(const Json& args, std::string_view key) {
  return mcp::whole(mcp::member(args, key)).value_or(0);
}

// The common end of the propose tools: it stores the change and reports it as waiting, and applies
// nothing itself. A reason that is missing or isn't text reaches the store as empty text, so
// whether that is acceptable is the store's decision. A refusal by the store becomes the tool's
// error.
Result<Json> proposed(App& app, p::ProposedChange change, const Json& args) {
  MARLOW_ASSIGN_OR_RETURN(auto stored,
                          p::propose(app, std::move(change), text_or_empty(args, "reason")));
  return Json{{"suggestionId", stored.id},
              {"status", "waiting for the person"},
              {"summary", stored.summary},
              {"next", kNext}};
}

// Takes the entries in the order the store returns them, so that order decides which twenty are
// shown. An empty store gives an empty list, not an error.
Result<Json> suggestions(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto all, p::proposals(app));
  Json list = Json::array();
  for (std::size_t i = 0; i < all.size() && i < kListed; ++i) list.push_back(p::to_value(all[i]));
  return list;
}

// Reads each tool's arguments in turn and stops at the first required one that fails, so the
// assistant hears of one problem at a time and nothing is stored. Names must already have passed
// call(), because the last line answers whatever no branch has taken.
Result<Json> run(App& app, std::string_view name, const Json& args) {
  if (name == "propose_category") {
    MARLOW_ASSIGN_OR_RETURN(const auto id, number(args, "txnId"));
    MARLOW_ASSIGN_OR_RETURN(auto category, text(args, "category"));
    // remember falls back to false, so the wider effect on a merchant's later transactions has to
    // be asked for with a real JSON true.
    return proposed(
        app, p::CategoryChange{id, std::move(category), flag_or(args, "remember", false)}, args);
  }
  if (name == "propose_note") {
    MARLOW_ASSIGN_OR_RETURN(const auto id, number(args, "txnId"));
    MARLOW_ASSIGN_OR_RETURN(auto note, text(args, "note"));
    return proposed(app, p::NoteChange{id, std::move(note), text_or_empty(args, "tags")}, args);
  }
  if (name == "propose_goal") {
    MARLOW_ASSIGN_OR_RETURN(auto goal_name, text(args, "name"));
    MARLOW_ASSIGN_OR_RETURN(const auto target, number(args, "targetCents"));
    const auto saved = number_or_zero(args, "savedCents");
    MARLOW_ASSIGN_OR_RETURN(auto by_date, text(args, "byDate"));
    // The inner braces fill the goal by position, so the order of these values must follow the
    // order of its fields; target and saved are both plain integers, and swapping them would still
    // compile.
    return proposed(
        app, p::GoalChange{{"", std::move(goal_name), target, saved, std::move(by_date), {}}},
        args);
  }
  if (name == "propose_budget") {
    MARLOW_ASSIGN_OR_RETURN(auto category, text(args, "category"));
    MARLOW_ASSIGN_OR_RETURN(const auto cents, number(args, "monthlyCents"));
    return proposed(app, p::BudgetChange{std::move(category), cents}, args);
  }
  if (name == "propose_scenario") {
    MARLOW_ASSIGN_OR_RETURN(auto scenario, text(args, "name"));
    MARLOW_ASSIGN_OR_RETURN(auto question, text(args, "question"));
    return proposed(app, p::ScenarioChange{std::move(scenario), std::move(question)}, args);
  }
  if (name == "propose_cancel_mark") {
    MARLOW_ASSIGN_OR_RETURN(auto payee, text(args, "payee"));
    // Here the fallback is true: leaving on out asks to put the payment on the list, and only a
    // JSON false asks to take it off. The text "false" isn't a boolean, so it counts as absent.
    return proposed(app, p::CancelMarkChange{std::move(payee), flag_or(args, "on", true)}, args);
  }
  // Reached for "suggestions" alone, as long as each other name in kNames has its own branch
  // above. A name added there without a branch would get this list as its answer.
  return suggestions(app);
}

// The gate for run(), kept in step with its branches and with the names in list(). The count must
// match as well: a larger one would leave an empty name in the array, which a call with an empty
// tool name would match.
constexpr std::array<std::string_view, 7> kNames = {
    "propose_category", "propose_note",        "propose_goal", "propose_budget",
    "propose_scenario", "propose_cancel_mark", "suggestions"};

}  // namespace

// run() calls this above its definition, so it relies on a declaration that comes earlier.
Result<std::string> text(const Json& args, std::string_view key) {
  return mcp::text(args, key);
}

// Each description of a propose tool says that nothing changes until the person approves, which
// matches what proposed() does. Reason is listed as required in all six, though run() itself
// doesn't insist on it.
Json list() {
  Json tools = Json::array();
  tools.push_back(entry(
      "propose_category",
      "Suggest a category for a transaction (ids come from the transactions tool). With remember, "
      "Marlow also files that merchant this way from now on. Nothing changes until the person "
      "approves it in Marlow.",
      schema({{"txnId", kind("integer")},
              {"category", kind("string")},
              {"remember", kind("boolean")},
              {"reason", reason()}},
             {"txnId", "category", "reason"}),
      false));
  tools.push_back(entry(
      "propose_note",
      "Suggest a note and comma-separated tags for a transaction, replacing its current ones. "
      "Nothing changes until the person approves it in Marlow.",
      schema({{"txnId", kind("integer")},
              {"note", kind("string")},
              {"tags", kind("string")},
              {"reason", reason()}},
             {"txnId", "note", "reason"}),
      false));
  tools.push_back(
      entry("propose_goal",
            "Suggest a savings goal (a goal with the same name is updated). Amounts in cents, date "
            "YYYY-MM-DD. Nothing changes until the person approves it in Marlow.",
            schema({{"name", kind("string")},
                    {"targetCents", at_least(1)},
                    {"savedCents", at_least(0)},
                    {"byDate", kind("string")},
                    {"reason", reason()}},
                   {"name", "targetCents", "byDate", "reason"}),
            false));
  // Zero is a valid amount here with a meaning of its own, removing the budget, hence a minimum of
  // 0 and not 1.
  tools.push_back(entry(
      "propose_budget",
      "Suggest a monthly budget for a spending category in cents (0 removes it; category "
      "\"total\" is the overall budget). Nothing changes until the person approves it in Marlow.",
      schema({{"category", kind("string")}, {"monthlyCents", at_least(0)}, {"reason", reason()}},
             {"category", "monthlyCents", "reason"}),
      false));
  tools.push_back(entry(
      "propose_scenario",
      "Suggest saving a what-if (in the words the what_if tool understands) as a named scenario. "
      "Nothing changes until the person approves it in Marlow.",
      schema({{"name", kind("string")}, {"question", kind("string")}, {"reason", reason()}},
             {"name", "question", "reason"}),
      false));
  tools.push_back(entry(
      "propose_cancel_mark",
      "Suggest putting a regular payment (payee as the recurring tool shows it) on the person's "
      "list of payments to cancel, or taking it off. Marlow never contacts the merchant. Nothing "
      "changes until the person approves it in Marlow.",
      schema({{"payee", kind("string")}, {"on", kind("boolean")}, {"reason", reason()}},
             {"payee", "reason"}),
      false));
  // The one tool marked read-only, as it lists proposals and stores none.
  tools.push_back(entry(
      "suggestions",
      "Your recent suggestions and whether the person approved, declined or is still deciding.",
      schema(Json::object(), {}), true));
  return tools;
}

// An empty optional tells the caller that the name belongs elsewhere; a known tool that fails
// returns a filled optional with an error inside. The check against kNames has to come first,
// since run() has an answer for any name.
std::optional<Result<Json>> call(App& app, std::string_view name, const Json& args) {
  for (auto known : kNames)
    if (known == name) return run(app, name, args);
  return std::nullopt;
}

}  // namespace fin_app::mcp_suggest
