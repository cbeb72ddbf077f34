// fin_app/app.hpp: the application's context, the one object that owns the open store, the rule
// set, the clock, the library roots and the few pieces of state the features share; and the
// operations not yet moved into their features' headers.
//
// There is one App per process. Its user keeps it behind one mutex and holds that mutex for the
// whole of every call; App does no locking of its own. The features' operations are free
// functions `fin_app::<feature>::op(App&/const App&, ...)` in fin_app/<feature>.hpp. Every
// operation answers its result or an AppError whose text the page shows unchanged; a failed store
// call gives the store error's display text unless the operation words its own sentence. The
// members below are grouped by feature, each group defined in the source file named beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fin_app/account_groups.hpp"
#include "fin_app/accounts.hpp"
#include "fin_app/activity.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/bills.hpp"
#include "fin_app/business.hpp"
#include "fin_app/categories.hpp"
#include "fin_app/days.hpp"
#include "fin_app/merchants.hpp"
#include "fin_app/model.hpp"
#include "fin_app/ospreyai.hpp"
#include "fin_app/owners.hpp"
#include "fin_core/clock.hpp"
#include "fin_core/json.hpp"
#include "fin_db/db.hpp"
#include "fin_ledger/rules.hpp"
// Transaction features (transactions, close, trash, categorising, splits, rules, history).
#include <span>
#include "fin_app/close.hpp"
#include "fin_app/smart_rules.hpp"
#include "fin_app/split_rules.hpp"
#include "fin_app/transactions.hpp"
#include "fin_app/txn_history.hpp"
#include "fin_db/history.hpp"
#include "fin_db/trash.hpp"
// Saved views, watch lists, holdings, allocation, forecast, terms, setup, erase, look-alikes.
#include "fin_app/allocate.hpp"
#include "fin_app/erase.hpp"
#include "fin_app/forecast.hpp"
#include "fin_app/investments.hpp"
#include "fin_app/merchant_lookalikes.hpp"
#include "fin_app/saved_views.hpp"
#include "fin_app/setup.hpp"
#include "fin_app/terms.hpp"
#include "fin_app/watchlists.hpp"
// Statement import, the library folder, column mapping, folder import, past balances.
#include "fin_app/column_map.hpp"
#include "fin_app/folder_import.hpp"
#include "fin_app/import.hpp"
#include "fin_app/past_balances.hpp"
#include "fin_core/money.hpp"
#include "fin_ingest/statement.hpp"

namespace fin_ingest::ocr {
class Ocr;  // the text-recognition engine; only held here
}

namespace fin_app::chat {
class Interpreter;  // the what-if reader (chat.hpp)
}  // namespace fin_app::chat

namespace fin_app {

// The user's learned category rules, in the rule set's JSON form.
inline constexpr std::string_view kUserRulesSetting = "user_rules";

class App {
 public:
  // ---- The application object (app.cpp) ----

  // Takes over the opened store: builds the starter rules, adds the learned rules of
  // "user_rules", replays the renames of "categories.aliases" on the built-in rules and clears
  // the change-history actor. Cannot fail: what does not read is skipped.
  explicit App(fin_db::Db db);
  App(fin_db::Db db, std::shared_ptr<const fin_core::Clock> clock);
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
  const std::shared_ptr<ospreyai::CloudBackend>& cloud_backend() const { return cloud_backend_; }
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
  void hold_cloud_backend(std::shared_ptr<ospreyai::CloudBackend> backend) {
    cloud_backend_ = std::move(backend);
  }
  // Only the starter rules, as on a first run.
  void start_rules_afresh() { rules_ = fin_ledger::rules::RuleSet::starter(); }

  // ---- The author of history entries (the change history is in txn_history.hpp) ----

  // Runs `action` (answering a Result) with `actor` recorded as the author of the changes, then
  // puts the earlier actor back, also after a failure.
  template <class F>
  auto acting(std::string_view actor, F&& action) -> decltype(action()) {
    auto before = fin_db::history::history_actor(db_);
    if (!before) return tl::unexpected(store_error(before.error()));
    if (auto set = fin_db::history::set_history_actor(db_, actor); !set)
      return tl::unexpected(store_error(set.error()));
    auto result = std::forward<F>(action)();
    std::optional<std::string_view> earlier;
    if (*before) earlier = **before;
    (void)fin_db::history::set_history_actor(
        db_, earlier);  // a failure here leaves only the label of later changes
    return result;
  }

 private:
  fin_db::Db db_;
  fin_ledger::rules::RuleSet rules_;
  std::shared_ptr<const fin_core::Clock> clock_;
  std::unique_ptr<chat::Interpreter> interpreter_;
  std::shared_ptr<model::Completer> completer_;
  std::shared_ptr<model::Completer> embedded_model_;
  std::shared_ptr<ospreyai::CloudBackend> cloud_backend_;
  ospreyai::RouterShared router_;
  activity::ActivityLog activity_;
  std::shared_ptr<const fin_ingest::ocr::Ocr> ocr_;
  std::optional<std::filesystem::path> library_;
  std::optional<std::filesystem::path> default_library_;
  std::function<std::string()> id_maker_;
  bool whole_import_open_ = false;
};

// The JSON text decoded into T, a list or a map; T's empty value when there is no text or it
// is not JSON of T's shape.
template <class T>
T decode_or_empty(const std::optional<std::string>& text) {
  if (!text) return T{};
  const auto value = fin_core::json::parse(*text);
  if (!value) return T{};
  if constexpr (requires { typename T::mapped_type; }) {
    if (!value->is_object()) return T{};
  } else {
    if (!value->is_array()) return T{};
  }
  try {
    return value->template get<T>();
  } catch (const nlohmann::json::exception&) {
    return T{};
  }
}

template <class T>
T App::json_setting(std::string_view key) const {
  auto text = db_.get_setting(key);
  return decode_or_empty<T>(text ? *text : std::nullopt);
}

}  // namespace fin_app
