// commands/books/merchants.cpp: merchant names: look-alike groups, merging them, and a line's shown
// name.
#include "commands/registry.hpp"
#include "fin_app/books/merchant_lookalikes.hpp"
#include "fin_app/books/transactions.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

namespace {

// Merging goes through a small adapter, while the other merchant commands bind library functions
// directly. The adapter holds the books' lock for the one merge and passes the target first, the
// reverse of the order in which the page's arguments are bound.
Reply<std::uint64_t> merge_merchants(Books& books, std::vector<std::string> names,
                                     std::string into) {
  // The lock is a temporary, so it is held until the whole statement, reply included, is done.
  return reply(fin_app::merchants::merge_merchants(*books.lock(), into, names));
}

}  // namespace

Table merchants() {
  static constexpr Command kRows[] = {
      quick_read<&fin_app::merchants::merchant_lookalikes>("merchant_lookalikes"),
      quick<&merge_merchants>("merge_merchants", "names", "into"),
      quick<&fin_app::merchants::dismiss_lookalike>("dismiss_lookalike", "key"),
      quick<&fin_app::transactions::set_merchant_name>("set_merchant_name", "id", "name"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
