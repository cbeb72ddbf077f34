// commands/merchants.cpp: merchant names: look-alike groups, merging them, and a line's shown
// name.
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

using fin_app::App;

namespace {

Reply<std::uint64_t> merge_merchants(Books& books, std::vector<std::string> names,
                                     std::string into) {
  return reply(books.lock()->merge_merchants(into, names));
}

}  // namespace

Table merchants() {
  static constexpr Command kRows[] = {
      quick<&App::merchant_lookalikes>("merchant_lookalikes"),
      quick<&merge_merchants>("merge_merchants", "names", "into"),
      quick<&App::dismiss_lookalike>("dismiss_lookalike", "key"),
      quick<&fin_app::transactions::set_merchant_name>("set_merchant_name", "id", "name"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
