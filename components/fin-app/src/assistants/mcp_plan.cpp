// mcp_plan.cpp: the planning tools of the assistant server. The engine runs on a copy of the
// viewed plan's input; the arguments are read before the plan is built.
#include "fin_app/assistants/mcp_plan.hpp"

#include "fin_app/app.hpp"
#include "fin_app/assistants/mcp.hpp"
#include "fin_app/books/close.hpp"
#include "fin_app/books/watchlists.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/business/est_payments.hpp"
#include "fin_app/goals/investments.hpp"
#include "fin_app/planning/plan_check.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_ledger/budget_json.hpp"
#include "fin_plan/harvest.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app::mcp_plan {

namespace {

using fin_app::fail;
using mcp::entry;
using mcp::member;
using mcp::schema;
using mcp::ser;
using mcp::ToolResult;
namespace qp = fin_plan::quickplan;

// The check in compare_mixes, its message and the maxItems in the tool's schema all use this
// figure, so the limit the assistant reads is the one enforced.
constexpr std::size_t kMostShares = 6;
// The properties of a tool that takes no arguments. It has to be an explicit empty object, because
// a default-built Json is null.
const Json kNone = Json::object();

// States the same 0 to 1 range that share() enforces, so the two must change together.
// history_replay uses it for its one value, compare_mixes for each item of its list.
Json share_property() {
  return {{"type", "number"},
          {"minimum", 0},
          {"maximum", 1},
          {"description", "Share in stocks, 0 to 1"}};
}
Json year_property() {
  return {{"type", "integer"}, {"minimum", 2000}, {"maximum", 2100}};
}

// Runs `engine` on the viewed plan's input for today.
template <class F>
ToolResult on_plan(const App& app, F engine) {
  // A plan that can't be built ends the call here with its own error, before the engine runs. The
  // pair lives in this frame, so whatever an engine returns may refer to it only until ser has
  // turned the result into JSON.
  MARLOW_ASSIGN_OR_RETURN(auto pair, plans::plan(app, app.today()));
  return ser(engine(pair));
}

// Checks the whole list before any plan work. One bad item fails the call instead of being
// dropped: [0.4, 0.6, 1.2] returns the error from share(), not a comparison of the two good mixes.
ToolResult compare_mixes(const App& app, const Json& a) {
  const Json* given = member(a, "stockShares");
  if (given == nullptr || !given->is_array()) {
    return fail(R"(Missing list argument "stockShares".)");
  }
  // An empty list and a list of seven get the same message; one to six shares go on.
  if (given->empty() || given->size() > kMostShares) {
    return fail(fmt::format("Give 1 to {} stock shares.", kMostShares));
  }
  // Shares keep the order in which they were given, repeats included, so the engine sees the list
  // as the assistant wrote it.
  std::vector<double> shares;
  for (const Json& item : *given) {
    MARLOW_ASSIGN_OR_RETURN(auto s, share(&item));
    shares.push_back(s);
  }
  // The lambda may hold shares by reference because on_plan calls it before returning. Keeping the
  // lambda for later use would leave that reference dangling.
  return on_plan(app, [&](const scenarios::InputPair& p) {
    return qp::compare_mixes(p.input, p.picks, shares);
  });
}

// Joins two reads for the same year, the totals paid and the single payments. If either fails the
// whole call fails, so a total is never returned without its list.
ToolResult estimated_payments(App& app, const Json& a) {
  MARLOW_ASSIGN_OR_RETURN(auto year, mcp::whole_32(a, "year"));
  MARLOW_ASSIGN_OR_RETURN(auto paid, est_payments::paid_for_year(app, year));
  // ser can fail, so its result is unwrapped here; the payments can then be nested as plain JSON
  // beside the two totals.
  MARLOW_ASSIGN_OR_RETURN(auto payments, ser(est_payments::of_year(app, year)));
  return Json{{"payments", std::move(payments)},
              {"federalPaidCents", paid.federal_cents},
              {"statePaidCents", paid.state_cents}};
}

// Works from the arguments alone and takes no App, so the saved household and plan play no part in
// the answer.
ToolResult gain_harvesting(const Json& a) {
  const Json* filing_value = member(a, "filing");
  // A missing filing is made into the same kind of failed value that an unreadable one gives, so
  // one check below covers both. The error text inside is not passed on, as the reply has its own
  // wording.
  auto filing = filing_value != nullptr
                    ? fin_plan::tax::federal::filing_from_json(*filing_value)
                    : tl::expected<fin_plan::tax::federal::FilingStatus, std::string>(
                          tl::unexpect, std::string());
  if (!filing) {
    return fail("filing must be single, married_joint, married_separate or head_of_household.");
  }
  MARLOW_ASSIGN_OR_RETURN(auto income, mcp::whole_number(a, "incomeCents"));
  // Gains may be left out: an absent value, or one that whole() can't read, counts as 0. Income
  // and household size end the call when they can't be read.
  const std::int64_t gains = mcp::whole(member(a, "gainsCents")).value_or(0);
  MARLOW_ASSIGN_OR_RETURN(auto size, mcp::whole_number(a, "householdSize"));
  return ser(fin_plan::harvest::plan(*filing, income, gains, size));
}

// The side is settled first, so an argument that side_of refuses ends the call before budgets are
// read.
ToolResult budgets(App& app, const Json& a) {
  MARLOW_ASSIGN_OR_RETURN(auto side, mcp::side_of(a));
  return ser(budget::side_budgets(app, side));
}

}  // namespace

// Takes a pointer so that an absent argument and one of the wrong type share one message. Both
// ends are allowed and whole JSON numbers count, so 0, 0.6 and 1 pass; 60 is refused, not read as
// a percentage.
Result<double> share(const Json* value) {
  if (value == nullptr || !value->is_number() || value->get<double>() < 0 ||
      value->get<double>() > 1) {
    return fail("Give the stock share as a number from 0 to 1 (0.6 is 60% stocks).");
  }
  return value->get<double>();
}

// The names here must match the comparisons in call(): an entry without a branch there would be
// offered to the assistant and then answered as not belonging to this group. Argument names appear
// both in these schemas and in the code that reads them, so a rename has to be made in both
// places.
Json list() {
  // The refusal in gain_harvesting spells out the same four values, so a change here belongs in
  // that message too.
  const Json filing = {
      {"type", "string"},
      {"enum", {"single", "married_joint", "married_separate", "head_of_household"}}};
  return Json::array({
      entry("roth_conversions",
            "Compare Roth conversion strategies for the saved household up to an age: taxes "
            "paid, IRMAA and what is left (cents).",
            schema({{"untilAge", {{"type", "integer"}, {"minimum", 50}, {"maximum", 100}}}},
                   {"untilAge"})),
      entry("social_security_ages",
            "Compare claiming Social Security at each age from 62 to 70 for the saved household.",
            schema(kNone)),
      entry("history_replay",
            "Replay the saved plan through every start year in US market history at a stock "
            "share: how many start years it survives and the worst ones.",
            schema({{"stockShare", share_property()}}, {"stockShare"})),
      entry("compare_mixes", "The history replay for several stock shares side by side.",
            schema({{"stockShares",
                     {{"type", "array"},
                      {"items", share_property()},
                      {"minItems", 1},
                      {"maxItems", kMostShares}}}},
                   {"stockShares"})),
      entry("budgets",
            "Every monthly budget by category, the overall budget and rollover settings (cents). "
            "With the business side on, side picks personal or business budgets.",
            schema({{"side", {{"type", "string"}, {"enum", {"all", "personal", "business"}}}}})),
      entry("plan_check",
            "Is the retirement plan complete? What it is missing or may have wrong (no Social "
            "Security, spending far from the books, healthcare left out, values Marlow assumed), "
            "each with the page that fixes it.",
            schema(kNone)),
      entry("closed_months",
            "Months the person has checked and closed (YYYY-MM). Lines in a closed month can't "
            "change.",
            schema(kNone)),
      entry("month_close_check",
            "Before closing a month: lines with no category, possible duplicates, balance checks "
            "and the month's totals. Nothing is closed.",
            schema({{"month", {{"type", "string"}, {"description", "YYYY-MM"}}}}, {"month"})),
      entry("cancel_list",
            "Regular payments the person has marked to cancel, kept in view until they stop.",
            schema(kNone)),
      entry("watch_lists",
            "The person's watch lists: groups of categories or merchants they keep an eye on, "
            "with limits.",
            schema(kNone)),
      entry("holdings",
            "Investment holdings the person entered (ticker, value, cost, fees, account).",
            schema(kNone)),
      entry("estimated_payments",
            "Estimated tax payments recorded for a year, and the total paid (federal and state, "
            "cents).",
            schema({{"year", year_property()}}, {"year"})),
      entry("gain_harvesting",
            "Room to realize long-term gains at the 0% federal rate, and the distance to the ACA "
            "premium-credit cliff, for a year's income (2026 rules, cents).",
            schema({{"filing", filing},
                    {"incomeCents", {{"type", "integer"}, {"minimum", 0}}},
                    {"gainsCents", {{"type", "integer"}, {"minimum", 0}}},
                    {"householdSize", {{"type", "integer"}, {"minimum", 1}, {"maximum", 12}}}},
                   {"filing", "incomeCents", "householdSize"})),
  });
}

// Picks the tool by exact name. An empty optional means that the name isn't one of this group,
// which differs from a tool that ran and failed: that one comes back as a value holding an error.
Outcome call(App& app, std::string_view name, const Json& a) {
  if (name == "roth_conversions") {
    // Reading the age outside the lambda means that a missing one is reported without building the
    // plan.
    MARLOW_ASSIGN_OR_RETURN(auto age, mcp::whole_32(a, "untilAge"));
    return on_plan(app, [&](const scenarios::InputPair& p) {
      return qp::roth_explore(p.input, p.picks, age);
    });
  }
  if (name == "social_security_ages") {
    return on_plan(app,
                   [](const scenarios::InputPair& p) { return qp::ss_explore(p.input, p.picks); });
  }
  if (name == "history_replay") {
    // An absent argument needs no check of its own here, since share() answers a null pointer with
    // its usual message.
    MARLOW_ASSIGN_OR_RETURN(auto stock_share, share(member(a, "stockShare")));
    return on_plan(app, [&](const scenarios::InputPair& p) {
      return qp::backtest(p.input, p.picks, stock_share);
    });
  }
  if (name == "compare_mixes") return compare_mixes(app, a);
  if (name == "budgets") return budgets(app, a);
  if (name == "plan_check") return ser(plan_check::plan_check(app));
  if (name == "closed_months") return ser(close::closed_months(app));
  if (name == "month_close_check") {
    // The month goes on as text; judging its form, such as 2026-03, is left to month_close_check.
    MARLOW_ASSIGN_OR_RETURN(auto month, mcp::text(a, "month"));
    return ser(close::month_close_check(app, month));
  }
  if (name == "cancel_list") return ser(recurring::cancel_marks(app));
  if (name == "watch_lists") return ser(watchlists::list(app));
  if (name == "holdings") return ser(investments::holdings(app));
  if (name == "estimated_payments") return estimated_payments(app, a);
  if (name == "gain_harvesting") return gain_harvesting(a);
  return std::nullopt;
}

}  // namespace fin_app::mcp_plan
