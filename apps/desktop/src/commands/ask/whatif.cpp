// commands/ask/whatif.cpp: the what-if chat. The question is read under the books' lock (the model
// may be asked then); the two plan runs happen after it is released.
#include "commands/registry.hpp"
#include "fin_app/ask/chat.hpp"
#include "fin_core/json_rows.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::chat::Change>
    : RecordReader<fin_app::chat::Change, &fin_app::chat::change_from_json> {};

namespace commands {

namespace {

namespace chat = fin_app::chat;

// Any id, negative ones included, reaches the lookup, which answers for ids no scenario has.
Reply<chat::WhatIfReply> run_whatif(Books& books, std::string_view text, std::uint64_t runs,
                                    std::optional<std::int64_t> on) {
  MARLOW_ASSIGN_OR_RETURN(auto prep, [&] {
    auto app = books.lock();
    return reply(chat::prepare_whatif_on(*app, text, app->today(), on));
  }());
  return reply(std::move(prep).run(runs));
}

fin_app::Result<fin_core::json::OrderedJson> keep_whatif(fin_app::App& app,
                                                         std::vector<chat::Change> changes) {
  MARLOW_ASSIGN_OR_RETURN(auto household, chat::apply_changes(app, changes));
  return fin_core::json::rows::to_ordered(household);
}

}  // namespace

Table whatif() {
  static constexpr Command kRows[] = {
      blocking<&run_whatif>("whatif", "text", "runs", "on"),
      quick<&keep_whatif>("keep_whatif", "changes"),
  };
  return kRows;
}

}  // namespace commands

}  // namespace marlow_desktop_lib
