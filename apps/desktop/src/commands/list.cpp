// commands/list.cpp: the one list of the feature tables, the matcher over all their rows, and
// the command handler the shell is given. A new feature adds its table file and one line here.
#include <algorithm>
#include <unordered_map>

#include "commands/registry.hpp"
#include "lib.hpp"
#include "usage.hpp"

// Every feature table this build serves, one line each.
#define MARLOW_COMMAND_TABLES(X) \
  X(transactions)                \
  X(accounts)                    \
  X(sides)                       \
  X(totals)                      \
  X(categories)                  \
  X(merchants)                   \
  X(views)                       \
  X(smart_rules)                 \
  X(budgets)                     \
  X(month_close)                 \
  X(forecast)                    \
  X(statement_import)            \
  X(documents)                   \
  X(past_balances)               \
  X(overview)                    \
  X(business)                    \
  X(backups)                     \
  X(dialogs)                     \
  X(taxes)                       \
  X(calculators)                 \
  X(reports)                     \
  X(plans)                       \
  X(scenarios)                   \
  X(household)                   \
  X(estate)                      \
  X(household_sync)              \
  X(application)                 \
  X(services)                    \
  X(banks)                       \
  X(ai)                          \
  X(goals)                       \
  X(whatif)

namespace marlow_desktop_lib {

namespace commands {

#define MARLOW_DECLARE_TABLE(feature) Table feature();
MARLOW_COMMAND_TABLES(MARLOW_DECLARE_TABLE)
#undef MARLOW_DECLARE_TABLE

namespace {

constexpr Table (*kTables[])() = {
#define MARLOW_NAME_TABLE(feature) &feature,
    MARLOW_COMMAND_TABLES(MARLOW_NAME_TABLE)
#undef MARLOW_NAME_TABLE
};

struct Index {
  std::vector<const Command*> rows;
  std::unordered_map<std::string_view, const Command*> by_name;
};

const Index& index() {
  static const Index built = [] {
    Index out;
    for (const auto table : kTables) {
      for (const Command& row : table()) {
        out.rows.push_back(&row);
        out.by_name.emplace(row.name, &row);  // a repeated name is caught by the registry test
      }
    }
    return out;
  }();
  return built;
}

}  // namespace

const std::vector<const Command*>& served() {
  return index().rows;
}

const Command* find(std::string_view name) {
  const auto& by_name = index().by_name;
  const auto found = by_name.find(name);
  return found == by_name.end() ? nullptr : found->second;
}

bool dispatch(Call call) {
  const Command* row = find(call.command);
  if (row == nullptr) return false;
  row->arm(call, *row);
  return true;
}

}  // namespace commands

shell::InvokeHandler command_handler(shell::Shell& app) {
  return logged(
      [&app](std::string_view command, shell::IpcArgs args, shell::Responder responder) {
        return commands::dispatch(Call{app, command, std::move(args), std::move(responder)});
      },
      usage::count);
}

}  // namespace marlow_desktop_lib
