// app.cpp: building the application object and bringing the saved rule state into it.
#include "fin_app/app.hpp"

#include "fin_app/ask/chat.hpp"

#include <map>

#include "fin_app/books/categories.hpp"
#include "fin_db/accounts.hpp"
#include "fin_db/history.hpp"

namespace fin_app {

// Builds the App and brings its rules in line with the database. The shorter constructors delegate
// to the last one, which starts from the starter rules, adds the user's, applies the category
// aliases and then records the category kinds. The order matters, because renames must find the
// user's rules in place and the kinds are taken from the renamed set.
App::App(fin_db::Db db) : App(std::move(db), std::make_shared<fin_core::SystemClock>()) {}

App::App(fin_db::Db db, std::shared_ptr<const fin_core::Clock> clock)
    : App(std::move(db), std::move(clock), ActorAtStart::Clear) {}

App::App(fin_db::Db db, std::shared_ptr<const fin_core::Clock> clock, ActorAtStart actor)
    : db_(std::move(db)),
      rules_(fin_ledger::rules::RuleSet::starter()),
      clock_(std::move(clock)),
      interpreter_(std::make_unique<chat::RuleInterpreter>()) {
  load_saved_rules();
  apply_category_aliases();
  note_category_kinds();
  // Entries made from now on carry their default authors; a failure here changes nothing else.
  if (actor == ActorAtStart::Clear) (void)fin_db::history::set_history_actor(db_, std::nullopt);
}

// Defaulted out of line, since destroying interpreter_ needs its complete type.
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

void App::hold_chain(std::unique_ptr<chat::Interpreter> interpreter,
                     std::shared_ptr<model::Completer> completer) {
  interpreter_ = std::move(interpreter);
  completer_ = std::move(completer);
}

void App::load_saved_rules() {
  const auto text = db_.get_setting(kUserRulesSetting);
  // A failed read and a missing setting both leave the rules as they are, as does text that
  // read_rules rejects.
  if (!text || !*text) return;
  const auto saved = fin_ledger::rules::read_rules(**text);
  if (saved) rules_.load_user_rules(*saved);
}

void App::reload_rules() {
  // Starting afresh drops user rules and renames that are no longer saved.
  rules_ = fin_ledger::rules::RuleSet::starter();
  load_saved_rules();
  apply_category_aliases();
  note_category_kinds();
}

void App::apply_category_aliases() {
  for (const auto& [from, to] : json_setting<categories::Aliases>(categories::kAliasesSetting))
    rules_.rename_category(from, to, false);
}

void App::note_category_kinds() {
  std::map<std::string, std::string, std::less<>> kinds;
  for (auto& name : rules_.income_categories()) kinds.emplace(std::move(name), "income");
  // Assignment overwrites where emplace would not, so this category is a transfer even if it was
  // listed as income.
  kinds[std::string(categories::kTransfer)] = "transfer";
  fin_db::accounts::set_new_category_kinds(db_, std::move(kinds));
}

}  // namespace fin_app
