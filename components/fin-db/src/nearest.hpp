// nearest.hpp: the ledger's greedy nearest-day choice, under the names the store's passes use.
#pragma once
#include "fin_ledger/nearest.hpp"

namespace fin_db::detail {

using fin_ledger::nearest::day_distance;
using fin_ledger::nearest::nearest;
using fin_ledger::nearest::Pick;

}  // namespace fin_db::detail
