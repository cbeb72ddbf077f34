// commands/books/month_close.cpp: checking, closing and reopening a month.
#include "commands/registry.hpp"
#include "fin_app/books/close.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

// Checking, closing and reopening all take the same month key; the check is registered as a read,
// the other two as changes.
Table month_close() {
  static constexpr Command kRows[] = {
      kept_read<&fin_app::close::month_close_check>("month_close_check", "month"),
      quick<&fin_app::close::close_month>("close_month", "month"),
      quick<&fin_app::close::reopen_month>("reopen_month", "month"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
