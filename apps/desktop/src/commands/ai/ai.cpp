// commands/ai/ai.cpp: the AI settings page's commands (the engines and consent, the cloud notice
// and status, the activity log) and the models page's (the built-in model with its download, and
// the person's own model server). The download and the health check run without the books' lock.
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/registry.hpp"
#include "fin_ai/catalog.hpp"
#include "fin_ai/hardware.hpp"
#include "fin_ai/manager.hpp"
#include "fin_app/ai/activity.hpp"
#include "fin_app/ai/ai.hpp"
#include "fin_app/ai/localmodel.hpp"
#include "fin_app/ai/ospreyai.hpp"
#include "models.hpp"
#include "osprey_ai.hpp"

namespace marlow_desktop_lib {

template <>
struct ArgReader<fin_app::ospreyai::AiSettingsInput>
    : RecordReader<fin_app::ospreyai::AiSettingsInput,
                   &fin_app::ospreyai::settings_input_from_json> {};

namespace commands {

namespace {

namespace ai = fin_app::ospreyai;

std::vector<fin_app::activity::ActivityEntry> ai_activity(const fin_app::App& app) {
  return app.activity().entries();
}

Reply<void> clear_ai_activity(const fin_app::App& app) {
  app.activity().clear();
  return {};
}

// The notice under the lock, then the health check without it.
osprey_ai::CloudStatus ai_cloud_status(shell::Shell& app) {
  std::optional<ai::AiNotice> notice;
  if (const auto books = books_of(app)) notice = ai::notice(*books->lock());
  const auto cloud = app.state().shared<osprey_ai::OspreyCloud>();
  if (!cloud) return {"unreachable", std::move(notice)};
  return osprey_ai::cloud_status(*cloud, std::move(notice));
}

Reply<fin_core::json::OrderedJson> model_status() {
  MARLOW_ASSIGN_OR_RETURN(const auto folder, models_dir());
  MARLOW_ASSIGN_OR_RETURN(auto status,
                          fin_ai::manager::status(fin_ai::catalog::Catalog::builtin(),
                                                  fin_ai::hardware::total_ram_gb(), folder));
  return status.to_json();
}

std::shared_ptr<fin_ai::manager::DownloadState> download_state(shell::Shell& app) {
  app.state().manage(std::make_shared<fin_ai::manager::DownloadState>());
  return app.state().shared<fin_ai::manager::DownloadState>();
}

// Claims the one download and runs it on a thread of its own, then attaches the model.
Reply<void> start_model_download(shell::Shell& app, std::string_view id) {
  const auto catalog = fin_ai::catalog::Catalog::builtin();
  const auto* found = catalog.get(id);
  if (found == nullptr) return tl::unexpected(std::string("Unknown model."));
  fin_ai::catalog::ModelEntry entry = *found;
  // The folder is found before the slot is claimed, since a claimed slot is only freed by the
  // download's end.
  MARLOW_ASSIGN_OR_RETURN(auto folder, models_dir());
  auto state = download_state(app);
  MARLOW_TRY(state->begin(entry));
  std::thread([books = books_of(app), state, entry = std::move(entry), folder = std::move(folder)] {
    state->run(entry, folder);
    if (books) attach_model(*books);
  }).detach();
  return {};
}

fin_core::json::OrderedJson model_progress(shell::Shell& app) {
  return download_state(app)->progress().to_json();
}

Reply<void> cancel_model_download(shell::Shell& app, std::optional<bool> discard) {
  auto state = download_state(app);
  if (discard.value_or(false)) {
    state->cancel();
  } else {
    state->pause();
  }
  return {};
}

Reply<void> remove_model(shell::Shell& app, std::string_view id) {
  MARLOW_ASSIGN_OR_RETURN(const auto folder, models_dir());
  MARLOW_TRY(fin_ai::manager::remove(fin_ai::catalog::Catalog::builtin(), id, folder, kModelUser));
  attach_model(app);
  return {};
}

}  // namespace

Table ai() {
  namespace lm = fin_app::localmodel;
  static constexpr Command kRows[] = {
      quick<&ai::settings>("ai_settings"),
      quick<&ai::set_settings>("set_ai_settings", "input"),
      quick<&ai::notice>("ai_notice"),
      quick<&ai_activity>("ai_activity"),
      quick<&clear_ai_activity>("clear_ai_activity"),
      blocking<&ai_cloud_status>("ai_cloud_status"),
      quick<&model_status>("model_status"),
      quick<&start_model_download>("start_model_download", "id"),
      quick<&model_progress>("model_progress"),
      quick<&cancel_model_download>("cancel_model_download", "discard"),
      quick<&remove_model>("remove_model", "id"),
      quick_read<&lm::settings>("model_settings"),
      quick<&lm::set_model>("set_model", "endpoint", "name"),
  };
  return kRows;
}

}  // namespace commands

}  // namespace marlow_desktop_lib
