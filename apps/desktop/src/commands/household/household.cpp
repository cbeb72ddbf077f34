// commands/household/household.cpp: the household page, who owns accounts, lines and split parts,
// and the mine, yours and ours report with its per-owner budgets. The reads run on readers; each
// change holds the books' lock for its one operation, and the preview's plan runs after it is
// released.
#include <algorithm>

#include "commands/registry.hpp"
#include "fin_app/household/household.hpp"
#include "fin_app/household/household_app.hpp"
#include "fin_app/household/mine_yours.hpp"
#include "fin_app/household/owners.hpp"
#include "fin_core/json_rows.hpp"
#include "fin_plan/quickplan.hpp"

namespace marlow_desktop_lib {

namespace hh = fin_app::household;

// The household: an object, or an array of its members in order.
template <>
struct ArgReader<hh::Household> : RecordReader<hh::Household, &hh::Household::deserialize_value> {};

namespace commands {

namespace {

// The viewed plan's household.
fin_app::Result<fin_core::json::OrderedJson> viewed_household(const fin_app::App& app) {
  MARLOW_ASSIGN_OR_RETURN(auto h, hh::viewed(app));
  return fin_core::json::rows::to_ordered(h);
}

// Checked and built under the lock; the quick plan of 50 to 1,000 runs after it is released.
Reply<fin_plan::quickplan::QuickPlanResult> preview_household(Books& books, hh::Household household,
                                                              std::int64_t runs) {
  MARLOW_ASSIGN_OR_RETURN(auto preview, reply(hh::preview(*books.lock(), std::move(household))));
  const fin_plan::params::Picks picks(preview.picks.begin(), preview.picks.end());
  return fin_plan::quickplan::run_plan(
      preview.input, picks, static_cast<std::uint32_t>(std::clamp<std::int64_t>(runs, 50, 1000)));
}

}  // namespace

Table household() {
  using fin_app::App;
  namespace owners = fin_app::owners;
  static constexpr Command kRows[] = {
      quick_read<&viewed_household>("household"),
      quick<&hh::save_viewed>("save_household", "household"),
      quick_read<&fin_app::household::is_saved>("household_is_saved"),
      blocking<&preview_household>("preview_household", "household", "runs"),
      quick_read<&owners::choices>("owner_choices"),
      quick<&owners::set_account_owner>("set_account_owner", "accountId", "owner"),
      quick<&owners::set_txn_owner>("set_txn_owner", "id", "owner"),
      quick<&owners::set_split_owners>("set_split_owners", "id", "owners"),
      quick<&owners::set_txn_private>("set_txn_private", "id", "private"),
      quick_read<&fin_app::mine_yours::report>("mine_yours_ours", "from", "to"),
      quick<&fin_app::mine_yours::set_owner_budget>("set_owner_budget", "owner", "category",
                                                    "monthlyCents"),
  };
  return kRows;
}

}  // namespace commands
}  // namespace marlow_desktop_lib
