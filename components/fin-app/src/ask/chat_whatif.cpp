// chat_whatif.cpp: preparing a what-if under the lock, running it without, and keeping it.
#include "fin_app/app.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_app/planning/scenarios.hpp"

namespace fin_app::chat {

namespace {

// The household the what-if starts from: the scenario `on`, else the viewed plan's.
Result<Household> starting_household(const App& app, std::optional<std::int64_t> on) {
  MARLOW_ASSIGN_OR_RETURN(auto base, household::peek(app));
  if (!on) return household::viewed(app);
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  // An unknown id is an error and does not fall back to the viewed plan, which would answer for a
  // different household than the one asked about.
  for (const auto& entry : entries)
    if (static_cast<std::int64_t>(entry.id) == *on) return scenarios::alt_household(base, entry);
  return fail("That scenario no longer exists.");
}

}  // namespace

fin_core::json::OrderedJson to_json(const WhatIfReply& reply) {
  using fin_core::json::OrderedJson;
  OrderedJson out;
  out["understood"] = reply.understood;
  out["message"] = reply.message;
  out["changes"] = to_json(reply.changes);
  out["descriptions"] = reply.descriptions;
  // Both keys are written even when there is no plan result; a default-built value then stands in
  // for it.
  out["before"] = reply.before ? fin_plan::quickplan::to_json(*reply.before) : OrderedJson();
  out["after"] = reply.after ? fin_plan::quickplan::to_json(*reply.after) : OrderedJson();
  return out;
}

Result<WhatIfPrep> prepare_whatif_on(const App& app, std::string_view question, Day today,
                                     std::optional<std::int64_t> on) {
  MARLOW_ASSIGN_OR_RETURN(const Household start, starting_household(app, on));
  WhatIfPrep prep;
  prep.changes = app.interpreter().interpret(question, start, today);
  // No recognised change is a normal reply carrying the help text, not an error. `before` and
  // `after` stay empty, which run relies on.
  if (prep.changes.empty()) {
    prep.message = std::string(kHelpText);
    return prep;
  }
  MARLOW_ASSIGN_OR_RETURN(const Household changed, applied(start, prep.changes));
  std::string joined;
  for (const Change& c : prep.changes) {
    prep.descriptions.push_back(c.describe(start));
    // Joins the descriptions with "; " between them and none in front of the first.
    joined += (joined.empty() ? "" : "; ") + prep.descriptions.back();
  }
  // A change the plan already holds: no before and after that would only repeat each other.
  if (changed.to_value() == start.to_value()) {
    prep.message = "Nothing changes: the plan already has that (" + joined + ").";
    return prep;
  }
  MARLOW_ASSIGN_OR_RETURN(prep.before, scenarios::input_of(start, today));
  auto after = scenarios::input_of(changed, today);
  // Only the changed household's failure gets this wording; an error from the starting one is
  // passed on as it came.
  if (!after) return fail("That change doesn't work: " + after.error().text());
  prep.after = std::move(*after);
  prep.message = "Here is what changes: " + joined + ".";
  return prep;
}

// Callable only on an rvalue, because it moves the message, changes and descriptions out; the prep
// should not be used again. It takes no App, so all it needs must have been prepared before.
tl::expected<WhatIfReply, std::string> WhatIfPrep::run(std::uint64_t runs) && {
  WhatIfReply reply;
  // Must be worked out before `changes` is moved from below.
  reply.understood = !changes.empty() && before && after;
  reply.message = std::move(message);
  reply.changes = std::move(changes);
  reply.descriptions = std::move(descriptions);
  // The help and nothing-changes replies leave here without running a plan, still with their
  // message and any descriptions.
  if (!before || !after) {
    reply.understood = false;
    return reply;
  }
  MARLOW_ASSIGN_OR_RETURN(auto first,
                          fin_plan::quickplan::run_plan(before->input, before->picks, runs));
  MARLOW_ASSIGN_OR_RETURN(auto second,
                          fin_plan::quickplan::run_plan(after->input, after->picks, runs));
  reply.before = std::move(first);
  reply.after = std::move(second);
  return reply;
}

// Works on the viewed plan as it stands now, not on a scenario. If applying the changes fails,
// nothing is saved; after a save the household is read back, so the caller gets the stored state.
Result<Household> apply_changes(App& app, const std::vector<Change>& changes) {
  MARLOW_ASSIGN_OR_RETURN(const Household viewed, household::viewed(app));
  MARLOW_ASSIGN_OR_RETURN(Household changed, applied(viewed, changes));
  MARLOW_TRY(household::save_viewed(app, std::move(changed)));
  return household::viewed(app);
}

}  // namespace fin_app::chat
