// fin_app/planning/scenarios.hpp: the alternate plans and saved what-ifs beside the base plan, kept
// as one list in the setting "scenarios"; the household of an entry; make-plan and its one undo.
//
// Every operation reads the list afresh; a change writes it whole as its last step, under the
// writer's lock its caller holds, and a read runs on a reader of the books' last commit.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fin_app/business/business.hpp"
#include "fin_app/days.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/planning/overlay.hpp"
#include "fin_plan/params.hpp"
#include "fin_plan/projection.hpp"
#include "fin_plan/quickplan.hpp"

namespace fin_app {
class App;
}  // namespace fin_app

namespace fin_app::scenarios {

using household::Household;
using overlay::Json;

inline constexpr std::string_view kSetting = "scenarios";
inline constexpr std::string_view kUndoSetting = "plan_undo";
inline constexpr std::size_t kMaxEntries = 20;
inline constexpr std::size_t kMaxName = 60;

struct SavedScenario {
  std::uint32_t id = 0;
  std::string name;
  std::vector<Json> changes;  // what-if changes, each in its own JSON form
  std::vector<std::string> descriptions;
  std::map<std::string, overlay::SettingDiff> diffs;  // by setting key
  std::string updated;                                // "%Y-%m-%d" or ""
};

// {"id","name","changes","descriptions"[,"diffs"][,"updated"]}.
fin_core::json::OrderedJson to_json(const SavedScenario& entry);
[[nodiscard]] tl::expected<SavedScenario, std::string> entry_from_json(const Json& value);
// The stored text of the whole list; a repeated member anywhere fails it.
[[nodiscard]] tl::expected<std::vector<SavedScenario>, std::string> read_list(
    std::string_view text);
std::string write_list(const std::vector<SavedScenario>& list);

// Trimmed of Unicode white space at both ends.
std::string trim_name(std::string_view name);
// Unicode scalar values.
std::size_t name_length(std::string_view name);
// Same bytes with A-Z taken as a-z.
bool names_clash(std::string_view a, std::string_view b);
// The largest id plus one, or 1.
std::uint32_t next_id(const std::vector<SavedScenario>& list);

Result<std::vector<SavedScenario>> list(const App& app);
Result<void> store(App& app, const std::vector<SavedScenario>& list);
Result<SavedScenario> scenario(const App& app, std::uint32_t id);

Result<SavedScenario> new_plan(App& app, std::string_view name);
Result<SavedScenario> save_scenario(App& app, std::string_view name,
                                    const std::vector<Json>& changes, Day today);
Result<SavedScenario> rename_scenario(App& app, std::uint32_t id, std::string_view name);
Result<SavedScenario> duplicate_scenario(App& app, std::uint32_t id);
Result<std::vector<SavedScenario>> move_scenario(App& app, std::uint32_t id, std::int32_t by);
// Also returns to the base plan when the entry was the viewed one, so that an entry made later
// under the same id is not viewed unasked.
Result<void> delete_scenario(App& app, std::uint32_t id);

// The changes applied in order to a copy; the first failing change's message.
Result<Household> apply_all(const Household& household, const std::vector<Json>& changes);
// The base with the entry's household difference resolved over it, then its changes applied.
Result<Household> alt_household(const Household& base, const SavedScenario& entry);

// Makes the entry's household the base one, keeping the former base for one undo; both writes
// or neither.
Result<Household> make_plan(App& app, std::uint32_t id);
// The name of the entry whose make-plan can be undone.
Result<std::optional<std::string>> undoable_plan(const App& app);
Result<Household> undo_make_plan(App& app);

// ---- Comparison ----

struct InputPair {
  fin_plan::projection::PlanInput input;
  fin_plan::params::Picks picks;
};
// The household's engine input for the day, with its picks.
Result<InputPair> input_of(const Household& household, Day today);

struct CompareColumn {
  std::string name;
  std::vector<std::string> descriptions;
  fin_plan::quickplan::QuickPlanResult result;
};
fin_core::json::OrderedJson to_json(const CompareColumn& column);
struct CompareReply {
  std::vector<CompareColumn> columns;
};
fin_core::json::OrderedJson to_json(const CompareReply& reply);

struct ComparePrep {
  struct Plan {
    std::string name;
    std::vector<std::string> lines;
    InputPair input;
  };
  std::vector<Plan> plans;  // base first
  // Runs each plan; the first engine failure is the whole answer. Needs no lock.
  [[nodiscard]] tl::expected<CompareReply, std::string> run(std::uint64_t runs) &&;
};
Result<ComparePrep> prepare_compare(const App& app, const std::vector<std::uint32_t>& ids,
                                    Day today);

// The entry's lines: its descriptions when it has no diffs, else the computed differences.
std::vector<std::string> lines_of(const SavedScenario& entry, const Household& base,
                                  const Household& mine);

}  // namespace fin_app::scenarios
