// commands/books/forecast.cpp: the cash forecast of the coming months.
#include "fin_app/books/forecast.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

Table forecast() {
  static constexpr Command kRows[] = {
      quick_read<&fin_app::forecast::forecast>("forecast", "months"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
