// commands/ask/ask_changes.cpp: Ask's change batches. Asking runs on the worker pool and holds the
// books through the model's category suggestions; deciding is quick.
#include "fin_app/ask/ask_changes.hpp"
#include "commands/registry.hpp"

namespace marlow_desktop_lib::commands {

namespace {

// Null, and nothing declined, for a question that does not ask for changes.
fin_app::Result<std::optional<fin_app::ask_changes::ChangeBatch>> batch_for(
    fin_app::App& app, std::string_view question) {
  if (!fin_app::ask_changes::asks_for_changes(question)) return std::nullopt;
  return fin_app::ask_changes::ask_for_changes(app, question);
}

}  // namespace

Table ask_changes() {
  static constexpr Command kRows[] = {
      blocking<&batch_for>("ask_changes", "question"),
      quick<&fin_app::ask_changes::decide_batch>("decide_ask_batch", "batch", "approve"),
  };
  return kRows;
}

}  // namespace marlow_desktop_lib::commands
