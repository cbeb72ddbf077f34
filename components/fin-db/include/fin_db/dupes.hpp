// fin_db/dupes.hpp: the payee comparison of the ledger rules, under the name the store's
// passes use.
#pragma once
#include "fin_ledger/dupes.hpp"

namespace fin_db::dupes {

using fin_ledger::dupes::numbers;
using fin_ledger::dupes::same_payee;
using fin_ledger::dupes::words;

}  // namespace fin_db::dupes
