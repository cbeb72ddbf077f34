// fin_app/app.hpp: the books' context, the one object that owns the open store, the rule set, the
// clock, the library roots and the few pieces of state the features share (the AI chain and its
// attachments, the activity log, the text-recognition engine). It holds no feature's operations.
//
// There is one App per process. Its user keeps it behind one mutex and holds that mutex for the
// whole of every call; App does no locking of its own. The features' operations are free
// functions `fin_app::<feature>::op(App&/const App&, ...)` in fin_app/<area>/<feature>.hpp. Every
// operation answers its result or an AppError whose text the page shows unchanged; a failed store
// call gives the store error's display text unless the operation words its own sentence.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/model.hpp"
#include "fin_app/ai/router_shared.hpp"
#include "fin_app/days.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"
#include "fin_core/ports/cloud_backend.hpp"
#include "fin_db/db.hpp"
#include "fin_ledger/rules.hpp"

namespace fin_ingest::ocr {
class Ocr;  // the text-recognition engine; only held here
}

namespace fin_app::chat {
class Interpreter;  // the what-if reader (ask/chat.hpp)
}  // namespace fin_app::chat

namespace fin_app {

// The user's learned category rules, in the rule set's JSON form.
inline constexpr std::string_view kUserRulesSetting = "user_rules";

class App {
 public:
  // Takes over the opened store: builds the starter rules, adds the learned rules of
  // "user_rules", replays the renames of "categories.aliases" on the built-in rules and clears
  // the change-history actor. Cannot fail: what does not read is skipped.
  explicit App(fin_db::Db db);
  App(fin_db::Db db, std::shared_ptr<const fin_core::Clock> clock);
  // What a new App does with the change-history actor found in the store. The desktop clears
  // what a crash may have left; the assistant server writes no lines and keeps it, so starting
  // beside an approval under way in the desktop cannot relabel that approval's edit.
  enum class ActorAtStart { Clear, Keep };
  App(fin_db::Db db, std::shared_ptr<const fin_core::Clock> clock, ActorAtStart actor);
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  // Every "today" of every operation.
  Day today() const { return clock_->today(); }
  const std::shared_ptr<const fin_core::Clock>& clock() const { return clock_; }

  fin_db::Db& db() { return db_; }
  const fin_db::Db& db() const { return db_; }
  const fin_ledger::rules::RuleSet& rules() const { return rules_; }
  // For the features that teach or rename the rule set.
  fin_ledger::rules::RuleSet& rules() { return rules_; }
  // Set while import_file's transaction is open: the import inside it takes no savepoint of its
  // own, which would keep a copy of every page the new lines change.
  bool& whole_import_open() { return whole_import_open_; }

  // The setting `key` decoded as JSON into T, a list or a map; T's empty value when the setting
  // is absent, the store read fails or the text is not JSON of T's shape.
  template <class T>
  T json_setting(std::string_view key) const;

  // Adds the learned rules of "user_rules" to the rule set; no effect when the setting is
  // absent or does not read.
  void load_saved_rules();
  // Starts again from the starter rules with the saved rules and renames, after the settings
  // they come from changed underneath (a household partner's changes).
  void reload_rules();
  // Replays the category renames of "categories.aliases" on the built-in rules, oldest first.
  void apply_category_aliases();
  // Tells the store the kinds of the categories it makes by name: "Transfer" is made a
  // transfer one, and the categories the rules file money in under income ones.
  void note_category_kinds();

  const chat::Interpreter& interpreter() const { return *interpreter_; }
  const std::shared_ptr<model::Completer>& completer() const { return completer_; }
  const std::shared_ptr<model::Completer>& embedded_model() const { return embedded_model_; }
  const std::shared_ptr<fin_core::ports::CloudBackend>& cloud_backend() const {
    return cloud_backend_;
  }
  const ospreyai::RouterShared& router() const { return router_; }
  const activity::ActivityLog& activity() const { return activity_; }
  const std::shared_ptr<const fin_ingest::ocr::Ocr>& ocr() const { return ocr_; }
  // Installs the text-recognition engine, releasing the one before; holders of that one may go
  // on using it.
  void set_ocr(std::shared_ptr<const fin_ingest::ocr::Ocr> engine) { ocr_ = std::move(engine); }
  const std::optional<std::filesystem::path>& library() const { return library_; }
  const std::optional<std::filesystem::path>& default_library() const { return default_library_; }
  // Makes the household's new row ids; empty means the system's random source.
  const std::function<std::string()>& id_maker() const { return id_maker_; }
  void set_id_maker(std::function<std::string()> make) { id_maker_ = std::move(make); }
  // What the feature functions keep here: the library folders in use (library.hpp), the
  // completer chain and its attachments (ai_chain.hpp), the rule set an erase starts afresh.
  void hold_library(std::optional<std::filesystem::path> folder) { library_ = std::move(folder); }
  void hold_default_library(std::optional<std::filesystem::path> folder) {
    default_library_ = std::move(folder);
  }
  void hold_chain(std::unique_ptr<chat::Interpreter> interpreter,
                  std::shared_ptr<model::Completer> completer);
  void hold_embedded_model(std::shared_ptr<model::Completer> model) {
    embedded_model_ = std::move(model);
  }
  void hold_cloud_backend(std::shared_ptr<fin_core::ports::CloudBackend> backend) {
    cloud_backend_ = std::move(backend);
  }
  // Only the starter rules, as on a first run.
  void start_rules_afresh() { rules_ = fin_ledger::rules::RuleSet::starter(); }

 private:
  fin_db::Db db_;
  fin_ledger::rules::RuleSet rules_;
  std::shared_ptr<const fin_core::Clock> clock_;
  std::unique_ptr<chat::Interpreter> interpreter_;
  std::shared_ptr<model::Completer> completer_;
  std::shared_ptr<model::Completer> embedded_model_;
  std::shared_ptr<fin_core::ports::CloudBackend> cloud_backend_;
  ospreyai::RouterShared router_;
  activity::ActivityLog activity_;
  std::shared_ptr<const fin_ingest::ocr::Ocr> ocr_;
  std::optional<std::filesystem::path> library_;
  std::optional<std::filesystem::path> default_library_;
  std::function<std::string()> id_maker_;
  bool whole_import_open_ = false;
};

// The JSON text decoded into T, a list or a map; the reader's message when it is not JSON of
// T's shape.
template <class T>
tl::expected<T, std::string> decode_as(std::string_view text) {
  auto value = fin_core::json::parse(text);
  if (!value) return tl::unexpected(std::move(value.error()));
  if constexpr (requires { typename T::mapped_type; }) {
    if (!value->is_object()) return tl::unexpected(fin_core::json::invalid_type(*value, "a map"));
  } else {
    if (!value->is_array())
      return tl::unexpected(fin_core::json::invalid_type(*value, "a sequence"));
  }
  try {
    return value->template get<T>();
  } catch (const nlohmann::json::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
}

// As decode_as, T's empty value when there is no text or it does not read.
template <class T>
T decode_or_empty(const std::optional<std::string>& text) {
  if (!text) return T{};
  auto value = decode_as<T>(*text);
  return value ? std::move(*value) : T{};
}

template <class T>
T App::json_setting(std::string_view key) const {
  auto text = db_.get_setting(key);
  return decode_or_empty<T>(text ? *text : std::nullopt);
}

}  // namespace fin_app
