// commands/books/totals.cpp: the category totals of a period and the cash flow over a range, of one
// side of the books or both.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/registry.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/side_books.hpp"

namespace marlow_desktop_lib::commands {

namespace {

using fin_app::App;
using fin_core::day::Day;

struct SideAndGrain {
  std::optional<fin_db::sides::Side> side;
  fin_core::grain::Grain grain;
};

// The side is judged before the period length: a request wrong in both is told about the side.
fin_app::Result<SideAndGrain> side_and_grain(std::optional<std::string_view> side,
                                             std::string_view grain) {
  MARLOW_ASSIGN_OR_RETURN(auto chosen, fin_app::business::side_filter(side));
  MARLOW_ASSIGN_OR_RETURN(auto length, fin_app::grain_of(grain));
  return SideAndGrain{chosen, length};
}

fin_app::Result<std::vector<fin_app::CategoryRow>> categories(
    const App& app, Day day, std::string_view grain, bool money_in,
    std::optional<std::string_view> side) {
  MARLOW_ASSIGN_OR_RETURN(auto read, side_and_grain(side, grain));
  return fin_app::side_books::side_categories(app, day, read.grain, money_in, read.side);
}

fin_app::Result<std::vector<fin_app::PeriodRow>> cash_flow(const App& app, Day from, Day to,
                                                           std::string_view grain,
                                                           std::optional<std::string_view> side) {
  MARLOW_ASSIGN_OR_RETURN(auto read, side_and_grain(side, grain));
  return fin_app::side_books::side_cash_flow(app, from, to, read.grain, read.side);
}

}  // namespace

Table totals() {
  static constexpr Command kRows[] = {
      kept_read<&categories>("categories", "day", "grain", "income", "side"),
      kept_read<&cash_flow>("cash_flow", "from", "to", "grain", "side"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
