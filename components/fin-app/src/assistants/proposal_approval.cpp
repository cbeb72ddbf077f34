// proposal_approval.cpp: carrying out an approved proposal through the person's own operations,
// with the proposer named as the author of the lines it changes.
#include <algorithm>

#include <fmt/format.h>

#include "assistants/proposal_whatif.hpp"
#include "fin_app/assistants/proposals.hpp"
#include "fin_app/books/transactions.hpp"
#include "fin_app/budgets/budget.hpp"
#include "fin_app/budgets/recurring.hpp"
#include "fin_app/goals/goals.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_core/json.hpp"
#include "fin_core/text.hpp"
#include "fin_db/history.hpp"
#include "fin_db/write_lock.hpp"
#include "fin_log/log.hpp"

namespace fin_app::proposals {

namespace {

constexpr std::string_view kLogTarget = "fin_app::proposals";

using StoreStep = tl::expected<void, fin_db::DbError>;

// Puts the history actor back as it was when the guard was made. Tried twice, since the label
// it leaves would otherwise mark the person's next edits with the proposer's name.
class ActorGuard {
 public:
  ActorGuard(fin_db::Db& db, std::optional<std::string> before)
      : db_(db), before_(std::move(before)) {}
  ActorGuard(const ActorGuard&) = delete;
  ActorGuard& operator=(const ActorGuard&) = delete;
  ~ActorGuard() { (void)restore(); }

  StoreStep restore() {
    if (done_) return {};
    done_ = true;
    std::optional<std::string_view> earlier;
    if (before_) earlier = *before_;
    StoreStep put = fin_db::history::set_history_actor(db_, earlier);
    if (!put) {
      fin_log::warn(kLogTarget, "putting the history actor back failed, trying again: {}",
                    put.error().text());
      put = fin_db::history::set_history_actor(db_, earlier);
      if (!put)
        fin_log::error(kLogTarget, "putting the history actor back failed again: {}",
                       put.error().text());
    }
    return put;
  }

 private:
  fin_db::Db& db_;
  std::optional<std::string> before_;
  bool done_ = false;
};

// The links of a saved goal of the same name, for a proposed goal that has none.
Result<goals::Goal> with_links(App& app, goals::Goal goal) {
  if (!goal.links.empty()) return goal;
  MARLOW_ASSIGN_OR_RETURN(auto saved, goals::saved_goals(app));
  const std::string name = fin_core::text::trim(goal.name);
  for (const auto& g : saved) {
    if (fin_core::text::iequals_ascii(g.name, name)) {
      goal.links = g.links;
      break;
    }
  }
  return goal;
}

// The change made by the person's own operation; the kind's success text.
Result<std::string> carry_out(App& app, const ProposedChange& change) {
  return std::visit(
      [&](const auto& c) -> Result<std::string> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, CategoryChange>) {
          MARLOW_ASSIGN_OR_RETURN(
              auto done, transactions::set_category(app, c.txn_id, c.category, c.remember));
          if (done.also_updated > 0)
            return fmt::format("Filed under {}, plus {} more from the same merchant.",
                               done.category, done.also_updated);
          return fmt::format("Filed under {}.", done.category);
        } else if constexpr (std::is_same_v<C, RuleChange>) {
          MARLOW_ASSIGN_OR_RETURN(auto done,
                                  transactions::set_category(app, c.txn_id, c.category, true));
          if (done.also_updated > 0)
            return fmt::format("Remembered, and filed {} more from the same merchant.",
                               done.also_updated);
          return std::string("Remembered.");
        } else if constexpr (std::is_same_v<C, NoteChange>) {
          MARLOW_TRY(transactions::set_note_tags(app, c.txn_id, c.note, c.tags));
          return std::string("Note saved.");
        } else if constexpr (std::is_same_v<C, SplitChange>) {
          MARLOW_TRY(transactions::set_splits(app, c.txn_id, c.parts));
          return std::string("Split saved.");
        } else if constexpr (std::is_same_v<C, BudgetChange>) {
          MARLOW_TRY(budget::set_side_budget(app, c.category, c.monthly_cents, std::nullopt));
          return std::string("Budget saved.");
        } else if constexpr (std::is_same_v<C, CancelMarkChange>) {
          MARLOW_TRY(recurring::set_cancel_mark(app, c.payee, c.on));
          return std::string(c.on ? "Added to the to-cancel list."
                                  : "Taken off the to-cancel list.");
        } else if constexpr (std::is_same_v<C, GoalChange>) {
          MARLOW_ASSIGN_OR_RETURN(auto goal, with_links(app, c.goal));
          MARLOW_TRY(goals::set_goal(app, std::move(goal)));
          return std::string("Goal saved.");
        } else {
          static_assert(std::is_same_v<C, ScenarioChange>);
          MARLOW_ASSIGN_OR_RETURN(auto prepared, prepare_scenario(app, c.question));
          if (prepared.changes.empty())
            return fail("The plan has changed and that what-if no longer applies.");
          MARLOW_ASSIGN_OR_RETURN(
              auto saved, scenarios::save_scenario(app, c.name, prepared.changes, app.today()));
          return fmt::format("Saved as scenario {}.", saved.id);
        }
      },
      change);
}

// Sets the actor, carries the change out and puts the actor back, holding the store's write
// lock from the first step to the last. A restore that fails twice takes the whole step back,
// actor and edit, rather than leave the label in place.
Result<std::string> carry_out_as(App& app, std::string_view actor, const ProposedChange& change) {
  Result<std::string> outcome = fail("");
  auto locked = fin_db::write_lock::run(app.db(), [&]() -> StoreStep {
    auto before = fin_db::history::history_actor(app.db());
    if (!before) {
      outcome = fail(store_error(before.error()));
      return {};
    }
    if (auto set = fin_db::history::set_history_actor(app.db(), actor); !set) {
      outcome = fail(store_error(set.error()));
      return {};
    }
    ActorGuard guard(app.db(), std::move(*before));
    outcome = carry_out(app, change);
    return guard.restore();
  });
  if (!locked) {
    // The rule set in memory may hold what the store took back.
    if (outcome) app.reload_rules();
    return fail(store_error(locked.error()));
  }
  return outcome;
}

}  // namespace

Result<Proposal> approve_proposal(App& app, std::string_view id) {
  MARLOW_ASSIGN_OR_RETURN(auto list, proposals(app));
  const auto it = std::find_if(list.begin(), list.end(), [&](const Proposal& p) {
    return p.status == Status::Pending && p.id == id;
  });
  if (it == list.end()) return fail("That suggestion is gone or was already decided.");
  Proposal found = std::move(*it);
  MARLOW_TRY(decide(app, id, Status::Approved, std::nullopt));

  const Result<std::string> outcome =
      carry_out_as(app, found.batch ? "ask" : "assistant", found.change);
  found.status = outcome ? Status::Approved : Status::Failed;
  found.result = outcome ? *outcome : outcome.error().text();
  MARLOW_TRY(app.db().set_setting(std::string(kKeyPrefix) + found.id,
                                  fin_core::json::write(to_json(found))));
  if (!outcome) return fail(outcome.error());
  return found;
}

}  // namespace fin_app::proposals
