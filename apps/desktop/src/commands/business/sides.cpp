// commands/business/sides.cpp: the personal and business sides of the books: the lines that look
// like business ones, and moving a line or an account to a side.
#include "commands/registry.hpp"
#include "fin_app/business/business.hpp"
#include "fin_app/business/side_books.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

namespace {

// The page always names the side, "all" or a blank one for none: the key is required, so it is
// read here rather than as an optional side; `remember` may be left out.
Reply<std::uint64_t> set_txn_side(Books& books, std::int64_t id, std::string_view side,
                                  std::optional<bool> remember) {
  auto wanted = fin_app::business::side_filter(side);
  if (!wanted) return tl::unexpected(wanted.error().text());
  return reply(
      fin_app::side_books::move_txn_side(*books.lock(), id, *wanted, remember.value_or(false)));
}

}  // namespace

Table sides() {
  static constexpr Command kRows[] = {
      quick_read<&fin_app::business::side_suggestions>("side_suggestions"),
      quick<&set_txn_side>("set_txn_side", "id", "side", "remember"),
      quick<&fin_app::side_books::set_account_side>("set_account_side", "accountId", "side"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
