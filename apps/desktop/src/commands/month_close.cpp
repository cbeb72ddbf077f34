// commands/month_close.cpp: checking, closing and reopening a month.
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

Table month_close() {
  static constexpr Command kRows[] = {
      quick<&App::month_close_check>("month_close_check", "month"),
      quick<&App::close_month>("close_month", "month"),
      quick<&App::reopen_month>("reopen_month", "month"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
