// plans.cpp: see plans.hpp.
#include "fin_app/planning/plans.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/overlay.hpp"
#include "fin_app/planning/scenarios.hpp"
#include "fin_app/text_limits.hpp"
#include "fin_core/day.hpp"
#include "one_transaction.hpp"

namespace fin_app::plans {

namespace {

using scenarios::SavedScenario;

// Keeps alternative plans as differences from the base plan and turns them into settings, engine
// inputs, cards and readable lines. A setting of a plan is the base value with the plan's stored
// differences laid over it; saving works the other way round and stores just what differs. Item
// functions edit those differences one id at a time, tidying away emptied ones, and use_in_base
// moves a plan's version of an item into the base. Functions that serve the viewed plan find it
// through active_plan, which falls back to the base.
constexpr std::array<std::string_view, 6> kHouseholdLists = {
    "people", "streams", "events", "children", "replacements", "studentLoans"};
// The empty name stands for the value itself being the list, which list_in, absent_base and
// use_in_base each treat as a special case.
constexpr std::array<std::string_view, 1> kGoalLists = {""};

constexpr std::string_view kSameItems = "Those items are the same in every plan.";

// An id maker set on the app takes precedence over the household's usual one. save_plan_setting
// hands the result to the diff.
household::IdMaker maker(const App& app) {
  return app.id_maker() ? app.id_maker() : household::IdMaker(household::new_item_id);
}

std::string today_text(const App& app) {
  return fin_core::day::format_day(app.today());
}

// The base value when the setting has none: an empty list for a setting that is itself a list.
Json absent_base(std::span<const std::string_view> lists) {
  // So "goals" starts as [] while "household" and the budget settings, which have no empty list
  // name, start as {}.
  for (std::string_view name : lists)
    if (name.empty()) return Json::array();
  return Json::object();
}

// The stored value of a setting other than the household; none when absent or empty.
Result<std::optional<Json>> stored_value(const App& app, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(key)));
  if (!text || text->empty()) return std::optional<Json>();
  auto value = fin_core::json::parse(*text);
  if (!value) return fail(value.error());
  return std::optional<Json>(std::move(*value));
}

// The lists of the key when `list` is one of them.
std::optional<std::vector<std::string_view>> lists_holding(std::string_view key,
                                                           std::string_view list) {
  // A budget setting is plan-scoped but has no lists, so it gives none here and its items cannot
  // be addressed one by one.
  auto lists = scoped_lists(key);
  if (!lists || std::find(lists->begin(), lists->end(), list) == lists->end()) return std::nullopt;
  return lists;
}

// The entry's pairs of the key's list, or null.
overlay::ItemDiffs* pairs_of(SavedScenario& entry, std::string_view key, std::string_view list) {
  // Looks up without inserting, so reading does not leave empty differences behind. The returned
  // pointer refers into the entry and must not be used after tidy has erased the sequence.
  const auto d = entry.diffs.find(std::string(key));
  if (d == entry.diffs.end()) return nullptr;
  const auto seq = d->second.lists.find(std::string(list));
  return seq == d->second.lists.end() ? nullptr : &seq->second;
}

// Drops an emptied sequence and an emptied difference.
void tidy(SavedScenario& entry, std::string_view key, std::string_view list) {
  const auto d = entry.diffs.find(std::string(key));
  if (d == entry.diffs.end()) return;
  const auto seq = d->second.lists.find(std::string(list));
  // The sequence goes first, because the difference may only become empty once it is gone.
  if (seq != d->second.lists.end() && seq->second.empty()) d->second.lists.erase(seq);
  if (d->second.is_empty()) entry.diffs.erase(d);
}

// The list of a value under the name ("" the value itself); empty when it is no array.
Json list_in(const Json& value, std::string_view list) {
  // The result is a copy, so a caller that changes it has to put it back into the value.
  if (list.empty()) return value.is_array() ? value : Json::array();
  if (!value.is_object()) return Json::array();
  const auto it = value.find(std::string(list));
  return it != value.end() && it->is_array() ? *it : Json::array();
}

bool has_id(const Json& item, std::string_view id) {
  if (!item.is_object()) return false;
  // The string test has to come before get_ref, which throws on another type. Items without a text
  // id simply never match.
  const auto it = item.find("id");
  return it != item.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

}  // namespace

// Reads a whole number with an optional plus sign: "+7" and "007" give 7, while "", "+", "-1" and
// "4294967296" give none.
std::optional<std::uint32_t> read_plan_id(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value is at most 32 bits wide before the next multiplication
    // and the 64-bit arithmetic cannot overflow.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<PlanRef> active_plan(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kActiveSetting)));
  // A missing setting, text that is no id, and an id no longer in the list all mean the base plan,
  // so a leftover id does not fail the callers.
  if (!text) return PlanRef();
  const auto id = read_plan_id(*text);
  if (!id) return PlanRef();
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  const bool listed = std::any_of(entries.begin(), entries.end(),
                                  [&](const SavedScenario& e) { return e.id == *id; });
  return listed ? PlanRef(*id) : PlanRef();
}

Result<void> set_active_plan(App& app, PlanRef plan) {
  // The base plan is stored as empty text, which read_plan_id refuses and active_plan therefore
  // reads as the base.
  std::string value;
  if (plan) {
    // Looked up just to make sure the plan exists, so an unknown id is not stored.
    MARLOW_TRY(scenarios::scenario(app, *plan));
    value = std::to_string(*plan);
  }
  return from_store(app.db().set_setting(kActiveSetting, value));
}

fin_core::json::OrderedJson to_json(const ViewedPlan& plan) {
  fin_core::json::OrderedJson out;
  out["id"] = plan.id ? fin_core::json::OrderedJson(*plan.id) : fin_core::json::OrderedJson();
  out["name"] = plan.name;
  return out;
}

Result<ViewedPlan> viewed_plan(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto id, active_plan(app));
  if (!id) return ViewedPlan{std::nullopt, "Base plan"};
  MARLOW_ASSIGN_OR_RETURN(auto entry, scenarios::scenario(app, *id));
  return ViewedPlan{entry.id, entry.name};
}

Result<SavedScenario> new_plan_viewed(App& app, std::string_view name) {
  // Kept outside the lambda because the transaction body returns no value of its own.
  SavedScenario made;
  MARLOW_TRY(in_one_transaction(app, [&]() -> Result<void> {
    MARLOW_ASSIGN_OR_RETURN(auto entry, scenarios::new_plan(app, name));
    made = std::move(entry);
    // Must follow new_plan, since set_active_plan looks the plan up. If it fails, the error is
    // returned from inside the transaction that also made the plan.
    return set_active_plan(app, made.id);
  }));
  return made;
}

// ---- Plan-scoped settings ----

std::optional<std::vector<std::string_view>> scoped_lists(std::string_view key) {
  // The two kinds of empty answer differ: an empty vector is a setting that plans may change but
  // that has no item lists, and none is a setting shared by every plan.
  if (key == "household")
    return std::vector<std::string_view>(kHouseholdLists.begin(), kHouseholdLists.end());
  if (key == "goals") return std::vector<std::string_view>(kGoalLists.begin(), kGoalLists.end());
  if (key == "budget.plan" || key == "budget.plan.business") return std::vector<std::string_view>{};
  return std::nullopt;
}

Result<std::optional<Json>> plan_value(const App& app, PlanRef plan, std::string_view key) {
  MARLOW_ASSIGN_OR_RETURN(auto base, stored_value(app, key));
  const auto lists = scoped_lists(key);
  // The base plan and settings shared by all plans take the stored value as it is, which may be
  // none.
  if (!plan || !lists) return base;
  MARLOW_ASSIGN_OR_RETURN(auto entry, scenarios::scenario(app, *plan));
  const auto d = entry.diffs.find(std::string(key));
  if (d == entry.diffs.end()) return base;
  // A plan can hold differences for a setting the base has never saved, so they are laid over an
  // empty value of the right shape.
  const Json over = base ? *base : absent_base(*lists);
  return std::optional<Json>(overlay::resolve(over, d->second, *lists));
}

Result<std::optional<Json>> plan_setting(App& app, PlanRef plan, std::string_view key) {
  // The household is built by its own module and then turned back into a value, so unlike other
  // keys it has a value whenever the call succeeds.
  if (key != household::kSetting) return plan_value(app, plan, key);
  MARLOW_ASSIGN_OR_RETURN(auto h, household::of_plan(app, plan));
  return std::optional<Json>(h.to_value());
}

// Takes the full value the plan should have, but stores only its difference from the base, so
// whatever the plan leaves alone keeps following the base.
Result<void> save_plan_setting(App& app, std::uint32_t plan, std::string_view key,
                               const Json& value) {
  const auto lists = scoped_lists(key);
  if (!lists) return fail("That setting is the same in every plan.");
  const bool is_household = key == household::kSetting;
  Json base;
  if (is_household) {
    MARLOW_ASSIGN_OR_RETURN(auto h, household::stored(app));
    base = h.to_value();
  } else {
    MARLOW_ASSIGN_OR_RETURN(auto stored, stored_value(app, key));
    base = stored ? std::move(*stored) : absent_base(*lists);
  }
  // The id maker is passed along for items that need an id of their own.
  overlay::SettingDiff d = overlay::diff(base, value, *lists, maker(app));
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  const auto entry = std::find_if(entries.begin(), entries.end(),
                                  [&](const SavedScenario& e) { return e.id == plan; });
  if (entry == entries.end()) return fail("That plan no longer exists.");
  // Checks the household that the base and the new difference give together, before anything is
  // stored. h serves the check alone; what gets stored is d.
  if (is_household) {
    auto h = Household::deserialize_value(overlay::resolve(base, d, *lists));
    if (!h) return fail(h.error());
    for (char& c : h->state)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (auto problem = h->validate(app.today())) return fail(*problem);
    // d already holds the whole difference from the base household, so the entry's separate
    // changes are dropped.
    entry->changes.clear();
  }
  // A value equal to the base leaves no difference behind, and the plan then follows the base for
  // this key again.
  if (d.is_empty()) {
    entry->diffs.erase(std::string(key));
  } else {
    entry->diffs[std::string(key)] = std::move(d);
  }
  entry->updated = today_text(app);
  if (auto stored = scenarios::store(app, entries); !stored) return stored;
  // Runs after the store has succeeded, so the names are not refreshed for a household that was
  // refused.
  if (is_household) household::refresh_ai_names(app);
  return {};
}

fin_core::json::OrderedJson to_json(const ItemInPlan& row) {
  fin_core::json::OrderedJson out;
  out["plan"] = row.plan;
  out["name"] = row.name;
  out["included"] = row.included;
  out["changed"] = row.changed;
  return out;
}

// Gives one row per saved plan for a single item; the base plan has no row.
Result<std::vector<ItemInPlan>> item_plans(const App& app, std::string_view key,
                                           std::string_view list, std::string_view id) {
  if (!lists_holding(key, list)) return fail(std::string(kSameItems));
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  std::vector<ItemInPlan> out;
  for (SavedScenario& e : entries) {
    // Without a stored pair the plan shows the item just as the base does, hence included and not
    // changed. An item the plan added itself also counts as included and not changed.
    ItemInPlan row{e.id, e.name, true, false};
    if (const auto* seq = pairs_of(e, key, list)) {
      const auto pair =
          std::find_if(seq->begin(), seq->end(), [&](const auto& p) { return p.first == id; });
      if (pair != seq->end()) {
        row.included = !std::holds_alternative<overlay::Out>(pair->second);
        row.changed = std::holds_alternative<overlay::Changed>(pair->second);
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Includes the item in the listed plans and leaves it out of every other saved plan. Ids in
// include that match no saved plan have no effect.
Result<std::vector<ItemInPlan>> set_item_plans(App& app, std::string_view key,
                                               std::string_view list, std::string_view id,
                                               std::span<const std::uint32_t> include) {
  if (!lists_holding(key, list)) return fail(std::string(kSameItems));
  const std::string today = today_text(app);
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  for (SavedScenario& e : entries) {
    const bool wanted = std::find(include.begin(), include.end(), e.id) != include.end();
    // The brackets create the difference and the list when they are missing, even in a plan that
    // ends up unchanged. The tidy call below clears such empties, and seq must not be used after
    // it.
    overlay::ItemDiffs& seq = e.diffs[std::string(key)].lists[std::string(list)];
    const auto pair =
        std::find_if(seq.begin(), seq.end(), [&](const auto& p) { return p.first == id; });
    const bool found = pair != seq.end();
    const bool out = found && std::holds_alternative<overlay::Out>(pair->second);
    bool touched = false;
    // Taking away the Out mark is enough to bring the base's item back. A wanted item the plan has
    // changed or added matches no branch and keeps its own version.
    if (wanted && out) {
      seq.erase(pair);
      touched = true;
    } else if (!wanted && found && !out) {
      // Replaces a changed or added version, so the plan's own edits to the item are gone and
      // including it again does not bring them back.
      pair->second = overlay::Out{};
      touched = true;
    } else if (!wanted && !found) {
      seq.emplace_back(std::string(id), overlay::Out{});
      touched = true;
    }
    tidy(e, key, list);
    if (touched) e.updated = today;
  }
  // All plans are stored together after the loop, and the rows returned are read back from the
  // store.
  MARLOW_TRY(scenarios::store(app, entries));
  return item_plans(app, key, list, id);
}

Result<std::map<std::string, std::string>> item_states(const App& app, std::uint32_t plan,
                                                       std::string_view key,
                                                       std::string_view list) {
  if (!lists_holding(key, list)) return fail(std::string(kSameItems));
  MARLOW_ASSIGN_OR_RETURN(auto entry, scenarios::scenario(app, plan));
  std::map<std::string, std::string> out;
  // Items that are left out or the same as in the base do not appear in the map, so a missing id
  // is not a sign of an unknown item.
  if (const auto* seq = pairs_of(entry, key, list)) {
    for (const auto& [item, d] : *seq) {
      if (std::holds_alternative<overlay::Changed>(d)) out[item] = "changed";
      if (std::holds_alternative<overlay::Added>(d)) out[item] = "added";
    }
  }
  return out;
}

// Copies the item as this plan sees it into the base, then removes the plan's difference for it,
// so the plan goes on showing the same item through the base.
Result<void> use_in_base(App& app, std::uint32_t plan, std::string_view key, std::string_view list,
                         std::string_view id) {
  const auto lists = lists_holding(key, list);
  if (!lists) return fail(std::string(kSameItems));
  MARLOW_ASSIGN_OR_RETURN(auto mine, plan_setting(app, plan, key));
  if (!mine) return fail("That plan has nothing saved there.");
  const Json items = list_in(*mine, list);
  const auto item =
      std::find_if(items.begin(), items.end(), [&](const Json& i) { return has_id(i, id); });
  if (item == items.end()) return fail("That item isn't in this plan.");
  MARLOW_ASSIGN_OR_RETURN(auto base_read, plan_setting(app, std::nullopt, key));
  Json base = base_read ? std::move(*base_read) : absent_base(*lists);
  Json base_items = list_in(base, list);
  // An item with the same id is replaced where it stands, which keeps the base's order; an item
  // the plan added goes to the end.
  const auto same_id = std::find_if(base_items.begin(), base_items.end(),
                                    [&](const Json& i) { return has_id(i, id); });
  if (same_id != base_items.end()) {
    *same_id = *item;
  } else {
    base_items.push_back(*item);
  }
  // For a setting that is itself a list the items are the whole value; otherwise just the named
  // list is exchanged and the other members stay.
  if (list.empty()) {
    base = std::move(base_items);
  } else {
    // A text key works on an object, and on another kind of value such as an array it would throw.
    if (!base.is_object()) return fail("That setting can't be read.");
    base[std::string(list)] = std::move(base_items);
  }
  // Read into a household before the transaction opens, so a base that no longer fits fails
  // without anything being written.
  std::optional<Household> base_household;
  if (key == household::kSetting) {
    auto h = Household::deserialize_value(base);
    if (!h) return fail(h.error());
    base_household = std::move(*h);
  }
  return in_one_transaction(app, [&]() -> Result<void> {
    if (base_household) {
      if (auto saved = household::save(app, std::move(*base_household)); !saved) return saved;
    } else if (auto written = from_store(app.db().set_setting(key, fin_core::json::write(base)));
               !written) {
      return written;
    }
    MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
    for (SavedScenario& e : entries) {
      if (e.id != plan) continue;
      // The base now holds this version, so the plan's pair would only repeat it. Other plans keep
      // their own pairs for the item and still differ where they did.
      if (auto* seq = pairs_of(e, key, list))
        std::erase_if(*seq, [&](const auto& p) { return p.first == id; });
      tidy(e, key, list);
      e.updated = today_text(app);
      break;
    }
    return scenarios::store(app, entries);
  });
}

// ---- Engine inputs ----

Result<InputPair> plan(const App& app, Day today) {
  // Goes from the viewed plan to its household to the engine's input, so callers follow the plan
  // on view without naming it.
  MARLOW_ASSIGN_OR_RETURN(auto viewed, active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto h, household::of_plan(app, viewed));
  return scenarios::input_of(h, today);
}

Result<FuturesInput> futures_input(const App& app, Day today) {
  MARLOW_ASSIGN_OR_RETURN(auto pair, plan(app, today));
  MARLOW_ASSIGN_OR_RETURN(auto saved, household::is_saved(app));
  // The second value is true when no household has been saved.
  return FuturesInput{std::move(pair), !saved};
}

fin_core::json::OrderedJson to_json(const PlanCard& card) {
  using fin_core::json::OrderedJson;
  OrderedJson out;
  out["id"] = card.id ? OrderedJson(*card.id) : OrderedJson();
  out["name"] = card.name;
  out["updated"] = card.updated;
  out["successRate"] = card.success_rate ? OrderedJson(*card.success_rate) : OrderedJson();
  out["problem"] = card.problem ? OrderedJson(*card.problem) : OrderedJson();
  out["viewing"] = card.viewing;
  return out;
}

// Callable on a temporary or moved value only, because it moves the cards out. It works from the
// prepared inputs and needs no App, so the store can be read first and the long runs done apart
// from it.
std::vector<PlanCard> CardsPrep::run(std::uint64_t runs) && {
  std::vector<PlanCard> out;
  for (Card& c : cards) {
    // A plan that could not be prepared, or whose run fails, still gives a card carrying its
    // problem, and the remaining cards are run as usual.
    if (!c.input) {
      c.card.problem = std::move(c.error);
    } else if (auto r = fin_plan::quickplan::run_plan(c.input->input, c.input->picks, runs)) {
      c.card.success_rate = r->success_rate;
    } else {
      c.card.problem = r.error();
    }
    out.push_back(std::move(c.card));
  }
  return out;
}

// Reads all that the runs need and keeps the input or the error text of each plan. An unreadable
// base household ends the call, while a bad alternative becomes a card with a problem.
Result<CardsPrep> prepare_plan_cards(const App& app, Day today) {
  MARLOW_ASSIGN_OR_RETURN(auto viewed, active_plan(app));
  MARLOW_ASSIGN_OR_RETURN(auto base, household::peek(app));
  CardsPrep prep;
  const auto card_of = [&](PlanCard card, const Result<Household>& h) {
    CardsPrep::Card c{std::move(card), std::nullopt, {}};
    if (!h) {
      c.error = h.error().text();
    } else if (auto input = scenarios::input_of(*h, today)) {
      c.input = std::move(*input);
    } else {
      c.error = input.error().text();
    }
    prep.cards.push_back(std::move(c));
  };
  // The base card comes first and counts as viewed when no plan id is active.
  card_of({std::nullopt, "Base plan", "", std::nullopt, std::nullopt, !viewed}, base);
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  // Comparing the optional with an id is false when it is empty, so no alternative is marked as
  // viewed while the base is.
  for (const SavedScenario& e : entries)
    card_of({e.id, e.name, e.updated, std::nullopt, std::nullopt, viewed == e.id},
            scenarios::alt_household(base, e));
  return prep;
}

Result<AllPlans> all_plans(const App& app, Day today) {
  MARLOW_ASSIGN_OR_RETURN(auto base, household::peek(app));
  // The alternatives are described against the base, so a base without a usable input fails the
  // whole call, while a failing alternative is listed under problems by name and skipped.
  MARLOW_ASSIGN_OR_RETURN(auto base_input, scenarios::input_of(base, today));
  AllPlans out;
  out.plans.push_back({"Base plan", {}, std::move(base_input)});
  MARLOW_ASSIGN_OR_RETURN(auto entries, scenarios::list(app));
  for (const SavedScenario& e : entries) {
    auto mine = scenarios::alt_household(base, e);
    if (!mine) {
      out.problems.push_back(e.name + ": " + mine.error().text());
      continue;
    }
    auto input = scenarios::input_of(*mine, today);
    if (!input) {
      out.problems.push_back(e.name + ": " + input.error().text());
      continue;
    }
    out.plans.push_back({e.name, scenarios::lines_of(e, base, *mine), std::move(*input)});
  }
  return out;
}

// ---- Difference lines ----

std::string dollars(std::int64_t cents) {
  // Adding 1 before the negation and 1 after it lets the lowest 64-bit value through without
  // overflow. Cents are cut off, not rounded: 1,999 gives $19 and -1,999 gives -$19.
  const std::uint64_t magnitude =
      cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
  return (cents < 0 ? "-$" : "$") + text_limits::with_commas(magnitude / 100);
}

namespace {

std::string spaced(std::string text) {
  std::replace(text.begin(), text.end(), '_', ' ');
  return text;
}

template <class Row>
const Row* by_id(const std::vector<Row>& rows, const std::string& id) {
  // Rows without an id never match, not even each other, so list_lines treats them as separate
  // items. The result points into rows and lasts no longer than they do.
  if (id.empty()) return nullptr;
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
  return it == rows.end() ? nullptr : &*it;
}

// Rows of one list: added or changed in the other's order, then left out in the base's.
template <class Row, class Label>
void list_lines(std::vector<std::string>& out, const std::vector<Row>& base,
                const std::vector<Row>& other, std::string_view what, Label label) {
  // With base rows a and b, and other rows b (edited) and c, the lines are "Changes" b, "Adds" c
  // and then "Leaves out" a.
  for (const Row& r : other) {
    const Row* b = by_id(base, r.id);
    if (!b) {
      out.push_back("Adds " + std::string(what) + " " + label(r));
    } else if (!(*b == r)) {
      out.push_back("Changes " + std::string(what) + " " + label(r));
    }
  }
  for (const Row& b : base)
    if (!by_id(other, b.id)) out.push_back("Leaves out " + std::string(what) + " " + label(b));
}

}  // namespace

// Describes other against base, one topic after another in a fixed order, with the base figure in
// brackets where that helps. Equal households give an empty list.
std::vector<std::string> differences(const Household& base, const Household& other) {
  std::vector<std::string> out;
  if (!base.people.empty() && !other.people.empty()) {
    for (const auto& p : other.people) {
      const auto* b = by_id(base.people, p.id);
      // A person with no counterpart in the base gets no line here.
      if (!b) continue;
      // Each person gets at most one line, and a different retirement age hides a different Social
      // Security amount.
      if (p.retireAge != b->retireAge) {
        out.push_back(p.name + ": retire at " + std::to_string(p.retireAge) + " (Base " +
                      std::to_string(b->retireAge) + ")");
      } else if (p.ssAnnualCents != b->ssAnnualCents) {
        out.push_back(p.name + ": Social Security " + dollars(p.ssAnnualCents) + " a year (Base " +
                      dollars(b->ssAnnualCents) + ")");
      }
    }
  }
  if (other.spendingCents != base.spendingCents)
    out.push_back("Spending " + dollars(other.spendingCents) + " a year (Base " +
                  dollars(base.spendingCents) + ")");
  if (other.state != base.state)
    out.push_back("Lives in " + other.state + " (Base " + base.state + ")");
  // The test for a missing base move comes first, so its year and state are read only when there
  // is one. Either of them differing is enough for a line.
  if (other.moveTo && (!base.moveTo || base.moveTo->year != other.moveTo->year ||
                       base.moveTo->state != other.moveTo->state)) {
    out.push_back("Moves to " + other.moveTo->state + " in " + std::to_string(other.moveTo->year));
  } else if (!other.moveTo && base.moveTo) {
    out.push_back("No move");
  }
  if (other.home) {
    const auto& h = *other.home;
    // A new or different sale year is the line shown, even if other home details differ too. A
    // sale year that only the base has falls through to the general line.
    if (h.sellYear && (!base.home || !base.home->sellYear || *base.home->sellYear != *h.sellYear)) {
      out.push_back("Sells the home in " + std::to_string(*h.sellYear));
    } else if (!base.home || !(*base.home == h)) {
      out.push_back("Home details differ");
    }
  } else if (base.home) {
    out.push_back("No home");
  }
  for (const auto& [key, option] : other.picks) {
    const auto b = base.picks.find(key);
    if (b == base.picks.end() || b->second != option) out.push_back(spaced(key) + ": " + option);
  }
  // The loop above sees just the keys other has, so choices made in the base alone need this
  // second pass.
  for (const auto& [key, option] : base.picks)
    if (!other.picks.contains(key)) out.push_back(spaced(key) + ": the likeliest");
  if (other.spendingRule != base.spendingRule)
    out.push_back("Spending rule: " + spaced(other.spendingRule));
  if (other.withdrawalOrder != base.withdrawalOrder)
    out.push_back("Withdrawal order: " + spaced(other.withdrawalOrder));
  list_lines(out, base.streams, other.streams, "income",
             [](const household::StreamRow& s) { return s.label; });
  list_lines(out, base.events, other.events, "event", [](const household::EventRow& e) {
    return e.label + " (" + std::to_string(e.year) + ")";
  });
  list_lines(out, base.children, other.children, "child",
             [](const household::ChildRow& c) { return c.name; });
  // Catches what has no line of its own, such as replacements or student loans, so unequal
  // households do not look the same. It is left out once a more exact line exists.
  if (out.empty() && !overlay::same(base.to_value(), other.to_value()))
    out.push_back("Other details differ");
  return out;
}

}  // namespace fin_app::plans
