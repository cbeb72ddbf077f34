// commands/sides.cpp: the personal and business sides of the books: the lines that look like
// business ones, and moving a line or an account to a side.
#include "commands/registry.hpp"
#include "fin_app/side_books.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

namespace {

// The page always names the side; `remember` may be left out.
Reply<std::uint64_t> set_txn_side(Books& books, std::int64_t id, std::string side,
                                  std::optional<bool> remember) {
  return reply(
      fin_app::side_books::move_txn_side(*books.lock(), id, side, remember.value_or(false)));
}

}  // namespace

Table sides() {
  static constexpr Command kRows[] = {
      quick<&fin_app::business::side_suggestions>("side_suggestions"),
      quick<&set_txn_side>("set_txn_side", "id", "side", "remember"),
      quick<&fin_app::side_books::set_account_side>("set_account_side", "accountId", "side"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
