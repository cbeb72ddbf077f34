// commands/books/totals.cpp: the category totals of a period and the cash flow over a range, of one
// side of the books or both.
#include "commands/registry.hpp"
#include "fin_app/business/side_books.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

Table totals() {
  static constexpr Command kRows[] = {
      quick_read<&fin_app::side_books::side_categories>("categories", "day", "grain", "income",
                                                        "side"),
      quick_read<&fin_app::side_books::side_cash_flow>("cash_flow", "from", "to", "grain", "side"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
