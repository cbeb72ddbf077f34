// scenarios.cpp: see scenarios.hpp.
#include "fin_app/planning/scenarios.hpp"

#include <algorithm>
#include <limits>

#include "fin_app/ask/chat.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/planning/overlay.hpp"
#include "fin_app/planning/plans.hpp"
#include "fin_core/text.hpp"
#include "one_transaction.hpp"

namespace fin_app::scenarios {

namespace {

namespace text = fin_core::text;

// Keeps saved scenarios as one JSON list in a setting and turns them into households. Each edit
// reads the whole list, changes it in memory and writes all of it back, so the checks come before
// store. An entry carries changes and, optionally, diffs against the base household; alt_household
// resolves the diffs first and applies the changes on top. make_plan puts such a household in
// place of the stored one and records the previous one for undo_make_plan. prepare_compare gathers
// the plan inputs that ComparePrep::run then simulates.
constexpr std::string_view kFields[] = {"id",           "name",  "changes",
                                        "descriptions", "diffs", "updated"};

tl::unexpected<std::string> bad_type(std::string_view field, std::string_view expected) {
  return tl::unexpected("invalid type for field `" + std::string(field) + "`: expected " +
                        std::string(expected));
}

// An absent setting is an empty list, but a text that can't be read is an error. Taking it as
// empty would let the next store overwrite the saved entries.
Result<std::vector<SavedScenario>> read_stored(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto text, from_store(app.db().get_setting(kSetting)));
  if (!text) return std::vector<SavedScenario>{};
  auto list = read_list(*text);
  if (!list) return fail(list.error());
  return std::move(*list);
}

// Gives the end iterator when no entry has the id, so callers test it before use. It points into
// the list passed in and is lost once that list grows or shrinks before it.
auto find_id(std::vector<SavedScenario>& list, std::uint32_t id) {
  return std::find_if(list.begin(), list.end(), [&](const SavedScenario& e) { return e.id == id; });
}

// A rename passes its own id as except, so an entry may keep its name or change just its letter
// case, as from "Plan A" to "plan a".
bool clashes_any(const std::vector<SavedScenario>& list, std::string_view name,
                 std::optional<std::uint32_t> except = std::nullopt) {
  return std::any_of(list.begin(), list.end(), [&](const SavedScenario& e) {
    return (!except || e.id != *except) && names_clash(e.name, name);
  });
}

// The trimmed name when it holds 1 to 60 characters.
std::optional<std::string> checked_name(std::string_view name) {
  std::string trimmed = trim_name(name);
  const std::size_t n = name_length(trimmed);
  if (n == 0 || n > kMaxName) return std::nullopt;
  return trimmed;
}

// What make_plan leaves behind: the name of the promoted entry and the serialized household that
// it replaced.
struct Undo {
  std::string name;
  std::string household;
};

// The reason for a failure goes to why when the caller gives one. undoable_plan gives none and
// treats a failure as nothing to undo, while undo_make_plan shows the reason.
std::optional<Undo> read_undo(std::string_view stored, std::string* why = nullptr) {
  auto value = fin_core::json::parse(stored);
  if (!value) {
    if (why) *why = value.error();
    return std::nullopt;
  }
  auto record = fin_core::json::Record::from(*value, {"name", "household"});
  if (!record) {
    if (why) *why = record.error();
    return std::nullopt;
  }
  auto name = record->str("name");
  auto kept = record->str("household");
  if (!name || !kept) {
    if (why) *why = !name ? name.error() : kept.error();
    return std::nullopt;
  }
  return Undo{std::move(*name), std::move(*kept)};
}

}  // namespace

// ---- Records ----

fin_core::json::OrderedJson to_json(const SavedScenario& entry) {
  using fin_core::json::OrderedJson;
  // Converts by way of text: the dump has the key order of the plain Json, and parsing it as
  // OrderedJson keeps that order.
  const auto ordered = [](const Json& v) { return OrderedJson::parse(v.dump()); };
  OrderedJson out;
  out["id"] = entry.id;
  out["name"] = entry.name;
  out["changes"] = OrderedJson::array();
  for (const Json& c : entry.changes) out["changes"].push_back(ordered(c));
  out["descriptions"] = entry.descriptions;
  // Empty diffs, like an empty updated below, are left out. entry_from_json reads a missing key as
  // empty, so the entry survives the round trip unchanged.
  if (!entry.diffs.empty()) {
    Json diffs = Json::object();
    for (const auto& [key, d] : entry.diffs) diffs[key] = overlay::to_json(d);
    out["diffs"] = ordered(diffs);
  }
  if (!entry.updated.empty()) out["updated"] = entry.updated;
  return out;
}

// Takes an object, read by key, or an array, read by position in the order of kFields. In both
// forms the first four fields are required and the last two may be missing or null. Unknown keys
// of an object are ignored, and the first bad field ends the read.
tl::expected<SavedScenario, std::string> entry_from_json(const Json& value) {
  // Pointers into value, indexed as kFields is; a null pointer means the field is absent.
  // Reordering kFields would change both the array form and which fields are required.
  const Json* fields[6] = {};
  if (value.is_array()) {
    // An array of 4 elements fills id, name, changes and descriptions, and leaves diffs and
    // updated absent.
    if (value.size() < 4)
      return tl::unexpected("invalid length " + std::to_string(value.size()) +
                            ", expected struct SavedScenario with 6 elements");
    if (value.size() > 6)
      return tl::unexpected("invalid length " + std::to_string(value.size()) +
                            ", expected fewer elements in array");
    for (std::size_t i = 0; i < value.size(); ++i) fields[i] = &value[i];
  } else if (value.is_object()) {
    for (std::size_t i = 0; i < 6; ++i) {
      const auto it = value.find(std::string(kFields[i]));
      if (it != value.end()) fields[i] = &*it;
    }
  } else {
    return tl::unexpected(std::string("invalid type: expected struct SavedScenario"));
  }
  for (std::size_t i = 0; i < 4; ++i)
    if (!fields[i]) return tl::unexpected("missing field `" + std::string(kFields[i]) + "`");
  SavedScenario out;
  const Json& id = *fields[0];
  // The JSON value may hold its integer as signed or unsigned, so the upper bound is tested in
  // both forms. 4294967295 passes, 4294967296 is refused, and -1 fails the sign test.
  if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
      (id.is_number_unsigned() &&
       id.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) ||
      (!id.is_number_unsigned() &&
       id.get<std::int64_t>() > std::numeric_limits<std::uint32_t>::max()))
    return bad_type("id", "u32");
  out.id = static_cast<std::uint32_t>(id.get<std::uint64_t>());
  if (!fields[1]->is_string()) return bad_type("name", "a string");
  out.name = fields[1]->get<std::string>();
  if (!fields[2]->is_array()) return bad_type("changes", "a sequence");
  // Just the object shape is checked here. The content is read by chat::changes_from_json when the
  // entry is used, so one change it can't read does not stop the whole list from loading.
  for (const Json& c : *fields[2]) {
    if (!c.is_object()) return bad_type("changes", "change objects");
    out.changes.push_back(c);
  }
  if (!fields[3]->is_array()) return bad_type("descriptions", "a sequence");
  for (const Json& d : *fields[3]) {
    if (!d.is_string()) return bad_type("descriptions", "strings");
    out.descriptions.push_back(d.get<std::string>());
  }
  if (fields[4] && !fields[4]->is_null()) {
    if (!fields[4]->is_object()) return bad_type("diffs", "a map");
    // The key names what a diff applies to; alt_household looks up "household".
    for (auto it = fields[4]->begin(); it != fields[4]->end(); ++it) {
      MARLOW_ASSIGN_OR_RETURN(auto d, overlay::setting_diff_from_json(*it));
      out.diffs[it.key()] = std::move(d);
    }
  }
  if (fields[5] && !fields[5]->is_null()) {
    if (!fields[5]->is_string()) return bad_type("updated", "a string");
    out.updated = fields[5]->get<std::string>();
  }
  return out;
}

// One bad entry fails the whole list instead of being skipped. Since edits write back what was
// read, a skipped entry would be lost at the next save.
tl::expected<std::vector<SavedScenario>, std::string> read_list(std::string_view stored) {
  MARLOW_ASSIGN_OR_RETURN(auto value, fin_core::json::parse(stored));
  if (!value.is_array()) return tl::unexpected(std::string("invalid type: expected a sequence"));
  std::vector<SavedScenario> out;
  for (const Json& item : value) {
    MARLOW_ASSIGN_OR_RETURN(auto entry, entry_from_json(item));
    out.push_back(std::move(entry));
  }
  return out;
}

std::string write_list(const std::vector<SavedScenario>& list) {
  fin_core::json::OrderedJson out = fin_core::json::OrderedJson::array();
  for (const SavedScenario& e : list) out.push_back(to_json(e));
  return fin_core::json::write(out);
}

// ---- Names and ids ----

std::string trim_name(std::string_view name) {
  return text::trim(name);
}

// The limit on names is measured with this count and not with the size in bytes.
std::size_t name_length(std::string_view name) {
  return text::char_count(name);
}

// Letter case is ignored for ASCII letters alone: "Plan" clashes with "PLAN", but "Ä" does not
// clash with "ä".
bool names_clash(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::iequals_ascii(a, b);
}

// One above the highest id in use: ids 1 and 5 give 6, and an empty list gives 1. Gaps are not
// filled, but the id of a deleted last entry can come back: once 5 is gone, the next is 2.
std::uint32_t next_id(const std::vector<SavedScenario>& list) {
  std::uint32_t top = 0;
  for (const SavedScenario& e : list) top = std::max(top, e.id);
  return top + 1;
}

// ---- The list ----

Result<std::vector<SavedScenario>> list(const App& app) {
  return read_stored(app);
}

// Replaces the stored list as a whole, so callers pass all the entries, in the order they are to
// keep.
Result<void> store(App& app, const std::vector<SavedScenario>& entries) {
  return from_store(app.db().set_setting(kSetting, write_list(entries)));
}

Result<SavedScenario> scenario(const App& app, std::uint32_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  const auto it = find_id(entries, id);
  if (it == entries.end()) return fail("That plan no longer exists.");
  return *it;
}

// The new entry has neither changes nor diffs, so it starts out from the base household alone. Its
// name must be free of clashes and the list must have room before anything is written.
Result<SavedScenario> new_plan(App& app, std::string_view name) {
  auto trimmed = checked_name(name);
  if (!trimmed) return fail("Give the plan a name of up to 60 characters.");
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  if (entries.size() >= kMaxEntries)
    return fail("You can keep up to 20 alternate plans. Delete one first.");
  if (clashes_any(entries, *trimmed)) return fail("A plan with that name already exists.");
  SavedScenario entry;
  entry.id = next_id(entries);
  entry.name = std::move(*trimmed);
  entry.updated = fin_core::day::format_day(app.today());
  entries.push_back(entry);
  MARLOW_TRY(store(app, entries));
  return entry;
}

// Tries the changes before keeping them: they must be readable, apply to the stored household and
// give a valid plan input. A what-if that fails one of these steps is refused and the list stays
// as it was.
Result<SavedScenario> save_scenario(App& app, std::string_view name,
                                    const std::vector<Json>& changes, Day today) {
  auto trimmed = checked_name(name);
  if (!trimmed) return fail("Give the scenario a name of up to 60 characters.");
  if (changes.empty()) return fail("There is nothing to save: this what-if changes nothing.");
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  if (entries.size() >= kMaxEntries)
    return fail("You can keep up to 20 scenarios. Delete one first.");
  if (clashes_any(entries, *trimmed)) return fail("A scenario with that name already exists.");
  MARLOW_ASSIGN_OR_RETURN(const Household base, household::stored(app));
  auto read = chat::changes_from_json(changes);
  if (!read) return fail(read.error());
  MARLOW_ASSIGN_OR_RETURN(const Household changed, chat::applied(base, *read));
  // The input is built just to learn whether it can be; its value is dropped.
  if (auto input = changed.plan_input(today); !input)
    return fail("That change doesn't work: " + input.error());
  SavedScenario entry;
  entry.id = next_id(entries);
  entry.name = std::move(*trimmed);
  // The JSON is kept as it was given; the parsed form serves for the trial above and the wording
  // below.
  entry.changes = changes;
  // Worded against the base household, whichever plan is viewed.
  for (const chat::Change& c : *read) entry.descriptions.push_back(c.describe(base));
  entry.updated = fin_core::day::format_day(today);
  entries.push_back(entry);
  MARLOW_TRY(store(app, entries));
  return entry;
}

// The id, the place in the list and the updated day stay as they were; only the name changes.
Result<SavedScenario> rename_scenario(App& app, std::uint32_t id, std::string_view name) {
  auto trimmed = checked_name(name);
  if (!trimmed) return fail("Give the scenario a name of up to 60 characters.");
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  if (clashes_any(entries, *trimmed, id)) return fail("A scenario with that name already exists.");
  const auto it = find_id(entries, id);
  if (it == entries.end()) return fail("That scenario no longer exists.");
  it->name = std::move(*trimmed);
  const SavedScenario renamed = *it;
  MARLOW_TRY(store(app, entries));
  return renamed;
}

// Copies changes, descriptions, diffs and the updated day along with the entry, and gives the copy
// its own id and name.
Result<SavedScenario> duplicate_scenario(App& app, std::uint32_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  if (entries.size() >= kMaxEntries)
    return fail("You can keep up to 20 scenarios. Delete one first.");
  const auto it = find_id(entries, id);
  if (it == entries.end()) return fail("That scenario no longer exists.");
  // Cut in decoded characters, because a cut in bytes could split a character that takes more than
  // one.
  const std::u32string wide = text::decode(it->name);
  const std::string stem = text::encode(std::u32string_view(wide).substr(0, 54));
  std::string candidate = stem + " copy";
  // "Trip" gives "Trip copy", then "Trip copy 2", "Trip copy 3" and so on. The list is finite, so
  // a free name is found.
  for (std::uint64_t counter = 2; clashes_any(entries, candidate); ++counter)
    candidate = stem + " copy " + std::to_string(counter);
  // Taken before the insert, which may move the entries and leave the iterator invalid.
  SavedScenario copy = *it;
  copy.id = next_id(entries);
  copy.name = std::move(candidate);
  entries.insert(it + 1, copy);
  MARLOW_TRY(store(app, entries));
  return copy;
}

// A negative by moves the entry towards the front and a positive one towards the end; a step past
// either end stops there. Returns the whole list in its new order.
Result<std::vector<SavedScenario>> move_scenario(App& app, std::uint32_t id, std::int32_t by) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  const auto it = find_id(entries, id);
  if (it == entries.end()) return fail("That scenario no longer exists.");
  const auto from = static_cast<std::int64_t>(it - entries.begin());
  // Taken before the erase, so it equals the size after it, and inserting at that index appends.
  // With 4 entries, moving index 1 by 5 gives 6, held to 3, which is the end of the 3 that remain.
  const auto last = static_cast<std::int64_t>(entries.size()) - 1;
  // The entry is moved out and its index taken before the erase, which invalidates the iterator.
  SavedScenario moved = std::move(*it);
  entries.erase(it);
  const std::int64_t to = std::clamp<std::int64_t>(from + by, 0, last);
  entries.insert(entries.begin() + to, std::move(moved));
  MARLOW_TRY(store(app, entries));
  return entries;
}

Result<void> delete_scenario(App& app, std::uint32_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  const auto before = entries.size();
  std::erase_if(entries, [&](const SavedScenario& e) { return e.id == id; });
  // An unchanged size means that no entry had the id, and nothing is written.
  if (entries.size() == before) return fail("That scenario no longer exists.");
  // Read ahead of the transaction, so a failure here leaves the list untouched.
  MARLOW_ASSIGN_OR_RETURN(auto viewed, plans::active_plan(app));
  // The list and the active plan setting change together. An id left behind in that setting could
  // later match another entry, since next_id may hand it out again.
  return in_one_transaction(app, [&]() -> Result<void> {
    if (auto stored = store(app, entries); !stored) return stored;
    if (viewed == id) return from_store(app.db().set_setting(plans::kActiveSetting, ""));
    return {};
  });
}

// ---- Households of entries ----

Result<Household> apply_all(const Household& household, const std::vector<Json>& changes) {
  auto read = chat::changes_from_json(changes);
  if (!read) return fail(read.error());
  return chat::applied(household, *read);
}

// Builds the household in two layers, diffs over base and then changes over that result; base
// itself is not altered. Errors in reading the entry carry its name, while one from chat::applied
// is passed on as it is.
Result<Household> alt_household(const Household& base, const SavedScenario& entry) {
  Household out = base;
  if (const auto d = entry.diffs.find("household"); d != entry.diffs.end()) {
    const auto lists = *plans::scoped_lists("household");
    const Json resolved = overlay::resolve(base.to_value(), d->second, lists);
    if (!resolved.is_object() && !resolved.is_array())
      return fail(entry.name + " can't be read: invalid type: expected struct Household");
    auto read = Household::deserialize_value(resolved);
    if (!read) return fail(entry.name + " can't be read: " + read.error());
    out = std::move(*read);
  }
  auto changes = chat::changes_from_json(entry.changes);
  if (!changes) return fail(entry.name + " can't be read: " + changes.error());
  return chat::applied(out, *changes);
}

// ---- Make-plan and its undo ----

Result<Household> make_plan(App& app, std::uint32_t id) {
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  const auto it = find_id(entries, id);
  if (it == entries.end()) return fail("That scenario no longer exists.");
  MARLOW_ASSIGN_OR_RETURN(auto base, household::stored(app));
  // Serialized before the save, because this is the text that undo_make_plan reads back.
  const std::string kept = base.serialize();
  MARLOW_ASSIGN_OR_RETURN(auto promoted, alt_household(base, *it));
  fin_core::json::OrderedJson record;
  record["name"] = it->name;
  record["household"] = kept;
  // Saved together, so the household can't be replaced without its undo record. Each promotion
  // overwrites the record of the one before, so only the latest can be undone. The entry itself
  // stays in the list.
  MARLOW_TRY(in_one_transaction(app, [&]() -> Result<void> {
    if (auto saved = household::save(app, std::move(promoted)); !saved) return saved;
    return from_store(app.db().set_setting(kUndoSetting, fin_core::json::write(record)));
  }));
  // promoted was moved into the save, so the household is read again from the store.
  return household::stored(app);
}

// A record that is absent or can't be read gives no name instead of an error; only a failure of
// the store is passed up.
Result<std::optional<std::string>> undoable_plan(const App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(app.db().get_setting(kUndoSetting)));
  if (!stored) return std::optional<std::string>();
  auto undo = read_undo(*stored);
  if (!undo) return std::optional<std::string>();
  return std::optional<std::string>(std::move(undo->name));
}

Result<Household> undo_make_plan(App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto stored, from_store(app.db().get_setting(kUndoSetting)));
  if (!stored || (stored)->empty()) return fail("There is nothing to undo.");
  std::string why;
  auto undo = read_undo(*stored, &why);
  if (!undo) return fail(why);
  // The kept household is parsed before the transaction starts, so a bad record changes nothing.
  auto kept = Household::from_json(undo->household);
  if (!kept) return fail(kept.error());
  // Restoring the household and resetting the record succeed or fail as one step.
  MARLOW_TRY(in_one_transaction(app, [&]() -> Result<void> {
    if (auto saved = household::save(app, std::move(*kept)); !saved) return saved;
    return from_store(app.db().set_setting(kUndoSetting, ""));
  }));
  return household::stored(app);
}

// ---- Comparison ----

Result<InputPair> input_of(const Household& household, Day today) {
  auto input = household.plan_input(today);
  if (!input) return fail(input.error());
  return InputPair{std::move(*input),
                   fin_plan::params::Picks(household.picks.begin(), household.picks.end())};
}

// Saved descriptions cover the changes alone, so they serve only for an entry without diffs.
// Otherwise, or when there are none, the lines come from comparing the two households.
std::vector<std::string> lines_of(const SavedScenario& entry, const Household& base,
                                  const Household& mine) {
  if (entry.diffs.empty() && !entry.descriptions.empty()) return entry.descriptions;
  return plans::differences(base, mine);
}

fin_core::json::OrderedJson to_json(const CompareColumn& column) {
  fin_core::json::OrderedJson out;
  out["name"] = column.name;
  out["descriptions"] = column.descriptions;
  out["result"] = fin_plan::quickplan::to_json(column.result);
  return out;
}

fin_core::json::OrderedJson to_json(const CompareReply& reply) {
  fin_core::json::OrderedJson columns = fin_core::json::OrderedJson::array();
  for (const CompareColumn& c : reply.columns) columns.push_back(to_json(c));
  fin_core::json::OrderedJson out;
  out["columns"] = std::move(columns);
  return out;
}

// Uses up the prepared plans by moving their names and lines into the reply, which is why it is
// called on an rvalue. The columns keep the order of the plans, and the first run that fails ends
// the comparison without a partial reply.
tl::expected<CompareReply, std::string> ComparePrep::run(std::uint64_t runs) && {
  CompareReply reply;
  for (Plan& p : plans) {
    MARLOW_ASSIGN_OR_RETURN(auto result,
                            fin_plan::quickplan::run_plan(p.input.input, p.input.picks, runs));
    reply.columns.push_back({std::move(p.name), std::move(p.lines), std::move(result)});
  }
  return reply;
}

// Does all the reading from the app, so that run can work from the prepared inputs alone. The ids
// may number 1 to 3, and the plans follow the order in which they were given.
Result<ComparePrep> prepare_compare(const App& app, const std::vector<std::uint32_t>& ids,
                                    Day today) {
  if (ids.empty()) return fail("Choose at least one scenario to compare.");
  if (ids.size() > 3) return fail("You can compare up to 3 scenarios at once.");
  MARLOW_ASSIGN_OR_RETURN(auto entries, read_stored(app));
  MARLOW_ASSIGN_OR_RETURN(auto base, household::peek(app));
  MARLOW_ASSIGN_OR_RETURN(auto base_input, input_of(base, today));
  ComparePrep prep;
  // The base plan comes first and has no lines, as the others are described against it. Three ids
  // thus give four plans.
  prep.plans.push_back({"Base plan", {}, std::move(base_input)});
  for (std::uint32_t id : ids) {
    const auto it = find_id(entries, id);
    if (it == entries.end()) return fail("That scenario no longer exists.");
    MARLOW_ASSIGN_OR_RETURN(auto mine, alt_household(base, *it));
    auto input = input_of(mine, today);
    // Names the entry, since with several chosen the bare error would not tell which one failed.
    if (!input) return fail(it->name + " no longer works: " + input.error().text());
    prep.plans.push_back({it->name, lines_of(*it, base, mine), std::move(*input)});
  }
  return prep;
}

}  // namespace fin_app::scenarios
